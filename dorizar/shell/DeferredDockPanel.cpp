#include "shell/DeferredDockPanel.h"

#include <DockWidget.h>

#include <QEvent>
#include <QLayout>

#include <memory>
#include <utility>

namespace veltrane {

namespace {

DeferredDockPanel* pendingOf(const ads::CDockWidget& dock)
{
    return dock.findChild<DeferredDockPanel*>(QString(), Qt::FindDirectChildrenOnly);
}

// The dock's layout shows a widget added to it while the dock is being shown only a turn
// later: the panel is shown with its dock, so the dock's first frame already holds it.
void showWithDock(ads::CDockWidget& dock)
{
    QLayout* layout = dock.layout();
    if (!layout || !dock.isVisible())
        return;
    for (int i = 0; i < layout->count(); ++i) {
        QWidget* item = layout->itemAt(i)->widget();
        if (item && !item->isVisible() && !item->testAttribute(Qt::WA_WState_ExplicitShowHide))
            item->show();
    }
}

} // namespace

DeferredDockPanel::DeferredDockPanel(ads::CDockWidget& dock, Factory factory)
    : QObject(&dock), dock_(dock), factory_(std::move(factory))
{
    dock.installEventFilter(this);
}

void DeferredDockPanel::defer(ads::CDockWidget& dock, Factory factory)
{
    if (pendingOf(dock))
        return;
    dock.setWidget(new QWidget(&dock), ads::CDockWidget::ForceNoScrollArea);
    new DeferredDockPanel(dock, std::move(factory));
}

bool DeferredDockPanel::waits(const ads::CDockWidget& dock)
{
    return pendingOf(dock) != nullptr;
}

QWidget* DeferredDockPanel::buildNow(ads::CDockWidget& dock)
{
    if (DeferredDockPanel* pending = pendingOf(dock))
        pending->build();
    return dock.widget();
}

bool DeferredDockPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &dock_ && event->type() == QEvent::Show)
        build();
    return false;
}

void DeferredDockPanel::build()
{
    dock_.removeEventFilter(this);
    // Out of the dock's children at once: the factory may look for it, and the object goes
    // after the event that built it has been delivered.
    setParent(nullptr);
    deleteLater();
    const Factory factory = std::exchange(factory_, {});
    QWidget* panel = factory ? factory(&dock_) : nullptr;
    if (!panel)
        return;
    const std::unique_ptr<QWidget> placeholder(dock_.takeWidget());
    dock_.setWidget(panel, ads::CDockWidget::AutoScrollArea);
    showWithDock(dock_);
}

} // namespace veltrane
