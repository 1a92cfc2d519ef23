#pragma once

// One mode's check lines: "<tag>: PASS <label>" or "<tag>: FAIL <label>" on standard
// error, one per check, with the failures counted for the exit code.

#include <QString>

#include <cstdio>

namespace veltrane {

class CheckReporter {
public:
    explicit CheckReporter(QString tag, std::FILE* out = stderr);

    // Prints the check's line; a false condition counts a failure. Returns the condition.
    bool check(bool passed, const QString& label);

    int failures() const { return failures_; }
    const QString& tag() const { return tag_; }

private:
    QString tag_;
    std::FILE* out_;
    int failures_ = 0;
};

} // namespace veltrane
