// The chart's price-limit line: what the chart knows of the exchange's daily price limits
// for its symbol, in four wordings, longest first, so a frame draws the longest that fits.
// It draws no limit levels, since no feed sends them, and says so.
#pragma once

#include "ui/ChartTheme.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>

class QPainter;

namespace veltrane {

// Guarantees: the wordings are the ones for the key (language, symbol, minute) held; a
// key of 0 is never held after a refresh, so 0 always means "reword at the next frame".
class ChartPriceLimitWordings {
public:
    const std::array<QByteArray, 4>& lines() const { return lines_; }
    uint64_t key() const { return key_; }

    // Rewords for the symbol at the clock in the current language; false when the
    // language, the symbol and the minute are the ones worded for.
    bool refresh(const QString& symbol, int64_t nowMs);
    // The next refresh rewords whatever the key.
    void invalidate() { key_ = 0; }

    // The strip's span on the plot's bottom edge.
    struct Frame {
        float left = 0;
        float right = 0;
        float bottom = 0;
        const ChartTheme& theme;
    };
    // The longest wording that fits between left and right, on a strip along the bottom;
    // the last is clipped when even it does not fit.
    void paint(QPainter& painter, const Frame& frame) const;

private:
    std::array<QByteArray, 4> lines_;
    uint64_t key_ = 0;
};

} // namespace veltrane
