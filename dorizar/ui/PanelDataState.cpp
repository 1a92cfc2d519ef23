/*
 * Keeps a panel's data state as an int in a named property of the object and reads it back, from
 * one object or from a whole tree. Reading goes through reportedPanelDataState, which turns
 * whatever it cannot accept into Unreported, so the tree search can treat that value as "keep
 * looking". panelDataStateOf touches no object and only derives a state from three flags.
 */
#include "ui/PanelDataState.h"

#include <QObject>
#include <QVariant>

namespace veltrane {

namespace {

constexpr char kDataStateProperty[] = "veltranePanelDataState";

} // namespace

const char* panelDataStateName(PanelDataState state)
{
    switch (state) {
    case PanelDataState::Unreported: return "unreported";
    case PanelDataState::Loading: return "loading";
    case PanelDataState::Live: return "live";
    case PanelDataState::Empty: return "empty";
    case PanelDataState::Stale: return "stale";
    case PanelDataState::Offline: return "offline";
    }
    return "unreported";
}

void reportPanelDataState(QObject* panel, PanelDataState state)
{
    if (panel)
        panel->setProperty(kDataStateProperty, int(state));
}

PanelDataState panelDataStateOf(bool answered, bool holdsData, bool failedSince)
{
    // A failure outranks a missing answer: a first request that failed with nothing held is
    // Offline, not Loading.
    if (failedSince)
        return holdsData ? PanelDataState::Stale : PanelDataState::Offline;
    if (!answered)
        return PanelDataState::Loading;
    return holdsData ? PanelDataState::Live : PanelDataState::Empty;
}

PanelDataState reportedPanelDataState(const QObject* panel)
{
    if (!panel)
        return PanelDataState::Unreported;
    bool ok = false;
    const int value = panel->property(kDataStateProperty).toInt(&ok);
    // An unset property fails toInt. The range holds only while Unreported is the first enumerator
    // and Offline the last; a state added after Offline would be read as Unreported.
    if (!ok || value < int(PanelDataState::Unreported) || value > int(PanelDataState::Offline))
        return PanelDataState::Unreported;
    return PanelDataState(value);
}

PanelDataState findReportedPanelDataState(const QObject* root)
{
    if (!root)
        return PanelDataState::Unreported;
    if (const PanelDataState own = reportedPanelDataState(root); own != PanelDataState::Unreported)
        return own;
    for (const QObject* child : root->findChildren<QObject*>()) {
        if (const PanelDataState state = reportedPanelDataState(child); state != PanelDataState::Unreported)
            return state;
    }
    return PanelDataState::Unreported;
}

} // namespace veltrane
