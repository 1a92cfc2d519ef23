// The terminal's fuzzy text match: prefix, substring and in-order rules over a title and a
// secondary key, topped up by rapidfuzz's weighted ratio. The palette and the codex rank by it.
#pragma once

#include <QList>
#include <QString>

namespace veltrane {

// Greedy in-order match ignoring case; empty unless every query character was matched.
QList<int> subsequenceMatchPositions(const QString& query, const QString& text);

// 0..100: 96 title prefix, 82 title contains, 90 / 78 for the secondary key, the in-order
// span rule, then at least the weighted ratio.
double fuzzyMatchScore(const QString& query, const QString& title, const QString& secondary);

} // namespace veltrane
