#pragma once

// VELTRANE_CONNECTIONSSHOT: the broker connections dialog on the built-in FIX and Rithmic
// defaults and the shot's own stored IBKR paper account, saved to the selector's path, with
// one "shotcontent:" line of what it shows; 0 when saved, else 1.

#include <QString>

#include <functional>
#include <memory>

class QApplication;

namespace veltrane {

class ConnectionsWindow;

// The dialog as the shot shows it: built-in session defaults, no session behind it. Build
// it inside a sandbox and a throw-away settings store, so that nothing the user stored
// reaches the picture.
std::unique_ptr<ConnectionsWindow> buildConnectionsShotWindow();

// `beforeGrab`, when given, sees the settled dialog just before it is grabbed.
int runConnectionsShotMode(QApplication* app, const QString& path,
                           const std::function<void(ConnectionsWindow&)>& beforeGrab = {});

} // namespace veltrane
