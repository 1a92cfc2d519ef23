#pragma once

// The built-in desks made only of open, placement and current-tab steps, written the way
// a trader would describe them ("CentralBank below ChartCanvasV3") and read once into steps.
//
// A bare name is a singleton panel, opened by its add-panel slot "onAdd" + name + "Panel";
// a name in single quotes is a catalog panel id. A row is steps separated by ";":
//   X centre | X left | X right | X bottom     a new area on that side of the workspace
//   X below Y | X right of Y                   a new area beside Y's area
//   X tab of Y | A, B and C tabs of Y          tabs in Y's area
//   X opened                                   opened and left where its slot puts it
// and a list of the docks made current, in order.

#include <QList>
#include <QString>
#include <QStringList>

namespace veltrane {

struct PresetLayoutStep {
    enum class Kind { Open, Centre, Left, Right, Bottom, Below, RightOf, Tab, Current };
    Kind kind = Kind::Open;
    QString dock;
    bool catalog = false;  // a catalog panel id, not a singleton panel name
    QString anchor;        // Below, RightOf and Tab
    bool anchorCatalog = false;
};

struct PresetLayout {
    QString id;
    QList<PresetLayoutStep> steps;  // placements first, then the current-tab steps
    QStringList problems;           // steps that did not read; none in a sound table
};

// Every built-in layout, read once on first use.
const QList<PresetLayout>& builtInPresetLayouts();
// Null for an id without a built-in layout.
const PresetLayout* findBuiltInPresetLayout(const QString& id);

// One row read into steps; what does not read lands in `problems`.
PresetLayout readPresetLayout(const QString& id, const QString& steps, const QString& current);

} // namespace veltrane
