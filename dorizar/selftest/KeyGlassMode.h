#pragma once

// VELTRANE_KEYGLASSTEST: the time from a key stroke in the real shell's command palette to
// the palette's next paint, against a p95 budget. A wall-clock budget: it runs in the
// nightly tier, alone. Exit code: 0 pass, 1 fail or a palette that did not open.

class QApplication;

namespace veltrane {

inline constexpr char kKeyGlassSelector[] = "VELTRANE_KEYGLASSTEST";

int runKeyGlassMode(QApplication* app);

} // namespace veltrane
