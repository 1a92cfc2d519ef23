// The short tint a painted panel gives a cell or row whose value moved between two answers,
// keyed by what identifies the cell. The tables only grow: a key that vanishes and returns
// compares against the last value seen for it.
#pragma once

#include "panels/framework/PerfPanel.h"

#include <QHash>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace veltrane {

template <typename Key>
class ChangeFlashes {
public:
    static constexpr std::int64_t kFlashMs = 120;

    // Stores the value; flashes when the key was seen before and moved by more than
    // `threshold`, the direction `risingDirection` when it rose and its opposite when it fell.
    // True when it flashed.
    bool note(const Key& key, double value, double threshold, std::int64_t nowMs, int risingDirection = 1)
    {
        const auto previous = previous_.constFind(key);
        const bool flashed = previous != previous_.constEnd() && std::abs(value - previous.value()) > threshold;
        if (flashed) {
            end_.insert(key, nowMs + kFlashMs);
            direction_.insert(key, value > previous.value() ? risingDirection : -risingDirection);
        }
        previous_.insert(key, value);
        return flashed;
    }

    bool anyPending(std::int64_t nowMs) const
    {
        return std::any_of(end_.cbegin(), end_.cend(), [nowMs](std::int64_t end) { return end > nowMs; });
    }
    bool everFlashed() const { return !end_.isEmpty(); }
    // One frame of the flash timer: the panel's picture is drawn anew, and the timer stops
    // once no flash is pending.
    void frame(PerfPanel* panel, QTimer* timer, std::int64_t nowMs) const
    {
        const bool pending = anyPending(nowMs);
        panel->markContentDirty();
        if (!pending)
            timer->stop();
    }
    bool seenAny() const { return !previous_.isEmpty(); }
    std::int64_t endMs(const Key& key) const { return end_.value(key, 0); }
    int direction(const Key& key) const { return direction_.value(key, 0); }

private:
    QHash<Key, double> previous_;
    QHash<Key, std::int64_t> end_;
    QHash<Key, int> direction_;
};

} // namespace veltrane
