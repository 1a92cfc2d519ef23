// The study self-test modes start-up runs when their environment variable is set: each
// builds its own bars, drives the studies through the registry, a chart study list and the
// compute engine as the charts do, prints one line per check and writes a verdict file
// into the current directory.
#pragma once

#include "studies/Study.h"

#include <cstdint>
#include <string>
#include <vector>

namespace veltrane::studies {

// 300 one-minute random-walk bars from `startTime` (seconds), and the generator state after
// them when `generator` is given, so a caller continues the same draws.
struct SelfTestRandom;
std::vector<Bar> randomWalkTestBars(int64_t startTime = 1700000000, SelfTestRandom* generator = nullptr);
// 900 five-minute bars on a sine wave of period 60 bars around 5300.
std::vector<Bar> sineWaveTestBars();
// The self-tests' context over `bars`: tick 0.25, last bar closed, roll hour 0.
StudyContext selfTestContext(const std::vector<Bar>& bars);
// The line of a fresh Climax RSI with its defaults over `bars`; empty without one.
std::vector<double> climaxRsiLine(const std::vector<Bar>& bars);
// Both lines equally long, NaN at the same places and every other value exactly equal.
bool sameSelfTestValues(const std::vector<double>& a, const std::vector<double>& b);
// Writes the one-line verdict into the current directory; skipped when it cannot be written.
void writeSelfTestVerdict(const char* fileName, const std::string& line);

// How the chart turns a workspace bar's 13 slots (time; Heikin-Ashi open, high, low,
// close; plain close, open, high, low; volume, buy and sell volume; flag) into the bar its
// studies read, with the plain prices its candle style displays or without them.
using DisplayedBarReader = Bar (*)(const double* slots13, bool plainPrices);
// True when `reader` gives the studies the series the chart displays: the plain prices
// where the style shows them and the bar has them, else the Heikin-Ashi ones; the plain
// close as the alternate close and the volumes and flag unchanged. False without a reader.
bool displayedSeriesHolds(DisplayedBarReader reader);

// The "candlesrc" line judges `reader` by displayedSeriesHolds.
int runStudySelfTest(DisplayedBarReader reader);
int runStudyParityTest();
int runStudyMembersTest();

} // namespace veltrane::studies
