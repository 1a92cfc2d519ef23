#include "shell/DockTabMinimum.h"

#include <DockAreaWidget.h>
#include <DockWidget.h>

#include <QLayout>
#include <QObject>

namespace veltrane {

void keepPanelsLeastWidth(ads::CDockWidget* dock)
{
    if (!dock || !dock->widget())
        return;
    // An area asks its splitter for its docks' own small sizes: while this dock is its
    // current tab, it asks for this panel's least width, and gives it up when another shows.
    // A dock floating alone keeps the size its window was given.
    QObject::connect(dock, &ads::CDockWidget::visibilityChanged, dock, [dock](bool shown) {
        ads::CDockAreaWidget* area = dock->dockAreaWidget();
        if (!area)
            return;
        const bool keep = shown && !dock->isFloating() && dock->widget();
        dock->setMinimumWidth(keep ? dock->widget()->minimumWidth() : 0);
        // The area's own frame and margins come on top of the dock's width.
        area->setMinimumWidth(keep && area->layout() ? area->layout()->minimumSize().width() : 0);
    });
}

} // namespace veltrane
