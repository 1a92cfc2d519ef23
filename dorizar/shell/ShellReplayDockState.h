#pragma once

// The pattern memory and wind tunnel docks and their windows, each null until made, and the
// Rithmic contract seam and ticker references of the extra ladders. Held by the main window;
// read by its extra and replay dock sources.

#include <QHash>
#include <QPointer>
#include <QString>

#include <functional>

namespace ads {
class CDockWidget;
} // namespace ads

namespace veltrane {

class PatternMemoryWindow;
class WindTunnelWindow;

struct ShellReplayDockState {
    QPointer<ads::CDockWidget> patternMemoryDock;
    QPointer<PatternMemoryWindow> patternMemoryWindow;
    QPointer<ads::CDockWidget> windTunnelDock;
    QPointer<WindTunnelWindow> windTunnelWindow;
    // The Rithmic contract of a symbol for the extra ladders' ticker references; no session
    // gives "".
    std::function<QString(const QString& symbol)> rithmicContractFor;
    // Rithmic ticker references by contract key, one per extra ladder holding the contract.
    QHash<QString, int> rithmicTickerRefs;
};

} // namespace veltrane
