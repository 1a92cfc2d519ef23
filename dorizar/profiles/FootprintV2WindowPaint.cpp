// The frame surface and the paint: header, shown bars with the forming bar's live prints,
// price grid, average bands, the cells with their marks, level lines and surge marks.
#include "profiles/FootprintV2Window.h"

#include "charts/ChartPaint.h"
#include "dom/DomHeaderStrip.h"
#include "marketdata/PriceFormat.h"
#include "marketdata/Symbols.h"
#include "profiles/FootprintPaint.h"
#include "services/Logger.h"
#include "ui/PanelChromeColors.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include <QDateTime>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>

#include <algorithm>
#include <array>
#include <cmath>

namespace veltrane {

namespace {

constexpr uint32_t kFootprintDarkFrameColor = 0xFF060607;
constexpr auto kFootprintSubtitle = "VOL · FOOTPRINT";
constexpr auto kFootprintAwaitingText = "AWAITING TICK DATA";
constexpr float kFootprintPlotTop = FootprintFrame::kPlotTop;
constexpr float kFootprintBarsLeft = FootprintFrame::kBarsLeft;
// These limits equal kMinBars and kMaxBars in the input code. scrollBars works out the shown count
// by itself, so a change on one side has to be made on the other.
constexpr int kFootprintMinShownBars = 4;
constexpr int kFootprintMaxShownBars = 60;
constexpr float kFootprintMaxCellWidth = 90;
constexpr uint32_t kFootprintGridColor = 0xFF1A1A1F;
constexpr uint32_t kFootprintEvenHeatColor = 0x70555560;
constexpr uint32_t kFootprintCellTextColor = 0xFFF5F5F5;
constexpr uint32_t kFootprintBuyImbalanceColor = 0xFF3B82F6;
constexpr uint32_t kFootprintSellImbalanceColor = 0xFFEF4444;
constexpr uint32_t kFootprintBuyMarkColor = 0xFF3E9BFF;
constexpr uint32_t kFootprintSellMarkColor = 0xFFFF4D6E;
constexpr uint32_t kFootprintEvenDotColor = 0xFFFCC400;
constexpr uint32_t kFootprintDotRimColor = 0x80000000;
constexpr uint32_t kFootprintClusterPassColor = 0xFF7CFFB0;
constexpr uint32_t kFootprintClusterFailColor = 0xB406060A;
constexpr uint32_t kFootprintPocColor = 0xFFFF9F40;
// Bars with an index below 20 lack a full window before them and get no surge mark.
constexpr int kFootprintSurgeLookback = 20;

// The periods must be among the 9, 21 and 50 that drawAverageBands computes; its lookup treats
// other numbers as 50.
struct FootprintBandSpec {
    int fast;
    int slow;
    uint32_t fastColor;
    uint32_t slowColor;
};
// Later bands are painted over earlier ones. Period 21 is the slow line of the first band and the
// fast line of the second, in different colours.
constexpr std::array<FootprintBandSpec, 2> kFootprintBands{{
    {9, 21, 0xFFE0B86A, 0xFFE06A6A},
    {21, 50, 0xFF4AA8C0, 0xFFB88AC8},
}};

// Colours are 0xAARRGGBB. fromRgba keeps the alpha byte, which the QRgb constructor of QColor
// would ignore, making the translucent fills opaque.
QColor footprintArgb(uint32_t color)
{
    return QColor::fromRgba(color);
}

// Takes edges, not sizes. fillRect ignores the current pen and brush, so callers need not reset
// them first.
void fillFootprintRect(QPainter& canvas, float left, float top, float right, float bottom, uint32_t color)
{
    canvas.fillRect(QRectF(QPointF(left, top), QPointF(right, bottom)), footprintArgb(color));
}

// The half pixel inset keeps the outline on the cell's own border pixels. On return antialiasing
// is off and the pen and brush are changed, so a caller that draws shapes next must set its own.
void strokeFootprintCell(QPainter& canvas, float x, float top, float cellW, float h, uint32_t color)
{
    canvas.setRenderHint(QPainter::Antialiasing, true);
    canvas.setPen(QPen(footprintArgb(color), 1.5));
    canvas.setBrush(Qt::NoBrush);
    canvas.drawRect(QRectF(QPointF(x + 0.5, top + 0.5), QPointF(x + 0.5 + cellW - 1, top + 0.5 + h - 1)));
    canvas.setRenderHint(QPainter::Antialiasing, false);
}

// The level of the column at a tick key, or null.
const FootprintV2Level* footprintLevelAt(const QHash<int64_t, const FootprintV2Level*>& byKey, int64_t key)
{
    const auto found = byKey.constFind(key);
    return found == byKey.constEnd() ? nullptr : found.value();
}

} // namespace

void FootprintV2Window::paintEvent(QPaintEvent*)
{
    if (surface_.isNull() || surfaceWidth_ <= 0 || surfaceHeight_ <= 0)
        return;
    {
        // The inner scope ends this painter before the surface's pixels are read below.
        QPainter canvas(&surface_);
        paintFrame(canvas);
    }
    // constBits gives read access without detaching, so no deep copy of the surface is made.
    const uchar* pixels = surface_.constBits();
    if (!pixels)
        return;
    // Shown straight from the surface's memory, without a copy.
    const QImage frame(pixels, surface_.width(), surface_.height(), surface_.bytesPerLine(),
                       QImage::Format_ARGB32_Premultiplied);
    // frame only borrows the pixels, so surface_ must stay alive and unresized until this draw is
    // done.
    QPainter(this).drawImage(0, 0, frame);
}

// The order of the calls is the stacking order, and some steps feed later ones. Layout comes
// before the header, which prints the bar count and last close; drawColumns comes before the run
// lines and the status text, which use what it collected.
void FootprintV2Window::paintFrame(QPainter& canvas)
{
    // Source mode overwrites colour and alpha, so nothing of the previous frame shines through.
    // SourceOver has to be back before the translucent fills, or they would replace pixels instead
    // of tinting them.
    canvas.setCompositionMode(QPainter::CompositionMode_Source);
    canvas.fillRect(surface_.rect(), footprintArgb(isLightTheme() ? lightChartTheme().bg : kFootprintDarkFrameColor));
    canvas.setCompositionMode(QPainter::CompositionMode_SourceOver);

    FootprintFrame frame;
    frame.width = float(surfaceWidth_);
    frame.height = float(surfaceHeight_);
    frame.precision = decimalsForTick(tickSizeForSymbol(symbol_));
    frame.result = workspace_ ? workspace_->result() : nullptr;
    frame.tick = installedTickSize();

    const bool laidOut = layoutFrame(frame);
    drawHeader(canvas, frame);
    // Without bars layoutFrame returns before touching the stored geometry, which still describes
    // an earlier frame. Clearing layoutValid_ makes hoverCellAt miss instead of answering from it.
    if (!laidOut) {
        layoutValid_ = false;
        hoverActive_ = false;
        const SkFont font = footprintFont(14);
        const QByteArray text = translate(QString::fromLatin1(kFootprintAwaitingText)).toUtf8();
        const float width = measureSkText(font, text.constData(), size_t(text.size()));
        drawSkText(&canvas, text.constData(), frame.width / 2 - width / 2, frame.height / 2, font,
                   footprintArgb(theme_.fgMuted));
        return;
    }

    const SkFont axisFont = footprintFont(9.5f);
    // Six lines split the height into fifths: a top of 110 and a span of 10 give labels 110, 108
    // and so on down to 100. The lines stop 56 px short of the right edge, where the strip that
    // starts a price zoom in dragStarted begins.
    for (int k = 0; k <= 5; ++k) {
        const float y = float(k) / 5 * frame.plotHeight + kFootprintPlotTop;
        fillFootprintRect(canvas, kFootprintBarsLeft, y, frame.width - 56, y + 1, kFootprintGridColor);
        const std::string label =
            footprintFormat("%.*f", frame.precision, double(frame.top - float(k) / 5 * frame.span));
        drawSkText(&canvas, label.c_str(), frame.width - 50, y + 4, axisFont, footprintArgb(theme_.fgDimmed));
    }

    drawAverageBands(canvas, frame);
    std::vector<FootprintRun> runs;
    drawColumns(canvas, frame, runs);

    const float right = frame.barsRight();
    // Runs are drawn after all columns because their lines reach to the right edge of the bars and
    // would otherwise be covered by the cells of later columns.
    for (const FootprintRun& run : runs) {
        if (!(run.x < right))
            continue;
        const uint32_t color = run.buy ? kFootprintBuyMarkColor : kFootprintSellMarkColor;
        const float t = std::round(run.top);
        const float u = std::round(run.bottom);
        fillFootprintRect(canvas, run.x, t, right, t + 1, color);
        // With a height of 1 the bottom line would land on the same pixel row as the top one, so
        // it is left out.
        if (u - t >= 2)
            fillFootprintRect(canvas, run.x, u - 1, right, u, color);
    }
    drawLevelLines(canvas, frame);
    drawSurgeMarks(canvas, frame);

    drawSessionProfile(canvas, frame);
    // Computed once per frame and shared by the statistics rows and the delta band.
    const std::vector<double> dayDelta = dayDeltaSeries();
    const SkFont timeFont = footprintFont(9);
    for (int i = 0; i < frame.shown; ++i) {
        // Times are shown in UTC, not local time; layoutFrame has already reduced them to seconds.
        // An invalid time prints as 00:00.
        const QDateTime time = QDateTime::fromSecsSinceEpoch(frame.bars[size_t(i)].timeSeconds, Qt::UTC);
        const int hour = time.isValid() ? time.time().hour() : 0;
        const int minute = time.isValid() ? time.time().minute() : 0;
        const std::string label = footprintFormat("%02d:%02d", hour, minute);
        drawSkText(&canvas, label.c_str(), (float(i) + 0.5f) * frame.colW + kFootprintBarsLeft - 13, frame.height - 8,
                   timeFont, footprintArgb(theme_.fgDimmed));
    }
    drawStatisticsRows(canvas, frame, dayDelta);
    drawDeltaBand(canvas, frame, dayDelta);

    // imbalanceCount_ is reset and counted in drawColumns, so this text has to come after it.
    const std::string status = footprintFormat("%d imbalances  -  %d bars", imbalanceCount_, frame.shown);
    drawSkText(&canvas, status.c_str(), kFootprintBarsLeft, kFootprintPlotTop + frame.plotHeight - 8, footprintFont(8.5f),
               footprintArgb(theme_.fgDimmed));
    if (hoverActive_)
        drawHoverReadout(&canvas, frame.precision);
}

// Picks the shown bars, merges the live prints and fixes the price range; false without bars.
bool FootprintV2Window::layoutFrame(FootprintFrame& frame)
{
    const uint64_t total = frame.barCount();
    if (total == 0)
        return false;
    // Kept for dragTo and scrollBars, which work with the bar count of the last laid out frame.
    barCount_ = total;
    // The series length wins over the lower limit: 3 bars give n = 3, although the setting is
    // clamped to at least 4.
    const auto n = int64_t(std::min<uint64_t>(total, uint64_t(std::clamp(visibleBars_, kFootprintMinShownBars, kFootprintMaxShownBars))));
    // Pinned, 1000 bars with 40 shown start at 960. Otherwise scrollOffset_ is the index of the
    // leftmost bar, so bars added at the end do not shift a scrolled view; the clamp covers a
    // series that became shorter.
    int64_t first = int64_t(total) - n;
    if (!followLatest_ && n < int64_t(total))
        first = std::clamp<int64_t>(scrollOffset_, 0, int64_t(total) - n);
    frame.shown = int(n);
    frame.bars.reserve(size_t(n));
    for (int64_t i = first; i < first + n; ++i) {
        const FootprintV2Bar& bar = frame.result->bars[i];
        // Times above 10^12 are taken as milliseconds: 1,700,000,000,000 becomes 1,700,000,000
        // seconds.
        FootprintShownBar shown{uint64_t(i), bar.time > 1'000'000'000'000 ? bar.time / 1000 : bar.time,
                                bar.open, bar.high, bar.low, bar.close};
        // Live prints belong to the newest bar, so older ones keep their built values. Zero is not
        // accepted as a price here: a low of 0 would win the min and stretch the price range down
        // to zero.
        if (live_.any && frame.isNewest(uint64_t(i))) {
            if (live_.high > 0)
                shown.high = std::max(shown.high, live_.high);
            if (live_.low > 0)
                shown.low = std::min(shown.low, live_.low);
            if (lastPrice_ > 0)
                shown.close = lastPrice_;
        }
        frame.bars.push_back(shown);
    }
    mergeLiveLevels(frame);

    // Fixed margins are taken off first: a width of 1028 leaves 800 for the bars, which is 20 px
    // per column at 40 bars.
    frame.barsWidth = frame.width - 228;
    frame.plotHeight = frame.height - 184;
    frame.colW = frame.barsWidth / float(n);
    // Wide columns keep a gap at the right of the cell: 4 bars in 800 px give columns of 200 and
    // cells of 90. hoverCellAt treats that gap as a miss.
    frame.cellW = std::min(frame.colW, kFootprintMaxCellWidth);
    double high = frame.bars.front().high;
    double low = frame.bars.front().low;
    for (const FootprintShownBar& bar : frame.bars) {
        high = std::max(high, bar.high);
        low = std::min(low, bar.low);
    }
    // The minimum of 0.01 gives flat bars a range of 0.02 rather than 0, so the scale can still be
    // computed.
    const double margin = std::max((high - low) * 0.06, 0.01);
    const double lo = low - margin;
    const double hi = high + margin;
    const double range = hi - lo;
    // For bars from 100 to 110 the margin is 0.6 and the range 11.2. Zoom 2 gives a half of 2.8,
    // and a pan of 0.25 moves the centre from 105 to 107.8, so the view runs from 105 to 110.6.
    // The floor of 0.2 keeps the divisor above zero.
    const double half = range * 0.5 / std::max(double(priceZoom_), 0.2);
    const double centre = (hi + lo) * 0.5 + double(pricePan_) * range;
    frame.bottom = float(centre - half);
    frame.top = float(centre + half);
    frame.span = frame.top - frame.bottom;

    // From here the geometry is copied into the window for hoverCellAt and the drag code, which
    // run between paints and have no frame to ask.
    columnPitch_ = frame.colW;
    plotHeight_ = frame.plotHeight;
    plotHeightPx_ = frame.plotHeight;
    plotTop_ = kFootprintPlotTop;
    barsLeft_ = kFootprintBarsLeft;
    barBodyWidth_ = frame.cellW;
    layoutBarCount_ = int32_t(n);
    layoutFirstBar_ = first;
    viewLow_ = frame.bottom;
    viewHigh_ = frame.top;
    // The span is tested although half is positive: top and bottom are rounded to float and can
    // fall together when a narrow range sits at a large price.
    layoutValid_ = frame.plotHeight > 4 && n > 0 && frame.span > 0 && frame.cellW > 0.5f;
    return true;
}

// The newest bar's levels with the live prints added; the window's own maps stay as they are.
void FootprintV2Window::mergeLiveLevels(FootprintFrame& frame) const
{
    // Without a positive tick, prices cannot be turned into keys. The negated test also turns away
    // NaN.
    if (!live_.any || frame.barCount() == 0 || !(frame.tick > 0))
        return;
    // Copies, because take() below removes each entry it finds. What remains afterwards are the
    // prices the built bar has no level for.
    TickVolumes buy = live_.buy;
    TickVolumes sell = live_.sell;
    TickCounts trades = liveTrades_;
    const FootprintV2Bar& newest = frame.result->bars[frame.barCount() - 1];
    frame.merged.reserve(size_t(newest.level_count) + size_t(sell.size() + buy.size()));
    for (uint64_t i = 0; i < newest.level_count; ++i) {
        FootprintV2Level level = newest.levels[i];
        const int64_t key = tickKey(level.price, frame.tick);
        // take() returns 0 for a missing key, so levels without live prints pass through
        // unchanged.
        level.buy_volume += buy.take(key);
        level.sell_volume += sell.take(key);
        level.trade_count += uint32_t(std::max(trades.take(key), 0));
        frame.merged.push_back(level);
    }
    // Adds the buy-only keys to sell with volume 0, so the loop below visits every leftover price
    // once. With buy {430: 5} and sell {431: 2} left, sell becomes {430: 0, 431: 2} and two levels
    // follow.
    for (auto it = buy.constBegin(); it != buy.constEnd(); ++it)
        if (!sell.contains(it.key()))
            sell.insert(it.key(), 0);
    for (auto it = sell.constBegin(); it != sell.constEnd(); ++it)
        frame.merged.push_back(FootprintV2Level{double(it.key()) * frame.tick, buy.value(it.key(), 0), it.value(),
                                                uint32_t(std::max(trades.value(it.key(), 0), 0))});
    // drawColumns depends on rising prices: it takes front() as the lowest level and back() as the
    // highest, and builds its runs from neighbouring entries.
    std::sort(frame.merged.begin(), frame.merged.end(),
              [](const FootprintV2Level& a, const FootprintV2Level& b) { return a.price < b.price; });
    frame.hasMerged = true;
}

void FootprintV2Window::drawHeader(QPainter& canvas, const FootprintFrame& frame)
{
    char status[kBadgeBufferSize];
    uint32_t statusColor = kBadgeOrange;
    // The call fills both the text and the colour. When it reports no badge, the text is emptied
    // so that the header gets a valid string rather than leftover buffer contents.
    if (!profileStatusBadge(symbol_, frame.shown > 0, feed_.pollingEnabled, feed_.lastHeartbeatMs, feed_.pollFailed,
                            status, statusColor)) {
        status[0] = '\0';
        statusColor = kBadgeOrange;
    }
    const PanelChromeColors& chrome = panelChromeColors();
    // Chips and spec hold bare character pointers, so last, barsText and title must outlive the
    // drawPanelHeaderStrip call.
    const std::string last =
        frame.shown > 0 ? footprintFormat("LAST %.*f", frame.precision, frame.bars.back().close) : std::string();
    const std::string barsText = footprintFormat("%d BARS", frame.shown);
    // Five slots for at most five addChip calls; addChip does no bounds check, so another chip
    // needs a larger array.
    std::array<HeaderChip, 5> chips{};
    int count = 0;
    auto addChip = [&](int32_t id, const char* label, uint32_t color, bool clickable) {
        HeaderChip& chip = chips[size_t(count++)];
        chip.id = id;
        chip.kind = uint8_t(PanelHeaderChipKind::Text);
        chip.label = label;
        chip.color = color;
        chip.clickable = clickable;
    };
    if (frame.shown > 0)
        addChip(1, last.c_str(), chrome.textBright, false);
    // Ids 2, 3 and 4 are used again below to fetch the chips' rects, so both places must change
    // together.
    addChip(2, "NUM", numbersOnly_ ? chrome.accent : chrome.textDim, true);
    addChip(3, "GEX", showLevels ? chrome.accent : chrome.textDim, true);
    if (clusterFilterOn_)
        addChip(4, "FILT", chrome.accent, true);
    if (frame.shown > 0)
        addChip(5, barsText.c_str(), chrome.textDim, false);

    const QByteArray title = symbol_.toUtf8();
    PanelHeaderSpec spec;
    spec.title = title.constData();
    spec.subtitle = kFootprintSubtitle;
    spec.background = theme_.bgPanel;
    spec.titleColor = theme_.accent;
    spec.status = status;
    spec.statusColor = statusColor;
    spec.chips = chips.data();
    spec.chipCount = count;
    const PanelHeaderHits hits = drawPanelHeaderStrip(canvas, frame.width, spec);
    // pressTaken tests clicks against these chip rects until the next paint replaces them.
    titleRect_ = hits.titleRect;
    numbersChipRect_ = hits.chipRect(2);
    levelsChipRect_ = hits.chipRect(3);
    filterChipRect_ = hits.chipRect(4);
}

void FootprintV2Window::drawAverageBands(QPainter& canvas, const FootprintFrame& frame) const
{
    // Bands and lines are drawn between neighbouring bars, so a single bar gives nothing to draw.
    if (frame.shown <= 1)
        return;
    const uint64_t total = frame.barCount();
    // The averages run over the whole series, not just the shown bars, so scrolling does not
    // change their values.
    std::vector<double> values(total);
    for (uint64_t j = 0; j < total; ++j) {
        const FootprintV2Bar& bar = frame.result->bars[j];
        // Uses the price at poc_index, or the close when the bar has no levels or the index is out
        // of range. The bars come from frame.result, so live prints do not move the averages.
        values[j] = bar.level_count > 0 && bar.poc_index < bar.level_count ? bar.levels[bar.poc_index].price
                                                                            : bar.close;
    }
    const std::array<std::vector<double>, 3> averages{emaSeries(values, 9), emaSeries(values, 21),
                                                      emaSeries(values, 50)};
    auto averageOf = [&](int period) -> const std::vector<double>& {
        return averages[period == 9 ? 0 : period == 21 ? 1 : 2];
    };

    canvas.save();
    // Averages can lie outside the price range after a zoom or pan; the clip keeps them off the
    // header and the rows below, and restore() removes it again.
    canvas.setClipRect(QRectF(kFootprintBarsLeft, kFootprintPlotTop, frame.barsWidth, frame.plotHeight));
    canvas.setRenderHint(QPainter::Antialiasing, true);
    for (const FootprintBandSpec& band : kFootprintBands) {
        const std::vector<double>& fast = averageOf(band.fast);
        const std::vector<double>& slow = averageOf(band.slow);
        auto centre = [&](int i) { return (float(i) + 0.5f) * frame.colW + kFootprintBarsLeft; };
        // Translates a position among the shown bars into one in the full series, which is how the
        // averages are indexed.
        auto index = [&](int i) { return size_t(frame.bars[size_t(i)].index); };
        canvas.setPen(Qt::NoPen);
        for (int i = 0; i + 1 < frame.shown; ++i) {
            const size_t a = index(i);
            const size_t b = index(i + 1);
            const bool upA = fast[a] > slow[a];
            const bool upB = fast[b] > slow[b];
            // Blue where fast is above slow at both ends, red where it is above at neither, and a
            // fainter grey where the two cross in between.
            const uint32_t fill = upA && upB ? 0x183B82F6 : (!upA && !upB ? 0x18EF4444 : 0x10404050);
            // The corners go along the fast line and back along the slow one. Swapping the last
            // two would twist the area into a bow tie.
            const QPointF quad[4] = {{centre(i), frame.y(fast[a])},
                                     {centre(i + 1), frame.y(fast[b])},
                                     {centre(i + 1), frame.y(slow[b])},
                                     {centre(i), frame.y(slow[a])}};
            canvas.setBrush(footprintArgb(fill));
            canvas.drawPolygon(quad, 4);
        }
        canvas.setBrush(Qt::NoBrush);
        for (const auto& [series, color] : {std::pair{&fast, band.fastColor}, std::pair{&slow, band.slowColor}}) {
            canvas.setPen(QPen(footprintArgb(color), 1));
            for (int i = 0; i + 1 < frame.shown; ++i)
                canvas.drawLine(QPointF(centre(i), frame.y((*series)[index(i)])),
                                QPointF(centre(i + 1), frame.y((*series)[index(i + 1)])));
        }
    }
    canvas.restore();
}

// Each column is read several times before painting, because the heat width, the dot threshold and
// the outlined level depend on the whole column. Besides painting, it fills frame.sums, appends to
// runs and counts the imbalances.
void FootprintV2Window::drawColumns(QPainter& canvas, FootprintFrame& frame, std::vector<FootprintRun>& runs)
{
    imbalanceCount_ = 0;
    frame.sums.assign(size_t(frame.shown), {});
    const double tick = frame.tick;
    const float plotBottom = kFootprintPlotTop + frame.plotHeight;
    // Holds pointers into the current column's levels, so it must be cleared before the next
    // column is used.
    QHash<int64_t, const FootprintV2Level*> byKey;
    std::vector<double> totals;
    for (int i = 0; i < frame.shown; ++i) {
        const float x = frame.columnX(i);
        const float cellW = frame.cellW;
        const std::span<const FootprintV2Level> levels = frame.levelsOf(i);
        FootprintColumnSums& sums = frame.sums[size_t(i)];
        double buySum = 0;
        double sellSum = 0;
        for (const FootprintV2Level& level : levels) {
            buySum += level.buy_volume;
            sellSum += level.sell_volume;
            // Overwritten by each level with volume, so finish ends up as the delta of the last
            // traded level in the list.
            if (level.buy_volume + level.sell_volume > 0)
                sums.finish = level.buy_volume - level.sell_volume;
        }
        sums.delta = buySum - sellSum;
        sums.total = buySum + sellSum;

        byKey.clear();
        if (tick > 0)
            for (const FootprintV2Level& level : levels)
                byKey.insert(tickKey(level.price, tick), &level);

        totals.clear();
        // Starting at 1 avoids a division by zero in a column without volume.
        double maxTotal = 1;
        for (const FootprintV2Level& level : levels) {
            const double total = level.buy_volume + level.sell_volume;
            if (total > 0)
                totals.push_back(total);
            maxTotal = std::max(maxTotal, total);
        }
        std::sort(totals.begin(), totals.end());
        // A cell is large from three times the median, but not below 30: totals 5, 8, 12, 20 and
        // 60 have the median 12, so the limit is 36 and 60 gets a dot. Empty cells were left out
        // so they cannot lower the median; with no volume at all, 1e18 rules out dots.
        const double large = totals.empty() ? 1e18 : std::max(30.0, 3 * totals[totals.size() / 2]);
        size_t poc = 0;
        double pocTotal = -1;
        for (size_t at = 0; at < levels.size(); ++at) {
            const double total = levels[at].buy_volume + levels[at].sell_volume;
            // The strict comparison lets the earlier level win a tie.
            if (total > pocTotal) {
                pocTotal = total;
                poc = at;
            }
        }

        const FootprintCellTextContext text{&canvas, cellView_, cellW >= 30, x, cellW, x + 0.4f * cellW, x + cellW};
        bool runOpen = false;
        bool runBuy = false;
        int runLength = 0;
        float runTop = 0;
        float runBottom = 0;
        // Runs shorter than three cells are dropped. The state is reset either way, so calling it
        // with no open run does no harm.
        auto closeRun = [&] {
            if (runOpen && runLength >= 3)
                runs.push_back({x, runTop, runBottom, runBuy});
            runOpen = false;
            runLength = 0;
        };
        for (const FootprintV2Level& level : levels) {
            const double q = level.price;
            // A cell covers its price up to the next tick, and y grows downwards, so the top edge
            // comes from q + tick. At least 1 px of height keeps it visible when zoomed out.
            const float top = frame.y(q + tick);
            const float h = std::max(frame.y(q) - top, 1.0f);
            const double buy = level.buy_volume;
            const double sell = level.sell_volume;
            const double total = buy + sell;
            if (!numbersOnly_) {
                const double intensity = std::clamp(total / maxTotal, 0.0, 1.0);
                // The bar grows from the right edge with the share of the column's largest cell:
                // 30 of 120 fills a quarter. The minimum of 8% keeps small cells visible.
                const float width = float(std::max(0.08, intensity)) * cellW;
                const uint32_t color = buy > sell   ? skPositiveColor(204)
                                       : buy < sell ? skNegativeColor(204)
                                                    : kFootprintEvenHeatColor;
                fillFootprintRect(canvas, x + cellW - width, top, x + cellW, top + h, color);
            }
            drawFootprintCellText(text, top, h, sell, buy, kFootprintCellTextColor);

            bool buyImbalance = false;
            bool sellImbalance = false;
            if (tick > 0) {
                const int64_t key = tickKey(q, tick);
                // Sides are compared diagonally: buy with the sell volume one tick higher, sell
                // with the buy volume one tick lower. At ratio 3, a buy of 60 against a sell of 15
                // passes, as 60 >= 45. A neighbour with no opposite volume passes too, but a
                // missing neighbour does not, so the highest level gets no buy mark and the lowest
                // no sell mark.
                if (buy >= imbalanceMinVolume_)
                    if (const FootprintV2Level* above = footprintLevelAt(byKey, key + 1))
                        buyImbalance = above->sell_volume <= 0 || buy >= above->sell_volume * imbalanceRatio_;
                if (sell >= imbalanceMinVolume_)
                    if (const FootprintV2Level* below = footprintLevelAt(byKey, key - 1))
                        sellImbalance = below->buy_volume <= 0 || sell >= below->buy_volume * imbalanceRatio_;
            }
            const bool imbalance = buyImbalance || sellImbalance;
            // Cells under 3 px are neither marked nor counted, so the count in the status text can
            // fall when zooming out. A cell with both imbalances counts once and is painted as
            // buy.
            if (imbalance && h >= 3) {
                const float side = std::min(6.0f, h - 1);
                fillFootprintRect(canvas, x, top + (h - side) / 2, x + side, top + (h - side) / 2 + side,
                                  buyImbalance ? kFootprintBuyImbalanceColor : kFootprintSellImbalanceColor);
                ++imbalanceCount_;
            }
            if (!imbalance) {
                closeRun();
            } else if (runOpen && runBuy == buyImbalance) {
                // A buy imbalance needs a level one tick above and a sell imbalance one tick
                // below, so a run in sorted levels has no price gaps.
                ++runLength;
                runTop = std::min(runTop, top);
                runBottom = std::max(runBottom, top + h);
            } else {
                // The side changed or no run was open: the old run is stored if long enough, and
                // this cell starts a new one.
                closeRun();
                runOpen = true;
                runBuy = buyImbalance;
                runLength = 1;
                runTop = top;
                runBottom = top + h;
            }

            if (cellW >= 4 && h >= 2 && total >= large) {
                const float r = std::clamp(h * 0.35f, 2.5f, 5.0f);
                const QPointF centre(x + r + 1.5f, top + h / 2);
                // One side must lead by more than 10% to colour the dot: 120 against 100 is a buy,
                // 105 against 100 counts as even.
                const uint32_t fill = buy > sell * 1.1 ? kFootprintBuyMarkColor : sell > buy * 1.1 ? kFootprintSellMarkColor : kFootprintEvenDotColor;
                canvas.setRenderHint(QPainter::Antialiasing, true);
                canvas.setPen(Qt::NoPen);
                canvas.setBrush(footprintArgb(fill));
                canvas.drawEllipse(centre, r, r);
                canvas.setPen(QPen(footprintArgb(kFootprintDotRimColor), 0.7));
                canvas.setBrush(Qt::NoBrush);
                canvas.drawEllipse(centre, r, r);
                canvas.setRenderHint(QPainter::Antialiasing, false);
            }
            // Comes after the heat, text and marks so that the dark fill, about 70% opaque, dims
            // all of a cell that fails the filter.
            if (clusterFilterOn_) {
                if (clusterCellMatches(buy, sell, clusterMinTotal_, clusterMinRatio_))
                    strokeFootprintCell(canvas, x, top, cellW, h, kFootprintClusterPassColor);
                else
                    fillFootprintRect(canvas, x, top, x + cellW, top + h, kFootprintClusterFailColor);
            }
        }
        // Stores a run that reaches the last level, which no later cell would close.
        closeRun();

        if (levels.size() >= 2 && cellW >= 6) {
            const FootprintV2Level& lowest = levels.front();
            const FootprintV2Level& highest = levels.back();
            const float markRight = x + std::min(14.0f, cellW);
            // Volume on both sides at the end of a bar is marked at the cell's inner edge: the
            // upper edge of the lowest level and the lower edge of the highest.
            if (lowest.buy_volume > 0 && lowest.sell_volume > 0) {
                const float y = frame.y(lowest.price + tick);
                fillFootprintRect(canvas, x, y - 1, markRight, y + 1, kFootprintPocColor);
            }
            if (highest.buy_volume > 0 && highest.sell_volume > 0) {
                const float y = frame.y(highest.price);
                fillFootprintRect(canvas, x, y - 1, markRight, y + 1, kFootprintPocColor);
            }
        }
        // Drawn after the cells so that the filter's fill cannot dim the outline. A column without
        // volume leaves pocTotal at 0 and gets none.
        if (!levels.empty() && pocTotal > 0) {
            const float top = frame.y(levels[poc].price + tick);
            const float h = std::max(frame.y(levels[poc].price) - top, 1.0f);
            strokeFootprintCell(canvas, x, top, cellW, h, kFootprintPocColor);
        }
        if (sums.total > 0) {
            const float left = x + 1;
            const float right = x + frame.colW - 1;
            const float mid = (left + right) / 2;
            // Sell grows left and buy right from the middle, each by its share of the half width:
            // with a half of 40, 25 sold and 75 bought give 10 px and 30 px. The max keeps columns
            // narrower than 2 px from giving a negative width.
            const float half = std::max((right - left) / 2, 0.0f);
            const auto sellShare = float(std::clamp(sellSum / sums.total, 0.0, 1.0));
            const auto buyShare = float(std::clamp(buySum / sums.total, 0.0, 1.0));
            fillFootprintRect(canvas, mid - sellShare * half, plotBottom - 5, mid, plotBottom - 1, kFootprintSellMarkColor);
            fillFootprintRect(canvas, mid, plotBottom - 5, mid + buyShare * half, plotBottom - 1, kFootprintBuyMarkColor);
        }
    }
}

void FootprintV2Window::drawLevelLines(QPainter& canvas, const FootprintFrame& frame) const
{
    if (!showLevels || levelMarkers.isEmpty())
        return;
    const SkFont font = footprintFont(9);
    const QFont markerFont = toQFont(font);
    const float right = frame.barsRight();
    const float plotBottom = kFootprintPlotTop + frame.plotHeight;
    // Levels outside the view become markers at the top or bottom; each edge has its own counter,
    // so its markers take successive slots.
    int aboveSlot = 0;
    int belowSlot = 0;
    for (const DorizarGexLevel& level : levelMarkers) {
        const uint32_t color = gexLevelColor(level.type);
        const float y = frame.y(level.price);
        if (y >= kFootprintPlotTop && y <= plotBottom) {
            // A 1 px pen centred on the half pixel fills exactly one row and stays sharp under
            // antialiasing.
            const float line = std::round(y) + 0.5f;
            canvas.setRenderHint(QPainter::Antialiasing, true);
            canvas.setPen(QPen(footprintArgb(color), 1));
            canvas.drawLine(QPointF(kFootprintBarsLeft, line), QPointF(right, line));
            canvas.setRenderHint(QPainter::Antialiasing, false);
            drawFootprintTextRight(canvas, gexLevelText(level, frame.precision).toStdString(), right - 4, line - 1.5f, font, color);
            continue;
        }
        const bool above = y < kFootprintPlotTop;
        drawOffscreenLevelMarker(&canvas, markerFont, gexLevelLabel(level), level.price, color, above,
                                 above ? aboveSlot++ : belowSlot++, kFootprintBarsLeft, right, kFootprintPlotTop, plotBottom,
                                 frame.precision);
    }
}

// Marks bars that traded more than twice the mean volume of the 20 bars before them with a clear
// lean to one side. With a mean of 500, a volume of 1200 and a delta of -90 (7.5%) gives a sell
// mark.
void FootprintV2Window::drawSurgeMarks(QPainter& canvas, const FootprintFrame& frame) const
{
    const uint64_t total = frame.barCount();
    auto volumeOf = [&](uint64_t j) {
        const FootprintV2Bar& bar = frame.result->bars[j];
        double volume = bar.buy_volume + bar.sell_volume;
        // The built totals of the newest bar lack the live prints, so they are added for that bar
        // alone.
        if (live_.any && j + 1 == total)
            volume += live_.volume;
        return volume;
    };
    for (int i = 0; i < frame.shown; ++i) {
        const uint64_t b = frame.bars[size_t(i)].index;
        // Also protects the unsigned subtraction below, which would wrap around for a smaller
        // index.
        if (b < uint64_t(kFootprintSurgeLookback))
            continue;
        double sum = 0;
        for (uint64_t j = b - kFootprintSurgeLookback; j < b; ++j)
            sum += volumeOf(j);
        const double mean = sum / kFootprintSurgeLookback;
        const double volume = volumeOf(b);
        double delta = frame.result->bars[b].delta;
        if (live_.any && b + 1 == total)
            delta += liveDelta_;
        // The volume is known to be positive before the division is reached. A delta under 5% of
        // the volume has no clear side and is skipped.
        if (!(mean > 0) || !(volume > 2 * mean) || !(volume > 0) || std::abs(delta) / volume < 0.05)
            continue;
        // Uses the shown high, which includes live prints, so the mark rises with the forming bar.
        const float top = frame.y(frame.bars[size_t(i)].high) - 25;
        fillFootprintRect(canvas, float(i) * frame.colW + 9, top, float(i + 1) * frame.colW + 7, top + 3,
                          delta > 0 ? kFootprintBuyImbalanceColor : kFootprintSellImbalanceColor);
    }
}

} // namespace veltrane
