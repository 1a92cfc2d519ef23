#pragma once

// VELTRANE_WINDTUNNELTEST: the study wind tunnel's arithmetic and guards on synthetic bars
// (chunked computation, firings, the look-ahead check, forward outcomes, the Wilson
// interval, the verdict, trigger shapes, outlier removal, Heikin-Ashi bars), then its panel
// on the same bars. A value ending in ".png" is also the path of a picture of the panel.
// The exit code is the failure count.
//
// VELTRANE_WINDTUNNELSHOT: the panel run on the backend's own bars, pictured at the path
// the variable names; 1 when the run gave no outcome.

#include "studies/Study.h"

#include <QString>

#include <cstdio>
#include <vector>

class QApplication;

namespace veltrane {

inline constexpr const char* kWindTunnelTestSelector = "VELTRANE_WINDTUNNELTEST";
inline constexpr const char* kWindTunnelShotSelector = "VELTRANE_WINDTUNNELSHOT";

// 25,000 one-minute bars from 2026-06-01 13:30 UTC with a one-hour break after every 23
// hours: two sine waves over a slow climb.
std::vector<studies::Bar> windTunnelTestBars();

int runWindTunnelChecks(QApplication* app, const QString& selectorValue, std::FILE* out = stderr);
int runWindTunnelShot(QApplication* app, const QString& path, std::FILE* out = stderr);

} // namespace veltrane
