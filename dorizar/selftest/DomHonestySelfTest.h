#pragma once

// The ladder, the tape and the profile helpers show only what really traded: honest tick
// sizes, no symbol swallowing, no invented gaps or points of control, no fake aggressors,
// sizes that keep their digits and flow marks that never fire off one frame. The windows
// are built unshown, without a parent, on a pinned depth clock and a throw-away settings
// store.

#include <QString>

#include <cstdio>
#include <functional>

namespace veltrane {

// Check lines and the summary go to `out`. Returns the number of failed checks.
int domHonestySelfTest(std::FILE* out = stderr);

// The symbol rules the tick and matching checks read, with the signatures of
// tickSizeForSymbol and symbolsMatch.
struct SymbolRules {
    std::function<double(const QString& symbol)> tickSize;
    std::function<bool(const QString& reference, const QString& candidate)> symbolsMatch;
};
// The terminal's own.
SymbolRules shippedSymbolRules();
// The same checks on other symbol rules: a dishonest tick or a match that swallows a
// neighbour fails the check of that symbol.
int domHonestySelfTest(const SymbolRules& rules, std::FILE* out = stderr);

// The row-grid rule at a fixed tick of 0.25: the harness's own copy of the ladder's snap.
double rowSnapQuarterTick(double price, int ticksPerRow);

} // namespace veltrane
