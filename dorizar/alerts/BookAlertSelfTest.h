// The built-in check of the dealer-book alert rules, run from the command line: a scripted
// run of gamma readings through the rule evaluator, then the rule wording.
#pragma once

#include "alerts/GammaReading.h"

#include <QString>

#include <cstdint>
#include <cstdio>

namespace veltrane {

// An "ES" reading as of `asOfMs`, received a second later, without net gamma, put wall or
// zero-gamma level.
GammaReading makeBookTestReading(int64_t asOfMs, double callWall, double zeroDteShare, const QString& regime);

// One line per check ("BOOKALERTTEST ok:   ..." on `out`, "BOOKALERTTEST FAIL: ..." on
// `err`) and the summary on `out`; the number of failed checks.
int runBookAlertSelfTest(std::FILE* out, std::FILE* err);
int runBookAlertSelfTest();

} // namespace veltrane
