// Which journal trades the trader's vitals measure, and the session baseline they are
// measured against.
#pragma once

#include <QHash>
#include <QString>

namespace veltrane {

struct JournalTrade;

// Drills ("SIM"), replays, trades without an account, the assistant's automated paper duza
// and synthetic option legs are not the trader's own behaviour.
bool isVitalsCountedAccount(const JournalTrade& trade);

struct VitalsSizeStats {
    int sizeCount = 0;
    double medianSize = 0.0;  // 0 under 10 sizes
    int afterLossCount = 0;
    double medianSizeAfterLoss = 0.0;  // 0 under 5 sizes after a loss
};

struct VitalsBaseline {
    int sessions = 0;
    int trades = 0;
    int gapCount = 0;
    double medianGapMin = 0.0;  // 0 under 20 gaps
    QHash<QString, VitalsSizeStats> bySymbol;
};

// The note the automated paper duza writes into its trades.
inline constexpr char kAutoDuzaTradeNote[] = "Tavrin duza, paper.";
inline constexpr char kVitalsSimAccount[] = "SIM";
inline constexpr char kVitalsReplayMark[] = "REPLAY";

// The VITALS button: its colour, how long it stays, and the texts around the lines.
inline constexpr char kVitalsButtonColor[] = "#ff6b35";
inline constexpr char kVitalsButtonStyle[] =
    "QPushButton { color:%1; background:transparent; border:none; border-radius:0; padding:1px 8px; }";
inline constexpr int kVitalsButtonShownMs = 600000;
inline constexpr char kVitalsLineJoin[] = "   |   ";
inline constexpr char kVitalsTooltip[] =
    "Measured against your own %1 trades over %2 sessions before today. Click to dismiss.";
inline constexpr char kVitalsToastTitle[] = "VITALS";

} // namespace veltrane
