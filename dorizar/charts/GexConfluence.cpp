/*
 * Counts what agrees with a price level. One function reduces the resting levels to the unusually
 * large ones; the other takes such a list with the profile nodes and adds at most one for each of
 * the two sources, so the count runs from 1 to 3.
 */
#include "charts/GexConfluence.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <vector>

namespace veltrane {

QList<RestingLevel> selectLargeRestingLevels(const QList<RestingLevel>& levels)
{
    const qsizetype n = levels.size();
    if (n < kShelfMinLevels)
        return {};
    std::vector<uint32_t> sizes;
    sizes.reserve(std::size_t(n));
    for (const RestingLevel& level : levels)
        sizes.push_back(level.size);
    std::sort(sizes.begin(), sizes.end());
    const uint64_t median = sizes[std::size_t(n / 2)];
    const uint64_t p90 = sizes[std::size_t(std::min(n * 9 / 10, n - 1))];
    // With ten levels p90 is the largest size itself: a median of 10 and a largest of 50 give
    // max(30, 50) = 50. The 64-bit median keeps the tripling from overflowing.
    const uint64_t threshold = std::max(3 * std::max<uint64_t>(median, 1), p90);
    QList<RestingLevel> shelves;
    for (const RestingLevel& level : levels) {
        if (level.size >= threshold)
            shelves.append(level);
    }
    return shelves;
}

GexConfluence gexConfluence(double price, double tolerance, double poc, double vah, double val,
                            const QList<RestingLevel>& shelves)
{
    GexConfluence out;
    if (!(price > 0) || !(tolerance > 0))
        return out;
    QStringList parts;
    const std::pair<double, const char*> nodes[] = {{poc, "POC"}, {vah, "VAH"}, {val, "VAL"}};
    // Seeding best with the tolerance lets one comparison both reject far nodes and keep the
    // nearest.
    double best = tolerance;
    const char* nearest = nullptr;
    for (const auto& [node, name] : nodes) {
        if (node > 0 && std::abs(node - price) <= best) {
            best = std::abs(node - price);
            nearest = name;
        }
    }
    if (nearest != nullptr) {
        ++out.count;
        parts.append(QString::fromLatin1(nearest));
    }
    uint32_t largest = 0;
    for (const RestingLevel& shelf : shelves) {
        if (std::abs(shelf.price - price) <= tolerance)
            largest = std::max(largest, shelf.size);
    }
    if (largest > 0) {
        ++out.count;
        parts.append(QStringLiteral("%1 resting").arg(largest));
    }
    out.description = parts.join(QStringLiteral(", "));
    return out;
}

} // namespace veltrane
