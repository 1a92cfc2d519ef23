#pragma once

// VELTRANE_CHARTOPENTEST: everything a chart request must do, in a real shell under a
// throw-away settings store: the phrase parser and the timeframe words, the main chart
// surfacing again after it was lost, independent extra charts, the per-symbol gamma walls
// of every chart, footprint and profile, the flight-deck preset and the chat's forecast
// boards. With VELTRANE_CHARTOPENTEST_REALWS the user's saved workspace is replayed (read
// only). A value other than empty or "1" names a file that receives the log. Exit code:
// 1 when a check failed, else 0.

#include "shell/ChartDockState.h"
#include "shell/PhraseParsing.h"

#include <QString>

#include <functional>

class QApplication;

namespace veltrane {

class CheckReporter;

inline constexpr char kChartOpenSelector[] = "VELTRANE_CHARTOPENTEST";

// Dock in an area, open, the current tab of a visible area and not collapsed to a side
// tab; floating and the dock's own visibility do not count.
bool chartDockSurfaced(const ChartDockState& probe);
// Open and in a visible area, whichever tab is current.
bool chartDockAlive(const ChartDockState& probe);

// The parser and timeframe cases; each prints its line and counts its failure.
void runChartOpenParserChecks(CheckReporter& report);
// The same cases on another phrase parser (parseChartOpenIntent's signature): one that reads
// a phrase otherwise fails that phrase's case.
using ChartOpenParser = std::function<ChartOpenIntent(const QString& text)>;
void runChartOpenParserChecks(CheckReporter& report, const ChartOpenParser& parse);

int runChartOpenMode(QApplication* app, const QString& selectorValue);

} // namespace veltrane
