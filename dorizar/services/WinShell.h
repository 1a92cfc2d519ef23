#pragma once

// The terminal's place in the desktop shell: on Windows its application identity,
// shortcuts, jump list and taskbar button. Linux has no taskbar interface to drive, so
// only the once-only initialisation and its log line remain.

#include <QtGlobal>

namespace veltrane {

// Sets the process's application identity once. Linux has no such identity: nothing to do.
void setAppUserModelId();

class WinShell {
public:
    // The one object, created on first use and kept until the process ends.
    static WinShell& instance();

    // Once per process and only for a non-zero native window id; later calls do nothing.
    void initialize(quintptr nativeWindow);

    // The taskbar badge of unseen alerts; Linux has no badge to set.
    void setUnseenAlerts(int /*count*/) {}

private:
    WinShell() = default;

    quintptr mainWindow_ = 0;
};

} // namespace veltrane
