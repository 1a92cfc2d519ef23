#pragma once

// VELTRANE_TAPECALLOUTSTEST: the tape lane's case set, its per-root settings, the spoken
// forms of its three event kinds and whether the branded clip voice can say them.
// VELTRANE_TAPEREPLAY: a recorded tape replayed through the lane with a root's measured
// thresholds, its raw and spoken rates, and the lines the clip voice could not say.

#include <QString>

#include <cstdio>

class QCoreApplication;

namespace veltrane {

// A selector value longer than one character names a file every line is appended to.
// Returns the failure count.
int runTapeCalloutsTestMode(QCoreApplication* app, const QString& selectorValue, std::FILE* out = stderr);

// "path;root;cash-min;cash-max;night-max" (root NQ by default; the limits optional).
// 2 for a root without measured thresholds or an unreadable file, else the failures.
int runTapeReplayMode(const QString& selectorValue, std::FILE* out = stderr);

} // namespace veltrane
