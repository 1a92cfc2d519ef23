#include "services/WinShell.h"

#include "services/Logger.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QStringList>
#include <QVariantMap>
#include <QWidget>

#ifdef VELTRANE_HAVE_DBUS
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#endif

#include <algorithm>

namespace veltrane {

namespace {

#ifdef VELTRANE_HAVE_DBUS
// Sent without waiting, so a hung notification daemon never freezes the window; an error
// answer counts as the run's toast failure and later alerts use the tray balloon.
bool sendDesktopNotification(const QString& title, const QString& body, int urgency)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    const QVariantMap hints{{QStringLiteral("urgency"), QVariant::fromValue(uchar(std::clamp(urgency, 0, 2)))}};
    call << QCoreApplication::applicationName() << uint(0) << QString() << title << body << QStringList() << hints
         << int(-1);
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), QCoreApplication::instance());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [](QDBusPendingCallWatcher* done) {
        if (done->isError())
            WinShell::instance().noteToastFailed();
        done->deleteLater();
    });
    return true;
}
#else
// Without D-Bus there is no notification service to reach.
bool sendDesktopNotification(const QString&, const QString&, int)
{
    return false;
}
#endif

} // namespace

void setAppUserModelId()
{
}

WinShell& WinShell::instance()
{
    static WinShell shell;
    return shell;
}

void WinShell::initialize(quintptr nativeWindow)
{
    if (nativeWindow == 0 || mainWindow_ != 0)
        return;
    mainWindow_ = nativeWindow;
    setAppUserModelId();
    logFormat(LogLevel::Info, "win-shell: initialized (taskbar={})", "unavailable");
}

bool WinShell::isInBackground(const QWidget* mainWindow) const
{
    if (mainWindow && mainWindow->isMinimized())
        return true;
    return QGuiApplication::applicationState() != Qt::ApplicationActive;
}

bool WinShell::showToast(const QString& title, const QString& body, int urgency)
{
    return toastSender_ ? toastSender_(title, body, urgency) : sendDesktopNotification(title, body, urgency);
}

bool WinShell::notify(const QString& title, const QString& body, int urgency)
{
    if (toastFailed_)
        return false;
    if (showToast(title, body, urgency))
        return true;
    noteToastFailed();
    return false;
}

void WinShell::noteToastFailed()
{
    if (toastFailed_)
        return;
    toastFailed_ = true;
    logMessage(LogLevel::Info, kToastFailedLog);
}

void WinShell::setToastSender(ToastSender sender)
{
    toastSender_ = std::move(sender);
    toastFailed_ = false;
}

} // namespace veltrane
