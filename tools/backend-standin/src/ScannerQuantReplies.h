// Scanners, research and the recorded book: "/api/panels/market-monitor" (recorded
// sessions with "list=1", a session's names with "date=", its prints between two session
// offsets with "date=&from=&to="), "/api/panels/penny-scanner" (six lists of low-priced
// movers), "/api/panels/correlation-matrix" (a factor-driven matrix of cross-asset
// correlations), "/api/depth?symbol=&from=&to=&levels=" (the book around a moment, top of
// book or 20 levels, in "p"/"s" form) and POST "/api/backtest/run" (a moving-average
// crossover run on the symbol's own bars).
#pragma once

#include "HttpMessage.h"

#include <QStringList>

#include <optional>

namespace veltrane::standin {

class Market;

std::optional<HttpReply> scannerQuantReply(const HttpRequest& request, Market& market);
// Every path the family answers.
QStringList scannerQuantPaths();
HttpReply backtestRunReply(Market& market, const HttpRequest& request);

inline constexpr int kMonitorSessions = 5;
inline constexpr qint64 kMonitorSessionMs = 23'400'000;  // 09:30 to 16:00 New York
inline constexpr qint64 kMonitorMaxWindowMs = 120'000;
inline constexpr int kPennyRowsPerList = 20;
inline constexpr int kBacktestMaxBars = 5000;

}  // namespace veltrane::standin
