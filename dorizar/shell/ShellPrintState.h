#pragma once

// What the shell keeps of the prints and books its consumers saw: the newest top of each
// book, the market ticker's reference and the eased print rate. Held by the main window;
// read by its feed, print consumer, ladder order, context and audio toggle sources.

#include "shell/DepthTopSummary.h"

#include <QHash>
#include <QString>

namespace veltrane {

struct ShellPrintState {
    // The newest book with levels on both sides, per upper-cased symbol.
    QHash<QString, DepthTopSummary> depthTopSummaries;
    // The market ticker's reference: the symbol it follows and its last price (0: none yet).
    QString tickerSymbol;
    double tickerLastPrice = 0.0;
    // Prints a second, eased: the ambient bed's activity.
    double smoothedPrintRate = 0.0;
};

} // namespace veltrane
