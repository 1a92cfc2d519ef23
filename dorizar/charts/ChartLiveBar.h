// The chart's running (last) bar between two history loads: seeded from the last bar of
// each installed workspace and moved by live prints.
#pragma once

#include <cstdint>

namespace veltrane {

// open..close are the Heikin-Ashi candle; the secondary prices are the plain ones.
struct ChartLiveBar {
    double open = 0.0;
    double high = 0.0;
    double low = 0.0;
    double close = 0.0;
    double volume = 0.0;
    double buyVolume = 0.0;
    double sellVolume = 0.0;
    int32_t flag = 0;
    int64_t timeMs = 0;
    bool valid = false;
    double primaryCloseBase = 0.0;
    double secondaryCloseBase = 0.0;
    double secondaryOpen = 0.0;
    double secondaryHigh = 0.0;
    double secondaryLow = 0.0;
    double secondaryClose = 0.0;
};

// A print more than 8 % and more than 200 ticks away from the reference; without a
// positive tick size nothing is a jump.
bool isPriceJump(double price, double reference, double tickSize);

// One print: the price always becomes the last price (a jump's too, so the next print is
// measured against it); the bar moves only when it is valid, the chart is live and the
// print is no jump. A non-finite or non-positive price, or a non-finite or negative size,
// is dropped whole. True when the last price changed, so the caller repaints.
bool applyLivePrintTo(ChartLiveBar& bar, double& lastPrice, double price, double size, bool isBuy,
                      double tickSize, bool live);

// Seeds the bar from a workspace's last bar (13 slots: time in seconds or ms, Heikin-Ashi
// open..close, plain close, open, high, low, volume, buy and sell volume, flag; null when
// the workspace has no bars, which leaves the bar cleared). A re-seed of the same bar keeps
// the range and volumes the prints already gave it, then the last price extends it.
void reseedLiveBarFrom(ChartLiveBar& bar, const double* lastBarSlots, double lastPrice, double tickSize,
                       bool live);

} // namespace veltrane
