#pragma once

// VELTRANE_MACROSHEETSHOT: the multi-series macro sheet fed one fixture per series (or one
// bulk body), saved to the selector's path and judged: it passes when saved, at least one
// series was fed, the ink reaches 0.04 and white stays at or under 0.85
// ("macrosheetshot: PASS fed=…"). 0 on pass, else 1.

#include <QString>

#include <cstdio>
#include <functional>

class QApplication;

namespace veltrane {

// A series' fixture: the folder, "/", the last section of its backend path, ".json".
QString macroSheetFixturePath(const QString& folder, const QString& backendPath);

class MacroSheetWindow;

// `beforeGrab`, when given, sees the fed sheet just before it is grabbed.
int runMacroSheetShotMode(QApplication* app, const QString& path, std::FILE* out = stderr,
                          const std::function<void(MacroSheetWindow&)>& beforeGrab = {});

} // namespace veltrane
