#pragma once

namespace veltrane {

class MainShellWindow;

// Shows the main window with the desk its start laid out already fitted. The fits the desk
// queued run only after the window's first frame, which would paint the unfitted desk
// and then, a whole frame later, the fitted one.
void showMainWindow(MainShellWindow& window);

} // namespace veltrane
