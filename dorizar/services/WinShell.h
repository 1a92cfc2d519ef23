#pragma once

// The terminal's place in the desktop shell. On Windows: its application identity,
// shortcuts, jump list, taskbar button and toasts. On Linux there is no identity or jump
// list to register; toasts go to the desktop's notification service over D-Bus, and the
// taskbar button's progress and unseen-alert badge are kept here and shown in the tray
// icon's tooltip when the shell has a tray icon.

#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QtGlobal>

#include <functional>

class QSystemTrayIcon;
class QWidget;

namespace veltrane {

inline constexpr char kAppUserModelId[] = "VeltraneZorevav.Dorizar";

// Sets the process's application identity once. Linux has no such identity: nothing to do.
void setAppUserModelId();

class WinShell {
public:
    // Called at most once, when the desktop refuses a toast after it was sent.
    using ToastRefused = std::function<void()>;
    // Sends one desktop toast; true when it was sent. The desktop answers later: a refusal
    // calls `refused`.
    using ToastSender =
        std::function<bool(const QString& title, const QString& body, int urgency, const ToastRefused& refused)>;
    using Translator = QString (*)(const QString&);

    inline static constexpr char kToastFailedLog[] =
        "win-shell: WinRT toast unavailable — falling back to the legacy tray balloon for this run";
    inline static constexpr char kUnseenAlertsText[] = "%1 unseen alerts";
    inline static constexpr char kTooltipTitle[] = "Veltrane Dorizar";
    inline static constexpr char kProgressText[] = "%1% downloaded";
    inline static constexpr int kProgressTotal = 1000;

    // The one object, created on first use and kept until the process ends.
    static WinShell& instance();
    // Tests make their own; the terminal uses instance().
    WinShell() = default;

    // Once per process and only for a non-zero native window id; later calls do nothing.
    void initialize(quintptr nativeWindow);
    quintptr mainWindow() const { return mainWindow_; }

    // False without a main window; true when it is minimised or no window of this process
    // is the active one.
    bool isInBackground() const;
    // The same for a given window (the shell asks about itself).
    bool isInBackground(const QWidget* window) const;
    // Replaces the whole check, main window included (unset: the real one).
    void setBackgroundProbe(std::function<bool()> probe) { backgroundProbe_ = std::move(probe); }

    // Shows a toast when the terminal is in the background. True when nothing more is needed
    // (shown, or the terminal is in front); false when the caller should use its fallback.
    // After one failed toast every later call is false. A toast the desktop refuses after
    // this returned true runs `fallback`, so that alert still reaches the trader.
    bool notify(const QString& title, const QString& body, int urgency, const ToastRefused& fallback = {});
    // One toast now (urgency 0 plain, 1 alert, 2 urgent); true when sent.
    bool showToast(const QString& title, const QString& body, int urgency, const ToastRefused& refused = {});

    // The failure memory of this run; callers that show toasts themselves keep it here too.
    bool toastFailedThisRun() const { return toastFailed_; }
    void noteToastFailed();

    // Replaces the desktop's notification service (unset: the real one); also forgets a
    // failure, as a fresh run would.
    void setToastSender(ToastSender sender);

    // Download progress: 0 to 1 shows a bar of kProgressTotal steps; negative or NaN clears.
    void setProgress(double fraction);
    // Steps of kProgressTotal shown, -1 when no bar is shown.
    int progressValue() const { return progressValue_; }

    // The unseen-alert badge; 0 or less clears it. A new count is drawn only while the
    // terminal is in the background.
    void setUnseenAlerts(int count);
    // The last count the shell gave (0 after a clear).
    int unseenAlerts() const { return unseenAlerts_; }
    // The count shown on the badge, 0 when none; and how many times one was drawn.
    int badgeCount() const { return badgeCount_; }
    int badgeDraws() const { return badgeDraws_; }
    // "1" to "9", "9+" from 10.
    static QString badgeText(int count);
    QString badgeDescription(int count) const;
    // The freedesktop hints of a toast: a critical one for urgency 2, silent always.
    static QVariantMap toastHints(int urgency);

    // Where progress and badge show on Linux; the tooltip follows them.
    void setTrayIcon(QSystemTrayIcon* tray);
    QString tooltipText() const;
    // Start-up passes the interface kit's `translate` (the kit sits above the services).
    void setTranslator(Translator translator) { translator_ = translator; }

private:
    void refreshTray();

    quintptr mainWindow_ = 0;
    int badgeCount_ = 0;
    int badgeDraws_ = 0;
    int unseenAlerts_ = 0;
    int progressValue_ = -1;
    bool toastFailed_ = false;
    ToastSender toastSender_;
    std::function<bool()> backgroundProbe_;
    QPointer<QSystemTrayIcon> tray_;
    Translator translator_ = nullptr;
};

} // namespace veltrane
