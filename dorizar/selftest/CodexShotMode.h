#pragma once

// VELTRANE_CODEXSHOT: where knowledge entries file in the codex, and the codex window over
// the loaded databank saved as a picture. One "codexshot:" line per check, then
// "codexshot: %d failure(s)"; the failure count is the exit code.

#include <QString>

#include <cstdio>

class QApplication;

namespace veltrane {

int runCodexShotMode(QApplication* app, const QString& path, std::FILE* out = stderr);

} // namespace veltrane
