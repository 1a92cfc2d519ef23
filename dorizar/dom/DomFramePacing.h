// The ladder's repaint cadence as rules of what it shows: fast while prints are fresh or a
// flash is on, slower while prints are recent, a stale book's slow blink, and none for an
// idle ladder; and how often the cached rows may be rebuilt while the view moves.
#pragma once

#include <cstdint>

namespace veltrane {

class DomFramePacing {
public:
    static constexpr int64_t kActivePrintMs = 30000;
    static constexpr int64_t kFreshPrintMs = 2000;
    static constexpr int64_t kClickFlashMs = 1600;
    static constexpr int64_t kNotArmedFlashMs = 1800;
    static constexpr int64_t kStaleBookMs = 5000;
    static constexpr int64_t kVeryStaleBookMs = 32000;

    struct State {
        int64_t nowMs = 0;
        int64_t lastTradeMs = 0;
        int64_t clickFlashMs = 0;
        int64_t refusedAtMs = 0;
        int scrollTicks = 0;
        double scrollFrac = 0;
        float rowHeight = 0;
        bool repaintSoon = false;
        bool gpuCanvas = false;
        int64_t animateUntilMs = 0;
        // The profile changed since the paint snapshot's second.
        bool profileChangedSinceSnapshot = false;
        bool hasBook = false;
        int64_t lastBookMs = 0;
    };

    // A print in the last 30 s, or a click or refusal flash still showing.
    static bool active(const State& s);
    // No scroll left to animate: no whole rows and less than a hundredth of a pixel.
    static bool unscrolled(const State& s);
    // The interval in ms the pacing timer wants now; 0 means no repaint is due.
    static int intervalMs(const State& s);
    // Least ms between two rebuilds of the cached rows while the view moves: 80 under a drag
    // or a recent wheel, 200 at rest, 50 otherwise, never under three times the last cost.
    static int64_t rebuildGapMs(bool dragging, bool recentScroll, bool unscrolled, int64_t lastLayerPaintMs);
};

} // namespace veltrane
