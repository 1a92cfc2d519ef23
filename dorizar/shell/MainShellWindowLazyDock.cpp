// Docks whose panel is expensive to build: the panel comes the first time the user looks
// at the dock, not when a layout merely names it.
#include "shell/MainShellWindow.h"

#include <DockWidget.h>

#include <QMetaObject>

#include <memory>

namespace veltrane {

ads::CDockWidget* MainShellWindow::makeLazyDock(ads::CDockManager* dockManager, const QString& objectName,
                                                const QString& title,
                                                std::function<QWidget*(ads::CDockWidget*)> factory)
{
    if (!dockManager)
        return nullptr;
    auto* dock = new ads::CDockWidget(title);
    dock->setObjectName(objectName);
    dock->setFeature(ads::CDockWidget::DockWidgetDeleteOnClose, false);
    dock->setWidget(new QWidget(dock));
    auto lazyBuilt = std::make_shared<bool>(false);
    connect(dock, &ads::CDockWidget::visibilityChanged, dock, [dock, factory, lazyBuilt](bool visible) {
        if (!visible)
            return;
        // Checked a turn later: a dock shown and hidden again in this pass, or shown as a
        // background tab, builds nothing.
        QMetaObject::invokeMethod(
            dock,
            [dock, factory, lazyBuilt] {
                if (*lazyBuilt || dock->isClosed() || !dock->isCurrentTab())
                    return;
                *lazyBuilt = true;
                QWidget* widget = factory ? factory(dock) : nullptr;
                if (!widget)
                    return;
                QWidget* placeholder = dock->takeWidget();
                dock->setWidget(widget);
                if (placeholder)
                    placeholder->deleteLater();
            },
            Qt::QueuedConnection);
    });
    return dock;
}

} // namespace veltrane
