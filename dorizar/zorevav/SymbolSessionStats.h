// One symbol's session statistics as the shell pushes them to a ladder.
#pragma once

#include <QString>

namespace veltrane {

struct SymbolSessionStats {
    bool valid = false;
    int trades = 0;
    int contracts = 0;
    double grossPnl = 0;
    double commission = 0;
    double netPnl = 0;
    int wins = 0;
    int losses = 0;
    double avgWin = 0;
    double avgLoss = 0;
    double winRatePct = 0;
    double profitFactor = 0;
    int profitFactorState = 0; // 0 none, 1 no losing trade, 2 a value
    bool hasCurve = false;
    double maxDrawdown = 0;
    double maxRunup = 0;
    int estimatedFeeFills = 0;
    int missingFeeFills = 0;
    bool feesKnown = false;
    QString feeNote;
    bool inPosition = false;
    bool openPnlMarked = false;
    double openPnl = 0;

    friend bool operator==(const SymbolSessionStats&, const SymbolSessionStats&) = default;
};

} // namespace veltrane
