// The main window's own saved state (`QMainWindow::saveState`: its tool bars and docked
// windows) as the terminal reads it before Qt does. Qt's restore trusts every count and
// length in it and runs through them even past the end of the bytes, so one changed count
// holds the GUI thread for minutes.
#pragma once

#include <QByteArray>
#include <QString>

namespace veltrane {

// The version the shell saves and restores the window's state with.
inline constexpr int kMainWindowStateVersion = 0;

// What a state of this window may hold; one the window saved stays far below each.
inline constexpr qsizetype kMaxMainWindowStateBytes = 64 * 1024;
inline constexpr int kMaxWindowToolBars = 16;
inline constexpr int kMaxWindowDockEntries = 64;
inline constexpr int kMaxWindowDockNesting = 8;
inline constexpr int kMaxWindowDockGroups = 8;
inline constexpr int kMaxWindowStateNameChars = 256;

// Why `QMainWindow::restoreState` may not be given `state`, as a phrase for the user ("it
// names more than 16 tool bars"), with a WARN in the log; empty when the state is read
// whole: the version this window saves, every section in the order and shape Qt writes
// it, each count, size and name within the bounds above, and nothing after its end. An
// empty state gives no refusal (there is nothing to restore).
QString mainWindowStateRefusal(const QByteArray& state);

} // namespace veltrane
