#pragma once

// What the shell keeps for its trading docks: the trading panels' windows, each null
// until its dock is made (watchlist and positions live with the feeds), and whether the
// watchlist follows the sign-in. Held by the main window; read by its trade dock, order
// and routing sources.

#include <QPointer>

namespace veltrane {

class BracketTemplateWindow;
class LatencyMonitorWindow;
class OrderEntryWindow;
class OrderflowGaugeWindow;
class OrdersWindow;
class PositionCalcWindow;
class PositionSizingWindow;
class ReconTapeWindow;
class TrailStopWindow;

struct ShellTradeDockState {
    QPointer<OrdersWindow> ordersWindow;
    QPointer<OrderEntryWindow> orderEntryWindow;
    QPointer<TrailStopWindow> trailStopWindow;
    QPointer<PositionSizingWindow> positionSizingWindow;
    QPointer<PositionCalcWindow> positionCalcWindow;
    QPointer<BracketTemplateWindow> bracketTemplateWindow;
    QPointer<OrderflowGaugeWindow> orderflowGaugeWindow;
    QPointer<LatencyMonitorWindow> latencyMonitorWindow;
    QPointer<ReconTapeWindow> reconTapeWindow;
    // The watchlist's sign-in connection is made once.
    bool watchlistSignInConnected = false;
};

} // namespace veltrane
