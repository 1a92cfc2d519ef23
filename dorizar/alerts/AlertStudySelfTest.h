// The built-in check of study-output alerts, run from the command line: every output of
// every registered study is listed, resolves to the study's own last value, and is refused
// when that value is undefined rather than read from an older bar.
#pragma once

#include "studies/Study.h"

#include <cstdio>
#include <vector>

namespace veltrane {

struct StudyGapSweep {
    int swept = 0;
    int undefined = 0;  // last value NaN or infinite
    int failures = 0;
};

// One pass over `bars` (named `setName` in the failure lines printed on `out`), adding to `sweep`.
void sweepStudyOutputGaps(const std::vector<studies::Bar>& bars, const char* setName, StudyGapSweep& sweep,
                          std::FILE* out);

// Prints one "ALERTSTUDYTEST ..." line per check and a summary on `out`; the number of
// failed checks.
int runAlertStudySelfTest(std::FILE* out);
int runAlertStudySelfTest();

} // namespace veltrane
