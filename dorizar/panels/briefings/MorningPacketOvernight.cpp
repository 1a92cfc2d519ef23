// The packet's overnight picture: each followed symbol's prior session, overnight range and
// volume ratio from the engine's bars, and the user's levels graded by their overnight touches.
#include "panels/briefings/MorningPacketWindow.h"

#include "engine/EngineError.h"
#include "engine/EngineHandle.h"
#include "journal/LevelsStore.h"
#include "ui/Fnv1a64.h"

#include <QDateTime>
#include <QTimeZone>

#include <algorithm>

namespace veltrane {

namespace {

constexpr int64_t kDaySeconds = 86'400;
constexpr int64_t kDayMs = 86'400'000;
// Five days of 86,400,000 ms: a level with no touch for longer counts as dead.
constexpr int64_t kDeadLevelMs = 432'000'000;
constexpr size_t kDecimatedBars = 1500;
constexpr size_t kRecentBars = 4000;
constexpr int32_t kTouchLimit = 64;
constexpr int kVolumeDays = 5;

// Bar times are seconds, or milliseconds above 10^12.
int64_t barSeconds(int64_t time)
{
    return time > 1'000'000'000'000LL ? time / 1000 : time;
}

// Rounds toward minus infinity, so a time before 1970 lands on the right day: -1 second gives (-1
// - 86400 + 1) / 86400 = -1, where plain division would give day 0.
int64_t barDay(const EngineBar& bar)
{
    const int64_t seconds = barSeconds(bar.time);
    return seconds >= 0 ? seconds / kDaySeconds : (seconds - kDaySeconds + 1) / kDaySeconds;
}

// The first index of the unbroken run of bars of `bars[end - 1]`'s day that ends at `end`.
size_t dayRunStart(const std::vector<EngineBar>& bars, size_t end)
{
    // `end` must be at least 1, as the bar before it names the day.
    const int64_t day = barDay(bars[end - 1]);
    size_t start = end - 1;
    while (start > 0 && barDay(bars[start - 1]) == day)
        --start;
    return start;
}

// Broken levels (2) come before held (1) and merely tested ones (0); within an outcome the larger
// reaction leads. A NaN reaction counts as 0 to keep the ordering valid.
bool levelRowBefore(const PacketLevelRow& a, const PacketLevelRow& b)
{
    if (a.outcome != b.outcome)
        return a.outcome > b.outcome;
    const double ra = std::isnan(a.maxReactionTicks) ? 0.0 : a.maxReactionTicks;
    const double rb = std::isnan(b.maxReactionTicks) ? 0.0 : b.maxReactionTicks;
    return ra > rb;
}

} // namespace

// Seconds since 1970 of 9:30 in New York on the given UTC day: 14:30 UTC in winter, 13:30 in
// summer. The fallback returns the winter value all year.
int64_t cashOpenUtc(int64_t utcDay)
{
    // Without the zone database New York is taken at its standard offset.
    static const QTimeZone newYork(QByteArrayLiteral("America/New_York"));
    const QDate date = QDate(1970, 1, 1).addDays(utcDay);
    if (!newYork.isValid())
        return utcDay * kDaySeconds + 14 * 3600 + 30 * 60;
    return QDateTime(date, QTime(9, 30), newYork).toSecsSinceEpoch();
}

// Fills the overnight high, low and volume ratio from the last day in `bars`, and leaves the row's
// other fields alone. Bars must be in time order. Without an earlier day in the series it returns
// early and the fields keep their values.
void fillOvernightWindow(const std::vector<EngineBar>& bars, PacketOvernightRow& row)
{
    const size_t n = bars.size();
    if (n < 3)
        return;
    const size_t first = dayRunStart(bars, n);
    if (first == 0)
        return;
    const int64_t day = barDay(bars[n - 1]);
    const int64_t open = cashOpenUtc(day);

    double high = -std::numeric_limits<double>::infinity();
    double low = std::numeric_limits<double>::infinity();
    double overnightVolume = 0.0;
    // Seconds from midnight to the last bar before the cash open. It stays -1 when there is no
    // such bar; then no earlier bar can match below and no ratio is set.
    int64_t elapsed = -1;
    for (size_t i = first; i < n && barSeconds(bars[i].time) < open; ++i) {
        high = std::max(high, bars[i].high);
        low = std::min(low, bars[i].low);
        overnightVolume += bars[i].volume;
        elapsed = barSeconds(bars[i].time) - day * kDaySeconds;
    }
    // With no overnight bar the high is still minus infinity and this test fails, so no infinite
    // range reaches the page.
    if (high >= low) {
        row.onHigh = high;
        row.onLow = low;
    }

    int accepted = 0;
    double total = 0.0;
    size_t end = first;
    // Walks back one day run at a time, up to the point in the day that today has reached, so a
    // half-finished night is compared with equally long stretches. Days with fewer than 3 bars or
    // no volume are passed over without using up one of the five places.
    while (end > 0 && accepted < kVolumeDays) {
        const size_t start = dayRunStart(bars, end);
        const int64_t earlierDay = barDay(bars[end - 1]);
        double sameStretch = 0.0;
        for (size_t i = start; i < end; ++i) {
            if (barSeconds(bars[i].time) - earlierDay * kDaySeconds <= elapsed)
                sameStretch += bars[i].volume;
        }
        if (end - start >= 3 && sameStretch > 0.0) {
            ++accepted;
            total += sameStretch;
        }
        end = start;
    }
    // One day is too thin a base, so two are needed. Overnight volume 1200 against earlier
    // stretches of 600 and 1000 gives 1200 / 800 = 1.5.
    if (accepted >= 2 && overnightVolume > 0.0 && total > 0.0)
        row.onVolumeRatio = overnightVolume / (total / accepted);
}

// Fields are written as soon as they are known, so if a later engine call throws, the row keeps
// its last price and prior session.
void MorningPacketWindow::fillOvernightRow(PacketOvernightRow& row)
{
    const std::vector<EngineBar> bars = engine->getDecimatedBars(kDecimatedBars, fnv1a64(row.symbol));
    if (bars.empty())
        return;
    row.hasBars = true;
    row.last = bars.back().close;
    const size_t first = dayRunStart(bars, bars.size());
    if (first > 0) {
        row.priorClose = bars[first - 1].close;
        const size_t priorStart = dayRunStart(bars, first);
        double high = -std::numeric_limits<double>::infinity();
        double low = std::numeric_limits<double>::infinity();
        for (size_t i = priorStart; i < first; ++i) {
            high = std::max(high, bars[i].high);
            low = std::min(low, bars[i].low);
        }
        // A flat prior session (a quote, not bars) publishes no range.
        if (high > low) {
            row.priorHigh = high;
            row.priorLow = low;
        }
        // Three or more bars in the prior day mean the series is fine enough for the overnight
        // window. Otherwise the symbol's recent bars are read from a second series, which supplies
        // the overnight fields but does not alter the last price or the prior session.
        if (first - priorStart > 2) {
            fillOvernightWindow(bars, row);
            return;
        }
    }
    const std::vector<EngineBar> own = engine->getRecentBars(kRecentBars, packetSeriesKey(row.symbol));
    if (own.size() >= 3)
        fillOvernightWindow(own, row);
}

void MorningPacketWindow::refreshOvernight()
{
    overnight.clear();
    for (const QString& symbol : followedSymbols) {
        // The row is added before the engine is used, so a followed symbol appears on the page
        // even without an engine or bars.
        overnight.push_back(PacketOvernightRow{.symbol = symbol});
        if (!engine)
            continue;
        try {
            fillOvernightRow(overnight.back());
        } catch (const EngineError&) {
            // This symbol keeps what it had; the next one goes on.
        }
    }
}

void MorningPacketWindow::refreshLevels()
{
    levelRows.clear();
    scoredLevelCount = 0;
    deadLevelCount = 0;
    const int64_t now = QDateTime::currentMSecsSinceEpoch();
    const int64_t today = now / kDayMs;
    // The window runs from UTC midnight up to, but not including, today's cash open, in
    // milliseconds like the touch times.
    const int64_t floor = today * kDayMs;
    const int64_t windowEnd = cashOpenUtc(today) * 1000;
    const int64_t deadCut = now - kDeadLevelMs;

    LevelsStore& store = LevelsStore::instance();
    for (const QString& symbol : followedSymbols) {
        const QList<LevelObject> levels = store.forSymbol(symbol);
        if (levels.isEmpty())
            continue;
        const QHash<int64_t, LevelTouchSummary> summaries = store.summariesForSymbol(symbol);
        for (const LevelObject& level : levels) {
            // Written as a negated comparison so that a NaN price is rejected too.
            if (level.muted || level.kind != LevelObject::kPlainLevel || !(level.price1 > 0.0))
                continue;
            // Scored and dead levels are counted before touches are looked at, so scoredLevelCount
            // can be positive while levelRows is empty; the page has a message for that.
            ++scoredLevelCount;
            const auto summary = summaries.constFind(level.id);
            const int64_t lastTouch = summary != summaries.constEnd() ? summary->lastTouchMs : 0;
            const int64_t backfill = summary != summaries.constEnd() ? summary->backfilledFromMs : 0;
            // An untouched level ages from its creation. If neither time is known, it is not
            // called dead.
            const int64_t reference = lastTouch > 0 ? lastTouch : level.created_ms;
            if (reference > 0 && reference < deadCut)
                ++deadLevelCount;

            // Touches count from the latest of midnight, the level's creation and the start of its
            // backfill. A level created at 03:00 UTC is judged from 03:00 and marked as partly
            // covered.
            const int64_t start = std::max({floor, level.created_ms, backfill});
            PacketLevelRow row{.symbol = symbol, .price = level.price1, .partialCover = start > floor};
            double maxReaction = 0.0;
            bool held = false;
            bool broke = false;
            for (const LevelTouchRow& touch : store.touchesFor(level.id, kTouchLimit)) {
                if (touch.tsMs < start || touch.tsMs >= windowEnd)
                    continue;
                ++row.tests;
                maxReaction = std::max(maxReaction, touch.reactionTicks);
                held = held || touch.kind == int32_t(LevelTouchKind::Respected);
                broke = broke || touch.kind == int32_t(LevelTouchKind::Broken);
                row.retested = row.retested || touch.kind == int32_t(LevelTouchKind::Retest);
            }
            if (row.tests == 0)
                continue;
            // A break outweighs a hold: a level respected twice and then broken is reported as
            // broken. Touches of other kinds still count as tests.
            row.outcome = broke ? 2 : held ? 1 : 0;
            row.maxReactionTicks = maxReaction > 0.0 ? maxReaction : kPacketNaN;
            levelRows.push_back(std::move(row));
        }
    }
    // The stable sort keeps followed-symbol order among rows that compare equal.
    std::stable_sort(levelRows.begin(), levelRows.end(), levelRowBefore);
}

} // namespace veltrane
