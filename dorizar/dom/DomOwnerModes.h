// What the ladder's owner switched: whether it may fetch history (off for an owner that
// replays its own prints) and whether it paints for a screenshot (no fetches and no live
// candles, so the picture holds only what the harness fed it).
#pragma once

namespace veltrane {

struct DomOwnerModes {
    bool historyFetch = true;
    bool screenshot = false;
};

} // namespace veltrane
