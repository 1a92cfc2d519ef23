// The plug-in self-test modes start-up runs when their environment variable is set:
// PLUGINTEST swaps a loaded plug-in between two builds while a chart's study list keeps
// computing; STUDYMKTTEST checks the book, tape and gamma a plug-in reads through its sink
// against fixtures fed into the study market feed. Each prints its failures and returns
// how many there were.
#pragma once

#include <QString>

#include <cstdio>

namespace veltrane::studies {

// `libraries` is "v1;v2": two builds of one study, the second giving exactly twice the
// first's output. Lines go to `out`: "PLUGINTEST FAIL: ..." or "PLUGINTEST PASSED".
int runPluginSelfTest(const QString& libraries, std::FILE* out);

// Lines go to `out`: "STUDYMKTTEST FAIL: ..." or "STUDYMKTTEST PASSED".
int runStudyMarketSelfTest(std::FILE* out);

} // namespace veltrane::studies
