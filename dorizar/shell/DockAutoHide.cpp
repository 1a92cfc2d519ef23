#include "shell/DockAutoHide.h"

#include <DockManager.h>
#include <DockWidget.h>

#include <QEvent>
#include <QToolButton>

#include <algorithm>
#include <array>

namespace veltrane {

namespace {

constexpr char kAdapterName[] = "veltrane-dock-autohide";
constexpr char kTabName[] = "veltrane-autohide-tab";

bool isVertical(SideBarLocation location)
{
    return location == SideBarLocation::SideBarLeft || location == SideBarLocation::SideBarRight;
}

} // namespace

DockAutoHide::DockAutoHide(ads::CDockManager* manager) : QObject(manager), manager_(manager)
{
    setObjectName(QLatin1String(kAdapterName));
    manager->installEventFilter(this);
    connect(manager, &ads::CDockManager::dockWidgetRemoved, this,
            [this](ads::CDockWidget* dock) { forget(dock); });
    connect(manager, &ads::CDockManager::stateRestored, this, &DockAutoHide::forgetShownDocks);
}

DockAutoHide* DockAutoHide::of(ads::CDockManager* manager)
{
    if (DockAutoHide* existing = find(manager))
        return existing;
    return new DockAutoHide(manager);
}

DockAutoHide* DockAutoHide::find(const ads::CDockManager* manager)
{
    return manager ? manager->findChild<DockAutoHide*>(QLatin1String(kAdapterName), Qt::FindDirectChildrenOnly)
                   : nullptr;
}

void DockAutoHide::collapse(ads::CDockWidget* dock, SideBarLocation location, int tabIndex)
{
    if (!dock)
        return;
    if (location == SideBarLocation::SideBarNone)
        location = SideBarLocation::SideBarLeft;
    // Collapsing again only moves the tab.
    forget(dock);

    auto* tab = new QToolButton(manager_);
    tab->setObjectName(QLatin1String(kTabName));
    tab->setText(dock->windowTitle());
    tab->setToolTip(dock->windowTitle());
    tab->setAutoRaise(true);
    QPointer<ads::CDockWidget> guarded(dock);
    connect(tab, &QToolButton::clicked, this, [this, guarded] {
        if (guarded)
            restore(guarded);
    });

    // The tab's place counts only the tabs of the same edge.
    qsizetype insertAt = entries_.size();
    int sameEdge = 0;
    for (qsizetype i = 0; i < entries_.size() && tabIndex >= 0; ++i) {
        if (entries_[i].location != location)
            continue;
        if (sameEdge++ == tabIndex) {
            insertAt = i;
            break;
        }
    }
    entries_.insert(insertAt, Entry{dock, tab, location});

    dock->toggleView(false);
    // Shown by anything but its tab, the dock is out of auto-hide.
    connect(dock, &ads::CDockWidget::viewToggled, tab, [this, guarded](bool open) {
        if (open)
            forget(guarded);
    });
    connect(dock, &QObject::destroyed, tab, [this] { forgetShownDocks(); });
    tab->show();
    layoutTabs();
}

void DockAutoHide::restore(ads::CDockWidget* dock)
{
    if (!isCollapsed(dock))
        return;
    forget(dock);
    dock->toggleView(true);
}

bool DockAutoHide::isCollapsed(const ads::CDockWidget* dock) const
{
    return indexOf(dock) >= 0;
}

QToolButton* DockAutoHide::tabOf(const ads::CDockWidget* dock) const
{
    const qsizetype index = indexOf(dock);
    return index < 0 ? nullptr : entries_[index].tab.data();
}

qsizetype DockAutoHide::indexOf(const ads::CDockWidget* dock) const
{
    if (!dock)
        return -1;
    for (qsizetype i = 0; i < entries_.size(); ++i) {
        if (entries_[i].dock == dock)
            return i;
    }
    return -1;
}

void DockAutoHide::forget(const ads::CDockWidget* dock)
{
    const qsizetype index = indexOf(dock);
    if (index < 0)
        return;
    if (QToolButton* tab = entries_[index].tab) {
        // The tab may be the sender of the click that got us here.
        tab->hide();
        tab->deleteLater();
    }
    entries_.removeAt(index);
    layoutTabs();
}

void DockAutoHide::forgetShownDocks()
{
    for (qsizetype i = entries_.size() - 1; i >= 0; --i) {
        const Entry& entry = entries_[i];
        if (entry.dock && entry.dock->isClosed())
            continue;
        if (entry.tab) {
            entry.tab->hide();
            entry.tab->deleteLater();
        }
        entries_.removeAt(i);
    }
    layoutTabs();
}

void DockAutoHide::layoutTabs()
{
    // Left and right tabs stack down from the top; top and bottom ones run right of the
    // left column so the corner holds one tab only.
    int leftWidth = 0;
    for (const Entry& entry : std::as_const(entries_)) {
        if (entry.tab && entry.location == SideBarLocation::SideBarLeft)
            leftWidth = std::max(leftWidth, entry.tab->sizeHint().width());
    }
    std::array<int, 4> offset{leftWidth, 0, 0, leftWidth};
    for (const Entry& entry : std::as_const(entries_)) {
        QToolButton* tab = entry.tab;
        if (!tab)
            continue;
        const QSize size = tab->sizeHint();
        int& along = offset[std::size_t(entry.location)];
        QPoint at;
        switch (entry.location) {
        case SideBarLocation::SideBarLeft:
            at = {0, along};
            break;
        case SideBarLocation::SideBarRight:
            at = {manager_->width() - size.width(), along};
            break;
        case SideBarLocation::SideBarTop:
            at = {along, 0};
            break;
        default:
            at = {along, manager_->height() - size.height()};
            break;
        }
        along += isVertical(entry.location) ? size.height() : size.width();
        tab->setGeometry(QRect(at, size));
        tab->raise();
    }
}

bool DockAutoHide::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == manager_ && event->type() == QEvent::Resize)
        layoutTabs();
    return QObject::eventFilter(watched, event);
}

bool isAutoHide(const ads::CDockWidget* dock)
{
    if (!dock)
        return false;
    const DockAutoHide* adapter = DockAutoHide::find(dock->dockManager());
    return adapter && adapter->isCollapsed(dock);
}

void setAutoHide(ads::CDockWidget* dock, bool enable, SideBarLocation location, int tabIndex)
{
    if (!dock || !dock->dockManager())
        return;
    if (enable) {
        DockAutoHide::of(dock->dockManager())->collapse(dock, location, tabIndex);
        return;
    }
    if (DockAutoHide* adapter = DockAutoHide::find(dock->dockManager()))
        adapter->restore(dock);
}

QAbstractButton* autoHideTab(const ads::CDockWidget* dock)
{
    const DockAutoHide* adapter = dock ? DockAutoHide::find(dock->dockManager()) : nullptr;
    return adapter ? adapter->tabOf(dock) : nullptr;
}

} // namespace veltrane
