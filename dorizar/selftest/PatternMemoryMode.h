#pragma once

// VELTRANE_PATTERNMEMORYTEST: the pattern-memory card fed a fixed answer of the
// similar-sessions service and its failure states, without any network. A value ending in
// ".png" is also the path of a picture of the card, drawn from the answer in the file of
// VELTRANE_PATTERNMEMORYTEST_BODY when that opens. The exit code is the failure count.

#include <QByteArray>
#include <QString>

#include <cstdio>

class QApplication;

namespace veltrane {

inline constexpr const char* kPatternMemoryTestSelector = "VELTRANE_PATTERNMEMORYTEST";

// The service's answer the checks read: three matches of ES, their forward statistics
// against the all-days baseline and a sixty-minute percentile path; compact JSON.
QByteArray patternMemoryAnswerFixture();

int runPatternMemoryChecks(QApplication* app, const QString& selectorValue, std::FILE* out = stderr);

} // namespace veltrane
