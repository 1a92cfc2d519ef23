// The journal's figures of one symbol's trade day, as the ladders show them.
#pragma once

#include "zorevav/SymbolSessionStats.h"

#include <QString>

#include <cstdint>

namespace veltrane {

struct SessionStatsRequest {
    QString symbol;
    int64_t sinceMs = 0;
    QString account;
    QString excludedFillSource;
    bool hasPosition = false;
    bool hasOpenPnl = false;
    double openPnl = 0.0;
    int openQty = 0;
};

// The simulated books: accounts beginning "SIM" or "PAPER", letter case ignored. Paper
// fills are journaled under "PAPER", so the "SIM" figures take both.
bool isSimulatedAccount(const QString& account);

// Round trips of the account and symbol closed from sinceMs on, leaving out trades with a
// fill of the excluded source, with the open-position fields copied from the request
// (open P&L 0 when hasOpenPnl is false).
SymbolSessionStats tradeStatsFor(const SessionStatsRequest& request);

} // namespace veltrane
