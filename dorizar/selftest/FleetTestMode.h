#pragma once

#include <QString>

#include <cstdio>

class QApplication;

namespace veltrane {

// Twenty charts on eighteen symbols under a six-second trade storm; each chart that never
// gets ready, runs over the calibrated frame budget or computes a study counts a failure.
// `reportTarget` with a slash or backslash is a log file every line is appended to as
// well. Returns the failure count.
int runFleetTestMode(QApplication* app, const QString& reportTarget);

// This machine's drawing throughput: twenty pictures of 5000 rectangles recorded, in ms.
double fleetCalibrationMs();

// The calibration time over the 7.8 ms reference, kept within [0.8, 2.0].
double fleetBudgetFactor(double calibMs);

// The storm's step for tick `n` over `symbolCount` symbols: up for four rounds of the
// list, down for three.
int fleetTickDirection(long long n, int symbolCount);

// One report line to `out` and, when `reportTarget` names a file, appended to it; a file
// that cannot be opened only loses the copy.
void fleetReportLine(std::FILE* out, const QString& reportTarget, const QString& line);

} // namespace veltrane
