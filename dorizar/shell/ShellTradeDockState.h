#pragma once

// What the shell keeps for its trading docks: the trading panels' windows, each null
// until its dock is made, the trade date the ladders last ran in, and whether the
// watchlist follows the sign-in. Held by the main window; read by its trade dock, ladder,
// feed, order and routing sources.

#include <QDate>
#include <QPointer>

namespace veltrane {

class BracketTemplateWindow;
class DomV2Window;
class LatencyMonitorWindow;
class OrderEntryWindow;
class OrderflowGaugeWindow;
class OrdersWindow;
class PositionCalcWindow;
class PositionSizingWindow;
class PositionsWindow;
class ReconTapeWindow;
class TrailStopWindow;
class WatchlistWindow;

struct ShellTradeDockState {
    // The main ladder, which follows the symbol bus; the extra ladders keep their own symbol.
    QPointer<DomV2Window> domV2Window;
    // The feed state last told to the ladders; a new ladder starts on it.
    int domFeedState = 3; // DomV2Window::kFeedNone, until a stream connects
    // The trade date the ladders last ran in; invalid before the first clock tick.
    QDate ladderTradeDate;
    // The panels the print and fill consumers feed besides the ladders.
    QPointer<WatchlistWindow> watchlistWindow;
    QPointer<PositionsWindow> positionsWindow;
    QPointer<OrdersWindow> ordersWindow;
    QPointer<OrderEntryWindow> orderEntryWindow;
    QPointer<TrailStopWindow> trailStopWindow;
    QPointer<PositionSizingWindow> positionSizingWindow;
    QPointer<PositionCalcWindow> positionCalcWindow;
    QPointer<BracketTemplateWindow> bracketTemplateWindow;
    QPointer<OrderflowGaugeWindow> orderflowGaugeWindow;
    QPointer<LatencyMonitorWindow> latencyMonitorWindow;
    QPointer<ReconTapeWindow> reconTapeWindow;
    // The symbol whose prints the recon tape holds on the stream; empty while it holds none.
    QString reconTapeTradeSymbol;
    // Likewise the order-flow gauge's; its window's `destroyed` handler clears it, run while
    // the window still holds this state (the docks go first).
    QString orderflowGaugeTradeSymbol;
    // The watchlist's sign-in connection is made once.
    bool watchlistSignInConnected = false;
    // The ticket's own limit and stop before a bracket template last priced it, and what the
    // template wrote there: while a box still shows the template's price, the next template
    // starts again from the trader's, so offsets and R multiples never compound.
    struct BracketBase {
        QPointer<OrderEntryWindow> ticket;
        double ownLimit = 0;
        double ownStop = 0;
        double writtenLimit = 0;
        double writtenStop = 0;
    };
    BracketBase bracketBase;
};

} // namespace veltrane
