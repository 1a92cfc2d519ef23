#pragma once

// The running score of a built-in self-test: one report line per check, passed
// and failed counts, and the summary line put in front at the end.

#include <QString>

namespace veltrane {

struct SelfTestTally {
    int passed = 0;
    int failed = 0;
    QString lines;

    // Adds one to a count and one line to the report; never stops the run.
    void record(bool ok, const QString& label);
    // The summary line, then every check line in the order recorded.
    QString report() const;
};

} // namespace veltrane
