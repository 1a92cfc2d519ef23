#include "app/FirstFrame.h"

#include "shell/MainShellWindow.h"

namespace veltrane {

void showMainWindow(MainShellWindow& window)
{
    window.show();
    // Showing lays the window out at its size, so the desk is fitted before it paints.
    if (!window.currentPresetId.isEmpty())
        window.fitPresetLayout(window.currentPresetId);
}

} // namespace veltrane
