#include "services/WinShell.h"

#include "services/Logger.h"

namespace veltrane {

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

} // namespace veltrane
