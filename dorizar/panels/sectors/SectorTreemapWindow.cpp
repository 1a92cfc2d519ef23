/*
 * Shows eleven fixed sector funds as a ranked table, with a bar for the 1-day change and heat
 * cells for the longer changes and relative strengths. A polled JSON answer is merged into rows_
 * by ticker, and rows_ itself keeps its fixed order while displayOrder supplies the indices for
 * ranking. readAnswer compares the new ranking with the one held in tickerOrder_ and starts either
 * the entry reveal or a reorder slide. paintContent then derives scales, index and row offsets
 * afresh from rows_ and the animation clock, and leaves behind the hit rectangles that
 * mousePressEvent needs. A failed request clears only the live flag, so the last rows stay on
 * screen.
 */
#include "panels/sectors/SectorTreemapWindow.h"

#include "marketdata/SymbolBus.h"
#include "panels/sectors/PanelAnimationHooks.h"
#include "ui/PaintedText.h"
#include "ui/PanelFont.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseFormats.h"
#include "ui/dense/DenseKit.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

// Floor of each column's scale; it keeps the divisions in heatPosition and barFraction away from
// zero when a column is flat or empty.
constexpr double kTreemapMinScale = 0.001;
constexpr char kTreemapPath[] = "/api/panels/sector-rotation";
// The age in the header moves on each second.
constexpr int kTreemapAgeMs = 1000;
constexpr int kTreemapRefreshMs = 60000;
constexpr int kTreemapFlashFrameMs = 33;
constexpr int kTreemapFrameMs = 16;
constexpr double kTreemapFlashMove = 1e-9;
constexpr int kTreemapRowHeight = 17;
// Row k of the entry reveal begins at 80 + 55 * k ms and takes 380 ms. With eleven rows the last
// one ends at 80 + 550 + 380 = 1010 ms, inside the total of 55 * 11 + 460 = 1065 ms that
// startAnimation sets. Changing one of these four values means checking that sum again, or the
// last rows will jump into place.
constexpr double kTreemapEntryStepMs = 55.0;
constexpr double kTreemapEntryDelayMs = 80.0;
constexpr double kTreemapEntryRowMs = 380.0;
constexpr double kTreemapEntryTailMs = 460.0;
constexpr double kTreemapReorderMs = 620.0;
constexpr char kTreemapLoading[] = "Loading...";
constexpr char kTreemapTitle[] = "SECTOR ROTATION - CAP-WEIGHTED";
constexpr char kTreemapAwaiting[] = "Awaiting sector data...";
constexpr char kTreemapRegime[] = "REGIME: %1";
constexpr char kTreemapIndex[] = "INDEX %1";
constexpr char kTreemapCaption[] =
    "sorted by 1D% - heat scaled per column - C cyclical / D defensive - click row to chart";

struct TreemapFixedSector {
    const char* name;
    const char* ticker;
    double weight;
};

// The weights add up to 1, so sectorIndex can use them as they are. They also all differ, which
// lets displayOrder settle ties without a further key. The tickers are the keys by which answers
// are matched.
constexpr TreemapFixedSector kTreemapFixedSectors[] = {
    {"Information Technology", "XLK", 0.30}, {"Financials", "XLF", 0.135},
    {"Health Care", "XLV", 0.115},           {"Consumer Discretionary", "XLY", 0.105},
    {"Communication Services", "XLC", 0.09}, {"Industrials", "XLI", 0.08},
    {"Consumer Staples", "XLP", 0.06},       {"Energy", "XLE", 0.04},
    {"Utilities", "XLU", 0.025},             {"Materials", "XLB", 0.022},
    {"Real Estate", "XLRE", 0.028},
};

// A missing key, a null or a string gives NaN rather than 0, so that an absent value is painted as
// dashes and stays out of scales and sorting, while a true zero still counts.
double treemapNumber(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isDouble() ? value.toDouble() : std::numeric_limits<double>::quiet_NaN();
}

} // namespace

// Builds the starting rows, which carry only name, ticker and weight. Everything else is filled in
// later by readDocument, which never adds or removes a row.
std::vector<SectorTreemapWindow::Sector> SectorTreemapWindow::fixedSectors()
{
    std::vector<Sector> rows;
    rows.reserve(std::size(kTreemapFixedSectors));
    for (const TreemapFixedSector& fixed : kTreemapFixedSectors) {
        Sector sector;
        sector.name = QString::fromLatin1(fixed.name);
        sector.ticker = QString::fromLatin1(fixed.ticker);
        sector.weight = fixed.weight;
        rows.push_back(sector);
    }
    return rows;
}

// Parses raw bytes, then hands over to the object overload. When the body can't be read, rows and
// summary are left exactly as they were.
bool SectorTreemapWindow::readDocument(const QByteArray& body, std::vector<Sector>& rows, Summary& summary)
{
    const std::optional<QJsonObject> answer = readPanelAnswer(body, PanelGeneration::First);
    if (!answer)
        return false;
    readDocument(*answer, rows, summary);
    return true;
}

// Merges an answer into existing rows instead of replacing them. Tickers that have no row are
// ignored, and an element that isn't an object lands under the empty ticker, which matches no row.
void SectorTreemapWindow::readDocument(const QJsonObject& root, std::vector<Sector>& rows, Summary& summary)
{
    summary.dataState = root.value(QLatin1String("data_state")).toString();
    summary.regime = root.value(QLatin1String("regime")).toString();
    summary.spyChange1mo = treemapNumber(root, "spy_change_1mo_pct");
    summary.spyChange3mo = treemapNumber(root, "spy_change_3mo_pct");

    // Later elements of one ticker win.
    QHash<QString, QJsonObject> byTicker;
    for (const QJsonValue& element : root.value(QLatin1String("sectors")).toArray()) {
        const QJsonObject object = element.toObject();
        byTicker.insert(object.value(QLatin1String("ticker")).toString(), object);
    }
    for (Sector& sector : rows) {
        const auto found = byTicker.constFind(sector.ticker);
        // A fund the answer leaves out keeps its previous numbers and loses only the live flag.
        // That flag alone takes it out of the index and the scales and moves it to the end of the
        // ranking.
        if (found == byTicker.constEnd()) {
            sector.live = false;
            continue;
        }
        const QJsonObject& object = found.value();
        sector.price = treemapNumber(object, "price");
        sector.change1d = treemapNumber(object, "change_1d_pct");
        sector.change5d = treemapNumber(object, "change_5d_pct");
        sector.change1mo = treemapNumber(object, "change_1mo_pct");
        sector.change3mo = treemapNumber(object, "change_3mo_pct");
        sector.change6mo = treemapNumber(object, "change_6mo_pct");
        sector.rs1mo = treemapNumber(object, "rs_1mo_vs_spy");
        sector.rs3mo = treemapNumber(object, "rs_3mo_vs_spy");
        // Unlike the numbers, a missing or non-boolean flag leaves the earlier value in place.
        const QJsonValue cyclical = object.value(QLatin1String("cyclical"));
        if (cyclical.isBool())
            sector.cyclical = cyclical.toBool();
        sector.live = true;
    }
    // A missing time, or one whose size reaches 9.2e18, becomes 0; the bound keeps the cast within
    // the 64-bit range.
    const double asOf = root.value(QLatin1String("as_of_ms")).toDouble(0.0);
    // Saturates rather than overflowing on an absurd time.
    summary.asOfMs = std::isfinite(asOf) && std::abs(asOf) < 9.2e18 ? static_cast<std::int64_t>(asOf) : 0;
}

// Stricter than live: a fund can be in the answer without a usable 1-day change. Such a row is
// still shown, but it can't be ranked by change or add to the index.
bool SectorTreemapWindow::isValidRow(const Sector& sector)
{
    return sector.live && std::isfinite(sector.change1d);
}

// Returns indices into rows, valid rows first by falling 1-day change, then the rest by falling
// weight. With changes of +1.2, none and -0.4 in rows 0, 1 and 2 the result is 0, 2, 1.
std::vector<int> SectorTreemapWindow::displayOrder(const std::vector<Sector>& rows)
{
    std::vector<int> order(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        order[i] = static_cast<int>(i);
    std::sort(order.begin(), order.end(), [&rows](int ia, int ib) {
        const Sector& a = rows[static_cast<std::size_t>(ia)];
        const Sector& b = rows[static_cast<std::size_t>(ib)];
        const bool validA = isValidRow(a);
        const bool validB = isValidRow(b);
        // Validity is compared before the change, so NaN never reaches the comparisons below; it
        // would break the strict ordering that std::sort requires.
        if (validA != validB)
            return validA;
        if (validA && a.change1d != b.change1d)
            return a.change1d > b.change1d;
        return a.weight > b.weight;
    });
    return order;
}

// Sums change times weight over the valid rows. A missing fund adds nothing and the remaining
// weights aren't scaled up: a fund of weight 0.30 at +2% as the sole valid row gives +0.60%.
double SectorTreemapWindow::sectorIndex(const std::vector<Sector>& rows)
{
    double index = 0.0;
    for (const Sector& sector : rows) {
        if (isValidRow(sector))
            index += sector.change1d * sector.weight;
    }
    return index;
}

// The order here is shared with columnScales and the column labels in paintContent. Index 0 is the
// 1-day change, drawn as a bar; the other six are heat cells, placed by their index.
std::array<double, SectorTreemapWindow::kValueColumns> SectorTreemapWindow::columnValues(const Sector& sector)
{
    return {sector.change1d, sector.change5d, sector.change1mo, sector.change3mo,
            sector.change6mo, sector.rs1mo,   sector.rs3mo};
}

// Each column gets its own largest absolute value, so a quiet 1-day column uses the full colour
// range just as a 6-month column does. Rows that aren't live are skipped, so old numbers can't
// stretch a scale.
std::array<double, SectorTreemapWindow::kValueColumns> SectorTreemapWindow::columnScales(
    const std::vector<Sector>& rows)
{
    std::array<double, kValueColumns> scales;
    scales.fill(kTreemapMinScale);
    for (const Sector& sector : rows) {
        if (!sector.live)
            continue;
        const auto values = columnValues(sector);
        for (int i = 0; i < kValueColumns; ++i) {
            if (std::isfinite(values[i]))
                scales[i] = std::max(scales[i], std::abs(values[i]));
        }
    }
    return scales;
}

// With a scale of 3, a value of +1.5 gives 0.75 and -3 gives 0. The clamp matters for rows that
// aren't live, whose kept numbers may exceed a scale they had no part in. NaN passes straight
// through, so callers test for finite values first.
double SectorTreemapWindow::heatPosition(double value, double scale)
{
    return std::clamp(value / scale, -1.0, 1.0) * 0.5 + 0.5;
}

// The same ratio as heatPosition but left signed, from -1 to 1, so that a bar can tell loss from
// gain.
double SectorTreemapWindow::barFraction(double value, double scale)
{
    return std::clamp(value / scale, -1.0, 1.0);
}

// The request path handed to the base is empty because requestPath supplies it. rows_ starts with
// the fixed funds, none of them filled from an answer, so the panel can be painted before the
// first one arrives.
SectorTreemapWindow::SectorTreemapWindow(SymbolBus* symbolBus, QWidget* parent)
    : PolledPanel(nullptr, {QString(), kTreemapRefreshMs, PanelGeneration::First, FailureWording::Hyphen}, parent),
      symbolBus_(symbolBus),
      rows_(fixedSectors()),
      animation_(this, kTreemapFrameMs, [this] { markContentDirty(); })
{
    frame_.status = QString::fromLatin1(kTreemapLoading);
    setMinimumSize(640, 300);
    // Qt no longer clears the background under this attribute, so paintContent has to fill its
    // whole rectangle before drawing anything else.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Asked once at construction, hidden; again on each showing, and then each minute while shown.
    refreshTimer()->stop();
    setTick(kTreemapAgeMs, [this] { markContentDirty(); });
    flashTimer_ = new QTimer(this);
    flashTimer_->setInterval(kTreemapFlashFrameMs);
    connect(flashTimer_, &QTimer::timeout, this, &SectorTreemapWindow::onFlashTick);
    refresh();
}

QString SectorTreemapWindow::requestPath() const
{
    // A sector shot draws its fixture alone: the panel asks nothing while the switch is set.
    if (qEnvironmentVariableIsSet("VELTRANE_SECTORSHOT"))
        return {};
    return QString::fromLatin1(kTreemapPath);
}

// Restarting the timer before asking makes the next poll fall a full interval after this showing,
// not at whatever was left of an earlier one.
void SectorTreemapWindow::showEvent(QShowEvent* event)
{
    PolledPanel::showEvent(event);
    refreshTimer()->start();
    refresh();
}

void SectorTreemapWindow::hideEvent(QHideEvent* event)
{
    PolledPanel::hideEvent(event);
    refreshTimer()->stop();
}

void SectorTreemapWindow::onFlashTick()
{
    flashes_.frame(this, flashTimer_, dense::nowMs());
}

// Asks only for live, not for a finite 1-day change, so an answer lacking those changes still
// brings up the table with its other columns.
bool SectorTreemapWindow::anyLiveRow() const
{
    return std::any_of(rows_.cbegin(), rows_.cend(), [](const Sector& sector) { return sector.live; });
}

// Merges the answer, notes flashes, then picks the animation. The result reports whether some fund
// is live, while live_ follows the answer's own state; the two can differ, and paintContent looks
// at both.
bool SectorTreemapWindow::readAnswer(const QJsonObject& answer)
{
    const std::int64_t now = dense::nowMs();
    readDocument(answer, rows_, summary_);
    for (const Sector& sector : rows_) {
        // Funds without a finite change are kept from flashes_, so a gap in the data isn't noted
        // as a value.
        if (sector.live && std::isfinite(sector.change1d))
            flashes_.note(sector.ticker, sector.change1d, kTreemapFlashMove, now);
    }
    // The timer stays off until something has flashed. The check for an active timer is needed
    // because starting a running QTimer resets its interval.
    if (flashes_.everFlashed() && !flashTimer_->isActive())
        flashTimer_->start();

    // An answer without live funds leaves tickerOrder_ alone, so the next usable answer slides
    // from the last ranking instead of playing the entry reveal again.
    if (anyLiveRow()) {
        QStringList order;
        for (int index : displayOrder())
            order.append(rows_[static_cast<std::size_t>(index)].ticker);
        // The order always lists every fund, live or not, so it is empty just until the first
        // answer with a live fund.
        if (tickerOrder_.isEmpty()) {
            startAnimation(1);
        } else if (order != tickerOrder_) {
            // The old positions have to be saved before tickerOrder_ is overwritten below, since
            // the slide measures each row's distance from them.
            previousPositions_.clear();
            for (int i = 0; i < tickerOrder_.size(); ++i)
                previousPositions_.insert(tickerOrder_.at(i), i);
            startAnimation(2);
        }
        tickerOrder_ = order;
    }
    live_ = summary_.dataState == QLatin1String("live");
    return anyLiveRow();
}

void SectorTreemapWindow::afterAnswer()
{
    // The answer's own state says whether it is live; funds it held stay shown either way.
    frame_.status = QString::fromUtf8(live_ ? kFrameLive : kFrameNoData);
}

// Rows keep their live flags, so the table stays up; with live_ cleared the header shows the
// frame's status text in the muted colour in place of the age pill.
void SectorTreemapWindow::afterFailure(const QString& reason)
{
    Q_UNUSED(reason);
    live_ = false;
}

// Mode 1 is the staggered entry, whose length grows with the number of rows: 1065 ms for eleven.
// Other modes get the fixed 620 ms of the reorder slide.
void SectorTreemapWindow::startAnimation(int mode)
{
    animation_.start(mode, mode == 1 ? kTreemapEntryStepMs * static_cast<double>(rows_.size()) + kTreemapEntryTailMs
                                     : kTreemapReorderMs);
}

// Pinning also makes paintContent draw the animated state in capture mode, where it would
// otherwise draw the settled table.
void SectorTreemapWindow::setAnimT(double t)
{
    animation_.pin(t);
}

// Relies on the rectangles stored by the last paint. Rows that didn't fit have an empty rectangle,
// which contains no point, so a click can't pick a hidden fund.
void SectorTreemapWindow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPointF at = event->position();
    for (const Sector& sector : rows_) {
        if (!sector.hitRect.contains(at))
            continue;
        if (symbolBus_)
            symbolBus_->setSymbol(sector.ticker);
        return;
    }
}

// Works from the top down to the column rule, then draws the footer, and only then the rows,
// because the footer's top decides how many of them fit. It also writes hitRect, so painting
// changes state that mouse handling depends on.
void SectorTreemapWindow::paintContent(QPainter& painter, const QRect& rect)
{
    const UiPalette& palette = uiPalette();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const int width = this->width();
    const int right = width - 8;
    painter.fillRect(rect, palette.appBackground);
    const std::int64_t now = dense::nowMs();
    const bool anyLive = anyLiveRow();

    const QString& status = frame_.status;
    QString statusText = status;
    QColor statusColour = palette.textMuted;
    // The pill with the data's age needs both a live row and an answer marked live; otherwise the
    // plain status text stands.
    if (anyLive && live_) {
        const auto pill = panelStatusPill(summary_.asOfMs, true, QString(), now);
        statusText = pill.text;
        statusColour = pill.color;
    }
    const int t = dense::drawPanelHeader(painter, width, QString::fromLatin1(kTreemapTitle), statusText, statusColour);
    // Without live rows only the header and a message are drawn. An offline status is repeated
    // there in full, and any other status gives the waiting text.
    if (!anyLive) {
        dense::drawEmptyState(painter, rect.adjusted(16, t, -16, 0),
                              status.startsWith(QLatin1String(kFrameOffline)) ? status
                                                                           : QString::fromLatin1(kTreemapAwaiting));
        return;
    }

    // A regime the translation doesn't know comes back empty, and the answer's own word is shown
    // instead.
    QString band = translate(QStringLiteral("TODAY"));
    if (!summary_.regime.isEmpty()) {
        const QString regime = translateOrEmpty(summary_.regime);
        band = translate(QString::fromLatin1(kTreemapRegime)).arg(regime.isEmpty() ? summary_.regime : regime);
    }
    const int b = dense::drawTranslatedSectionHeader(painter, 8, t + 4, width - 16, band, 15);
    const double index = sectorIndex(rows_);
    painter.setFont(panelFont(9, 700));
    painter.setPen(index >= 0.0 ? palette.positive : palette.negative);
    drawText(painter, QRect(8, t + 4, width - 24, b - t - 4), Qt::AlignRight | Qt::AlignVCenter,
                     translate(QString::fromLatin1(kTreemapIndex)).arg(QString::asprintf("%+.2f%%", index)));

    // Left edge of the numeric columns, which take a fixed 482 pixels at the right; the ticker and
    // name share what remains. At the minimum width of 640 this is 158.
    const int s = std::max(width - 482, 120);
    struct Label {
        const char* text;
        int x;
        int width;
    };
    // The 46-pixel labels end where the cell text does: cells are 50 wide and their text is inset
    // by 4, so both reach s + 220 for the 5D column. Move them together.
    const Label labels[] = {{"WT%", s + 24, 30},  {"LAST", s + 58, 50}, {"1D", s + 112, 58}, {"5D", s + 174, 46},
                            {"1M", s + 224, 46},  {"3M", s + 274, 46},  {"6M", s + 324, 46}, {"RS1M", s + 374, 46},
                            {"RS3M", s + 424, 46}};
    painter.setFont(panelFont(9, 600));
    painter.setPen(palette.textMuted);
    drawText(painter, QRect(10, b + 2, s - 4, 14), Qt::AlignLeft | Qt::AlignVCenter, translate(QStringLiteral("SECTOR")));
    for (const Label& label : labels)
        drawText(painter, QRect(label.x, b + 2, label.width, 14), Qt::AlignRight | Qt::AlignVCenter,
                         translate(QString::fromLatin1(label.text)));
    const int ruleY = b + 16;
    painter.setPen(palette.border);
    painter.drawLine(8, ruleY, right, ruleY);
    const int listTop = ruleY + 1;

    QString caption = translate(QString::fromLatin1(kTreemapCaption));
    // The fund comparison is added only when both figures are finite, so the caption never shows
    // half of it.
    if (std::isfinite(summary_.spyChange1mo) && std::isfinite(summary_.spyChange3mo))
        caption += QString::asprintf(" - SPY 1M %+.1f%% / 3M %+.1f%%", summary_.spyChange1mo, summary_.spyChange3mo);
    const int footerTop = dense::drawLegendFooter(
        painter, rect, caption,
        {{translate(QStringLiteral("gain")), palette.positive}, {translate(QStringLiteral("loss")), palette.negative}},
        true);

    const double elapsed = animation_.elapsedMs();
    // A capture shows the settled table unless a progress was pinned, so its result doesn't depend
    // on when it was taken.
    const bool finished = animation_.progress() >= 1.0 || (dense::captureMode() && !animation_.pinned());
    const auto scales = columnScales(rows_);
    const QFont regular = panelFont(9, 400);
    const QFont bold = panelFont(9, 600);
    const int rh = kTreemapRowHeight;
    int k = 0;
    int y = listTop;
    for (int index : displayOrder()) {
        Sector& sector = rows_[static_cast<std::size_t>(index)];
        // Only whole rows are drawn. Since y stops moving here, all later rows end up in this
        // branch too and have their old rectangles cleared.
        if (footerTop < y + rh) {
            sector.hitRect = QRectF();
            continue;
        }
        const QRect row(8, y, right - 8, rh);
        // The final slot is stored, not the sliding position, so during an animation clicks go by
        // where the row will come to rest.
        sector.hitRect = row;
        double offset = 0.0;
        double opacity = 1.0;
        if (!finished && animation_.mode() == 1) {
            // Row 2 starts at 55 * 2 + 80 = 190 ms. At 380 ms its step is 0.5 and eased is 1 -
            // 0.5^3 = 0.875, so it sits about 3.2 pixels above its slot, already at full opacity
            // because 1.6 * 0.875 is over 1.
            const double step =
                std::clamp((elapsed - (kTreemapEntryStepMs * k + kTreemapEntryDelayMs)) / kTreemapEntryRowMs, 0.0, 1.0);
            const double eased = 1.0 - std::pow(1.0 - step, 3.0);
            // A row whose turn hasn't come is left undrawn but still takes its slot; without
            // advancing k and y the rows after it would use the wrong delay and place.
            if (eased <= 0.0) {
                ++k;
                y += rh;
                continue;
            }
            opacity = std::min(1.6 * eased, 1.0);
            offset = -25.5 * (1.0 - eased);
        } else if (!finished && animation_.mode() == 2) {
            // A fund going from position 5 to 2 starts 3 * 17 = 51 pixels below its new slot and
            // halfway through, at 310 ms, is 51 * 0.125, about 6.4 pixels, away. A ticker with no
            // saved position falls back to k and stays still.
            const double step = std::clamp(elapsed / kTreemapReorderMs, 0.0, 1.0);
            const int previous = previousPositions_.value(sector.ticker, k);
            offset = (previous - k) * rh * std::pow(1.0 - step, 3.0);
        }
        // Clip, shift and opacity are set per row, and the matching restore at the end of the loop
        // keeps them from adding up over later rows.
        painter.save();
        // Keeps moving rows from painting over the column header and the footer.
        if (!finished)
            painter.setClipRect(QRect(8, listTop, right - 8, footerTop - listTop));
        if (offset != 0.0)
            painter.translate(0.0, offset);
        if (opacity < 1.0)
            painter.setOpacity(opacity);

        // Drawn before the texts so that they lie on top of it.
        dense::paintFlashRow(painter, row, k, flashes_.endMs(sector.ticker), flashes_.direction(sector.ticker), now);
        painter.setFont(bold);
        painter.setPen(palette.accent);
        drawText(painter, QRect(10, y, 40, rh), Qt::AlignLeft | Qt::AlignVCenter, sector.ticker);
        painter.setFont(regular);
        painter.setPen(palette.textMuted);
        drawText(painter, QRect(54, y, s - 48, rh), Qt::AlignLeft | Qt::AlignVCenter,
                         painter.fontMetrics().elidedText(translate(sector.name), Qt::ElideRight, s - 48));
        drawText(painter, QRect(s + 8, y, 16, rh), Qt::AlignCenter,
                         !sector.live ? QStringLiteral("-") : sector.cyclical ? QStringLiteral("C") : QStringLiteral("D"));
        drawText(painter, QRect(s + 24, y, 30, rh), Qt::AlignRight | Qt::AlignVCenter,
                         QString::number(sector.weight * 100.0, 'f', 1));
        const bool hasPrice = std::isfinite(sector.price);
        painter.setPen(hasPrice ? palette.textPrimary : palette.textMuted);
        drawText(painter, QRect(s + 58, y, 50, rh), Qt::AlignRight | Qt::AlignVCenter,
                         hasPrice ? QString::asprintf("%.2f", sector.price) : QStringLiteral("--"));
        const auto values = columnValues(sector);
        // The bar goes under its number, and both take their sign from the same value; zero counts
        // as a gain in the text colour.
        if (std::isfinite(values[0])) {
            dense::fillSignedBar(painter, QRect(s + 114, y + 2, 56, 13), barFraction(values[0], scales[0]));
            painter.setPen(values[0] >= 0.0 ? palette.positive : palette.negative);
            drawText(painter, QRect(s + 112, y, 58, rh), Qt::AlignRight | Qt::AlignVCenter,
                             QString::asprintf("%+.2f%%", values[0]));
        } else {
            painter.setPen(palette.textMuted);
            drawText(painter, QRect(s + 112, y, 58, rh), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("--"));
        }
        // Starts at 1 because the 1-day value has its own bar column above. Here the background
        // carries the sign, so the text keeps the primary colour.
        for (int c = 1; c < kValueColumns; ++c) {
            const QRect cell(s + 174 + 50 * (c - 1), y, 50, rh);
            const double value = values[static_cast<std::size_t>(c)];
            if (std::isfinite(value)) {
                dense::fillHeatCell(painter, cell, heatPosition(value, scales[static_cast<std::size_t>(c)]));
                painter.setPen(palette.textPrimary);
            } else {
                painter.setPen(palette.textMuted);
            }
            drawText(painter, cell.adjusted(0, 0, -4, 0), Qt::AlignRight | Qt::AlignVCenter,
                             std::isfinite(value) ? QString::asprintf("%+.1f%%", value) : QStringLiteral("--"));
        }
        painter.restore();
        ++k;
        y += rh;
    }
}

} // namespace veltrane
