#include "shell/MainShellWindow.h"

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
    perfOverlay = new PerfOverlay(std::move(engineVersion), this);

    perfOverlayAction = new QAction(this);
    perfOverlayAction->setShortcut(QKeySequence(Qt::Key_F12));
    connect(perfOverlayAction, &QAction::triggered, perfOverlay, &PerfOverlay::onToggleRequested);
    addAction(perfOverlayAction);

    if (dispatcher_)
        connect(dispatcher_, &EventDispatcher::heartbeatReceived, perfOverlay, &PerfOverlay::onHeartbeat);
}

} // namespace veltrane
