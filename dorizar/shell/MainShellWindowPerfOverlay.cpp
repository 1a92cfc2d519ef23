/*
 * Builds the performance overlay, gives it the engine's version when an engine exists, binds F12
 * to show or hide it, and feeds it the dispatcher's heartbeats when there is a dispatcher.
 */
#include "shell/MainShellWindow.h"
#include "shell/ShellStartupState.h"

#include "engine/EngineHandle.h"
#include "engine/EventDispatcher.h"
#include "ui/PerfOverlay.h"

#include <QAction>
#include <QKeySequence>

namespace veltrane {

void MainShellWindow::installPerfOverlay()
{
    std::optional<QString> engineVersion;
    if (engine_)
        engineVersion = engine_->engineVersion();
    auto* overlay = new PerfOverlay(std::move(engineVersion), this);
    startupState->perfOverlay = overlay;

    auto* toggle = new QAction(this);
    toggle->setShortcut(QKeySequence(Qt::Key_F12));
    connect(toggle, &QAction::triggered, overlay, &PerfOverlay::onToggleRequested);
    // No menu holds this action here; adding it to the window is what lets the shortcut fire.
    addAction(toggle);

    if (dispatcher_)
        connect(dispatcher_, &EventDispatcher::heartbeatReceived, overlay, &PerfOverlay::onHeartbeat);
}

} // namespace veltrane
