#include "shell/RestoreDockStaging.h"

#include <DockAreaWidget.h>
#include <DockManager.h>
#include <DockWidget.h>

#include <QLayout>
#include <QSplitter>

#include <utility>

namespace veltrane {

namespace {

// The widget of the dock's own layout that holds its body: the body, or the scroll area
// the dock wrapped it in. Null when the body sits anywhere else.
QWidget* dockContentHolding(ads::CDockWidget& dock, QWidget& body)
{
    QWidget* content = &body;
    while (content && content->parentWidget() != &dock)
        content = content->parentWidget();
    if (!content || !dock.layout() || dock.layout()->indexOf(content) < 0)
        return nullptr;
    return content;
}

// The side that appends an area to the window's layout as it stands: another side would
// wrap the whole layout in a new splitter first.
ads::DockWidgetArea appendingSide(const ads::CDockManager& manager)
{
    const QLayoutItem* item = manager.layout() ? manager.layout()->itemAt(0) : nullptr;
    const auto* root = item ? qobject_cast<const QSplitter*>(item->widget()) : nullptr;
    return root && root->orientation() == Qt::Vertical ? ads::BottomDockWidgetArea : ads::RightDockWidgetArea;
}

} // namespace

bool detachDockBody(ads::CDockWidget& dock, QList<DetachedDockBody>& into)
{
    QWidget* body = dock.widget();
    QWidget* content = body ? dockContentHolding(dock, *body) : nullptr;
    if (!content)
        return false;
    content->setParent(nullptr);
    into.append({&dock, content});
    return true;
}

void reattachDockBodies(const QList<DetachedDockBody>& bodies)
{
    for (const DetachedDockBody& entry : bodies) {
        if (!entry.content)
            continue;
        if (!entry.dock) {
            // A body whose dock went away during the restore has no owner left.
            entry.content->deleteLater();
            continue;
        }
        // The dock's layout held the body when it was taken out.
        entry.dock->layout()->addWidget(entry.content);
    }
}

RestoreDockStaging::RestoreDockStaging(ads::CDockManager& manager, bool detachBodies)
    : manager_(&manager), detachBodies_(detachBodies)
{
}

RestoreDockStaging::~RestoreDockStaging()
{
    placeAsOpened();
}

void RestoreDockStaging::hold(ads::CDockWidget* dock, Placer place)
{
    if (!dock || !manager_)
        return;
    if (detachBodies_)
        detachDockBody(*dock, bodies_);
    // The first dock opens the waiting area and the others join it as tabs; a new one opens
    // only when the openers emptied or floated it meanwhile.
    if (area_ && area_->dockContainer() == manager_)
        manager_->addDockWidgetTabToArea(dock, area_);
    else
        area_ = manager_->addDockWidget(appendingSide(*manager_), dock);
    held_.append({dock, std::move(place)});
}

QList<DetachedDockBody> RestoreDockStaging::takeBodies()
{
    return std::exchange(bodies_, {});
}

void RestoreDockStaging::placeAsOpened()
{
    reattachDockBodies(takeBodies());
    const QList<Held> held = std::exchange(held_, {});
    if (!manager_ || held.isEmpty())
        return;
    // All out first, so the openers' placements meet the layout they met when they ran.
    for (const Held& entry : held) {
        if (entry.dock && area_ && entry.dock->dockAreaWidget() == area_)
            manager_->removeDockWidget(entry.dock);
    }
    for (const Held& entry : held) {
        if (!entry.dock || entry.dock->dockManager())
            continue;
        if (entry.place)
            entry.place(entry.dock);
        else
            manager_->addDockWidget(ads::CenterDockWidgetArea, entry.dock);
    }
}

} // namespace veltrane
