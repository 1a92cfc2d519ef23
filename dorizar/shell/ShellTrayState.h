#pragma once

// The system tray of the build step and the stand-ins of its balloon and the system beep.
// Held by the main window; read by the alerts and the notification fallback.

#include <QPointer>
#include <QString>

#include <functional>

class QSystemTrayIcon;

namespace veltrane {

struct ShellTrayState {
    // Without a tray icon no balloon is shown.
    QPointer<QSystemTrayIcon> trayIcon;
    // Stand-ins for the tray balloon (icon as QSystemTrayIcon::MessageIcon), shown only when
    // the tray icon exists, and for the system beep; unset, Qt's own run.
    std::function<void(const QString& title, const QString& body, int icon, int ms)> trayBalloon;
    std::function<void()> systemBeep;
};

} // namespace veltrane
