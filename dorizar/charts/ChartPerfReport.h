// Where the scripted performance scenario's lines go: standard error and the log always,
// and a file when the scenario's target names one.
#pragma once

#include <QString>

#include <utility>

namespace veltrane {

// Guarantees: every line reaches standard error and the log whole, one per call; a file
// target gets the same lines appended, each ended by a line feed; any other target
// writes no file.
class ChartPerfReport {
public:
    explicit ChartPerfReport(QString target) : target_(std::move(target)) {}

    const QString& target() const { return target_; }
    // A target with a slash or backslash is a file the lines are appended to.
    bool toFile() const;
    void write(const char* line) const;

private:
    QString target_;
};

} // namespace veltrane
