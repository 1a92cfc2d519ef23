#pragma once

#include <QList>
#include <QPointer>

#include <functional>

class QWidget;

namespace ads {
class CDockAreaWidget;
class CDockManager;
class CDockWidget;
} // namespace ads

namespace veltrane {

// A dock's body waiting outside any window while a restore moves the docks: the dock
// keeps it as its widget, so the library still opens the dock, its tab and its area.
struct DetachedDockBody {
    QPointer<ads::CDockWidget> dock;
    QPointer<QWidget> content;
};

// Takes the body (or the scroll area the dock wrapped it in) out of the dock's layout;
// false when the dock has no body there.
bool detachDockBody(ads::CDockWidget& dock, QList<DetachedDockBody>& into);
// Each body back at the end of its dock's layout, where the dock put it.
void reattachDockBodies(const QList<DetachedDockBody>& bodies);

// While a saved workspace re-opens its panels, the docks their openers make wait as tabs
// of one area instead of going to their own places, their bodies taken out: the saved
// dock state that follows moves every one of them, and each dock put beside the whole
// window would wrap the window's layout in a new splitter, which polishes every widget in
// it again under the application style sheet. When no saved state is applied, each dock
// goes where its opener chose, in the order the openers ran.
class RestoreDockStaging {
public:
    using Placer = std::function<void(ads::CDockWidget*)>;

    // `detachBodies` false keeps the bodies in their docks (the classic restore).
    RestoreDockStaging(ads::CDockManager& manager, bool detachBodies);
    ~RestoreDockStaging();
    RestoreDockStaging(const RestoreDockStaging&) = delete;
    RestoreDockStaging& operator=(const RestoreDockStaging&) = delete;

    // Takes a dock its opener would place with `place`.
    void hold(ads::CDockWidget* dock, Placer place);
    // The bodies taken out so far, for the restore to put back with its own.
    QList<DetachedDockBody> takeBodies();
    // The saved state placed the held docks.
    void release() { held_.clear(); }
    // Bodies still out go back, and the docks still held go where their openers would have
    // put them, in the order the openers ran.
    void placeAsOpened();

private:
    struct Held {
        QPointer<ads::CDockWidget> dock;
        Placer place;
    };

    QPointer<ads::CDockManager> manager_;
    QPointer<ads::CDockAreaWidget> area_;
    bool detachBodies_ = true;
    QList<Held> held_;
    QList<DetachedDockBody> bodies_;
};

} // namespace veltrane
