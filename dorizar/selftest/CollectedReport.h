#pragma once

// A mode's report kept as lines and written once at the end: to standard error, and,
// when the selector's value names a file (anything but empty or "1"), to that file too.

#include <QString>
#include <QStringList>

#include <cstdio>

namespace veltrane {

class CollectedReport {
public:
    // `selectorValue` is the value of the mode's selector variable.
    explicit CollectedReport(QString selectorValue, std::FILE* out = stderr);

    // Keeps "PASS <label>" or "FAIL <label>"; a false condition counts a failure.
    bool check(bool passed, const QString& label);
    // Keeps a line as it is (headings, details).
    void addLine(const QString& line);

    // Appends the summary, writes the report; false when the named file could not be
    // written (the report still reached standard error).
    bool finish(const QString& summary);

    int failures() const { return failures_; }
    const QStringList& lines() const { return lines_; }
    // The report file's path; empty when the report goes to standard error only.
    QString filePath() const;

private:
    QString selectorValue_;
    std::FILE* out_;
    QStringList lines_;
    int failures_ = 0;
};

} // namespace veltrane
