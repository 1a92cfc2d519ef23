#pragma once

// What the shell keeps for its market docks beside the profile windows: the gamma, tape,
// options chain, quote, scanner and calendar windows, each null until its dock is made,
// the quote tile's depth subscription, and the counts of the handlers whose work comes
// with later panels. Held by the main window; read by its market dock, chart and context
// sources.

#include <QPointer>
#include <QString>

namespace veltrane {

class EconCalendarWindow;
class GexProfileWindow;
class OptionsChainWindow;
class ScannerWindow;
class SymbolQuoteWindow;
class TimeSalesWindow;

struct ShellMarketDockState {
    QPointer<GexProfileWindow> gexProfileWindow;
    QPointer<TimeSalesWindow> timeSalesWindow;
    QPointer<OptionsChainWindow> optionsChainWindow;
    QPointer<SymbolQuoteWindow> symbolQuoteWindow;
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
