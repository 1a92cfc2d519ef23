#include "services/WinShell.h"

#include "services/Logger.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QStringList>
#include <QSystemTrayIcon>
#include <QWidget>

#ifdef VELTRANE_HAVE_DBUS
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#endif

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

constexpr char kWinShellToastApp[] = "Veltrane Dorizar";

#ifdef VELTRANE_HAVE_DBUS
// Sent without waiting, so a hung notification daemon never freezes the window; an error
// answer counts as the run's toast failure, and this toast and the later ones go to the tray balloon.
bool sendDesktopNotification(const QString& title, const QString& body, int urgency,
                             const WinShell::ToastRefused& refused)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    // An urgent toast stays until dismissed; the others expire as the desktop decides.
    const int expireMs = urgency == 2 ? 0 : -1;
    call << QString::fromUtf8(kWinShellToastApp) << uint(0) << QString() << title << body << QStringList()
         << WinShell::toastHints(urgency) << expireMs;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), QCoreApplication::instance());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [refused](QDBusPendingCallWatcher* done) {
                         if (done->isError() && refused)
                             refused();
                         done->deleteLater();
                     });
    return true;
}
#else
// Without D-Bus there is no notification service to reach.
bool sendDesktopNotification(const QString&, const QString&, int, const WinShell::ToastRefused&)
{
    return false;
}
#endif

bool winShellAppInBackground()
{
    return QGuiApplication::applicationState() != Qt::ApplicationActive;
}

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
    // The shell's tray icon, a child of the main window, stands in for the taskbar button.
    if (!tray_) {
        if (const QWidget* window = QWidget::find(WId(nativeWindow)))
            tray_ = window->findChild<QSystemTrayIcon*>();
    }
    // Linux has no taskbar button to drive; the tray icon's tooltip stands in where there is one.
    const bool trayUp = tray_ && QSystemTrayIcon::isSystemTrayAvailable();
    logFormat(LogLevel::Info, "win-shell: initialized (taskbar={})", trayUp ? "up" : "unavailable");
    refreshTray();
}

bool WinShell::isInBackground() const
{
    if (backgroundProbe_)
        return backgroundProbe_();
    if (mainWindow_ == 0)
        return false;
    if (const QWidget* window = QWidget::find(WId(mainWindow_)))
        return isInBackground(window);
    return winShellAppInBackground();
}

bool WinShell::isInBackground(const QWidget* window) const
{
    if (backgroundProbe_)
        return backgroundProbe_();
    if (!window)
        return false;
    if (window->isMinimized())
        return true;
    // Any window of this process in front counts as the foreground.
    return winShellAppInBackground();
}

bool WinShell::notify(const QString& title, const QString& body, int urgency, const ToastRefused& fallback)
{
    if (!isInBackground())
        return true;
    if (toastFailed_)
        return false;
    if (showToast(title, body, urgency, fallback))
        return true;
    noteToastFailed();
    return false;
}

bool WinShell::showToast(const QString& title, const QString& body, int urgency, const ToastRefused& refused)
{
    // A late refusal still marks the run, as a failed send does.
    const ToastRefused noteRefusal = [this, refused] {
        noteToastFailed();
        if (refused)
            refused();
    };
    return toastSender_ ? toastSender_(title, body, urgency, noteRefusal)
                        : sendDesktopNotification(title, body, urgency, noteRefusal);
}

QVariantMap WinShell::toastHints(int urgency)
{
    // The freedesktop scale: 1 normal, 2 critical.
    const uchar level = urgency == 2 ? 2 : 1;
    return {{QStringLiteral("urgency"), QVariant::fromValue(level)},
            {QStringLiteral("suppress-sound"), true},
            {QStringLiteral("desktop-entry"), QString::fromLatin1(kAppUserModelId)}};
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

void WinShell::setProgress(double fraction)
{
    if (mainWindow_ == 0)
        return;
    if (std::isnan(fraction) || fraction < 0.0)
        progressValue_ = -1;
    else
        progressValue_ = int(std::lround(std::min(fraction, 1.0) * kProgressTotal));
    refreshTray();
}

void WinShell::setUnseenAlerts(int count)
{
    unseenAlerts_ = std::max(count, 0);
    if (mainWindow_ == 0)
        return;
    if (count <= 0) {
        const bool shown = badgeCount_ > 0;
        badgeCount_ = 0;
        if (shown)
            refreshTray();
        return;
    }
    // A count that arrives while the trader is looking needs no badge.
    if (count == badgeCount_ || !isInBackground())
        return;
    badgeCount_ = count;
    ++badgeDraws_;
    refreshTray();
}

QString WinShell::badgeText(int count)
{
    return count >= 10 ? QStringLiteral("9+") : QString::number(count);
}

QString WinShell::badgeDescription(int count) const
{
    const QString phrase = QString::fromLatin1(kUnseenAlertsText);
    return (translator_ ? translator_(phrase) : phrase).arg(count);
}

void WinShell::setTrayIcon(QSystemTrayIcon* tray)
{
    tray_ = tray;
    refreshTray();
}

QString WinShell::tooltipText() const
{
    QStringList lines{QString::fromLatin1(kTooltipTitle)};
    if (badgeCount_ > 0)
        lines << badgeDescription(badgeCount_);
    if (progressValue_ >= 0) {
        const QString phrase = QString::fromLatin1(kProgressText);
        lines << (translator_ ? translator_(phrase) : phrase).arg(progressValue_ / 10);
    }
    return lines.join(QLatin1Char('\n'));
}

void WinShell::refreshTray()
{
    if (tray_)
        tray_->setToolTip(tooltipText());
}

} // namespace veltrane
