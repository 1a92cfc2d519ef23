#pragma once

// Three offline modes around fills and finished trades: VELTRANE_FILLCLIP (the fill between
// two cumulative reports of one order, at its exact marginal price), VELTRANE_FILLSEAM
// (the per-order tracker that books every contract of re-polled reports once) and
// VELTRANE_MECHTAGS (the outcome tags a closed trade earns, never from missing data).

#include <cstdio>

namespace veltrane {

struct JournalTrade;

// A closed long ES round trip of one contract entered and left at `entryPrice`, the entry
// carrying `plannedPrice` as its intent (0: none); `pointValue` is the multiplier.
void closedTradeFixture(double pointValue, JournalTrade& trade, double entryPrice, double plannedPrice);

// Each returns its failure count.
int runFillClipChecks(std::FILE* out = stderr);
int runFillSeamChecks(std::FILE* out = stderr);
int runMechTagChecks(std::FILE* out = stderr);

} // namespace veltrane
