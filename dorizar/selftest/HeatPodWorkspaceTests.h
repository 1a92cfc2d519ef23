#pragma once

// Two harness modes over neighbouring subsystems' invariants: the chart's depth-heat state
// is the same whichever path a depth frame takes, and the workspace persistence rules hold
// (float records, crash-safe commits and their repair, backups, portable export and
// import, the opening-layout setting). Split check lines; both return the failure count.

#include "marketdata/DepthBook.h"

#include <QJsonObject>

#include <cstdio>
#include <functional>

namespace veltrane {

int runHeatPodTest(std::FILE* passes = stdout, std::FILE* failures = stderr);
// The heat checks with another parser on the book path (parseDepthBook's signature): one that
// reads a frame otherwise than the chart's own reader fails the path comparisons.
using DepthFrameParser = std::function<DepthBook(const QJsonObject& frame)>;
int runHeatPodTest(const DepthFrameParser& parse, std::FILE* passes = stdout, std::FILE* failures = stderr);
int runWorkspaceTest(std::FILE* passes = stdout, std::FILE* failures = stderr);

} // namespace veltrane
