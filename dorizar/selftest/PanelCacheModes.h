#pragma once

// Three short modes on shared painting and sound services, without a shell:
// VELTRANE_PERFPANEL_TEST: a cached panel regenerates only when marked dirty or resized;
//   its lines go to "perfpanel_diag.txt" in the working folder.
// VELTRANE_PANELGATETEST: a panel's tick runs only while it is shown and catches up on show.
// VELTRANE_AUDIORETRYTEST: which cues escape session damping, the damping's range and the
//   audio device's retry delays.
// Each exits with its failure count.

#include <QString>
#include <QStringList>

#include <cstdio>

namespace veltrane {

class GateTestPanel;

inline constexpr char kPerfPanelSelector[] = "VELTRANE_PERFPANEL_TEST";
inline constexpr char kPanelGateSelector[] = "VELTRANE_PANELGATETEST";
inline constexpr char kAudioRetrySelector[] = "VELTRANE_AUDIORETRYTEST";
inline constexpr char kPerfPanelDiagFile[] = "perfpanel_diag.txt";

// The cache checks' lines, the result line last; `failures` receives the count.
QStringList perfPanelCacheLines(int* failures);
int runPerfPanelMode(const QString& diagPath = QString::fromLatin1(kPerfPanelDiagFile));

int runPanelGateMode(std::FILE* out = stderr);
// The same checks on a panel of the caller's, hidden and not yet armed: one that ticks
// hidden or wakes late fails the check of that.
int runPanelGateChecks(GateTestPanel& panel, std::FILE* out = stderr);

// Sets VELTRANE_SILENT first: the engine it asks must never open a device.
int runAudioRetryMode(std::FILE* out = stderr);

} // namespace veltrane
