// The chart's chrome: the top bar with the header line, the toolbar band of chips, the
// link-group marker, the focus frame, the overlays the studies draw over the plot and the
// price labels. It changes rarely, so it is kept in an image while its key holds.
#include "charts/ChartCanvasV3.h"
#include "marketdata/InstrumentCatalogue.h"
#include "ui/Utf8Cut.h"

#include "charts/ChartChromeCache.h"
#include "charts/ChartLayerCache.h"
#include "charts/ChartPaint.h"
#include "charts/SessionTemplates.h"
#include "marketdata/DepthBook.h"
#include "marketdata/Symbols.h"
#include "studies/BuiltinStudies.h"
#include "studies/ChartStudyList.h"
#include "studies/TrendArchitectPanel.h"
#include "studies/TrendArchitectStudy.h"
#include "ui/AliasedOutline.h"
#include "ui/Translate.h"
#include "ui/Typefaces.h"
#include "voice/InstrumentHours.h"

#include <QHash>
#include <QPainter>
#include <QPen>
#include <QRegion>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace veltrane {

namespace {

constexpr float kChromeTopBarHeight = 24.0f;
constexpr int kChromeCounterMinWidth = 419;
constexpr float kChromeHeaderBaseline = 17.0f;
constexpr int kChromeStructureMax = 6;
constexpr uint32_t kChromeLinkColours[] = {0xFFFF6B35u, 0xFF22C55Eu, 0xFFEF4444u, 0xFF3B82F6u, 0xFFE0479Eu};
constexpr char kChromeSamplePrice[] = "188888.88";
constexpr char kChromeSampleChange[] = "+1888.88 (+88.88%)";
// Unlike the option overlays, these follow the pointer: they are left out during drags.
constexpr const char* kChromeDragSkippedOverlays[] = {"greeks", "deltacone", "vegacone", "cone", "algocone"};

HolidayTest chromeHolidayTest = nullptr;
ChartCanvasV3::SessionPhaseNamer chromePhaseNamer = nullptr;

SkFont chromeFont(float size)
{
    SkFont font;
    font.typeface = monoTypeface();
    font.size = size;
    return font;
}

QColor chromeColour(uint32_t argb)
{
    return QColor::fromRgba(argb);
}

float chromeTextWidth(const SkFont& font, const QByteArray& utf8)
{
    return measureSkText(font, utf8.constData(), std::size_t(utf8.size()));
}

void chromeText(QPainter& painter, const QByteArray& utf8, float x, float baseline, const SkFont& font, uint32_t argb)
{
    drawSkText(&painter, utf8.constData(), x, baseline, font, chromeColour(argb));
}

// A 1-px horizontal line on the pixel row of y.
void chromeRule(QPainter& painter, float x0, float x1, float y, uint32_t argb)
{
    QPen pen(chromeColour(argb), 1.0);
    pen.setCosmetic(true);
    pen.setCapStyle(Qt::FlatCap);
    const qreal row = std::round(y) + 0.5;
    drawAxisLine(painter, QPointF(x0, row), QPointF(x1, row), pen);
}

void chromeOutline(QPainter& painter, const QRectF& rect, uint32_t argb)
{
    drawAliasedOutline(painter, rect, chromeColour(argb));
}

// At most 95 bytes, cut back to a whole UTF-8 character.
QByteArray chromeHeaderText(const QByteArray& symbol, const QByteArray& timeframe, const QByteArray& phase)
{
    constexpr char kDot[] = "   \xc2\xb7   ";
    return cutToWholeUtf8(symbol + kDot + timeframe + kDot + phase, 95);
}

// The room the status line wants right of the header at its fullest: a six-figure price,
// its change and the widest pill the language shows, with the gaps the status line keeps.
// The view counter is a hint and is left out before it takes any of it.
float statusLineReserve()
{
    const SkFont font = ChartLabelCache::font(0);
    const SkFont pillFont = ChartLabelCache::font(1);
    const float status = chromeTextWidth(font, QByteArray(kChromeSamplePrice)) + 8
                         + chromeTextWidth(font, QByteArray(kChromeSampleChange)) + 12;
    float pill = 0;
    const QString stale = translate(QStringLiteral("STALE %1"));
    for (const QString& age : {shortAge(88, 'm'), shortAge(88, 'h'), shortAge(88, 'd')})
        pill = std::max(pill, chromeTextWidth(pillFont, stale.arg(age).toUtf8()));
    pill = std::max(pill, chromeTextWidth(pillFont, translate(QStringLiteral("LOADING %1...")).arg(QStringLiteral("15M")).toUtf8()));
    // The pill's padding and the gaps either side, and a few pixels for the two measures.
    return status + pill + 12 + 12 + 12 + 4;
}

bool chromeSkippedWhileDragging(const std::string& typeId)
{
    return std::any_of(std::begin(kChromeDragSkippedOverlays), std::end(kChromeDragSkippedOverlays),
                       [&typeId](const char* skipped) { return typeId == skipped; });
}

// The greeks study reads its flags while it declares them; until then delta is shown.
bool chromeGreeksFlag(const studies::Study& study, const char* key, bool fallback)
{
    for (const studies::InputSpec& spec : study.inputs()) {
        if (spec.key == key && spec.defaultValue.kind == studies::InputKind::Bool)
            return study.inputValue(spec.key).b;
    }
    return fallback;
}

int chromeStructureInput(const studies::Study& study)
{
    return int(std::clamp<int64_t>(study.inputValue("structure").i, 0, kChromeStructureMax)) + 1;
}

} // namespace

void ChartCanvasV3::setSessionServices(HolidayTest holiday, SessionPhaseNamer namer)
{
    chromeHolidayTest = holiday;
    chromePhaseNamer = namer;
}

void ChartCanvasV3::setFilmMode(bool on)
{
    if (on == roles_.film)
        return;
    roles_.film = on;
    markFrameDirty();
}

void ChartCanvasV3::setGridActive(bool active)
{
    if (active == roles_.gridActive)
        return;
    roles_.gridActive = active;
    markFrameDirty();
    update();
}

// -- cache --

void ChartCanvasV3::drawChromeCached(QPainter& painter)
{
    if (!chrome_.cache.see(contentKey())) {
        ++perf.chromeMiss;
        drawChrome(painter);
        return;
    }
    ++perf.chromeHit;
    const qreal ratio = surface_.dpr > 0 ? surface_.dpr : 1.0;
    if (chrome_.cache.wantsImage(ratio))
        rasterizeChrome();
    if (chrome_.cache.image().isNull()) {
        drawChrome(painter);
        return;
    }
    const bool clipped = frame_.visibleBarCount > 0 && plot_.width > 1 && !ChartFrameKeys::overlayStudyShown(studyList_.get(), false) && !chromeWholeBlit;
    chrome_.cache.image().draw(painter,
                               clipped ? ChartChromeCache::blitRegion(width(), height(), ratio, trendPanel_.rect()) : QRegion());
}

void ChartCanvasV3::rasterizeChrome()
{
    if (width() <= 0 || height() <= 0)
        return;
    const qreal ratio = surface_.dpr > 0 ? surface_.dpr : 1.0;
    const QSize device(std::max(1, int(std::lround(width() * ratio))), std::max(1, int(std::lround(height() * ratio))));
    QImage image = reusedLayerImage(chrome_.cache.takeBuffer(), device, ratio);
    if (image.isNull())
        return;
    QPainter painter(&image);
    drawChrome(painter);
    painter.end();
    chrome_.cache.store(std::move(image));
    ++perf.imgRaster;
}

// -- chrome --

void ChartCanvasV3::drawChrome(QPainter& painter)
{
    trendPanel_.forgetPlace();
    const float w = float(width());
    const float h = float(height());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(QRectF(0, 0, w, kChromeTopBarHeight), chromeColour(look_.theme.bgPanel));
    chromeRule(painter, 0, w, kChromeTopBarHeight, look_.theme.borderStrong);
    if (identity_.linkTag >= 1 && identity_.linkTag <= 5)
        painter.fillRect(QRectF(QPointF(w - 14, 5), QPointF(w - 8, 11)),
                         chromeColour(kChromeLinkColours[identity_.linkTag - 1]));
    if (roles_.gridActive)
        chromeOutline(painter, QRectF(QPointF(0.5, 0.5), QPointF(w - 0.5, h - 0.5)), look_.theme.accent);

    if (loadedBars() > 0 && frame_.visibleBarCount > 0 && plot_.width > 1) {
        drawHeaderBand(painter);
    } else {
        symbolChipRect = QRectF();
        chrome_.headerTextEnd = 0;
        chrome_.band.clear();
        const SkFont font = chromeFont(14);
        const QByteArray text = translate(QStringLiteral("AWAITING TICK DATA")).toUtf8();
        chromeText(painter, text, (w - chromeTextWidth(font, text)) / 2, h / 2, font, look_.theme.fgMuted);
    }
    painter.restore();
}

void ChartCanvasV3::drawHeaderBand(QPainter& painter)
{
    if (loadedBars() == 0 || frame_.visibleBarCount <= 0 || plot_.width <= 1.0f)
        return;
    drawHeaderLine(painter);
    ChartBandContent band;
    band.chartType = series_.chartType();
    band.timeframe = identity_.timeframe;
    band.film = roles_.film;
    band.studies = studyCount();
    band.tool = int(tool_.tool);
    chrome_.band.paint(painter, look_.theme, float(width()), float(height()), band);
    drawStudyOverlays(painter);
    drawPriceAxisLabels(painter);
}

QString ChartCanvasV3::sessionPhaseText() const
{
    const TradingHours hours = InstrumentCatalogue::instance().hoursOf(identity_.symbol);
    if (hours.rule == HoursRule::AroundTheClock)
        return QStringLiteral("24/7");
    const int64_t at = std::max(lastBarTimeSec(), depthClockMs() / 1000);
    // The US calendar is the one the shell installs; another exchange's is its own.
    const HolidayTest holiday =
        hours.holidays == HolidayCalendar::UnitedStates ? chromeHolidayTest : holidayTestOf(hours.holidays);
    const SessionPhase phase = sessionPhaseAt(hours, at, holiday);
    return chromePhaseNamer != nullptr ? translate(QString(chromePhaseNamer(phase))) : QString();
}

void ChartCanvasV3::drawHeaderLine(QPainter& painter)
{
    const QString& shown = identity_.displayLabel.isEmpty() ? identity_.symbol : identity_.displayLabel;
    if (shown != chrome_.headerSymbol) {
        chrome_.headerSymbol = shown;
        chrome_.headerSymbolText = shown.toUpper().toUtf8();
    }
    if (identity_.timeframe != chrome_.headerTimeframe) {
        chrome_.headerTimeframe = identity_.timeframe;
        chrome_.headerTimeframeText = identity_.timeframe.toUpper().toUtf8();
    }
    const SkFont font = chromeFont(12);
    const QByteArray line =
        chromeHeaderText(chrome_.headerSymbolText, chrome_.headerTimeframeText, sessionPhaseText().toUtf8());
    chromeText(painter, line, 8, kChromeHeaderBaseline, font, look_.theme.fg);
    symbolChipRect = QRectF(8, 3, chromeTextWidth(font, chrome_.headerSymbolText) + 6, 18);
    chrome_.headerTextEnd = chromeTextWidth(font, line) + 8 + 18;

    const float w = float(width());
    chrome_.headerRightLimit = w;
    if (height() < ChartToolbarBand::kMinHeight || width() <= kChromeCounterMinWidth)
        return;
    const SkFont counterFont = chromeFont(10);
    const QByteArray counter = translate(QStringLiteral("VIEW %1/%2   \u00b7   WHEEL ZOOM \u00b7 DRAG SCROLL"))
                                   .arg(QString::number(frame_.visibleBarCount), QString::number(loadedBars()))
                                   .toUtf8();
    const float counterX = w - chromeTextWidth(counterFont, counter) - 8;
    if (counterX < statusLineReserve() + chrome_.headerTextEnd)
        return;
    chromeText(painter, counter, counterX, kChromeHeaderBaseline, counterFont, look_.theme.fgDimmed);
    chrome_.headerRightLimit = counterX;
}

// -- study overlays --

void ChartCanvasV3::drawStudyOverlays(QPainter& painter)
{
    if (!studyList_)
        return;
    const ChartViewport vp = displayedViewport();
    const bool dragging = gesture_.panning() || gesture_.priceAxisDragging();
    for (const ChartStudyList::Entry& entry : studyList_->entries()) {
        if (!entry.visible || !entry.study)
            continue;
        const studies::Study& study = *entry.study;
        const std::string type = study.typeId();
        if (dragging && chromeSkippedWhileDragging(type))
            continue;
        painter.save();
        if (type == "greeks") {
            drawGreeksProfile(painter, vp, chromeGreeksFlag(study, "delta", true), chromeGreeksFlag(study, "vega", false));
        } else if (type == "payoff") {
            drawOptionPayoff(painter, vp, chromeStructureInput(study));
        } else if (type == "deltacone") {
            drawDeltaCone(painter, vp, chromeStructureInput(study));
        } else if (type == "vegacone") {
            drawVegaCone(painter, vp, chromeStructureInput(study));
        } else if (type == "cone") {
            drawVolCone(painter, vp);
        } else if (type == "algocone") {
            drawForecastCone(painter, vp, int(study.inputValue("model").i));
        } else if (type == "sigma") {
            drawSigmaBands(painter, vp);
        } else if (type == "rr") {
            drawRiskReward(painter, vp, study.inputValue("dir").i == 0, study.inputValue("ratio").d);
        } else if (type == "swings" || type == "srzones" || type == "sessions") {
            // Skipped unless the study is of its type's class.
            drawStructureOverlay(painter, vp, study);
        } else if (type == "trendarchitect") {
            const auto* trend = dynamic_cast<const studies::TrendArchitectStudy*>(&study);
            if (trend != nullptr && !trendPanel_.hidden())
                drawTrendPanel(painter, entry.id, trend->panelState());
        }
        painter.restore();
    }
}

// The panel's image is made again only when the study's read-out, the theme, the language
// or the plot's size changed.
void ChartCanvasV3::drawTrendPanel(QPainter& painter, quint64 entryId, const studies::TrendPanelState& state)
{
    const qreal dpr = painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1.0;
    uint64_t key = foldKey(entryId, studyBuild_.resultsVersion());
    key = foldKey(key, look_.fingerprint);
    key = foldBits(key, plot_.width);
    key = foldBits(key, plot_.height);
    key = foldBits(key, dpr);
    key = foldKey(key, qHash(currentLanguage()));
    trendPanel_.paint(painter, key, look_.theme, plot_, state);
}

} // namespace veltrane
