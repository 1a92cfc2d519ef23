// Ready-made drill windows inside the recorded data, and what the recorded data can still
// show for any window.
#pragma once

#include "replay/DrillScenario.h"

#include <QVector>

#include <cstdint>

namespace veltrane {

enum class ReplayCoverage { TapeOk = 0, DepthGone = 1, TapeGone = 2 };

inline constexpr int64_t kReplayBookHorizonMs = 2'419'200'000;
inline constexpr int64_t kReplayTapeRetentionMs = 31'536'000'000;

// nowMs below 1 means depthClockMs().
QVector<DrillScenario> suggestedDrills(int64_t nowMs = 0);
// Same as suggestedDrills, with the exchange zone given (an invalid zone counts as missing).
QVector<DrillScenario> suggestedDrillsInZone(int64_t nowMs, const QByteArray& zoneId);
ReplayCoverage replayCoverage(int64_t windowStartMs, int64_t nowMs);
QString replayCoverageNote(ReplayCoverage coverage);

}  // namespace veltrane
