// The third stage of the study self-test: what studies see beyond their own bars, the
// higher-timeframe buckets the engine aggregates and the lines of sibling studies.
#pragma once

#include "studies/ChartStudyList.h"
#include "studies/HtfSeries.h"

#include <vector>

namespace veltrane::studies {

// A copy of the first line of the entry; empty without entry or line.
std::vector<double> firstSubgraphValues(const ChartStudyList::Entry* entry);
// "mult" 5, "period" 5 and "type" EMA on the list's study `id`.
void setHtfMaTestInputs(ChartStudyList& list, quint64 id);
// The series over 300 chart bars maps every chart bar to a closed bucket only, or to none.
bool htfSeesOnlyClosedBuckets(const HtfSeries& series);

// Prints one line per case, writes "studyctx_diag.txt"; 1 when a case failed, else 0.
int runStudyContextTest();

} // namespace veltrane::studies
