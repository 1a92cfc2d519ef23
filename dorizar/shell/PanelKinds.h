#pragma once

// The singleton panel kinds that open through one add-panel slot each: their titles,
// window inputs, first places and the rules that set some apart. The shell's generic
// opener reads this table; names follow from the stem unless a row says otherwise.

#include <QByteArray>
#include <QList>
#include <QString>

namespace veltrane {

// What a kind's window is handed ahead of its dock, in this order.
enum PanelInput : unsigned {
    kInputEngine = 1u << 0,     // E: the engine handle
    kInputSymbolBus = 1u << 1,  // S: the symbol bus
    kInputPositions = 1u << 2,  // P: the Positions window's model, or null
    kInputPaper = 1u << 3,      // T: the paper trading engine
    kInputAlerts = 1u << 4,     // A: the Alerts window's model, or null
};

// Where a newly made dock goes.
enum class PanelPlace {
    Centre,
    Right,
    Bottom,
    Top,
    Float,        // presentDock: floated, or centred while hidden or under a preset
    BesideChart,  // right of the main chart's area, else the right edge
};

enum PanelKindFlag : unsigned {
    kKindNoKey = 1u << 0,           // brought forward by the dock itself, not surfaced
    kKindPositionsFirst = 1u << 1,  // opens the Positions panel before its own dock
    kKindLinkGroups = 1u << 2,      // follows its link group's symbol
    kKindLinkMenu = 1u << 3,        // and has the link-group menu
    kKindCreator = 1u << 4,         // its dock comes from a create<Stem>Dock creator
};

struct PanelKind {
    const char* stem;
    const char* title;  // English; translated when the dock is made
    unsigned inputs = 0;
    PanelPlace place = PanelPlace::Centre;
    // Dock key of the tab anchor: the new dock joins its area when it sits in one.
    const char* tabAnchor = nullptr;
    unsigned flags = 0;
    const char* objectName = nullptr;  // when not derived from the stem
    const char* key = nullptr;         // when not derived from the stem
    const char* windowClass = nullptr; // when not <Stem>Window

    bool has(unsigned flag) const { return (flags & flag) != 0; }
};

// The 162 kinds in table order.
const QList<PanelKind>& panelKinds();
const PanelKind* findPanelKind(const QString& stem);

// "OptionsGreeks" -> "options-greeks-panel", unless the kind names its own.
QString panelKindObjectName(const PanelKind& kind);
// "OptionsGreeks" -> "optionsGreeks"; empty for the kinds without a key.
QString panelKindKey(const PanelKind& kind);
// The key the shell keeps the dock under and the workspace saves it by.
QString panelKindDockKey(const PanelKind& kind);
// "onAddOptionsGreeksPanel".
QByteArray panelKindSlot(const PanelKind& kind);
// "OptionsGreeksWindow", unless the kind names its own.
QString panelKindWindowClass(const PanelKind& kind);

} // namespace veltrane
