#pragma once

#include <QString>

namespace veltrane {

// The feed-rate, round-trip and session-phase strip drawn at a fixed state and saved to
// `path`. 0 when saved, else 1.
int runAliveLayerShotMode(const QString& path);

} // namespace veltrane
