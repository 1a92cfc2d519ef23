#pragma once

// VELTRANE_PRESETWS: one workspace preset laid out in a full-size window, left to settle,
// its live layout tree printed (MainShellWindow::dumpDockLayoutTree) and a picture saved.
// The selector's value is the preset id, or "launch" for the layout as launched. Exit 0
// when the picture was saved, else 1.

#include <QString>

class QApplication;

namespace veltrane {

inline constexpr char kPresetWorkspaceSelector[] = "VELTRANE_PRESETWS";

int runPresetWorkspaceMode(QApplication* app, const QString& presetId);

} // namespace veltrane
