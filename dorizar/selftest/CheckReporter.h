#pragma once

// One mode's check lines: "<tag>: PASS <label>" or "<tag>: FAIL <label>" on standard
// error, one per check, with the failures counted for the exit code.

#include <QString>
#include <QStringList>

#include <cmath>
#include <cstdio>

namespace veltrane {

// The tolerance the modes compare prices and sizes with.
inline bool nearlyEqual(double a, double b, double within = 1e-9)
{
    return std::abs(a - b) < within;
}

class CheckReporter {
public:
    explicit CheckReporter(QString tag, std::FILE* out = stderr);

    // Prints the check's line; a false condition counts a failure. Returns the condition.
    bool check(bool passed, const QString& label);

    int failures() const { return failures_; }
    const QString& tag() const { return tag_; }

    // From now on every printed line is also kept in `log`, for a mode that writes its
    // log to a file as well; null keeps none.
    void keepLinesIn(QStringList* log) { log_ = log; }
    // Prints a line as it is (and keeps it).
    void note(const QString& line);
    // When the selector's value names a file (it holds a "/" or a backslash), every later check line
    // is appended to it too, the file opened and closed per line; one that cannot be opened
    // is passed over.
    void appendLinesToFileNamedBy(const QString& selectorValue);

private:
    QString tag_;
    std::FILE* out_;
    QStringList* log_ = nullptr;
    QString appendPath_;
    int failures_ = 0;
};

// The split form of the heat-pod and workspace modes: a passed check goes to standard
// output as "<TAG> ok:   <label>", a failed one to standard error as "<TAG> FAIL: <label>".
class SplitCheckReporter {
public:
    explicit SplitCheckReporter(QString tag, std::FILE* passes = stdout, std::FILE* failures = stderr);

    // The label comes first in this form. Returns the condition.
    bool check(const QString& label, bool passed);

    int failures() const { return failures_; }

private:
    QString tag_;
    std::FILE* passes_;
    std::FILE* failuresOut_;
    int failures_ = 0;
};

} // namespace veltrane
