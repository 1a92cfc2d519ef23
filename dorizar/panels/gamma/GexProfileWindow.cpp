// The gamma profile panel's state, feeds, own fetches and input. The drawing is in
// GexProfilePaint.cpp.
#include "panels/gamma/GexProfileWindow.h"

#include "engine/EngineError.h"
#include "engine/EngineHandle.h"
#include "marketdata/DepthBook.h"
#include "marketdata/PanelDataFetcher.h"
#include "marketdata/SymbolBus.h"
#include "marketdata/Symbols.h"
#include "panels/gamma/GexProfileKit.h"
#include "ui/Fnv1a64.h"
#include "ui/Translate.h"
#include "services/SettingsBehind.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTimeZone>
#include <QTimer>
#include <QToolTip>
#include <QUrl>
#include <QUrlQuery>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <limits>

namespace veltrane {

namespace {

// Settings keys under which saveView and saveZeroDteLens store the view and the lens, and from
// which the constructor restores them. Renaming either one loses the user's stored choice.
constexpr char kViewKey[] = "gamma/view";
constexpr char kLensKey[] = "gamma/zeroDteLens";
constexpr char kDefaultSymbol[] = "ES";
// Texts holding a non-ASCII character, such as this ellipsis, must be turned into a QString with
// fromUtf8. The plain ASCII ones go through QLatin1String, which would read each UTF-8 byte as a
// character of its own.
constexpr char kLoadingText[] = "Loading…";
constexpr char kHistoryPath[] = "/api/gex/history";
constexpr char kPositioningStatsPath[] = "/api/gex/positioning-stats";
constexpr char kUnstatedBasisRefusal[] = "the feed did not state this model's IV / OI basis, so it is not drawn";
constexpr char kMalformedRefusal[] = "the projection in this payload is malformed and was not drawn";
constexpr char kNoStoredLadder[] = "No stored ladder at this time";
constexpr char kFetchingLadder[] = "Fetching stored ladder…";
constexpr char kHistoryUnavailable[] = "History unavailable — %1";
constexpr char kStatsUnavailable[] = "history unavailable (%1)";
constexpr char kNoStoredLevel[] = "no stored gamma level yet";
constexpr int kTickMs = 1000;
constexpr size_t kEngineSeedBars = 160;
constexpr int kGammaVolSamples = 120;
constexpr int kGammaVolWindowMin = 15;
constexpr int64_t kGammaVolMinSpanMs = 600000;
constexpr double kSecondsPerYear = 3.15576e7;
constexpr double kScrubLive = 0.995;
constexpr int64_t kMinuteMs = 60000;
constexpr int64_t kPosStatsRefreshMs = 299999;
constexpr int kHoverMovePx = 3;
constexpr double kZoomStep = 1.3;
constexpr double kWheelZoomBase = 1.18;
constexpr int kWheelNotch = 120;

// The cycle of cycleView and of the View menu.
constexpr int kViewCycle[] = {Spot, Full, Delta, OpenInterest, Vanna, Charm, Levels, Positioning, Projection};
// Indexed by the view's own number, as in kViewTitles[view] in contextMenuEvent, so the entries
// must follow the numbering of the views and not the order of kViewCycle.
const char* const kViewTitles[] = {"Spot",
                                   "Full",
                                   "Levels",
                                   "Positioning (Delayed est.)",
                                   "Delta",
                                   "Projection (model)",
                                   "Open Interest (EOD)",
                                   "Vanna (vol-shift hedge)",
                                   "Charm (time-decay hedge)"};
// Views of viewTabRects in their order, and the order a press tests them.
constexpr int kTabViews[] = {Spot, Full, Levels, Positioning, Delta, Projection};
// Holds indexes into kTabViews and viewTabRects, not view numbers. The presses are tested as Spot,
// Full, Delta, Levels, Positioning, Projection, which decides the winner if two tab rectangles
// overlap.
constexpr int kTabPressOrder[] = {0, 1, 4, 2, 3, 5};

// Each entry in these lists serves as both the menu label and the symbol that gets pinned, so it
// must be ASCII and in the upper-case form that symbol_ holds.
const char* const kMenuFutures[] = {"ES", "NQ", "YM", "RTY", "GC", "SI", "BTC", "ETH"};
const char* const kMenuStocks[] = {"AAPL", "MSFT", "NVDA", "AMZN", "GOOGL", "META", "TSLA",
                                   "AMD",  "PLTR", "COIN", "MSTR", "NFLX", "AVGO"};
const char* const kMenuEtfs[] = {"SPX", "NDX", "SPY", "QQQ", "DIA", "IWM", "GLD", "SLV", "TLT", "IBIT"};

// Checks the shape only, so that a grid can be indexed by horizon and column without further
// tests. It needs at least one horizon, at least two spot columns, one entry per horizon in each
// parallel list, and one value per column in each row. With 3 horizons and 40 columns, netGex must
// be 3 rows of 40.
bool gexProjectionDrawable(const GexProjection& p)
{
    const qsizetype horizons = p.horizonsMin.size();
    const qsizetype columns = p.spotAxis.size();
    if (horizons < 1 || columns < 2 || p.netGex.size() != horizons || p.flip.size() != horizons ||
        p.liveContracts.size() != horizons || p.expiredOiShare.size() != horizons)
        return false;
    return std::all_of(p.netGex.begin(), p.netGex.end(), [columns](const QList<double>& row) { return row.size() == columns; });
}

// setProjection drops a projection that compares equal here, so a field added to GexProjection has
// to be added to this list too, or a change in that field alone would never reach the screen.
bool sameProjection(const GexProjection& a, const GexProjection& b)
{
    return a.present == b.present && a.spotRef == b.spotRef && a.spotAxis == b.spotAxis &&
           a.horizonsMin == b.horizonsMin && a.netGex == b.netGex && a.flip == b.flip &&
           a.liveContracts == b.liveContracts && a.expiredOiShare == b.expiredOiShare && a.contracts == b.contracts &&
           a.totalOi == b.totalOi && a.hasAssumptions == b.hasAssumptions && a.riskFree == b.riskFree &&
           a.dividendYield == b.dividendYield && a.ivSource == b.ivSource && a.oiBasis == b.oiBasis &&
           a.stale == b.stale && a.refusal == b.refusal && a.raw == b.raw;
}

// The one clock for spot ticks, the scrub window and the refresh interval of the statistics. Their
// times are subtracted from each other, so they must all come from here.
int64_t gexNowMs()
{
    return depthClockMs();
}

// JSON numbers arrive as doubles. The bound sits just below the int64 maximum of about 9.22e18,
// because casting a double outside the integer's range is undefined. Missing, non-numeric,
// infinite and too large values all give 0.
int64_t gexJsonInt64(const QJsonValue& value)
{
    const double number = value.toDouble();
    if (!std::isfinite(number) || std::abs(number) >= 9.2e18)
        return 0;
    return int64_t(number);
}

double gexJsonNumber(const QJsonValue& value)
{
    const double number = value.toDouble();
    return std::isfinite(number) ? number : 0.0;
}

// Turns the stored ladder's JSON rows into strikes by walking a table that pairs each key with a
// member pointer, so a new column needs only a new table entry. A missing or non-numeric column
// reads as 0.
QList<GexStrike> gexHistoryStrikes(const QJsonArray& rows)
{
    struct Field {
        const char* key;
        double GexStrike::*member;
    };
    static constexpr Field kFields[] = {
        {"strike", &GexStrike::strike},         {"call_gex", &GexStrike::callGex},
        {"put_gex", &GexStrike::putGex},        {"net_gex", &GexStrike::netGex},
        {"call_gex_vol", &GexStrike::callGexVol}, {"put_gex_vol", &GexStrike::putGexVol},
        {"net_gex_vol", &GexStrike::netGexVol}, {"zero_dte_gex", &GexStrike::zeroDteGex},
        {"call_dex", &GexStrike::callDex},      {"put_dex", &GexStrike::putDex},
        {"net_dex", &GexStrike::netDex},        {"call_dex_vol", &GexStrike::callDexVol},
        {"put_dex_vol", &GexStrike::putDexVol}, {"net_dex_vol", &GexStrike::netDexVol},
        {"call_oi", &GexStrike::callOi},        {"put_oi", &GexStrike::putOi},
        {"vanna", &GexStrike::vanna},           {"charm", &GexStrike::charm},
    };
    QList<GexStrike> out;
    for (const QJsonValue& value : rows) {
        const QJsonObject row = value.toObject();
        GexStrike strike;
        for (const Field& field : kFields)
            strike.*field.member = gexJsonNumber(row.value(QLatin1String(field.key)));
        // A row without a positive strike has no place on the price axis. This also drops array
        // entries that are not objects, since those read as all zeros.
        if (strike.strike > 0)
            out.append(strike);
    }
    return out;
}

// True only if the answer names a symbol and that symbol does not match. An answer that names none
// is accepted, so the callers rely on their own request state as well.
bool gexAnswerNamesOther(const QJsonObject& answer, const QString& symbol)
{
    const QString named = answer.value(QStringLiteral("symbol")).toString();
    return !named.isEmpty() && !symbolsMatch(symbol, named);
}

} // namespace

// Takes the typical distance between neighbouring strikes. Using the median keeps a few wide gaps
// in the wings from stretching it: strikes 100, 105, 110, 120 give gaps 5, 5, 10 and a step of 5.
// Returns 0 if there are no two different strikes, which strikeStep reads as unknown.
double medianStrikeStep(const QList<GexStrike>& rows)
{
    if (rows.size() < 2)
        return 0.0;
    QList<double> prices;
    prices.reserve(rows.size());
    for (const GexStrike& row : rows)
        prices.append(row.strike);
    std::sort(prices.begin(), prices.end());
    QList<double> gaps;
    // Repeated strikes give a gap of zero and are left out, otherwise duplicates could pull the
    // median down to 0.
    for (qsizetype i = 1; i < prices.size(); ++i)
        if (const double gap = prices.at(i) - prices.at(i - 1); gap > 0)
            gaps.append(gap);
    if (gaps.isEmpty())
        return 0.0;
    std::sort(gaps.begin(), gaps.end());
    // With an even number of gaps this picks the upper of the two middle ones: gaps 5 and 10 give
    // 10.
    return gaps.at(gaps.size() / 2);
}

// Lets a projection through only if its shape is drawable and it states both its IV and its OI
// basis. A refused one is replaced by an empty projection carrying just the reason, so none of its
// numbers can be drawn by mistake. An absent projection passes unchanged and keeps whatever
// refusal it came with.
GexProjection acceptedProjection(const GexProjection& p)
{
    if (!p.present)
        return p;
    const bool drawable = gexProjectionDrawable(p);
    const bool stated = !p.ivSource.isEmpty() && !p.oiBasis.isEmpty();
    if (drawable && stated)
        return p;
    GexProjection refused;
    // The shape is judged first: a projection that is both malformed and without a stated basis is
    // reported as malformed.
    refused.refusal = QLatin1String(drawable ? kUnstatedBasisRefusal : kMalformedRefusal);
    return refused;
}

// Start of the time span the scrub track covers, in epoch milliseconds. From 08:30 New York time
// the track starts at 08:00 the same day; before that, it covers the last six hours. At 08:10 it
// starts at 02:10, at 08:30 it starts at 08:00, so the track is never shorter than half an hour.
int64_t gexScrubWindowStart(int64_t nowMs)
{
    // The date has to be taken in the New York zone, not in local time or UTC, or 08:00 would land
    // on the wrong day for part of the day.
    const QTimeZone zone = gexNewYorkZone();
    const QDate today = QDateTime::fromMSecsSinceEpoch(nowMs, zone).date();
    const int64_t open = QDateTime(today, QTime(8, 0), zone).toMSecsSinceEpoch();
    if (nowMs - open > 1799999)
        return open;
    return nowMs - 21600000;
}

// Builds a request path with the symbol first and the extra parameters after it. An empty symbol,
// or one holding a control character, gives an empty string, which the callers must treat as a
// request that cannot be made.
QString gexPanelPath(const char* path, const QString& symbol, const QList<QPair<QString, QString>>& more)
{
    if (symbol.isEmpty() || std::any_of(symbol.begin(), symbol.end(), [](QChar c) { return c.category() == QChar::Other_Control; }))
        return {};
    QUrlQuery query;
    // QUrlQuery expects values that are already encoded and would take a raw ampersand as a
    // separator. Encoding first turns ES&X into ES%26X, so the symbol stays one value.
    query.addQueryItem(QStringLiteral("symbol"), QString::fromLatin1(QUrl::toPercentEncoding(symbol)));
    for (const auto& [key, value] : more)
        query.addQueryItem(key, QString::fromLatin1(QUrl::toPercentEncoding(value)));
    return QLatin1String(path) + QLatin1Char('?') + query.query(QUrl::FullyEncoded);
}

GexProfileWindow::GexProfileWindow(EngineHandle* engineHandle, SymbolBus* bus, QWidget* parent)
    : PerfPanel(parent), engine(engineHandle), symbolBus(bus)
{
    // The narrow layout holds its chips, plot and time axis from 200 px up; a taller floor
    // would have the dock's scroll area cut the axis and the spot tag off the desk's dock.
    setMinimumSize(320, 200);
    // Without a focus policy the widget would not take the keyboard, and the A, L and V keys would
    // not reach keyPressEvent.
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(false);
    // Tells Qt not to clear the background before painting, so every paint has to cover the whole
    // widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Hover and the glossary tips need move events while no button is held, which Qt sends only
    // with tracking on.
    setMouseTracking(true);

    // The stored number may come from a build with other views or be edited by hand. Outside Spot
    // to Charm it is ignored, since viewMode is later used to pick a view.
    const int stored = settingValue(QLatin1String(kViewKey), 0).toInt();
    if (stored >= Spot && stored <= Charm)
        viewMode = stored;
    zeroDteLens = settingValue(QLatin1String(kLensKey), false).toBool();

    if (symbolBus) {
        symbol_ = symbolBus->symbol().trimmed().toUpper();
        connect(symbolBus, &SymbolBus::symbolChanged, this, &GexProfileWindow::onSymbolChanged);
    }
    if (symbol_.isEmpty())
        symbol_ = QLatin1String(kDefaultSymbol);
    // Must be set before the seed below, which asks the engine for bars by this id.
    // onSymbolChanged keeps the same order.
    seriesId = fnv1a64(symbol_);
    tickTimer = new QTimer(this);
    tickTimer->setInterval(kTickMs);
    connect(tickTimer, &QTimer::timeout, this, &GexProfileWindow::onTick);
    tickTimer->start();
    seedSpotTrailFromEngine();
}

GexProfileWindow::~GexProfileWindow() = default;

// Hides QWidget::repaint and marks the panel's content as dirty. Hover changes call update()
// instead, because the readout is drawn in paintEvent on top of what the base class paints and
// does not need new content.
void GexProfileWindow::repaint()
{
    markContentDirty();
}

// Detaches the panel from the symbol bus for good before switching, so that a later change on the
// bus cannot override the pin. The bus is dropped even if the symbol stays the same.
void GexProfileWindow::setPinnedSymbol(const QString& s)
{
    if (symbolBus) {
        disconnect(symbolBus, nullptr, this, nullptr);
        symbolBus = nullptr;
    }
    onSymbolChanged(s.trimmed().toUpper());
}

// Switches market and drops the readings of the old one, so they are not shown under the new name.
// Fetches already running are not cancelled: their answers are discarded on arrival, because the
// scrub is off and posStatsSymbol no longer matches.
void GexProfileWindow::onSymbolChanged(const QString& s)
{
    if (s.isEmpty() || s == symbol_)
        return;
    symbol_ = s;
    seriesId = fnv1a64(symbol_);
    strikes.clear();
    levels.clear();
    measuredStrikeStep = 0.0;
    summary = GexSummary{};
    positioning = GexPositioning{};
    projection = GexProjection{};
    spotTicks.clear();
    gammaVol = GammaVolReading{};
    gammaVolMin = gammaVolMax = 0.0;
    gammaVolCount = 0;
    gammaVolSinceMs = 0;
    spotTrail.clear();
    // Allows the engine to fill the trail again. It has to be cleared before the seed call further
    // down, which returns at once while the flag is set.
    hasShellHistory = false;
    liveSpot = spot = 0.0;
    statusText = QString::fromUtf8(kLoadingText);
    clearHover();
    strikeRowZones.clear();
    resetScrub();
    posStats = PositioningStats{};
    posStatsFetchedMs = 0;
    posStatsSymbol.clear();
    seedSpotTrailFromEngine();
    repaint();
}

void GexProfileWindow::setStrikes(const QList<GexStrike>& rows, const QList<DorizarGexLevel>& named, const QString& status)
{
    strikes = rows;
    levels = named;
    statusText = status;
    // Measured once per ladder, so that strikeStep does not sort all strikes on each call.
    measuredStrikeStep = medianStrikeStep(strikes);
    repaint();
}

void GexProfileWindow::setSummary(const GexSummary& value) { summary = value; repaint(); }
void GexProfileWindow::setWallTrail(const QList<GexWallTrailPoint>& value) { wallTrail = value; repaint(); }
void GexProfileWindow::setPriors(const QList<GexPriorWindow>& value) { priors = value; repaint(); }
void GexProfileWindow::setMaxChange(const QList<GexMaxChange>& value) { maxChange = value; repaint(); }
void GexProfileWindow::setTopStrikes(const QList<QPointF>& value) { topStrikes = value; repaint(); }
void GexProfileWindow::setPositioning(const GexPositioning& value) { positioning = value; repaint(); }

void GexProfileWindow::setProjection(const GexProjection& p)
{
    // Compares the accepted form, not the raw payload. A feed that keeps sending the same refused
    // projection therefore causes one repaint, not one per message.
    GexProjection candidate = acceptedProjection(p);
    if (sameProjection(candidate, projection))
        return;
    projection = std::move(candidate);
    repaint();
}

// Takes a history from outside that outranks the engine's bars: once it is set, the seed on each
// tick stops until the symbol changes. An empty list is ignored, so the engine's trail stays in
// place.
void GexProfileWindow::adoptSpotHistory(const QList<QPointF>& points)
{
    if (points.isEmpty())
        return;
    spotTrail = points;
    hasShellHistory = true;
    // A live print is newer than any history, so the last history point sets the spot only until
    // the first print has arrived.
    if (liveSpot <= 0)
        spot = points.last().y();
    repaint();
}

// Replaces the trail even with an empty list, and leaves hasShellHistory alone. Unlike after
// adoptSpotHistory, the engine seed on a later tick can still replace these points.
void GexProfileWindow::setSpotHistory(const QList<QPointF>& points)
{
    spotTrail = points;
    if (liveSpot <= 0 && !points.isEmpty())
        spot = points.last().y();
    repaint();
}

void GexProfileWindow::onSpotPrice(const QString& printSymbol, double price)
{
    // Written as a negated comparison so that NaN is refused along with zero and negative prices.
    // The volatility reading takes the logarithm of price ratios, so a bad price must not get into
    // the ticks.
    if (!(price > 0) || !std::isfinite(price) || !symbolsMatch(symbol_, printSymbol))
        return;
    // Recorded even if the price is unchanged: a flat second is still a sample and counts towards
    // the minimum of updateGammaVolReading. Only the repaint is saved.
    pushSpot(price);
    if (price != liveSpot) {
        liveSpot = spot = price;
        repaint();
    }
}

// Keeps at most one tick per clock second, the latest one, so a burst of prints cannot fill the
// sample count. Prints at 10200 ms and 10900 ms both fall in second 10 and leave one tick at
// 10900. Ticks older than kSpotTickSpanMs are dropped from the front, which relies on the list
// being in time order.
void GexProfileWindow::pushSpot(double price)
{
    const int64_t now = gexNowMs();
    if (!spotTicks.isEmpty() && spotTicks.last().first / 1000 == now / 1000)
        spotTicks.last() = {now, price};
    else
        spotTicks.append({now, price});
    while (!spotTicks.isEmpty() && spotTicks.first().first < now - kSpotTickSpanMs)
        spotTicks.removeFirst();
}

// ES and NQ have a fixed step, whatever strikes the payload lists. Other symbols use the measured
// median, and 1.0 until a ladder with two different strikes has arrived, so the result is always
// positive.
double GexProfileWindow::strikeStep() const
{
    if (symbol_.compare(QLatin1String("NQ"), Qt::CaseInsensitive) == 0)
        return 25.0;
    if (symbol_.compare(QLatin1String("ES"), Qt::CaseInsensitive) == 0)
        return 5.0;
    return measuredStrikeStep > 0 ? measuredStrikeStep : 1.0;
}

// Fills the spot trail from the engine's bars while no outside history has been adopted. It runs
// in the constructor, on a symbol change and on each visible tick, so an engine that has no bars
// yet is simply asked again a second later. An error or an empty answer leaves the present trail
// as it is.
void GexProfileWindow::seedSpotTrailFromEngine()
{
    if (hasShellHistory || !engine)
        return;
    std::vector<EngineBar> bars;
    try {
        bars = engine->getDecimatedBars(kEngineSeedBars, seriesId);
    } catch (const EngineError&) {
        return;
    }
    if (bars.empty())
        return;
    QList<QPointF> points;
    points.reserve(qsizetype(bars.size()));
    // Bar times are in seconds, the trail's x values in milliseconds.
    for (const EngineBar& bar : bars)
        points.append(QPointF(double(bar.time) * 1000.0, bar.close));
    // The sort is stable so that bars with the same time keep the engine's order. The loop below
    // then lets the last of them win.
    std::stable_sort(points.begin(), points.end(), [](const QPointF& a, const QPointF& b) { return a.x() < b.x(); });
    QList<QPointF> unique;
    for (const QPointF& point : points) {
        if (!unique.isEmpty() && unique.last().x() == point.x())
            unique.last() = point;
        else
            unique.append(point);
    }
    if (unique.size() >= 3) {
        QList<double> gaps;
        // Looks at the latest 30 gaps at most, so the limit follows the current bar spacing and
        // not an older one.
        for (qsizetype i = unique.size() - 1; i > 0 && gaps.size() < 30; --i)
            gaps.append(unique.at(i).x() - unique.at(i - 1).x());
        std::sort(gaps.begin(), gaps.end());
        // A gap of more than eight times the median counts as a break in the session. With
        // one-minute bars the median is 60000 ms and the limit 480000 ms, so a pause of ten
        // minutes cuts the trail.
        const double limit = 8.0 * std::max(1.0, gaps.at(gaps.size() / 2));
        // Searches from the newest point backwards and keeps only what follows the latest break,
        // so the trail is not drawn as a line across a closed market.
        for (qsizetype i = unique.size() - 1; i > 0; --i) {
            if (unique.at(i).x() - unique.at(i - 1).x() > limit) {
                unique = unique.mid(i);
                break;
            }
        }
    }
    spotTrail = unique;
    if (liveSpot <= 0 && !spotTrail.isEmpty())
        spot = spotTrail.last().y();
}

// Computes realized volatility from the spot ticks and divides the book's total gamma by it. Each
// condition that is not met leaves a note in place of a valid reading: enough samples, enough time
// span, a price that moved, and a total gamma in the summary. Called from onTick only, so the
// range below grows while the panel is visible.
void GexProfileWindow::updateGammaVolReading()
{
    const int64_t now = gexNowMs();
    while (!spotTicks.isEmpty() && spotTicks.first().first < now - kSpotTickSpanMs)
        spotTicks.removeFirst();
    const int n = int(spotTicks.size());
    const int64_t span = n < 2 ? 0 : spotTicks.last().first - spotTicks.first().first;
    GammaVolReading reading;
    reading.samples = n;
    reading.spanMs = span;
    // Carries the last computed volatility over, so the figure does not fall to zero while samples
    // are short. The valid flag, not this number, tells whether the reading is current.
    reading.realizedVolPct = gammaVol.realizedVolPct;
    // Count and span are tested separately: 120 samples at one per second can come from just two
    // minutes, which is under the ten minutes the span test asks for.
    if (n < kGammaVolSamples) {
        reading.note = translate(QStringLiteral("%1 of %2 price samples in %3m")).arg(QString::number(n),
                                                                                      QString::number(kGammaVolSamples),
                                                                                      QString::number(kGammaVolWindowMin));
    } else if (span < kGammaVolMinSpanMs) {
        reading.note = translate(QStringLiteral("tape covered %1m of the %2m window"))
                           .arg(QString::number(double(span) / 60000.0, 'f', 1), QString::number(kGammaVolWindowMin));
    } else {
        double sum = 0.0;
        for (qsizetype i = 1; i < spotTicks.size(); ++i) {
            const double a = spotTicks.at(i - 1).second;
            const double b = spotTicks.at(i).second;
            if (a > 0 && b > 0) {
                // Squared log returns are summed without subtracting a mean, and the sum is
                // divided by elapsed time, not by the number of samples. Unevenly spaced ticks are
                // therefore handled without resampling.
                const double r = std::log(b / a);
                sum += r * r;
            }
        }
        const double spanSec = double(span) / 1000.0;
        if (!(spanSec > 0) || !std::isfinite(sum)) {
            reading.note = translate(QStringLiteral("sample window is degenerate"));
        } else {
            // Scales the variance per second to a year of 365.25 full days and gives percent. A
            // sum of 0.000001 over 600 s gives 100 × sqrt(0.000001 / 600 × 31557600), about 22.9.
            const double vol = 100.0 * std::sqrt(sum / spanSec * kSecondsPerYear);
            // Below 0.01 percent the tape is taken as flat. This also keeps the division by vol
            // further down away from zero.
            if (!std::isfinite(vol) || vol < 0.01) {
                reading.note = translate(QStringLiteral("tape did not move over the window"));
            } else {
                reading.realizedVolPct = vol;
                if (!summary.hasTotalGex) {
                    reading.note = translate(QStringLiteral("book total γ not in this payload"));
                } else {
                    reading.valid = true;
                    reading.totalGex = summary.totalGex;
                    reading.ratio = summary.totalGex / vol;
                }
            }
        }
    }
    gammaVol = reading;
    if (!gammaVol.valid)
        return;
    // The count marks the first valid reading, which has to set both ends of the range. Starting
    // from 0.0 would put a false zero into a range of ratios that are all positive or all
    // negative.
    if (gammaVolCount == 0) {
        gammaVolMin = gammaVolMax = gammaVol.ratio;
        gammaVolCount = 1;
        gammaVolSinceMs = now;
    } else {
        gammaVolMin = std::min(gammaVolMin, gammaVol.ratio);
        gammaVolMax = std::max(gammaVolMax, gammaVol.ratio);
        ++gammaVolCount;
    }
}

void GexProfileWindow::onTick()
{
    // A hidden panel neither fetches nor repaints. Prints still arrive through onSpotPrice, which
    // trims the ticks itself, so the list stays bounded meanwhile.
    if (!isVisible())
        return;
    seedSpotTrailFromEngine();
    maybeFetchPositioningStats();
    updateGammaVolReading();
    repaint();
}

// Words where the strikes come from. A positive ratio other than 1 means they were converted from
// another instrument and is shown with two decimals; a ratio of zero, below zero or within 1e-9 of
// 1 is worded as measured directly.
QString GexProfileWindow::positioningSourceLabel(const GexPositioning& p, bool longForm)
{
    if (p.source.isEmpty())
        return translate(longForm ? QStringLiteral("strike source unstated") : QStringLiteral("source unstated"));
    const QString src = p.source.toUpper();
    if (p.scaleRatio > 0 && std::abs(p.scaleRatio - 1.0) > 1e-9)
        return translate(longForm ? QStringLiteral("strikes scaled from %1 ×%2") : QStringLiteral("from %1 ×%2"))
            .arg(src, QString::number(p.scaleRatio, 'f', 2));
    return translate(longForm ? QStringLiteral("strikes measured on %1") : QStringLiteral("from %1")).arg(src);
}

QString GexProfileWindow::projectionBasisLabel(const GexProjection& p)
{
    const QString iv = p.ivSource == QLatin1String("chain_iv_held_constant")
                           ? translate(QStringLiteral("IV held constant"))
                           : translate(QStringLiteral("IV basis: %1")).arg(p.ivSource);
    const QString oi = p.oiBasis == QLatin1String("frozen_at_cycle") ? translate(QStringLiteral("OI frozen"))
                                                                     : translate(QStringLiteral("OI basis: %1")).arg(p.oiBasis);
    // Both parts go into a single arg call, which fills the places in one pass. With two chained
    // calls, a percent sign and digit inside the payload's own basis text could be taken for a
    // placeholder.
    return QStringLiteral("%1 · %2").arg(iv, oi);
}

QString GexProfileWindow::projectionStatus() const
{
    return projection.present ? QString() : projection.refusal;
}

void GexProfileWindow::saveView() const
{
    writeSettingBehind(QLatin1String(kViewKey), viewMode);
}

void GexProfileWindow::saveZeroDteLens() const
{
    writeSettingBehind(QLatin1String(kLensKey), zeroDteLens);
}

void GexProfileWindow::setViewMode(int mode)
{
    if (mode < Spot || mode > Charm || mode == viewMode)
        return;
    viewMode = mode;
    saveView();
    repaint();
}

void GexProfileWindow::setLens(bool on)
{
    if (zeroDteLens == on)
        return;
    zeroDteLens = on;
    saveZeroDteLens();
    repaint();
}

void GexProfileWindow::resetUserView()
{
    zoom = 1.0;
    pan = 0.0;
    viewAdjusted = false;
    repaint();
}

// Steps to the next entry of kViewCycle and wraps at the end, so Projection is followed by Spot. A
// view that is not in the list also goes to Spot.
void GexProfileWindow::cycleView()
{
    const int* at = std::find(std::begin(kViewCycle), std::end(kViewCycle), viewMode);
    viewMode = at == std::end(kViewCycle) ? Spot : kViewCycle[(at - std::begin(kViewCycle) + 1) % std::size(kViewCycle)];
    saveView();
    repaint();
}

// Only the signal carries the new state out; unlike the view and the lens, it is not written to
// the settings.
void GexProfileWindow::toggleGammaAlerts()
{
    alertsArmed = !alertsArmed;
    emit gammaAlertsToggled(symbol_, alertsArmed);
    repaint();
}

void GexProfileWindow::toggleZeroDteLens()
{
    setLens(!zeroDteLens);
}

// -- history scrub and positioning statistics --

int64_t GexProfileWindow::scrubWindowStart() const
{
    return gexScrubWindowStart(gexNowMs());
}

// Turns the thumb's position into a minute and asks for the ladder stored then. With a window from
// 08:00 to 12:00, position 0.5 means 10:00. One request runs at a time, and the latest minute
// asked for in the meantime waits in scrubQueuedMs, so a fast drag does not send a request per
// pixel.
void GexProfileWindow::scrubTo()
{
    // Back at the live end, the stored ladder is dropped, but scrubDragging and scrubPos stay as
    // they are, so the same drag can move back into the past. resetScrub is the call that also
    // ends the drag.
    if (scrubPos >= kScrubLive) {
        scrubbing = false;
        scrubStrikes.clear();
        scrubComputedMs = 0;
        scrubNote.clear();
        scrubRequestedMs = 0;
        return;
    }
    const int64_t start = scrubWindowStart();
    const int64_t now = gexNowMs();
    if (start >= now)
        return;
    scrubbing = true;
    const int64_t at = int64_t(double(start) + double(now - start) * scrubPos);
    // Rounded down to a full minute, so small thumb moves and the advancing clock mostly map to
    // the minute already requested and send nothing.
    const int64_t minute = at / kMinuteMs * kMinuteMs;
    if (minute == scrubRequestedMs)
        return;
    if (scrubInFlight) {
        scrubQueuedMs = minute;
        return;
    }
    // Shown only if there is neither a ladder nor a note yet. While a ladder is on screen it stays
    // there until the next answer, which avoids flicker during a drag.
    if (scrubComputedMs < 1 && scrubNote.isEmpty())
        scrubNote = translate(QString::fromUtf8(kFetchingLadder));
    requestScrub(minute);
}

void GexProfileWindow::requestScrub(int64_t atMs)
{
    const QString path = gexPanelPath(kHistoryPath, symbol_, {{QStringLiteral("at_ms"), QString::number(atMs)}});
    // Set before the path is checked, so that a symbol without a valid path is also not tried
    // again for the same minute.
    scrubRequestedMs = atMs;
    if (path.isEmpty()) {
        scrubNote = translate(QLatin1String(kNoStoredLadder));
        return;
    }
    scrubInFlight = true;
    if (!scrubFetcher) {
        scrubFetcher = new PanelDataFetcher(this);
        connect(scrubFetcher, &PanelDataFetcher::fetched, this, &GexProfileWindow::onScrubFetched);
        connect(scrubFetcher, &PanelDataFetcher::failed, this, &GexProfileWindow::onScrubFailed);
    }
    ++scrubRequests;
    scrubFetcher->fetch(path, kFetchTimeoutMs);
}

// Sends the waiting minute after an answer or a failure. The queue is emptied first, and the
// minute is dropped if the scrub has ended or it was the one just requested. scrubInFlight must
// already be false when this is called.
void GexProfileWindow::runQueuedScrub()
{
    const int64_t queued = scrubQueuedMs;
    scrubQueuedMs = 0;
    if (queued > 0 && queued != scrubRequestedMs && scrubbing)
        requestScrub(queued);
}

// Puts the scrub back to live. scrubInFlight is left alone on purpose: a request may still be
// running, and clearing the flag would allow a second one beside it.
void GexProfileWindow::resetScrub()
{
    scrubDragging = false;
    scrubbing = false;
    scrubStrikes.clear();
    scrubComputedMs = 0;
    scrubNote.clear();
    scrubRequestedMs = 0;
    scrubPos = 1.0;
    scrubQueuedMs = 0;
}

void GexProfileWindow::onScrubFetched(const QByteArray& body)
{
    scrubInFlight = false;
    // The user returned to live or changed the symbol while the request ran. The answer is
    // dropped, and the queued minute with it.
    if (!scrubbing) {
        scrubQueuedMs = 0;
        return;
    }
    const QJsonObject answer = QJsonDocument::fromJson(body).object();
    // A late answer for the previous symbol can arrive after a new scrub has begun. It is dropped
    // without touching the display, and the minute queued for the new symbol is sent.
    if (gexAnswerNamesOther(answer, symbol_)) {
        runQueuedScrub();
        return;
    }
    if (answer.value(QStringLiteral("found")).toBool()) {
        scrubComputedMs = gexJsonInt64(answer.value(QStringLiteral("computedMs")));
        scrubStrikes = gexHistoryStrikes(answer.value(QStringLiteral("strikes")).toArray());
        scrubNote.clear();
        // A stored entry without a single usable strike is treated like one that was not found, so
        // the time of an empty ladder is never shown.
        if (scrubStrikes.isEmpty()) {
            scrubComputedMs = 0;
            scrubNote = translate(QLatin1String(kNoStoredLadder));
        }
    } else {
        scrubStrikes.clear();
        scrubComputedMs = 0;
        scrubNote = translate(QLatin1String(kNoStoredLadder));
    }
    runQueuedScrub();
    repaint();
}

void GexProfileWindow::onScrubFailed(const QString& reason)
{
    scrubInFlight = false;
    if (!scrubbing) {
        scrubQueuedMs = 0;
        return;
    }
    // The old ladder is removed, because it belongs to another minute than the thumb now shows.
    // scrubRequestedMs is kept, so the failed minute is not asked for again until the thumb has
    // moved to a different one.
    scrubStrikes.clear();
    scrubComputedMs = 0;
    scrubNote = translate(QString::fromUtf8(kHistoryUnavailable)).arg(reason);
    runQueuedScrub();
    repaint();
}

// Fetches the statistics for the Full and Delta views only, at most one request at a time, and
// again once five minutes have passed since the last result. A posStatsFetchedMs of 0 means never
// fetched and makes the next tick ask at once.
void GexProfileWindow::maybeFetchPositioningStats()
{
    if ((viewMode != Full && viewMode != Delta) || posStatsInFlight)
        return;
    const int64_t now = gexNowMs();
    if (posStatsFetchedMs >= 1 && now - posStatsFetchedMs <= kPosStatsRefreshMs)
        return;
    const QString path = gexPanelPath(kPositioningStatsPath, symbol_);
    if (path.isEmpty()) {
        // Never asked for; counted as a fetch so the tick does not come back every second.
        posStatsFetchedMs = now;
        return;
    }
    posStatsInFlight = true;
    // Remembers which symbol was asked for. onSymbolChanged clears it, so even a quick change away
    // and back does not let the old answer through.
    posStatsSymbol = symbol_;
    if (!posStatsFetcher) {
        posStatsFetcher = new PanelDataFetcher(this);
        connect(posStatsFetcher, &PanelDataFetcher::fetched, this, &GexProfileWindow::onPosHistFetched);
        connect(posStatsFetcher, &PanelDataFetcher::failed, this, &GexProfileWindow::onPosHistFailed);
    }
    posStatsFetcher->fetch(path, kFetchTimeoutMs);
}

void GexProfileWindow::onPosHistFetched(const QByteArray& body)
{
    posStatsInFlight = false;
    // Returns before the fetch time is set, so that the next tick asks for the new symbol right
    // away instead of five minutes later.
    if (posStatsSymbol != symbol_)
        return;
    // An answer about another market still counts as this fetch: otherwise every tick
    // would ask again.
    posStatsFetchedMs = gexNowMs();
    const QJsonObject answer = QJsonDocument::fromJson(body).object();
    if (gexAnswerNamesOther(answer, symbol_))
        return;
    PositioningStats stats;
    stats.found = answer.value(QStringLiteral("found")).toBool();
    stats.computedMs = gexJsonInt64(answer.value(QStringLiteral("computedMs")));
    // Clamped while still 64 bits wide, because narrowing a larger value to int would change it.
    stats.lookbackDays = int(std::clamp<int64_t>(gexJsonInt64(answer.value(QStringLiteral("lookbackDays"))), 0, 100000));
    stats.bandPct = gexJsonNumber(answer.value(QStringLiteral("bandPct")));
    stats.minSamples = gexJsonInt64(answer.value(QStringLiteral("minSamples")));
    stats.minEpisodes = gexJsonInt64(answer.value(QStringLiteral("minEpisodes")));
    for (const QJsonValue& value : answer.value(QStringLiteral("horizons")).toArray()) {
        const QJsonObject row = value.toObject();
        PositioningHorizon horizon;
        horizon.horizonMin = int(std::clamp<int64_t>(gexJsonInt64(row.value(QStringLiteral("horizonMin"))), 0, 1000000));
        if (horizon.horizonMin <= 0)
            continue;
        horizon.n = gexJsonInt64(row.value(QStringLiteral("n")));
        horizon.episodes = gexJsonInt64(row.value(QStringLiteral("episodes")));
        horizon.enough = row.value(QStringLiteral("enough")).toBool();
        // The move figures are read only if the answer says there are enough samples. Otherwise
        // they keep their defaults, so a thin sample cannot show up as a result.
        if (horizon.enough) {
            horizon.medianMove = gexJsonNumber(row.value(QStringLiteral("medianMove")));
            horizon.q25 = gexJsonNumber(row.value(QStringLiteral("q25")));
            horizon.q75 = gexJsonNumber(row.value(QStringLiteral("q75")));
            horizon.upShare = gexJsonNumber(row.value(QStringLiteral("upShare")));
        }
        stats.horizons.append(horizon);
    }
    if (!stats.found)
        stats.note = translate(QLatin1String(kNoStoredLevel));
    posStats = stats;
    repaint();
}

// Takes a body that was not requested through the fetcher. It is labelled with the current symbol
// first, or the check in onPosHistFetched would throw it away.
void GexProfileWindow::onPosHistBody(const QByteArray& body)
{
    posStatsSymbol = symbol_;
    onPosHistFetched(body);
}

void GexProfileWindow::onPosHistFailed(const QString& reason)
{
    posStatsInFlight = false;
    if (posStatsSymbol != symbol_)
        return;
    // A failure counts as a fetch as well, so a service that is down is asked every five minutes
    // and not every second.
    posStatsFetchedMs = gexNowMs();
    posStats.horizons.clear();
    posStats.found = false;
    const int status = posStatsFetcher ? posStatsFetcher->lastStatus() : 0;
    // For 404 and 503 the note stays empty, so no error text is shown; other failures state their
    // reason.
    posStats.note = status == 404 || status == 503 ? QString() : translate(QLatin1String(kStatsUnavailable)).arg(reason);
    repaint();
}

// -- input --

QString GexProfileWindow::glossaryText(const QString& term)
{
    static const QHash<QString, QString> glossary{
        {QStringLiteral("CALL"), QStringLiteral("Call wall — the strike with the largest net call gamma. Dealers hedging here tend to dampen moves into it; often read as near-term resistance.")},
        {QStringLiteral("PUT"), QStringLiteral("Put wall — the strike with the largest net put gamma. Dealer hedging concentrates here; often read as near-term support.")},
        {QStringLiteral("0Γ"), QStringLiteral("Gamma flip — the level where net dealer gamma crosses zero. Above it hedging tends to dampen moves; below it hedging tends to amplify them.")},
        {QStringLiteral("MP"), QStringLiteral("Max pain — the expiry price where the most option value expires worthless, from open interest.")},
        {QStringLiteral("VT"), QStringLiteral("Vol trigger — the level where dealer hedging flips between vol-suppressing and vol-amplifying.")},
        {QStringLiteral("EM+"), QStringLiteral("Expected-move high — the top of the options-implied range for this expiry (straddle-derived).")},
        {QStringLiteral("EM−"), QStringLiteral("Expected-move low — the bottom of the options-implied range for this expiry.")},
        {QStringLiteral("VAN"), QStringLiteral("Vanna level — where dealer deltas are most sensitive to implied-vol changes; a vol move can force hedging flows around it.")},
        {QStringLiteral("CHM"), QStringLiteral("Charm level — where dealer deltas are most sensitive to time decay; hedge flows concentrate here as expiry approaches.")},
        {QStringLiteral("0DTE"), QStringLiteral("Zero days to expiration — options expiring today; their gamma dominates intraday dealer hedging.")},
        {QStringLiteral("GEX"), QStringLiteral("Gamma exposure — the aggregate gamma dealers carry from options positioning, by strike.")},
        {QStringLiteral("OI"), QStringLiteral("Open interest — the number of option contracts outstanding at a strike.")},
    };
    const QString text = glossary.value(term);
    return text.isEmpty() ? text : translate(text);
}

void GexProfileWindow::clearHover()
{
    hoverActive = false;
    hoveredStrike = 0.0;
}

// Maps a widget x to 0 at the left end of the track and 1 at the right, and holds the thumb at the
// ends if the mouse leaves the track. The callers make sure that the track is at least one pixel
// wide, which the division needs.
double GexProfileWindow::scrubPosAt(int x) const
{
    return std::clamp(double(x - scrubTrackRect.left()) / double(scrubTrackRect.width()), 0.0, 1.0);
}

// Picking the symbol already shown does nothing, so it does not detach the panel from the bus
// either. The signal is sent after the switch and carries the symbol as it was adopted.
void GexProfileWindow::pinFromMenu(const QString& chosen)
{
    if (chosen.isEmpty() || chosen == symbol_)
        return;
    setPinnedSymbol(chosen);
    emit pinnedSymbolChanged(symbol_);
}

void GexProfileWindow::fillSymbolMenu(QMenu& menu)
{
    const auto add = [this](QMenu& into, const char* text) {
        QAction* action = into.addAction(QString::fromLatin1(text));
        action->setCheckable(true);
        action->setChecked(symbol_ == QLatin1String(text));
        const QString chosen = QString::fromLatin1(text);
        connect(action, &QAction::triggered, this, [this, chosen] { pinFromMenu(chosen); });
    };
    for (const char* text : kMenuFutures)
        add(menu, text);
    menu.addSeparator();
    QMenu* stocks = menu.addMenu(QStringLiteral("Stocks"));
    for (const char* text : kMenuStocks)
        add(*stocks, text);
    QMenu* etfs = menu.addMenu(QStringLiteral("ETF & cash"));
    for (const char* text : kMenuEtfs)
        add(*etfs, text);
}

QMenu* GexProfileWindow::makePopupMenu()
{
    auto* menu = new QMenu(this);
    // Gone once it closes; the chosen action has run by then and deletion waits for the loop.
    connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
    return menu;
}

void GexProfileWindow::openSymbolMenu(const QPoint& globalPos)
{
    // popup, not exec: no nested event loop runs behind the live plot and its feeds.
    QMenu* menu = makePopupMenu();
    fillSymbolMenu(*menu);
    menu->popup(globalPos);
}

// Tests the areas in a fixed order: symbol menu, lens, tabs, the reset, alert and zoom chips,
// symbol chips, scrub track, and the plot last. The plot must come last, since anything lying over
// it would otherwise start a pan. A press that hits nothing goes to the base class.
void GexProfileWindow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return PerfPanel::mousePressEvent(event);
    const QPoint p = event->position().toPoint();
    const QPointF pf = event->position();
    if (symbolMenuRect.width() > 0 && symbolMenuRect.height() > 0 && symbolMenuRect.contains(pf)) {
        // Opened after the press returns: the menu's own loop never runs inside the handler.
        const QPoint at = mapToGlobal(QPoint(int(symbolMenuRect.left()), int(symbolMenuRect.bottom()) + 2));
        QTimer::singleShot(0, this, [this, at] { openSymbolMenu(at); });
        return;
    }
    bool acted = true;
    // Only the inactive half of the lens switch reacts, and below only a tab other than the
    // current one. A press on the active one falls through to the later tests.
    if (zeroDteLens && lensOffRect.contains(p)) {
        zeroDteLens = false;
        saveZeroDteLens();
    } else if (!zeroDteLens && lensOnRect.contains(p)) {
        zeroDteLens = true;
        saveZeroDteLens();
    } else {
        acted = false;
        for (int index : kTabPressOrder) {
            const QRect& tab = viewTabRects[size_t(index)];
            if (kTabViews[index] != viewMode && !tab.isEmpty() && tab.contains(p)) {
                viewMode = kTabViews[index];
                saveView();
                acted = true;
                break;
            }
        }
    }
    if (!acted) {
        acted = true;
        if (viewAdjusted && resetViewRect.contains(p)) {
            zoom = 1.0;
            pan = 0.0;
            viewAdjusted = false;
        } else if (alertsChipRect.contains(p)) {
            alertsArmed = !alertsArmed;
            emit gammaAlertsToggled(symbol_, alertsArmed);
        } else if (zoomInRect.contains(p) || zoomOutRect.contains(p)) {
            // A smaller zoom means a narrower price range, so zooming in divides by 1.3. Since pan
            // is not changed, the buttons zoom around the middle of the plot, unlike the wheel.
            zoom = std::clamp(zoom * (zoomInRect.contains(p) ? 1.0 / kZoomStep : kZoomStep), kZoomMin, kZoomMax);
            viewAdjusted = true;
        } else {
            acted = false;
        }
    }
    // One repaint covers all the cases above, which set the state directly and do not call the
    // setters that repaint by themselves.
    if (acted)
        return repaint();
    for (int chip = 0; chip < 2; ++chip) {
        if (symbolChipRects[size_t(chip)].contains(p)) {
            pinFromMenu(QString::fromLatin1(chip == 0 ? "ES" : "NQ"));
            return;
        }
    }
    if (symbolChipRects[2].contains(p)) {
        const QPoint at = mapToGlobal(symbolChipRects[2].bottomLeft() + QPoint(0, 2));
        QTimer::singleShot(0, this, [this, at] { openSymbolMenu(at); });
        return;
    }
    if (!scrubLiveRect.isEmpty() && scrubLiveRect.contains(p)) {
        resetScrub();
        return repaint();
    }
    if (!scrubHitRect.isEmpty() && scrubHitRect.contains(p) && scrubTrackRect.width() >= 1) {
        scrubDragging = true;
        clearHover();
        scrubPos = scrubPosAt(p.x());
        scrubTo();
        return repaint();
    }
    if (plotRect.contains(p) && plotMaxPrice > plotMinPrice) {
        panning = true;
        clearHover();
        panPressPos = p;
        // The pan is later computed from this start value and the press position, not added up per
        // move, so rounding errors do not collect during a drag.
        panAtPress = pan;
        setCursor(Qt::ClosedHandCursor);
        return;
    }
    PerfPanel::mousePressEvent(event);
}

void GexProfileWindow::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    if (scrubDragging && scrubTrackRect.width() >= 1) {
        scrubPos = scrubPosAt(p.x());
        scrubTo();
        return repaint();
    }
    if (panning) {
        if (plotRect.height() > 0 && plotMaxPrice > plotMinPrice) {
            // Converts pixels to price using the visible range. With 200 points over 400 pixels,
            // dragging down by 40 pixels adds 20 to the pan, so the prices follow the hand.
            pan = (plotMaxPrice - plotMinPrice) / plotRect.height() * (p.y() - panPressPos.y()) + panAtPress;
            viewAdjusted = true;
            return repaint();
        }
        return PerfPanel::mouseMoveEvent(event);
    }
    QString tip;
    // Glossary labels win over the strike rows beneath them: while a tip is shown the hover
    // readout is cleared, so the two do not cover each other.
    for (const auto& [zone, term] : std::as_const(glossaryZones)) {
        if (zone.contains(event->position())) {
            tip = glossaryText(term);
            break;
        }
    }
    if (!tip.isEmpty()) {
        QToolTip::showText(event->globalPosition().toPoint(), tip, this);
        if (hoverActive) {
            clearHover();
            update();
        }
    } else {
        if (QToolTip::isVisible())
            QToolTip::hideText();
        if (updateHover(event->position()))
            update();
    }
    PerfPanel::mouseMoveEvent(event);
}

// Finds what the pointer is over and returns whether the caller has to update the widget. The
// Levels layout has no strike rows, so there the position alone makes the hover active.
bool GexProfileWindow::updateHover(const QPointF& p)
{
    if (hoverEnabled && plotRect.contains(p.toPoint()) && plotMinPrice < plotMaxPrice) {
        const bool changed = !hoverActive || std::abs(p.x() - hoverPos.x()) >= kHoverMovePx ||
                             std::abs(p.y() - hoverPos.y()) >= kHoverMovePx;
        if (hoverLayout == Levels) {
            hoveredStrike = 0.0;
            hoverActive = true;
            hoverPos = p;
            return changed;
        }
        double best = 0.0;
        double bestDistance = std::numeric_limits<double>::infinity();
        for (const auto& [zone, strike] : std::as_const(strikeRowZones)) {
            if (!zone.contains(p))
                continue;
            // Row zones may overlap if rows are drawn close together. The row whose centre is
            // nearest in height wins, not the first one in the list.
            const double distance = std::abs(zone.center().y() - p.y());
            if (distance < bestDistance) {
                bestDistance = distance;
                best = strike;
            }
        }
        if (best > 0) {
            const bool answer = changed || best != hoveredStrike;
            hoveredStrike = best;
            hoverActive = true;
            hoverPos = p;
            return answer;
        }
    }
    // Reached when the pointer is outside the plot or between rows. It returns true just once, to
    // wipe the readout that was on screen.
    if (hoverActive) {
        clearHover();
        return true;
    }
    return false;
}

void GexProfileWindow::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && scrubDragging) {
        scrubDragging = false;
        // Letting go in the last half percent of the track snaps to live, which is the last 2
        // pixels of a 400 pixel track. Without this the thumb would rest just short of the end.
        if (scrubPos >= kScrubLive)
            resetScrub();
        return repaint();
    }
    if (event->button() == Qt::LeftButton && panning) {
        panning = false;
        unsetCursor();
        return;
    }
    PerfPanel::mouseReleaseEvent(event);
}

void GexProfileWindow::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && plotRect.contains(event->position().toPoint()))
        return resetUserView();
    PerfPanel::mouseDoubleClickEvent(event);
}

void GexProfileWindow::wheelEvent(QWheelEvent* event)
{
    const QPointF at = event->position();
    if (!plotRect.contains(at.toPoint()) || !(plotMinPrice < plotMaxPrice))
        return PerfPanel::wheelEvent(event);
    event->accept();
    // A notched wheel is one step per event; finer deltas add up to 120 a step.
    const int delta = event->angleDelta().y();
    int steps = 0;
    // Touchpads and fine wheels send small deltas, which are collected: three events of 50 make
    // 150, which is one step with 30 carried over. The division rounds towards zero, so the
    // remainder keeps its sign and scrolling down works the same way.
    if (delta != 0 && std::abs(delta) < kWheelNotch) {
        wheelRemainder += delta;
        steps = wheelRemainder / kWheelNotch;
        wheelRemainder -= steps * kWheelNotch;
    } else if (delta != 0) {
        // A full notch discards what fine scrolling left behind, so the remainder cannot add to a
        // later gesture.
        wheelRemainder = 0;
        steps = delta > 0 ? 1 : -1;
    }
    if (steps == 0)
        return;
    const double next = std::clamp(zoom * std::pow(kWheelZoomBase, -steps), kZoomMin, kZoomMax);
    // At the zoom limit nothing changes, and the view is not marked as adjusted.
    if (next == zoom)
        return;
    const double price = plotMaxPrice - (plotMaxPrice - plotMinPrice) * (at.y() - plotRect.top()) / plotRect.height();
    const double middle = (plotMinPrice + plotMaxPrice) / 2.0;
    // Shifts the middle so that the price under the pointer stays there. With 5900 to 6100 visible
    // and the pointer at 6050, one step in scales the range by 1 / 1.18, about 0.847, and the pan
    // grows by 50 × 0.153, about 7.6. Must run before zoom is overwritten, since it needs the old
    // value.
    pan += (price - middle) * (1.0 - next / zoom);
    zoom = next;
    viewAdjusted = true;
    repaint();
}

void GexProfileWindow::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_A:
        toggleGammaAlerts();
        break;
    case Qt::Key_L:
        toggleZeroDteLens();
        break;
    case Qt::Key_V:
        cycleView();
        break;
    default:
        return PerfPanel::keyPressEvent(event);
    }
    event->accept();
}

// No further move event arrives once the pointer has left, so the readout would stay on screen if
// it were not cleared here.
void GexProfileWindow::leaveEvent(QEvent* event)
{
    if (hoverActive) {
        clearHover();
        update();
    }
    PerfPanel::leaveEvent(event);
}

void GexProfileWindow::paintEvent(QPaintEvent* event)
{
    PerfPanel::paintEvent(event);
    // The readout is painted over the finished panel, so moving the pointer needs only update()
    // and not a redraw of the content.
    if (!hoverActive || !hoverEnabled)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    drawGexHoverReadout(painter);
}

void GexProfileWindow::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept();
    QMenu* menu = makePopupMenu();
    QMenu* views = menu->addMenu(QStringLiteral("View"));
    for (int view : kViewCycle) {
        QAction* action = views->addAction(translate(QLatin1String(kViewTitles[view])));
        action->setCheckable(true);
        action->setChecked(view == viewMode);
        // The view is captured by value, since the loop variable is gone by the time the user
        // picks an entry.
        connect(action, &QAction::triggered, this, [this, view] {
            viewMode = view;
            saveView();
            repaint();
        });
    }
    QAction* lens = menu->addAction(QStringLiteral("0DTE lens"));
    lens->setCheckable(true);
    lens->setChecked(zeroDteLens);
    connect(lens, &QAction::triggered, this, &GexProfileWindow::toggleZeroDteLens);
    QAction* arm = menu->addAction(QStringLiteral("Arm gamma alerts"));
    arm->setCheckable(true);
    arm->setChecked(alertsArmed);
    connect(arm, &QAction::triggered, this, &GexProfileWindow::toggleGammaAlerts);
    QAction* reset = menu->addAction(QStringLiteral("Reset view"));
    // Can be chosen only after a zoom or pan, the same condition under which the reset chip reacts
    // to a press.
    reset->setEnabled(viewAdjusted);
    connect(reset, &QAction::triggered, this, &GexProfileWindow::resetUserView);
    menu->addSeparator();
    QMenu* symbols = menu->addMenu(QStringLiteral("Symbol"));
    fillSymbolMenu(*symbols);
    // popup, not exec: the plot keeps painting and its feeds keep arriving meanwhile.
    menu->popup(event->globalPos());
}

} // namespace veltrane
