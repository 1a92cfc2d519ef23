/*
 * Walks back through stored ticks window by window and folds ticks into minute bars. start() asks
 * for the newest window and resets the follow-up count; followUp() takes a window's start and asks
 * for the one ending there, until the count runs out or stop() clears it. minuteBars() touches
 * none of that state.
 */
#include "dom/DomTickBackfill.h"

#include "journal/HistoricalTickFetcher.h"

#include <cmath>

namespace veltrane {

namespace {

// About fifteen minutes of ticks per backend window.
constexpr int64_t kBackfillWindowMs = 898'000;
constexpr int kBackfillFollowUps = 2;
constexpr int64_t kBackfillMinuteMs = 60'000;

bool usableBackfillTick(const HistoricalTick& tick)
{
    return std::isfinite(tick.price) && std::isfinite(tick.size) && tick.price > 0 && tick.size > 0;
}

} // namespace

void DomTickBackfill::start(const QString& symbol, int64_t nowMs)
{
    symbol_ = symbol;
    windowsLeft_ = kBackfillFollowUps;
    if (fetcher_)
        fetcher_->fetchWindow(symbol, nowMs - kBackfillWindowMs, nowMs);
}

void DomTickBackfill::followUp(const QString& symbol, int64_t fromMs, bool truncated)
{
    if (truncated || windowsLeft_ <= 0 || !fetcher_)
        return;
    // Two follow-ups after a start at N reach back three windows of 898 s, to N - 2,694,000 ms.
    --windowsLeft_;
    fetcher_->fetchWindow(symbol, fromMs - kBackfillWindowMs, fromMs);
}

void DomTickBackfill::stop()
{
    if (fetcher_)
        fetcher_->cancel();
    windowsLeft_ = 0;
}

std::vector<FootprintBar> DomTickBackfill::minuteBars(const QList<HistoricalTick>& ticks, double barTick,
                                                      const std::function<void(const HistoricalTick&)>& onTick)
{
    std::vector<FootprintBar> run;
    for (const HistoricalTick& tick : ticks) {
        if (!usableBackfillTick(tick))
            continue;
        const int64_t minute = tick.tsMs / kBackfillMinuteMs;
        // Just the last bar is compared, so ticks must come in time order: a step back to an
        // earlier minute opens a second bar with the same key.
        if (run.empty() || run.back().timeKey != minute) {
            FootprintBar bar;
            bar.timeKey = minute;
            bar.high = tick.price;
            bar.low = tick.price;
            bar.tick = barTick;
            run.push_back(std::move(bar));
        }
        addPrintToFootprintBar(run.back(), tick.price, tick.size, tick.isBuy);
        if (onTick)
            onTick(tick);
    }
    return run;
}

} // namespace veltrane
