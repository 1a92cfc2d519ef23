// The composite and split statistics of the profile, the day label and the dashed rule.
#include "profiles/TpoV2Window.h"

#include "ui/Translate.h"

#include <QDateTime>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <map>

namespace veltrane {

// Rows that share a key are summed in an ordered map, so the steps below move between price levels
// that are present and skip gaps in the keys. The negated test also turns away a NaN tick; empty
// rows or a bad tick give a default result.
TpoCompositeProfile mergeCompositeProfile(const std::vector<TpoKeyedVolume>& rows, double tick, double fraction)
{
    TpoCompositeProfile out;
    if (rows.empty() || !(tick > 0))
        return out;
    std::map<int64_t, uint64_t> merged;
    for (const TpoKeyedVolume& row : rows)
        merged[row.key] += row.volume;

    // The strict comparison leaves a tie with the lowest key.
    auto poc = merged.begin();
    for (auto it = merged.begin(); it != merged.end(); ++it) {
        out.total += it->second;
        if (it->second > poc->second)
            poc = it;
    }
    // Rounded down to whole volume: a total of 15 at 0.7 gives 10.
    const auto target = uint64_t(std::floor(double(out.total) * std::clamp(fraction, 0.0, 1.0)));
    auto low = poc;
    auto high = poc;
    uint64_t acc = poc->second;
    while (acc < target) {
        const bool hasBelow = low != merged.begin();
        const bool hasAbove = std::next(high) != merged.end();
        if (!hasBelow && !hasAbove)
            break;
        // The larger neighbour joins first, and a tie goes down. With volumes 2, 5, 2 at keys 10,
        // 11, 12 the target is 6, so key 10 joins and the area is 10 to 11.
        if (hasBelow && (!hasAbove || std::prev(low)->second >= std::next(high)->second)) {
            --low;
            acc += low->second;
        } else {
            ++high;
            acc += high->second;
        }
    }
    out.poc = double(poc->first) * tick;
    out.val = double(low->first) * tick;
    out.vah = double(high->first) * tick;
    return out;
}

TpoSplitProfile splitProfileAt(const std::vector<TpoPricedVolume>& rows, double splitPrice)
{
    TpoSplitProfile out;
    uint64_t largestAbove = 0;
    uint64_t largestBelow = 0;
    for (const TpoPricedVolume& row : rows) {
        // A row exactly at the split price counts as below.
        if (row.price > splitPrice) {
            out.volumeAbove += row.volume;
            if (row.volume > largestAbove) {
                largestAbove = row.volume;
                out.pocAbove = row.price;
            }
        } else {
            out.volumeBelow += row.volume;
            if (row.volume > largestBelow) {
                largestBelow = row.volume;
                out.pocBelow = row.price;
            }
        }
    }
    return out;
}

QString formatDayLabel(int64_t day)
{
    // UTC keeps the label on the counted day whatever the local zone.
    const QDateTime midnight = QDateTime::fromSecsSinceEpoch(day * 86400, Qt::UTC);
    return localizedDateTime(midnight, QStringLiteral("MMM d"));
}

void drawDashedHLine(QPainter& canvas, float xFrom, float y, float xTo, uint32_t color)
{
    QPen pen(QColor::fromRgba(color));
    pen.setWidthF(1);
    pen.setCapStyle(Qt::FlatCap);
    // Dash lengths are in pen widths, so width 1 makes them 5 on, 4 off; flat caps keep the gaps
    // full.
    pen.setDashPattern({5, 4});
    pen.setDashOffset(0);
    canvas.save();
    canvas.setRenderHint(QPainter::Antialiasing, false);
    canvas.setPen(pen);
    canvas.drawLine(QPointF(xFrom, y), QPointF(xTo, y));
    canvas.restore();
}

} // namespace veltrane
