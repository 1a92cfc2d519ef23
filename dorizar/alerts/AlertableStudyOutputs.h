// The study outputs an alert can watch, and the value of one of them at the last bar.
// Studies are computed without a chart, over the bars the caller hands in.
#pragma once

#include "studies/Study.h"

#include <QString>

#include <vector>

namespace veltrane {

struct AlertableStudyOutput {
    QString typeId;
    QString studyTitle;
    QString outputName;
    int outputIndex = 0;
    QString label;  // the title alone for a one-series study, else "title · output"
};

// The bar series view alert studies are computed over: the instrument's tick (the synthetic
// series' quarter when none is given), the last bar closed, no context.
studies::StudyContext alertStudyContext(const std::vector<studies::Bar>& bars, int sessionRollHourUtc,
                                        double tickSize = 0);

// A fixed synthetic series of 256 one-minute bars (the same on every call).
std::vector<studies::Bar> alertSelfTestBars();

// One record per output series of every registered study that gives any over the
// synthetic bars, in registration order. GUI thread.
std::vector<AlertableStudyOutput> alertableStudyOutputs();

// The last value of output `outputIndex` of study `typeId` over `bars`; 0 with `ok` false
// when it cannot be had (no bars, unknown study, no such series, NaN or infinite last
// value). Any thread: the study instance belongs to the call.
double resolveStudyOutput(const std::vector<studies::Bar>& bars, const QString& typeId, int outputIndex,
                          bool* ok = nullptr, int sessionRollHourUtc = 0, double tickSize = 0);

} // namespace veltrane
