// Live prints of the forming bar, collected between builds.
#include "profiles/FootprintV2Window.h"

#include "marketdata/Symbols.h"
#include "profiles/FootprintPaint.h"

#include <algorithm>
#include <cmath>

namespace veltrane {

double FootprintV2Window::installedTickSize() const
{
    return workspace_ && workspace_->result() ? workspace_->result()->tick_size : 0.0;
}

void FootprintV2Window::ingestTrade(const QString& symbol, double price, double size, bool isBuy)
{
    // Unreadable numbers drop the whole print; a size of 0 still moves the last price.
    if (!(price > 0) || !std::isfinite(price) || !(size >= 0) || !std::isfinite(size))
        return;
    if (!symbolsMatch(symbol_, symbol))
        return;
    const double tick = installedTickSize();
    if (workspace_ && size > 0 && tick > 0) {
        const int64_t key = tickKey(price, tick);
        live_.add(key, price, size, isBuy);
        ++liveTrades_[key];
        liveDelta_ += isBuy ? size : -size;
    }
    lastPrice_ = price;
    feed_.dirty = true;
}

void FootprintV2Window::clearLive()
{
    live_ = LivePrints();
    liveTrades_.clear();
    liveDelta_ = 0;
}

} // namespace veltrane
