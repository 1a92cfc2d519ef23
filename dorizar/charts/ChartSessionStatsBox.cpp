/*
 * Works out three figures from the chart's bars, adds the VIX close and draws the four as label
 * and value rows in a small box. Data goes one way: refresh hands the bars to compute when its key
 * is new and keeps the result, then paint turns the kept figures into text through rows, so
 * refresh has to run before paint for new bars to show. A figure that cannot be worked out travels
 * as -1 and ends as a dash. The drawn box is kept as a patch under a hash of what it shows.
 */
#include "charts/ChartSessionStatsBox.h"

#include "engine/EngineError.h"
#include "engine/EngineHandle.h"
#include "ui/ArgbColor.h"
#include "ui/Fnv1a64.h"
#include "ui/SkiaText.h"
#include "ui/Translate.h"
#include "ui/Typefaces.h"
#include "voice/AssistantTime.h"

#include <QPainter>

#include <algorithm>
#include <bit>
#include <cmath>
#include <string_view>
#include <vector>

namespace veltrane {

namespace {

// With fewer bars than this all three figures stay -1.
constexpr int64_t kStatsMinBars = 15;
// The window opens 21 bars back but stops before the last, still forming bar, so it averages up to
// 20 bars; the 15 below gives up to 14 in the same way.
constexpr int64_t kStatsRangeBars = 21;
constexpr int64_t kStatsTrueRangeBars = 15;
// The VIX row reads the last close only: two buckets of the whole series suffice.
constexpr size_t kVixBuckets = 2;
// Bar times above this are taken as milliseconds: 1,700,000,000,000 becomes 1,700,000,000 seconds,
// while a time already in seconds stays far below the limit.
constexpr int64_t kStatsMsThreshold = 1'000'000'000'000;
// Session days begin at 18:00 New York time.
constexpr int64_t kStatsSessionRollSec = 64'800;
constexpr int64_t kStatsDaySec = 86'400;
constexpr int kStatsMinEarlierDays = 2;
constexpr float kStatsFontSize = 9.0f;
constexpr float kStatsRowStep = 13.0f;
constexpr float kStatsTopGap = 24.0f;
constexpr float kStatsRightGap = 6.0f;
constexpr float kStatsPadding = 7.0f;
// Holds both side paddings as well as the space between the columns: 21 less 7 on each side leaves
// 7 between the widest label and the widest value.
constexpr float kStatsColumnGap = 21.0f;
constexpr float kStatsFirstBaseline = 14.5f;
constexpr float kStatsBottomPadding = 10.0f;
constexpr int kStatsPanelAlpha = 0xE6;
constexpr int kStatsLabelAlpha = 0xE6;
constexpr char kStatsMissing[] = "\u2014";

// A plain price that is zero, negative or NaN gives way to the Heikin-Ashi one; the low and the
// close follow the same rule.
double statsHigh(const ChartV2Bar& bar)
{
    return bar.high > 0 ? bar.high : bar.ha_high;
}

double statsLow(const ChartV2Bar& bar)
{
    return bar.low > 0 ? bar.low : bar.ha_low;
}

double statsClose(const ChartV2Bar& bar)
{
    return bar.close > 0 ? bar.close : bar.ha_close;
}

int64_t statsTimeSec(const ChartV2Bar& bar)
{
    return bar.time > kStatsMsThreshold ? bar.time / 1000 : bar.time;
}

// Taking 18 hours off the local time moves the day's boundary from midnight to 18:00: a bar at
// 17:59 still falls in the session that began the evening before, one at 18:00 opens the next.
int64_t statsSessionDay(int64_t sec)
{
    return (sec + easternUtcOffsetSec(sec) - kStatsSessionRollSec) / kStatsDaySec;
}

// An unreadable number never reaches the box.
double statsOrMissing(double value)
{
    return std::isfinite(value) ? value : -1;
}

// Mean of high less low over the finished bars, in ticks: a mean of 2.5 with a tick of 0.25 gives
// 10. Without a usable bar or a positive tick it is -1.
double statsAverageRange(const ChartV2Bar* bars, int64_t n, double tick)
{
    const int64_t first = n > kStatsRangeBars ? n - kStatsRangeBars : 0;
    double sum = 0;
    int64_t count = 0;
    for (int64_t i = first; i <= n - 2; ++i) {
        const double high = statsHigh(bars[i]);
        const double low = statsLow(bars[i]);
        // The negated test also skips a bar with a NaN price, which would otherwise spoil the
        // whole sum.
        if (!(high >= low))
            continue;
        sum += high - low;
        ++count;
    }
    return count > 0 && tick > 0 ? statsOrMissing(sum / double(count) / tick) : -1;
}

// Mean true range of the finished bars as a percentage of the forming bar's Heikin-Ashi close: a
// mean of 2 at a close of 400 gives 0.5.
double statsVolatility(const ChartV2Bar* bars, int64_t n)
{
    const double c = bars[n - 1].ha_close;
    if (!(c > 0))
        return -1;
    // The window begins at bar 1 at the earliest, because each step reads the close of the bar
    // before it.
    const int64_t first = n > kStatsTrueRangeBars ? n - kStatsTrueRangeBars : 1;
    double sum = 0;
    int64_t count = 0;
    for (int64_t k = first; k <= n - 2; ++k) {
        const double high = statsHigh(bars[k]);
        const double low = statsLow(bars[k]);
        const double prior = statsClose(bars[k - 1]);
        const double range = std::max({high - low, std::fabs(high - prior), std::fabs(low - prior)});
        if (!(range >= 0))
            continue;
        sum += range;
        ++count;
    }
    return count >= 1 ? statsOrMissing(sum / double(count) / c * 100.0) : -1;
}

// Today's volume against the average of the earlier session days over the same elapsed
// time from each day's first bar.
double statsRelativeVolume(const ChartV2Bar* bars, int64_t n)
{
    const int64_t lastSec = statsTimeSec(bars[n - 1]);
    const int64_t today = statsSessionDay(lastSec);
    double todayVolume = 0;
    int64_t firstToday = n - 1;
    // Walks back from the newest bar to the first of its session, so the bars must be in time
    // order; the forming bar's volume counts.
    for (int64_t i = n - 1; i >= 0 && statsSessionDay(statsTimeSec(bars[i])) == today; --i) {
        todayVolume += bars[i].volume;
        firstToday = i;
    }
    const int64_t elapsed = lastSec - statsTimeSec(bars[firstToday]);

    double total = 0;
    int days = 0;
    int64_t dayStart = 0;
    double daySum = 0;
    bool open = false;
    int64_t previousDay = 0;
    for (int64_t i = 0; i < n; ++i) {
        const int64_t sec = statsTimeSec(bars[i]);
        const int64_t day = statsSessionDay(sec);
        if (day == today)
            break;
        if (i == 0 || day != previousDay) {
            dayStart = sec;
            daySum = 0;
            open = true;
        }
        previousDay = day;
        if (open) {
            // The first bar past the elapsed time closes the day's sum without being added; a bar
            // at exactly that time still counts. The day's later bars are then passed over, so no
            // day is counted twice.
            if (sec - dayStart > elapsed) {
                total += daySum;
                ++days;
                open = false;
            } else {
                daySum += bars[i].volume;
            }
        }
        const bool dayEnds = i + 1 == n || statsSessionDay(statsTimeSec(bars[i + 1])) != day;
        // A day that ended before the elapsed time was reached counts with all the volume it had.
        if (dayEnds && open) {
            total += daySum;
            ++days;
            open = false;
        }
    }
    // One earlier day is too few for an average. With 2,000 and 4,000 on two earlier days and
    // 4,500 today, the average is 3,000 and the result 150.
    if (days < kStatsMinEarlierDays || !(total > 0) || !(todayVolume > 0))
        return -1;
    return statsOrMissing(todayVolume / (total / days) * 100.0);
}

QByteArray statsNumber(double value, int decimals)
{
    return value < 0 ? QByteArray(kStatsMissing) : QByteArray::number(value, 'f', decimals);
}

SkFont statsFont()
{
    SkFont font;
    font.typeface = monoTypeface();
    font.size = kStatsFontSize;
    return font;
}

float statsTextWidth(const SkFont& font, const QByteArray& text)
{
    return measureSkText(font, text.constData(), size_t(text.size()));
}

uint64_t statsTextKey(const QByteArray& text)
{
    return fnv1a64(std::string_view(text.constData(), size_t(text.size())));
}

// The multiplication after each step makes the order count, so the same values folded in another
// order give another key.
constexpr uint64_t statsFold(uint64_t hash, uint64_t value)
{
    return (hash ^ value) * 0x100000001b3ull;
}

constexpr uint64_t kStatsKeySeed = 0xcbf29ce484222325ull;

} // namespace

// The three helpers index the last bar without checking, so the null and minimum count tests here
// must come before them.
ChartSessionBarStats ChartSessionStatsBox::compute(const ChartV2Bar* bars, int64_t count, double tickSize)
{
    ChartSessionBarStats stats;
    if (bars == nullptr || count < kStatsMinBars)
        return stats;
    stats.avgRangeTicks = statsAverageRange(bars, count, tickSize);
    stats.volatilityPercent = statsVolatility(bars, count);
    stats.rvolPercent = statsRelativeVolume(bars, count);
    return stats;
}

std::array<ChartSessionStatsBox::Row, 4> ChartSessionStatsBox::rows(const ChartSessionBarStats& stats, double vix)
{
    const QByteArray range = stats.avgRangeTicks < 0
        ? QByteArray(kStatsMissing)
        : translateKeyed(QStringLiteral("%1 ticks"), QStringLiteral("%1 ticks (decimal)"))
              .arg(QString::number(stats.avgRangeTicks, 'f', 1))
              .toUtf8();
    const QByteArray volatility = stats.volatilityPercent < 0
        ? QByteArray(kStatsMissing)
        : QStringLiteral("%1%").arg(QString::number(stats.volatilityPercent, 'f', 2)).toUtf8();
    // A VIX of 0 means there is none, so it is turned into -1 to read as a dash and not as 0.00.
    return {{
        {QByteArrayLiteral("RVOL"), statsNumber(stats.rvolPercent, 0)},
        {QByteArrayLiteral("VIX"), statsNumber(vix > 0 ? vix : -1, 2)},
        {translate(QStringLiteral("Avg Range")).toUtf8(), range},
        {translate(QStringLiteral("Volatility")).toUtf8(), volatility},
    }};
}

// Only the key is compared, so the caller's key has to change whenever the bars, their count or
// the tick size do; otherwise the old figures stay.
bool ChartSessionStatsBox::refresh(uint64_t key, const ChartV2Bar* bars, int64_t count, double tickSize)
{
    if (key == key_)
        return false;
    key_ = key;
    stats_ = compute(bars, count, tickSize);
    return true;
}

QRectF ChartSessionStatsBox::paint(QPainter& painter, const Frame& frame, double vix)
{
    const std::array<Row, 4> rows = ChartSessionStatsBox::rows(stats_, vix);

    const SkFont font = statsFont();
    float labelWidth = 0;
    float valueWidth = 0;
    for (const Row& row : rows) {
        labelWidth = std::max(labelWidth, statsTextWidth(font, row.label));
        valueWidth = std::max(valueWidth, statsTextWidth(font, row.value));
    }
    const float right = frame.right;
    const float left = right - (labelWidth + valueWidth + kStatsColumnGap);
    // Four rows give 4 * 13 + 10 = 62; the last baseline lies at 14.5 + 39 = 53.5, which leaves
    // 8.5 below it.
    const float height = kStatsRowStep * float(rows.size()) + kStatsBottomPadding;
    float top = frame.plotTop + kStatsTopGap;
    // The trend panel sits in the top left and is drawn over the scene: where it reaches
    // the box (a narrow chart, a long language), the box goes below it, or is left out.
    const QRectF& panel = frame.avoid;
    // With the plot's top at 0 the box spans 24 to 86; a panel from 10 to 120 that reaches it
    // sideways moves its top to 126.
    if (!panel.isEmpty() && panel.right() + kStatsRightGap > left && panel.top() < top + height) {
        top = float(panel.bottom()) + kStatsRightGap;
        if (top + height > frame.plotBottom)
            return {};
    }
    const float bottom = top + height;
    const QRectF box(QPointF(left, top), QPointF(right, bottom));

    const QColor panelColour = QColor::fromRgba(withAlpha(frame.theme.bgPanel, kStatsPanelAlpha));
    const QColor borderColour = QColor::fromRgba(frame.theme.borderStrong);
    const QColor labelColour = QColor::fromRgba(withAlpha(frame.theme.fgMuted, kStatsLabelAlpha));
    const QColor valueColour = QColor::fromRgba(frame.theme.fgSecondary);
    // The key takes in the typeface, edges, colours and texts that the drawing below uses.
    // Anything new drawn there that can vary must be folded in too, or the kept patch would go on
    // showing the old look.
    uint64_t look = statsFold(kStatsKeySeed, font.typeface ? font.typeface->uniqueId : 0);
    for (const float edge : {left, top, right, bottom})
        look = statsFold(look, std::bit_cast<uint32_t>(edge));
    for (const QColor& colour : {panelColour, borderColour, labelColour, valueColour})
        look = statsFold(look, colour.rgba());
    for (const Row& row : rows)
        look = statsFold(statsFold(look, statsTextKey(row.label)), statsTextKey(row.value));
    // The border's pixels reach a pixel past the box's edges at most.
    const QRect area = box.toAlignedRect().adjusted(-2, -2, 2, 2);
    patch_.draw(painter, area, look, [&](QPainter& p) {
        p.save();
        p.fillRect(box, panelColour);
        QPen border(borderColour, 1);
        // A cosmetic pen stays one pixel wide whatever the painter's scale.
        border.setCosmetic(true);
        p.setPen(border);
        p.setBrush(Qt::NoBrush);
        p.drawRect(box);
        p.restore();
        float baseline = top + kStatsFirstBaseline;
        for (const Row& row : rows) {
            drawSkText(&p, row.label.constData(), left + kStatsPadding, baseline, font, labelColour);
            // Each value is measured on its own so that the values line up at the right edge.
            const float width = statsTextWidth(font, row.value);
            drawSkText(&p, row.value.constData(), right - kStatsPadding - width, baseline, font, valueColour);
            baseline += kStatsRowStep;
        }
    });
    return box;
}

// A ladder counts as docked when its right side comes within a pixel of the plot's. With the plot
// ending at 1000 and a gap of 8, a ladder from 900 to 1000 gives 892, and no ladder gives 992.
float ChartSessionStatsBox::rightEdgeBeforeLadder(float plotRight, const QRectF& ladder, float gap)
{
    if (ladder.right() > ladder.left() && ladder.bottom() > ladder.top() && ladder.right() >= plotRight - 1)
        return float(ladder.left()) - gap;
    return plotRight - gap;
}

double ChartSessionStatsBox::vixClose(EngineHandle* engine)
{
    if (engine == nullptr)
        return 0;
    try {
        const std::vector<EngineBar> bars = engine->getDecimatedBars(kVixBuckets, fnv1a64(QStringLiteral("VIX")));
        const double close = bars.empty() ? 0.0 : bars.back().close;
        // NaN, infinity and prices not above zero all become 0, which rows shows as a dash.
        return std::isfinite(close) && close > 0 ? close : 0.0;
    } catch (const EngineError&) {
        // Nothing to tell the user: the row reads "—".
        return 0;
    }
}

} // namespace veltrane
