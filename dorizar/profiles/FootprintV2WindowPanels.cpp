// Around the bar columns: the session volume profile with the last-price box, the
// statistics rows, the cumulative-delta band and the hover readout.
#include "profiles/FootprintV2Window.h"

#include "charts/ChartPaint.h"
#include "profiles/FootprintPaint.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include <QDateTime>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>

namespace veltrane {

namespace {

constexpr float kFootprintPanelPlotTop = FootprintFrame::kPlotTop;
constexpr float kFootprintPanelBarsLeft = FootprintFrame::kBarsLeft;
// A gap longer than this between two bars starts a new trading session.
constexpr int64_t kFootprintSessionGap = 1'800'000;
// With the profile starting 216 px from the right edge and ending at 56 px, this column and the
// 67.56 px bar area take about 106.67 of its 160 px. The second delta column gets the remaining
// 53.33 px.
constexpr float kFootprintDeltaColumnWidth = 39.11111f;
constexpr float kFootprintVolumeBarsWidth = 67.55556f;
constexpr float kFootprintStatsRowHeight = 14;
constexpr uint32_t kFootprintStatsBackground = 0xFF101014;
constexpr uint32_t kFootprintStatsTextColor = 0xFFF5F5F5;
constexpr uint32_t kFootprintLastBoxColor = 0xFFFCC400;
constexpr uint32_t kFootprintLastLineColor = 0x4DFCC400;
constexpr uint32_t kFootprintCvdColor = 0xFFFFCF00;
constexpr uint32_t kFootprintCvdZeroColor = 0xA0606060;

// The position here is the row number: drawStatisticsRows passes the same 0 to 5 as literals when
// it draws the values, so reordering one side alone would put labels beside the wrong numbers.
constexpr std::array<const char*, 6> kFootprintStatsLabels{"Delta | Bar",  "Delta | Day",      "Total Volume | Bar",
                                                  "Finish | Bar", "Volume/Sec | Bar", "Range | Bar"};

QColor footprintPanelArgb(uint32_t color)
{
    return QColor::fromRgba(color);
}

// Replaces the alpha byte instead of blending with it. The alpha must fit in 0 to 255, as higher
// bits are shifted out.
uint32_t footprintWithAlpha(uint32_t color, uint32_t alpha)
{
    return (color & 0x00FFFFFFu) | (alpha << 24);
}

// The first bar never counts as a start, which also keeps index - 1 from wrapping. The caller
// passes a non-null result and an index below bar_count. A gap of exactly the limit still belongs
// to the same session.
bool startsFootprintSession(const FootprintV2Result* result, uint64_t index)
{
    return index > 0 && result->bars[index].time - result->bars[index - 1].time > kFootprintSessionGap;
}

// Drawing state shared by the cells of one profile pass, so the scale, row height and font are
// worked out once. The canvas is borrowed, and a null one turns drawing into a no-op.
struct ProfileDeltaContext {
    QPainter* canvas = nullptr;
    float rowPx = 0;
    bool showText = false;
    uint32_t pocColor = 0;
    double maxAbsDelta = 1;
    SkFont font;
    uint32_t textColor = 0;
};

struct StatsCellContext {
    QPainter* canvas = nullptr;
    float colW = 0;
    float rowsTop = 0;
    SkFont font;
    uint32_t textColor = kFootprintStatsTextColor;
};

// Signed-heat shades, from faint to full.
uint32_t footprintStatsHeatColor(double value, double scale)
{
    const bool positive = value >= 0;
    // Strength is the share of the scale, capped at 1; a scale near zero gives 0 and so the
    // faintest shade. For example, -40 on a scale of 100 gives 0.4, which lands in the third step
    // and returns 0xFFD4324F.
    const double g = scale > 1e-9 ? std::min(std::abs(value) / scale, 1.0) : 0.0;
    if (scale <= 1e-9 || g < 0.04)
        return positive ? 0xFF142233 : 0xFF2A1418;
    if (g < 0.3)
        return positive ? 0xFF1E4F94 : 0xFF8C1E38;
    if (g < 0.62)
        return positive ? 0xFF2E7BE0 : 0xFFD4324F;
    return positive ? 0xFF3E9BFF : 0xFFFF4D6E;
}

// Values from -1 to 1 count as nearly flat and get the faint shades: -0.5 returns 0xFF2A1418,
// while 0 and 1 both return 0xFF142233.
uint32_t footprintStatsSignColor(double barDelta)
{
    if (barDelta < -1)
        return 0xFFD4324F;
    if (barDelta > 1)
        return 0xFF2E7BE0;
    if (barDelta < 0)
        return 0xFF2A1418;
    return 0xFF142233;
}

std::string footprintDeltaText(double value)
{
    // The rounded number is tested, not the raw one, so a tiny delta prints as a plain 0 and not
    // as +0.
    const long long rounded = footprintRound(value);
    return rounded == 0 ? std::string("0") : footprintFormat("%+lld", rounded);
}

} // namespace

void drawProfileDeltaCell(const ProfileDeltaContext& context, float left, float right, float rowTop, double value,
                          bool isPoc)
{
    // Rows under 9 px are too thin for a readable cell, so neither fill nor text is drawn. The
    // caller uses the same 9 px limit for showText.
    if (!context.canvas || context.rowPx < 9)
        return;
    QPainter& canvas = *context.canvas;
    if (isPoc) {
        canvas.fillRect(QRectF(QPointF(left, rowTop), QPointF(right, rowTop + context.rowPx)),
                        footprintPanelArgb(context.pocColor));
    } else {
        // The power of 1.6 pushes weak rows down so that only strong ones are tinted. Half of the
        // largest delta gives about 0.33 and alpha 42; the tint starts near 42% of the largest,
        // and the steps to 68 and 120 come near 66% and 87%.
        const double g = std::pow(std::abs(value) / std::max(context.maxAbsDelta, 1e-9), 1.6);
        if (g >= 0.25) {
            const uint32_t alpha = g > 0.8 ? 120 : g > 0.52 ? 68 : 42;
            // These base colours carry no alpha byte, which is why the alpha can simply be OR-ed
            // in.
            const uint32_t base = value > 0 ? 0x3E9BFF : 0xFF4D6E;
            canvas.fillRect(QRectF(QPointF(left, rowTop), QPointF(right, rowTop + context.rowPx)),
                            footprintPanelArgb(base | (alpha << 24)));
        }
    }
    if (context.showText)
        drawFootprintTextRight(canvas, footprintFormat("%lld", footprintRound(value)), right - 2,
                               rowTop + context.rowPx / 2 + 3.5f, context.font, context.textColor);
}

// Signed rows are shaded by their own value against the scale. The others take the colour of the
// bar's delta and ignore the scale, so callers pass 0 for it. The format must consume exactly one
// double, and text beyond 63 characters is cut.
void drawStatsCell(const StatsCellContext& context, int row, int column, double value, bool isSigned,
                   double barDelta, double scale, const char* format)
{
    if (!context.canvas)
        return;
    const float x = float(column) * context.colW + kFootprintPanelBarsLeft;
    const float y = float(row) * kFootprintStatsRowHeight + context.rowsTop;
    const uint32_t fill = isSigned ? footprintStatsHeatColor(value, scale) : footprintStatsSignColor(barDelta);
    context.canvas->fillRect(QRectF(x, y, context.colW, kFootprintStatsRowHeight), footprintPanelArgb(fill));
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    drawFootprintTextRight(*context.canvas, text, x + context.colW - 2, y + 10.5f, context.font, context.textColor);
}

// Running delta that restarts with each session, one entry per bar of the whole result, so readers
// index it by a bar's index and not by its column on screen. Deltas 5, -3 and then 4 after a
// session gap give 5, 2, 4. Without a result it is empty.
std::vector<double> FootprintV2Window::dayDeltaSeries() const
{
    const FootprintV2Result* result = workspace_ ? workspace_->result() : nullptr;
    if (!result)
        return {};
    std::vector<double> out(result->bar_count);
    double sum = 0;
    for (uint64_t j = 0; j < result->bar_count; ++j) {
        if (startsFootprintSession(result, j))
            sum = 0;
        sum += result->bars[j].delta;
        // Live volume belongs to the last bar only, and it is added after the session check so
        // that a reset cannot drop it. A last total of 4 with a live delta of 2 becomes 6.
        if (live_.any && j + 1 == result->bar_count)
            sum += liveDelta_;
        out[j] = sum;
    }
    return out;
}

// Draws, from left to right, a delta column, the volume bars and the same delta again. Volume
// covers the latest session in full, even bars scrolled out of view, while delta covers just the
// columns on screen, so scrolling changes the deltas but not the volume.
void FootprintV2Window::drawSessionProfile(QPainter& canvas, const FootprintFrame& frame) const
{
    const float x0 = frame.width - 216;
    const float x1 = x0 + kFootprintDeltaColumnWidth;
    const float x2 = x1 + kFootprintVolumeBarsWidth;
    const float profileRight = frame.width - 56;
    const float plotBottom = kFootprintPanelPlotTop + frame.plotHeight;
    const bool light = isLightTheme();

    QHash<int64_t, double> volume;
    QHash<int64_t, double> delta;
    // Without a positive tick, prices cannot be bucketed; both maps stay empty and just the
    // last-price box and the captions are drawn.
    if (frame.tick > 0) {
        uint64_t start = 0;
        // Each later session start overwrites the earlier one, so the scan ends on the latest
        // session, or on bar 0 if there is no gap.
        for (uint64_t j = 1; j < frame.barCount(); ++j)
            if (startsFootprintSession(frame.result, j))
                start = j;
        // Prices are summed under their tick key because doubles from different bars may differ in
        // the last bits and would otherwise split one price into several rows.
        for (uint64_t j = start; j < frame.barCount(); ++j)
            for (const FootprintV2Level& level : frame.levelsOfBar(j))
                volume[tickKey(level.price, frame.tick)] += level.buy_volume + level.sell_volume;
        for (int i = 0; i < frame.shown; ++i)
            for (const FootprintV2Level& level : frame.levelsOf(i))
                delta[tickKey(level.price, frame.tick)] += level.buy_volume - level.sell_volume;
    }
    bool hasPoc = false;
    int64_t pocKey = 0;
    // Starting at 1 keeps later divisions away from zero. It also means a profile whose rows all
    // hold a volume of 1 or less has no POC row, which hasPoc records because key 0 is itself a
    // possible price.
    double largest = 1;
    for (auto it = volume.constBegin(); it != volume.constEnd(); ++it) {
        if (it.value() > largest) {
            largest = it.value();
            pocKey = it.key();
            hasPoc = true;
        }
    }
    const double maxVolume = largest;
    double maxAbsDelta = 1;
    for (const double d : delta)
        maxAbsDelta = std::max(maxAbsDelta, std::abs(d));

    // Height of one tick on screen, never under 1 px. A tick of 0.25 in a span of 50 on an 800 px
    // plot gives 4 px, which is below the 9 px limit, so only the volume bars show.
    const float rowPx = frame.span > 0 ? std::max(float(frame.tick) / frame.span * frame.plotHeight, 1.0f) : 1.0f;
    // Bars reach full width at 65% of the largest volume, which keeps one dominant row from
    // flattening the rest. With a maximum of 1000 the scale is 650: a row of 325 fills half the
    // width, and 650 or more fills all of it.
    const double scale = std::max(maxVolume * 0.65, 1.0);
    const uint32_t barColor = light ? 0xFFB4B8BE : 0xFF383838;
    ProfileDeltaContext cell{&canvas,  rowPx,           rowPx >= 9, light ? 0xAAF4B8A0u : 0xCC4D1C0Eu,
                             maxAbsDelta, footprintFont(10), light ? 0xFF26211Du : 0xFFF5F5F5u};
    for (auto it = volume.constBegin(); it != volume.constEnd(); ++it) {
        const double price = double(it.key()) * frame.tick;
        // Written as a negated range test so that a NaN price is skipped too.
        if (!(double(frame.bottom) <= price && price <= double(frame.top)))
            continue;
        // The row is painted upward from the y of its price, so it covers the tick from this price
        // to the next one.
        const float t = frame.y(price) - rowPx;
        const bool isPoc = hasPoc && it.key() == pocKey;
        // Volume rows drive the loop. A session price that did not trade in the visible columns
        // shows a delta of 0.
        const double d = delta.value(it.key(), 0);
        drawProfileDeltaCell(cell, x0, x1, t, d, isPoc);
        // Even the smallest row keeps 1 px. Bars are anchored at x2 and grow to the left.
        const float w = std::max(float(std::min(it.value() / scale, 1.0)) * kFootprintVolumeBarsWidth, 1.0f);
        canvas.fillRect(QRectF(QPointF(x2 - w, t), QPointF(x2, t + rowPx)),
                        footprintPanelArgb(isPoc ? 0xFFF45D2E : barColor));
        drawProfileDeltaCell(cell, x2, profileRight, t, d, isPoc);
    }
    drawFootprintTextRight(canvas, "1000", x2 - 2, plotBottom - 2, footprintFont(9), theme_.fgMuted);

    // Until a last price has arrived, the close of the last shown bar stands in, so the frame must
    // then hold at least one bar.
    const double last = lastPrice_ > 0 ? lastPrice_ : frame.bars.back().close;
    if (double(frame.bottom) <= last && last <= double(frame.top)) {
        const float y = frame.y(last);
        const float boxHeight = std::max(14.0f, rowPx);
        // The box is centred on the price and then pushed back inside the plot. The dashed line
        // keeps the true y, so near an edge the two may not line up.
        float boxTop = y - boxHeight / 2;
        if (boxTop > plotBottom - boxHeight)
            boxTop = plotBottom - boxHeight;
        else if (boxTop < kFootprintPanelPlotTop)
            boxTop = kFootprintPanelPlotTop;
        canvas.fillRect(QRectF(QPointF(profileRight - 52, boxTop), QPointF(profileRight, boxTop + boxHeight)),
                        footprintPanelArgb(kFootprintLastBoxColor));
        drawFootprintTextRight(canvas, footprintFormat("%.*f", frame.precision, last), profileRight - 4,
                               boxTop + boxHeight / 2 + 3.5f, footprintFont(10), 0xFF000000);
        canvas.setRenderHint(QPainter::Antialiasing, false);
        canvas.setPen(QPen(footprintPanelArgb(kFootprintLastLineColor), 1));
        // Dashes of 4 px with gaps of 3 px; the last one is trimmed so that it does not run into
        // the profile.
        for (float x = kFootprintPanelBarsLeft; x < x0; x += 7)
            canvas.drawLine(QPointF(x, y), QPointF(std::min(x + 4, x0), y));
    }
    const QByteArray label = translate(QStringLiteral("Session VP")).toUtf8();
    drawSkText(&canvas, label.constData(), x0, 26, footprintFont(8.5f), footprintPanelArgb(theme_.fgDimmed));
}

void FootprintV2Window::drawStatisticsRows(QPainter& canvas, const FootprintFrame& frame,
                                           const std::vector<double>& dayDelta) const
{
    // From 156 to 72 px above the bottom is 84 px, exactly six rows of 14. A new row needs this
    // offset changed as well.
    const float rowsTop = frame.height - 156;
    canvas.fillRect(QRectF(QPointF(0, rowsTop), QPointF(frame.width, frame.height - 72)),
                    footprintPanelArgb(kFootprintStatsBackground));
    // Scales come from the visible columns alone, so shades shift while scrolling. They start at
    // 1, which keeps quiet stretches from showing tiny values at full strength.
    double barScale = 1;
    double dayScale = 1;
    double finishScale = 1;
    for (int i = 0; i < frame.shown; ++i) {
        const FootprintColumnSums& sums = frame.sums[size_t(i)];
        barScale = std::max(barScale, std::abs(sums.delta));
        dayScale = std::max(dayScale, std::abs(dayDelta[frame.bars[size_t(i)].index]));
        finishScale = std::max(finishScale, std::abs(sums.finish));
    }
    // Builds a format out of the precision: 2 gives "%.2f". The string has to outlive the loop
    // because the cells receive its c_str pointer.
    const std::string rangeFormat = footprintFormat("%%.%df", frame.precision);
    StatsCellContext cell{&canvas, frame.colW, rowsTop, footprintFont(11), kFootprintStatsTextColor};
    for (int i = 0; i < frame.shown; ++i) {
        const FootprintShownBar& bar = frame.bars[size_t(i)];
        const FootprintColumnSums& sums = frame.sums[size_t(i)];
        // A bar's duration is the time to the next shown bar. The last one borrows the distance to
        // its predecessor, and a lone bar counts as 300 seconds. The floor of 1 prevents division
        // by zero. A volume of 1200 over 60 seconds prints 20.00.
        int64_t dt = 300;
        if (i + 1 < frame.shown)
            dt = std::max<int64_t>(frame.bars[size_t(i) + 1].timeSeconds - bar.timeSeconds, 1);
        else if (i >= 1)
            dt = std::max<int64_t>(bar.timeSeconds - frame.bars[size_t(i) - 1].timeSeconds, 1);
        drawStatsCell(cell, 0, i, sums.delta, true, sums.delta, barScale, "%.0f");
        drawStatsCell(cell, 1, i, dayDelta[bar.index], true, sums.delta, dayScale, "%.0f");
        drawStatsCell(cell, 2, i, sums.total, false, sums.delta, 0, "%.0f");
        drawStatsCell(cell, 3, i, sums.finish, true, sums.delta, finishScale, "%.0f");
        drawStatsCell(cell, 4, i, sums.total / double(dt), false, sums.delta, 0, "%.2f");
        drawStatsCell(cell, 5, i, bar.high - bar.low, false, sums.delta, 0, rangeFormat.c_str());
    }
    const SkFont labelFont = footprintFont(10);
    for (int r = 0; r < int(kFootprintStatsLabels.size()); ++r) {
        const std::string label = skiaSafeText(translate(QString::fromLatin1(kFootprintStatsLabels[size_t(r)])).toUtf8().constData());
        drawFootprintTextRight(canvas, label, frame.width - 6, float(r) * kFootprintStatsRowHeight + rowsTop + 10.5f,
                               fontForText(labelFont, label), theme_.fgMuted);
    }
}

void FootprintV2Window::drawDeltaBand(QPainter& canvas, const FootprintFrame& frame,
                                      const std::vector<double>& dayDelta) const
{
    // With no columns, front() below would read an empty list.
    if (frame.shown <= 0)
        return;
    double lo = dayDelta[frame.bars.front().index];
    double hi = lo;
    for (const FootprintShownBar& bar : frame.bars) {
        lo = std::min(lo, dayDelta[bar.index]);
        hi = std::max(hi, dayDelta[bar.index]);
    }
    // A flat series has no range to divide by; using 1 puts the whole line at the base.
    const double range = hi - lo > 1e-9 ? hi - lo : 1.0;
    const float base = frame.height - 72 + 46;
    // Maps the lowest visible value to the base and the highest to 42 px above it. With -100 to
    // 300 on screen, 0 sits at a quarter, 10.5 px up.
    auto yOf = [&](double v) { return base - float(std::clamp((v - lo) / range, 0.0, 1.0)) * 42; };
    canvas.save();
    // The zero line is drawn only when the visible values lie on both sides of zero; otherwise the
    // clamp would place it on an edge, where it would mislead.
    if (lo < 0 && 0 < hi) {
        canvas.setRenderHint(QPainter::Antialiasing, false);
        canvas.setPen(QPen(footprintPanelArgb(kFootprintCvdZeroColor), 0.8));
        canvas.drawLine(QPointF(kFootprintPanelBarsLeft, yOf(0)), QPointF(frame.width - 216, yOf(0)));
    }
    canvas.setRenderHint(QPainter::Antialiasing, true);
    canvas.setPen(QPen(footprintPanelArgb(kFootprintCvdColor), 1.5));
    for (int i = 1; i < frame.shown; ++i) {
        const uint64_t b = frame.bars[size_t(i)].index;
        // No segment leads into a session's first bar: the total restarts there, and a joining
        // line would look like a sudden move.
        if (startsFootprintSession(frame.result, b))
            continue;
        const uint64_t a = frame.bars[size_t(i) - 1].index;
        canvas.drawLine(QPointF((float(i) - 0.5f) * frame.colW + kFootprintPanelBarsLeft, yOf(dayDelta[a])),
                        QPointF((float(i) + 0.5f) * frame.colW + kFootprintPanelBarsLeft, yOf(dayDelta[b])));
    }
    canvas.restore();
    drawSkText(&canvas, "CVD", 12, frame.height - 62, footprintFont(9), footprintPanelArgb(theme_.fgDimmed));
}

void FootprintV2Window::drawHoverReadout(QPainter* canvas, int precision)
{
    const FootprintV2Result* result = workspace_ ? workspace_->result() : nullptr;
    const double tick = installedTickSize();
    // These checks protect the arithmetic below: the view range is a divisor, and the negated
    // comparisons also refuse NaN. A hover outside the laid-out columns draws nothing.
    if (!canvas || !result || hover_.column < 0 || hover_.column >= layoutBarCount_ || plotHeightPx_ <= 4
        || !(viewLow_ < viewHigh_) || !(tick > 0))
        return;
    // The hovered column counts from the first bar of the stored layout. The sum is checked
    // against the current result before it is used as an index.
    const int64_t b = layoutFirstBar_ + hover_.column;
    if (b < 0 || uint64_t(b) >= result->bar_count)
        return;
    const FootprintV2Bar& bar = result->bars[b];
    const bool forming = live_.any && uint64_t(b) + 1 == result->bar_count;

    const double price = double(hover_.rowKey) * tick;
    double buy = 0;
    double sell = 0;
    double trades = 0;
    bool found = false;
    bool isPoc = false;
    for (uint64_t i = 0; i < bar.level_count; ++i) {
        // Levels are matched by tick key, the same unit the hover stores, which avoids comparing
        // prices as doubles.
        if (tickKey(bar.levels[i].price, tick) != hover_.rowKey)
            continue;
        buy = bar.levels[i].buy_volume;
        sell = bar.levels[i].sell_volume;
        trades = bar.levels[i].trade_count;
        found = true;
        isPoc = i == bar.poc_index;
        break;
    }
    if (forming) {
        const double liveB = live_.buy.value(hover_.rowKey, 0);
        const double liveS = live_.sell.value(hover_.rowKey, 0);
        const int32_t liveT = liveTrades_.value(hover_.rowKey, 0);
        // Live volume is added on top of the stored level. It may also sit at a price the bar has
        // no level for yet, and then it alone makes the row count as found.
        if (liveB != 0 || liveS != 0 || liveT != 0) {
            buy += liveB;
            sell += liveS;
            trades += liveT;
            found = true;
        }
    }
    const uint32_t up = skPositiveColor(255);
    const uint32_t down = skNegativeColor(255);
    auto signedColor = [&](double value) { return value > 0 ? up : value < 0 ? down : theme_.fg; };
    struct Row {
        std::string label;
        std::string value;
        uint32_t color;
    };
    auto label = [](const char* text) { return translate(QString::fromLatin1(text)).toStdString(); };
    std::vector<Row> rows;
    const std::string none = "--";
    if (found) {
        // Sell volume is listed under bid and buy volume under ask, since an aggressive seller
        // trades at the bid and an aggressive buyer at the ask.
        rows.push_back({label("bid"), footprintFormat("%lld", footprintRound(sell)), down});
        rows.push_back({label("ask"), footprintFormat("%lld", footprintRound(buy)), up});
        rows.push_back({label("delta"), footprintDeltaText(buy - sell), signedColor(buy - sell)});
        rows.push_back({label("volume"), footprintFormat("%lld", footprintRound(buy + sell)), theme_.fg});
        const long long tradeCount = footprintRound(trades);
        rows.push_back({label("trades"), tradeCount == 0 ? none : footprintFormat("%lld", tradeCount),
                        tradeCount == 0 ? theme_.fgDimmed : theme_.fg});
        if (isPoc)
            rows.push_back({label("level"), label("bar POC"), theme_.accent});
    } else {
        for (const char* name : {"bid", "ask", "delta", "volume", "trades"})
            rows.push_back({label(name), none, theme_.fgDimmed});
    }
    double barBuy = bar.buy_volume;
    double barSell = bar.sell_volume;
    // The live maps are summed over all prices here, so the bar delta includes volume away from
    // the hovered row. This line is shown even when the hovered price has no volume.
    if (forming) {
        for (const double v : live_.buy)
            barBuy += v;
        for (const double v : live_.sell)
            barSell += v;
    }
    rows.push_back({label("bar delta"), footprintDeltaText(barBuy - barSell), signedColor(barBuy - barSell)});

    // Times above 1,000,000,000,000 are taken as milliseconds: 1,700,000,000,000 becomes
    // 1,700,000,000, while a value already in seconds passes unchanged. The clock is shown in UTC.
    const int64_t seconds = bar.time > 1'000'000'000'000 ? bar.time / 1000 : bar.time;
    const QDateTime time = QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
    const std::string clock =
        footprintFormat("%02d:%02d", time.isValid() ? time.time().hour() : 0, time.isValid() ? time.time().minute() : 0);
    const std::string footer =
        forming ? translate(QStringLiteral("%1 - forming")).arg(QString::fromStdString(clock)).toStdString() : clock;
    const std::string title = footprintFormat("%.*f", precision, price);

    const SkFont titleFont = footprintFont(11, true);
    const SkFont rowFont = footprintFont(10);
    float labelWidth = 0;
    float valueWidth = 0;
    for (const Row& row : rows) {
        labelWidth = std::max(labelWidth, footprintTextWidth(rowFont, row.label));
        valueWidth = std::max(valueWidth, footprintTextWidth(rowFont, row.value));
    }
    // The widest of the rows, title and footer decides. 16 is the 8 px padding on both sides, and
    // 14 the smallest gap between label and value.
    const float boxWidth = std::max({labelWidth + 16 + 14 + valueWidth, footprintTextWidth(titleFont, title) + 16,
                                     footprintTextWidth(rowFont, footer) + 16});
    // The fixed 42 px hold the 23 px down to the first row, a 13 px footer and 6 px of space
    // below. Six rows give a height of 120.
    const float boxHeight = float(rows.size()) * 13 + 42;

    const auto yOf = [&](double p) {
        return float((viewHigh_ - p) / (viewHigh_ - viewLow_)) * plotHeightPx_ + plotTop_;
    };
    // A row spans from its price to one tick higher, so the centre is halfway between the two.
    const float yc = (yOf(price + tick) + yOf(price)) / 2;
    const auto width = float(surfaceWidth_);
    float boxX = float(hoverPoint_.x()) + 14;
    // Flips to the left of the pointer when the right side is too tight. On a 400 px surface, a
    // 120 px box at pointer x 300 would end at 434, so it starts at 166 instead.
    if (boxX + boxWidth > width - 4)
        boxX = float(hoverPoint_.x()) - 14 - boxWidth;
    boxX = std::max(std::min(boxX, std::max(width - boxWidth - 4, 4.0f)), 4.0f);
    float boxY = yc - boxHeight * 0.4f;
    // The inner max keeps the upper limit from falling below the lower one. A box taller than the
    // plot therefore sticks to the top edge.
    boxY = std::max(std::min(boxY, std::max(plotTop_ + plotHeightPx_ - boxHeight - 2, plotTop_ + 2)), plotTop_ + 2);

    // Half a pixel past a whole number puts a 1 px line on a single pixel row: 100.7 becomes
    // 100.5.
    const float lineY = std::floor(yc) + 0.5f;
    if (plotTop_ < lineY && lineY < plotTop_ + plotHeightPx_) {
        const float left = float(hover_.column) * columnPitch_ + barsLeft_;
        canvas->setRenderHint(QPainter::Antialiasing, false);
        canvas->setPen(QPen(footprintPanelArgb(footprintWithAlpha(theme_.fgDimmed, 0x8C)), 1));
        canvas->drawLine(QPointF(left, lineY), QPointF(left + barBodyWidth_, lineY));
    }
    canvas->fillRect(QRectF(boxX, boxY, boxWidth, boxHeight), footprintPanelArgb(footprintWithAlpha(theme_.bgPanel, 0xF2)));
    drawSkText(canvas, title.c_str(), boxX + 8, boxY + 17, titleFont, footprintPanelArgb(theme_.fg));
    canvas->fillRect(QRectF(QPointF(boxX, boxY + 21), QPointF(boxX + boxWidth, boxY + 22)),
                     footprintPanelArgb(theme_.borderStrong));
    float rowTop = boxY + 23;
    for (const Row& row : rows) {
        drawSkText(canvas, row.label.c_str(), boxX + 8, rowTop + 9.9f, rowFont, footprintPanelArgb(theme_.fgMuted));
        drawFootprintTextRight(*canvas, row.value, boxX + boxWidth - 8, rowTop + 9.9f, rowFont, row.color);
        rowTop += 13;
    }
    drawSkText(canvas, footer.c_str(), boxX + 8, rowTop + 9.9f, rowFont, footprintPanelArgb(theme_.fgDimmed));
}

} // namespace veltrane
