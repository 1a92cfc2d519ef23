#pragma once

// VELTRANE_CHATSHOT: the assistant's chat body on a host in the palette's panel colour,
// with three transcript lines at a fixed clock, saved to the selector's path and judged
// by the background census ("chatshot: PASS whitefrac=…"). 0 when it passed, else 1.

#include <QString>

#include <cstdio>

class QApplication;

namespace veltrane {

int runChatShotMode(QApplication* app, const QString& path, std::FILE* out = stderr);

} // namespace veltrane
