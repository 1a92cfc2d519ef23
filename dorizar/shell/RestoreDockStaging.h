#pragma once

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>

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

// While a saved workspace re-opens its panels, the docks their openers make wait outside
// the window instead of going to their own places: each would be put there only for the
// saved dock state to move it again, its tab inserted, activated and polished twice, and
// each dock put beside the whole window would wrap the window's layout in a new splitter.
// The library restores the state without them, and each goes once into the area the state
// gives it. When no saved state is applied, each goes where its opener chose, in the order
// the openers ran.
class RestoreDockStaging {
public:
    using Placer = std::function<void(ads::CDockWidget*)>;

    explicit RestoreDockStaging(ads::CDockManager& manager);
    ~RestoreDockStaging();
    RestoreDockStaging(const RestoreDockStaging&) = delete;
    RestoreDockStaging& operator=(const RestoreDockStaging&) = delete;

    // Takes a dock its opener would place with `place`.
    void hold(ads::CDockWidget* dock, Placer place);
    bool holds(const ads::CDockWidget* dock) const;
    // The saved state (the XML the gate gave for the library) without the held docks: an
    // area left with none of its own keeps a stand-in dock, registered here, so that the
    // library lays it out. The state itself when it can't be read this way or the gate
    // refuses the rewrite: then the held docks are handed to the library as docks of the
    // window, and it places them itself.
    QByteArray stateWithoutHeld(const QByteArray& xml);
    // The bodies of the held docks out of their docks, for the restore to put back.
    void detachHeldBodies(QList<DetachedDockBody>& into) const;
    // The library applied that state: each held dock goes into its saved area at its saved
    // place, closed where it was closed; the stand-ins go again.
    void placeAsSaved();
    // Stand-ins go, and the docks still held go where their openers would have put them, in
    // the order the openers ran.
    void placeAsOpened();

private:
    struct Held {
        QPointer<ads::CDockWidget> dock;
        Placer place;
    };
    struct Slot {
        QString name;
        int index = 0;
        bool closed = false;
    };
    // One area of the saved state that held docks go into, found by a dock it kept.
    struct SavedArea {
        QString anchor;
        QString current;
        QList<int> keptIndices;
        QList<Slot> heldSlots;
    };

    QByteArray rewrite(const QByteArray& xml);
    void forgetRewrite();
    void placeInArea(const SavedArea& saved);
    // Where the held dock's opener would have put it; false when it was placed already.
    bool placeAsItsOpener(const Held& entry);
    ads::CDockWidget* takeHeld(const QString& name);
    ads::CDockWidget* addStandIn();
    void dropStandIns();
    void handToLibrary();

    QPointer<ads::CDockManager> manager_;
    QPointer<ads::CDockAreaWidget> standInArea_;
    QPointer<ads::CDockAreaWidget> handedArea_;
    QList<Held> held_;
    QList<SavedArea> savedAreas_;
    QList<QPointer<ads::CDockWidget>> standIns_;
};

} // namespace veltrane
