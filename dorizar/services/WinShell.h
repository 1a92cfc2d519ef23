#pragma once

// The terminal's place in the desktop shell: on Windows its application identity,
// shortcuts, jump list, taskbar button and toasts. On Linux the toasts go to the desktop's
// notification service over D-Bus; the taskbar badge has no surface, so only its count is
// kept.

#include <QString>
#include <QtGlobal>

#include <functional>

class QWidget;

namespace veltrane {

// Sets the process's application identity once. Linux has no such identity: nothing to do.
void setAppUserModelId();

class WinShell {
public:
    // Sends one desktop toast; true when it was shown.
    using ToastSender = std::function<bool(const QString& title, const QString& body, int urgency)>;

    inline static constexpr char kToastFailedLog[] =
        "win-shell: WinRT toast unavailable — falling back to the legacy tray balloon for this run";

    // The one object, created on first use and kept until the process ends.
    static WinShell& instance();

    // Once per process and only for a non-zero native window id; later calls do nothing.
    void initialize(quintptr nativeWindow);

    // The main window is minimised or the application is not the active one (another
    // process owns the foreground). A missing window counts by the application alone.
    bool isInBackground(const QWidget* mainWindow) const;

    // The count of the taskbar badge ("%1 unseen alerts"); 0 clears it.
    void setUnseenAlerts(int count) { unseenAlerts_ = count > 0 ? count : 0; }
    int unseenAlerts() const { return unseenAlerts_; }

    // One toast of the desktop (urgency 0 low, 1 normal, 2 critical); false when it was
    // not shown.
    bool showToast(const QString& title, const QString& body, int urgency);
    // A toast unless one has failed before in this run; the first failure is remembered
    // and logged. False when nothing was shown, so the caller can use the tray balloon.
    bool notify(const QString& title, const QString& body, int urgency);

    // The failure memory of this run; callers that show toasts themselves keep it here too.
    bool toastFailedThisRun() const { return toastFailed_; }
    void noteToastFailed();

    // Replaces the desktop's notification service (unset: the real one); also forgets a
    // failure, as a fresh run would.
    void setToastSender(ToastSender sender);

private:
    WinShell() = default;

    quintptr mainWindow_ = 0;
    int unseenAlerts_ = 0;
    bool toastFailed_ = false;
    ToastSender toastSender_;
};

} // namespace veltrane
