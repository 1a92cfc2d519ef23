#pragma once

#include "studies/TrendPanelState.h"

#include <QString>

#include <vector>

namespace veltrane {

namespace studies {
struct Bar;
}

// The trend study computed over a seeded tape: its read-out printed, its side panel drawn
// and saved to `path` when the read-out is valid. 0 when saved, else 1.
int runTrendArchitectShotMode(const QString& path);

// 700 bars 90 s apart from 1700000000 s, walking from 5300 with a 0.58/0.42 buy share on
// up and down bars.
std::vector<studies::Bar> trendArchitectShotBars();

// The read-out block: the heading for `barCount` bars and its five lines.
QByteArray trendArchitectReadout(const studies::TrendPanelState& state, size_t barCount);

} // namespace veltrane
