#pragma once

// Auto-hide for the docking library we pin, which has none: a dock collapses to a tab on
// one edge of its dock manager and comes back where it was when the tab is clicked. The
// calls mirror the library's later auto-hide API so callers read the same either way.

#include <QList>
#include <QObject>
#include <QPointer>

class QAbstractButton;
class QToolButton;

namespace ads {
class CDockManager;
class CDockWidget;
} // namespace ads

namespace veltrane {

// The edges, numbered as the docking library numbers its side bars.
enum class SideBarLocation { SideBarTop, SideBarLeft, SideBarRight, SideBarBottom, SideBarNone };

// True while the dock is collapsed to a side tab.
bool isAutoHide(const ads::CDockWidget* dock);

// On: collapses the dock to a tab on `location` (the left edge for SideBarNone); a dock
// that belongs to no dock manager stays as it is. Off: the dock is shown again where it
// was. `tabIndex` is the tab's place on its edge, -1 for the end.
void setAutoHide(ads::CDockWidget* dock, bool enable, SideBarLocation location = SideBarLocation::SideBarNone,
                 int tabIndex = -1);

// The side tab of a collapsed dock; null while it is not collapsed.
QAbstractButton* autoHideTab(const ads::CDockWidget* dock);

// One per dock manager, its child: the collapsed docks and their tabs, kept along the
// manager's edges as it resizes. A dock shown by anything else (a restored state, a
// slot) or removed from the manager leaves auto-hide and loses its tab.
class DockAutoHide : public QObject {
    Q_OBJECT
public:
    // The manager's adapter, made on first use.
    static DockAutoHide* of(ads::CDockManager* manager);
    // The adapter when the manager has one; null otherwise.
    static DockAutoHide* find(const ads::CDockManager* manager);

    void collapse(ads::CDockWidget* dock, SideBarLocation location, int tabIndex);
    void restore(ads::CDockWidget* dock);
    bool isCollapsed(const ads::CDockWidget* dock) const;
    QToolButton* tabOf(const ads::CDockWidget* dock) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit DockAutoHide(ads::CDockManager* manager);

    struct Entry {
        QPointer<ads::CDockWidget> dock;
        QPointer<QToolButton> tab;
        SideBarLocation location = SideBarLocation::SideBarLeft;
    };

    qsizetype indexOf(const ads::CDockWidget* dock) const;
    // Drops the entry and its tab; the dock itself is left as it is.
    void forget(const ads::CDockWidget* dock);
    // Drops the entries of docks that are open again or gone.
    void forgetShownDocks();
    void layoutTabs();

    ads::CDockManager* manager_;
    QList<Entry> entries_;
};

} // namespace veltrane
