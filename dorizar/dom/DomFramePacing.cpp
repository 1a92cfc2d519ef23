/*
 * Derives the repaint interval from one State passed in, with nothing remembered between calls.
 * intervalMs tests its cases in order and the first match wins, so an owed repaint outranks prints
 * and flashes, and those outrank animation, a changed profile and a stale book. rebuildGapMs is a
 * separate limit on row rebuilds.
 */
#include "dom/DomFramePacing.h"

#include <algorithm>
#include <cmath>

namespace veltrane {
namespace {

bool within(int64_t stamp, int64_t now, int64_t spanMs)
{
    // A stamp of 0 means it never happened. The end is exclusive: a click flash shows at 1599 ms
    // and is gone at 1600.
    return stamp > 0 && now - stamp < spanMs;
}

bool flashing(const DomFramePacing::State& s)
{
    return within(s.clickFlashMs, s.nowMs, DomFramePacing::kClickFlashMs)
           || within(s.refusedAtMs, s.nowMs, DomFramePacing::kNotArmedFlashMs);
}

} // namespace

bool DomFramePacing::active(const State& s)
{
    return within(s.lastTradeMs, s.nowMs, kActivePrintMs) || flashing(s);
}

bool DomFramePacing::unscrolled(const State& s)
{
    return s.scrollTicks == 0 && s.rowHeight > 0 && std::abs(s.scrollFrac) * s.rowHeight <= 0.01;
}

int DomFramePacing::intervalMs(const State& s)
{
    const bool isActive = active(s);
    const bool settled = !isActive && unscrolled(s);
    if (s.repaintSoon)
        return (s.gpuCanvas || settled) ? 16 : 33;
    if (isActive)
        return (within(s.lastTradeMs, s.nowMs, kFreshPrintMs) || flashing(s)) ? 33 : 100;
    if (s.animateUntilMs > 0 && s.nowMs < s.animateUntilMs)
        return 33;
    if (s.profileChangedSinceSnapshot)
        return 100;
    if (s.hasBook && s.lastBookMs > 0 && s.nowMs - s.lastBookMs > kStaleBookMs)
        return s.nowMs - s.lastBookMs < kVeryStaleBookMs ? 500 : 1000;
    return 0;
}

int64_t DomFramePacing::rebuildGapMs(bool dragging, bool recentScroll, bool unscrolled, int64_t lastLayerPaintMs)
{
    int64_t gap = 50;
    if (dragging || recentScroll)
        gap = 80;
    else if (unscrolled)
        gap = 200;
    // A 70 ms paint stretches even the 200 ms gap to 210.
    return std::max(gap, 3 * lastLayerPaintMs);
}

} // namespace veltrane
