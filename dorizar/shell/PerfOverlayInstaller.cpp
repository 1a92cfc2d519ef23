/*
 * Creates the overlay, then wires F12 and, given a dispatcher, the engine heartbeats to it.
 * Overlay and action are children of the window, which deletes them.
 */
#include "shell/PerfOverlayInstaller.h"

#include "shell/MainShellWindow.h"
#include "shell/ShellStartupState.h"

#include "engine/EngineHandle.h"
#include "engine/EventDispatcher.h"
#include "ui/PerfOverlay.h"

#include <QAction>
#include <QKeySequence>

namespace veltrane {

PerfOverlayInstaller::PerfOverlayInstaller(MainShellWindow& shell, EngineHandle* engine, EventDispatcher* dispatcher)
    : shell_(shell), engine_(engine), dispatcher_(dispatcher)
{
}

void PerfOverlayInstaller::install()
{
    // Stays empty without an engine, which differs from an engine that reports an empty version.
    std::optional<QString> engineVersion;
    if (engine_)
        engineVersion = engine_->engineVersion();
    auto* overlay = new PerfOverlay(std::move(engineVersion), &shell_);
    shell_.startupState->perfOverlay = overlay;

    auto* toggle = new QAction(&shell_);
    toggle->setShortcut(QKeySequence(Qt::Key_F12));
    QObject::connect(toggle, &QAction::triggered, overlay, &PerfOverlay::onToggleRequested);
    // A QAction's shortcut fires only once the action belongs to a widget.
    shell_.addAction(toggle);

    if (dispatcher_)
        QObject::connect(dispatcher_, &EventDispatcher::heartbeatReceived, overlay, &PerfOverlay::onHeartbeat);
}

} // namespace veltrane
