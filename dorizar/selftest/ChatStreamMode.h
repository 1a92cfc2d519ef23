#pragma once

// VELTRANE_CHATSTREAM: the real shell, shown, runs its check of a streamed chat answer
// (MainShellWindow::chatStreamSelfCheck). The report and the verdict go to standard error
// and to "chatstream_diag.txt" in the working folder. Exit 0 when every case passed, else 1.

class QApplication;

namespace veltrane {

inline constexpr char kChatStreamSelector[] = "VELTRANE_CHATSTREAM";

int runChatStreamMode(QApplication* app);

} // namespace veltrane
