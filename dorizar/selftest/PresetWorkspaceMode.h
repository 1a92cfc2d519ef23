#pragma once

// VELTRANE_PRESETWS: one workspace preset laid out in a full-size window, left to settle,
// its live layout tree printed (MainShellWindow::dumpDockLayoutTree) and a picture saved.
// The selector's value is the preset id, or "launch" for the layout as launched. Exit 0
// when the picture was saved, else 1; an unknown id is refused with 1.

#include <QString>

class QApplication;

namespace veltrane {

class MainShellWindow;

inline constexpr char kPresetWorkspaceSelector[] = "VELTRANE_PRESETWS";

// "launch" or an id of the preset catalogue; any other value is refused.
bool presetWorkspaceIdAccepted(const QString& presetId);

// The requested path, or without one "preset_<id>.png" in the working folder.
QString presetWorkspacePicture(const QString& presetId, const QString& requestedPath);

// The "shotcontent:" line of a workspace picture: the shell's extra charts, the gamma walls
// of the deck's ES chart and whether the ladder sits in the centre.
void reportWorkspaceContent(const MainShellWindow& shell, const QString& path);

int runPresetWorkspaceMode(QApplication* app, const QString& presetId);

} // namespace veltrane
