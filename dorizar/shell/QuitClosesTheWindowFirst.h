#pragma once

// The application's quit (the tray's Quit, an installer's restart, the desk soak's end) goes
// through the main window's close, and then closes the floating windows. Qt closes the
// top-level windows in no set order before it quits and gives the quit up at the first that
// refuses; a floating dock's window refuses its close (it hides itself instead), so with one
// shown the quit could be dropped while the main window still stood.
// The other way round, the main window's close (File > Quit, Ctrl+Q, its close button) is the
// terminal's quit: a floating window left showing (a replay, a drill, an undocked panel, a
// dialog) would otherwise keep the process running without its main window.

#include <QObject>
#include <QPointer>
#include <QWidget>

class QEvent;

namespace veltrane {

// The command File > Quit and Ctrl+Q run.
inline constexpr char kQuitCommandId[] = "file.quit";

class QuitClosesTheWindowFirst : public QObject {
public:
    // Watches the application's quit for `window`, as long as both live.
    explicit QuitClosesTheWindowFirst(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> window_;
};

// Called once `window`'s close was accepted: the application quits on the next turn of its
// event loop, unless the window has been shown again or is gone by then.
void quitOnceClosed(QWidget* window);

} // namespace veltrane
