#pragma once

// What the shell keeps for its market docks: the profile, gamma, tape, options chain,
// quote, alerts, scanner and calendar windows, each null until its dock is made, the trade
// and depth subscriptions of the profile windows and the quote tile, and the counts of the
// handlers whose work comes with later panels. Held by the main window; read by its market
// dock, profile dock, alert, chart and context sources.

#include <QPointer>
#include <QString>

namespace veltrane {

class AlertsWindow;
class EconCalendarWindow;
class FootprintV2Window;
class GexProfileWindow;
class OptionsChainWindow;
class ScannerWindow;
class SymbolQuoteWindow;
class TimeSalesWindow;
class TpoV2Window;

struct ShellMarketDockState {
    // The profile windows and the trade-tape subscription of each (canonical symbol, empty:
    // none).
    QPointer<TpoV2Window> tpoV2Window;
    QPointer<FootprintV2Window> footprintV2Window;
    QString tpoTradeSymbol;
    QString footprintTradeSymbol;
    // The gamma, tape, options chain, quote, alerts, scanner and calendar windows.
    QPointer<GexProfileWindow> gexProfileWindow;
    QPointer<TimeSalesWindow> timeSalesWindow;
    // The symbol whose prints the tape holds on the stream; empty while it holds none.
    QString timeSalesTradeSymbol;
    QPointer<OptionsChainWindow> optionsChainWindow;
    QPointer<SymbolQuoteWindow> symbolQuoteWindow;
    QPointer<AlertsWindow> alertsWindow;
    QPointer<ScannerWindow> scannerWindow;
    QPointer<EconCalendarWindow> econCalendarWindow;
    // The quote tile's depth subscription (canonical symbol, empty: none).
    QString quoteDepthSymbol;
    // Runs of the handlers whose work comes with later panels (market context, chart
    // alert lines, level alerts); counted so their triggers can be checked.
    int symbolContextRefreshes = 0;
    int chartAlertLineSyncs = 0;
    int levelAlertReconciles = 0;
    // Runs of fanOutGexLevels, counted so its triggers can be checked.
    int gexFanOuts = 0;
};

} // namespace veltrane
