#pragma once

// What the self-test and screenshot modes see of the docking layout: a printed tree of the
// live splitters and areas, and the step that brings a panel forward and takes it out of
// its dock for a picture. Nothing here runs in normal use.

#include <QMap>
#include <QString>

#include <cstdio>

class QWidget;

namespace ads {
class CDockWidget;
}

namespace veltrane {

// File that receives the layout tree; standard error when empty or unopenable.
inline constexpr char kPresetWorkspaceDumpEnv[] = "VELTRANE_PRESETWS_DUMP";
// File that gets one appended line per detached panel; no trace when empty or unopenable.
inline constexpr char kPanelShotTraceEnv[] = "VELTRANE_PANELSHOT_TRACE";

// Letters and digits only, lower-cased: "onAddWatchlistPanel" -> "onaddwatchlistpanel".
QString panelSlug(const QString& text);

// One line for `widget` at `depth` (two spaces per level), then its splitter and area children.
void dumpLayoutNode(std::FILE* out, QWidget* widget, int depth);

// The header and the tree from the largest visible outermost splitter under `dockManager`.
void writeDockLayoutTree(std::FILE* out, QWidget* dockManager);

// The dock an add-panel slot surfaced when it made none: the longest dock slug (over 2
// characters) found inside the slot's slug, the first on equal length; null when none.
ads::CDockWidget* dockMatchingSlotName(const QMap<QString, ads::CDockWidget*>& docks, const QString& slotName);

// Shows, raises and makes `dock` current, waits a bounded number of event passes for its
// real content, traces it and takes it out of the dock: the caller owns the result.
QWidget* detachPanelForShot(ads::CDockWidget* dock);

} // namespace veltrane
