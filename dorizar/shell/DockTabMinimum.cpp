#include "shell/DockTabMinimum.h"

#include <DockAreaWidget.h>
#include <DockWidget.h>

#include <QObject>

namespace veltrane {

void keepPanelsLeastWidth(ads::CDockWidget* dock)
{
    if (!dock || !dock->widget())
        return;
    dock->setMinimumWidth(dock->widget()->minimumWidth());
    // An area asks its splitter for its docks' own small sizes: while this dock is its
    // current tab, it asks for this panel's least width, and gives it up when another shows.
    QObject::connect(dock, &ads::CDockWidget::visibilityChanged, dock, [dock](bool shown) {
        if (ads::CDockAreaWidget* area = dock->dockAreaWidget())
            area->setMinimumWidth(shown ? dock->minimumWidth() : 0);
    });
}

} // namespace veltrane
