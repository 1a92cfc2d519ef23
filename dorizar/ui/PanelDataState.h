// What a data panel holds, as the panel itself judges it: the panel sets it whenever its
// data changes, and the panel shot reads it to tell a panel showing data from one showing
// a placeholder that happens to paint. Kept on the widget as a property, so any widget of
// any area can report it without a common base class.
#pragma once

#include <QString>

class QObject;

namespace veltrane {

enum class PanelDataState { Unreported, Loading, Live, Empty, Stale, Offline };

// "unreported", "loading", "live", "empty", "stale", "offline".
const char* panelDataStateName(PanelDataState state);

void reportPanelDataState(QObject* panel, PanelDataState state);

// The state `panel` reported last; Unreported for null or a panel that never did.
PanelDataState reportedPanelDataState(const QObject* panel);

// The state of a panel that keeps its last good answer and notes the failures since: a
// failure makes the data it holds stale, or the panel offline when it holds none; no
// answer yet is loading; an answer without rows is empty.
PanelDataState panelDataStateOf(bool answered, bool holdsData, bool failedSince);

// The first report found on `root` or, in tree order, on its descendants.
PanelDataState findReportedPanelDataState(const QObject* root);

} // namespace veltrane
