#include "shell/RestoreDockStaging.h"

#include "services/Logger.h"
#include "shell/DockStateRepair.h"

#include <DockAreaWidget.h>
#include <DockManager.h>
#include <DockWidget.h>

#include <QLayout>
#include <QSet>
#include <QSplitter>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <utility>

namespace veltrane {

namespace {

constexpr char kStandInName[] = "restore-stand-in-%1";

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

// One dock entry of a saved area, as the library wrote it.
struct SavedWidget {
    QString name;
    bool closed = false;
    QXmlStreamAttributes attributes;
};

void writeArea(QXmlStreamWriter& writer, const QXmlStreamAttributes& area, const QList<SavedWidget>& widgets,
               const QString& current)
{
    writer.writeStartElement(QStringLiteral("Area"));
    for (const QXmlStreamAttribute& attribute : area) {
        if (attribute.name() != u"Tabs" && attribute.name() != u"Current")
            writer.writeAttribute(attribute);
    }
    writer.writeAttribute(QStringLiteral("Tabs"), QString::number(widgets.size()));
    writer.writeAttribute(QStringLiteral("Current"), current);
    for (const SavedWidget& widget : widgets) {
        writer.writeEmptyElement(QStringLiteral("Widget"));
        writer.writeAttributes(widget.attributes);
    }
    writer.writeEndElement();
}

// The saved current tab when the area keeps it, else the first open one it keeps.
QString keptCurrent(const QList<SavedWidget>& kept, const QString& current)
{
    const auto named = [&](const SavedWidget& widget) { return widget.name == current; };
    if (std::any_of(kept.begin(), kept.end(), named))
        return current;
    const auto open = std::find_if(kept.begin(), kept.end(), [](const SavedWidget& widget) { return !widget.closed; });
    return open != kept.end() ? open->name : kept.first().name;
}

// The docking library's focus highlight off for a scope; the flag is the library's own,
// one for the process.
class FocusHighlightPaused {
public:
    FocusHighlightPaused() : was_(ads::CDockManager::testConfigFlag(ads::CDockManager::FocusHighlighting))
    {
        ads::CDockManager::setConfigFlag(ads::CDockManager::FocusHighlighting, false);
    }
    ~FocusHighlightPaused() { ads::CDockManager::setConfigFlag(ads::CDockManager::FocusHighlighting, was_); }
    FocusHighlightPaused(const FocusHighlightPaused&) = delete;
    FocusHighlightPaused& operator=(const FocusHighlightPaused&) = delete;

private:
    bool was_;
};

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

RestoreDockStaging::RestoreDockStaging(ads::CDockManager& manager) : manager_(&manager) {}

RestoreDockStaging::~RestoreDockStaging()
{
    placeAsOpened();
}

void RestoreDockStaging::hold(ads::CDockWidget* dock, Placer place)
{
    if (!dock || !manager_)
        return;
    held_.append({dock, std::move(place)});
}

bool RestoreDockStaging::holds(const ads::CDockWidget* dock) const
{
    return dock && std::any_of(held_.begin(), held_.end(), [dock](const Held& entry) { return entry.dock == dock; });
}

void RestoreDockStaging::detachHeldBodies(QList<DetachedDockBody>& into) const
{
    for (const Held& entry : held_) {
        if (entry.dock)
            detachDockBody(*entry.dock, into);
    }
}

QByteArray RestoreDockStaging::stateWithoutHeld(const QByteArray& xml)
{
    if (!manager_ || held_.isEmpty())
        return xml;
    const QByteArray rewritten = rewrite(xml);
    // The library is given only what the gate has read: the rewrite as well as the state.
    if (!rewritten.isEmpty()) {
        const QString refusal = dockLayoutRefusal(rewritten);
        if (refusal.isEmpty())
            return rewritten;
        logFormat(LogLevel::Warn, "restore: the state without the held docks is refused ({}); the library places them",
                  refusal.toStdString());
        forgetRewrite();
    }
    handToLibrary();
    return xml;
}

void RestoreDockStaging::forgetRewrite()
{
    dropStandIns();
    savedAreas_.clear();
}

QByteArray RestoreDockStaging::rewrite(const QByteArray& xml)
{
    QSet<QString> waiting;
    for (const Held& entry : std::as_const(held_)) {
        if (entry.dock)
            waiting.insert(entry.dock->objectName());
    }
    QByteArray out;
    QXmlStreamReader reader(xml);
    QXmlStreamWriter writer(&out);
    const auto fail = [this] {
        forgetRewrite();
        return QByteArray();
    };
    while (!reader.atEnd()) {
        reader.readNext();
        if (!reader.isStartElement() || reader.name() != u"Area") {
            writer.writeCurrentToken(reader);
            continue;
        }
        const QXmlStreamAttributes area = reader.attributes();
        QList<SavedWidget> kept;
        SavedArea saved;
        saved.current = area.value(QStringLiteral("Current")).toString();
        int index = 0;
        while (reader.readNextStartElement()) {
            // Anything but dock entries is a layout this rewrite does not know.
            if (reader.name() != u"Widget")
                return fail();
            SavedWidget widget{reader.attributes().value(QStringLiteral("Name")).toString(),
                               reader.attributes().value(QStringLiteral("Closed")).toInt() != 0,
                               reader.attributes()};
            reader.skipCurrentElement();
            if (waiting.remove(widget.name)) {
                saved.heldSlots.append({widget.name, index++, widget.closed});
                continue;
            }
            saved.keptIndices.append(index++);
            kept.append(widget);
        }
        if (reader.hasError())
            return fail();
        if (!saved.heldSlots.isEmpty() && kept.isEmpty()) {
            // Closed when every dock it stands for is.
            const bool closed = std::all_of(saved.heldSlots.begin(), saved.heldSlots.end(),
                                            [](const Slot& slot) { return slot.closed; });
            const QString name = addStandIn()->objectName();
            QXmlStreamAttributes attributes;
            attributes.append(QStringLiteral("Name"), name);
            attributes.append(QStringLiteral("Closed"), closed ? QStringLiteral("1") : QStringLiteral("0"));
            kept.append({name, closed, attributes});
            saved.keptIndices.append(index);
        }
        if (kept.isEmpty())
            continue;
        if (!saved.heldSlots.isEmpty()) {
            saved.anchor = kept.first().name;
            savedAreas_.append(saved);
        }
        writeArea(writer, area, kept, keptCurrent(kept, saved.current));
    }
    if (reader.hasError())
        return fail();
    return out;
}

ads::CDockWidget* RestoreDockStaging::addStandIn()
{
    auto* standIn = new ads::CDockWidget(QString::fromLatin1(kStandInName).arg(standIns_.size()));
    standIn->setObjectName(standIn->windowTitle());
    standIn->setWidget(new QWidget);
    if (standInArea_ && standInArea_->dockContainer() == manager_)
        manager_->addDockWidgetTabToArea(standIn, standInArea_);
    else
        standInArea_ = manager_->addDockWidget(appendingSide(*manager_), standIn);
    standIns_.append(standIn);
    return standIn;
}

void RestoreDockStaging::dropStandIns()
{
    for (const QPointer<ads::CDockWidget>& standIn : std::exchange(standIns_, {})) {
        if (!standIn)
            continue;
        if (manager_)
            manager_->removeDockWidget(standIn);
        standIn->deleteLater();
    }
}

// The library places held docks itself, as docks of the window: they wait as tabs of one
// area for it.
void RestoreDockStaging::handToLibrary()
{
    for (const Held& entry : std::as_const(held_)) {
        if (!entry.dock)
            continue;
        if (handedArea_ && handedArea_->dockContainer() == manager_)
            manager_->addDockWidgetTabToArea(entry.dock, handedArea_);
        else
            handedArea_ = manager_->addDockWidget(appendingSide(*manager_), entry.dock);
    }
}

ads::CDockWidget* RestoreDockStaging::takeHeld(const QString& name)
{
    for (qsizetype i = 0; i < held_.size(); ++i) {
        ads::CDockWidget* dock = held_[i].dock;
        if (dock && dock->objectName() == name && !dock->dockManager()) {
            held_.removeAt(i);
            return dock;
        }
    }
    return nullptr;
}

void RestoreDockStaging::placeInArea(const SavedArea& saved)
{
    ads::CDockWidget* anchor = manager_->findDockWidget(saved.anchor);
    ads::CDockAreaWidget* area = anchor ? anchor->dockAreaWidget() : nullptr;
    if (!area)
        return;
    // The saved order: the kept docks as the library laid them out, the held ones in their
    // slots.
    const QList<ads::CDockWidget*> keptDocks = area->dockWidgets();
    const qsizetype count = saved.keptIndices.size() + saved.heldSlots.size();
    QList<const Slot*> slotAt(count, nullptr);
    QList<ads::CDockWidget*> keptAt(count, nullptr);
    for (const Slot& slot : saved.heldSlots)
        slotAt[slot.index] = &slot;
    for (qsizetype i = 0; i < saved.keptIndices.size() && i < keptDocks.size(); ++i)
        keptAt[saved.keptIndices[i]] = keptDocks[i];
    // A dock joins an area at its end: from the first held slot on, each held dock goes in
    // once, and a kept dock saved behind a held one follows it to the end.
    for (qsizetype index = saved.heldSlots.first().index; index < count; ++index) {
        if (const Slot* slot = slotAt[index]) {
            ads::CDockWidget* dock = takeHeld(slot->name);
            if (!dock)
                continue;
            manager_->addDockWidgetTabToArea(dock, area);
            if (slot->closed)
                dock->toggleView(false);
            continue;
        }
        ads::CDockWidget* kept = keptAt[index];
        if (kept && !standIns_.contains(kept))
            manager_->addDockWidgetTabToArea(kept, area);
    }
    ads::CDockWidget* current = manager_->findDockWidget(saved.current);
    if (current && current->dockAreaWidget() == area && !current->isClosed() && area->currentDockWidget() != current)
        area->setCurrentDockWidget(current);
}

bool RestoreDockStaging::placeAsItsOpener(const Held& entry)
{
    if (!entry.dock || entry.dock->dockManager())
        return false;
    if (entry.place)
        entry.place(entry.dock);
    else
        manager_->addDockWidget(ads::CenterDockWidgetArea, entry.dock);
    return true;
}

void RestoreDockStaging::placeAsSaved()
{
    if (!manager_)
        return;
    // The library leaves the focus highlight alone while it restores; so do the docks that
    // complete its layout, each of which would move it and restyle two docks whole.
    const FocusHighlightPaused paused;
    for (const SavedArea& saved : std::exchange(savedAreas_, {}))
        placeInArea(saved);
    dropStandIns();
    // Held docks the state does not name stay closed, as the library leaves a dock of the
    // window it does not name.
    for (const Held& entry : std::exchange(held_, {})) {
        if (placeAsItsOpener(entry))
            entry.dock->toggleView(false);
    }
}

void RestoreDockStaging::placeAsOpened()
{
    dropStandIns();
    savedAreas_.clear();
    const QList<Held> held = std::exchange(held_, {});
    if (!manager_)
        return;
    // Docks handed to a library that then applied nothing leave their waiting area first,
    // so the openers' placements meet the layout they met when they ran.
    for (const Held& entry : held) {
        if (entry.dock && handedArea_ && entry.dock->dockAreaWidget() == handedArea_)
            manager_->removeDockWidget(entry.dock);
    }
    for (const Held& entry : held)
        placeAsItsOpener(entry);
}

} // namespace veltrane
