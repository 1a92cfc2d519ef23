// Which journal trades the trader's vitals measure, and the session baseline they are
// measured against.
#pragma once

#include "voice/OrderMoveVitals.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

namespace veltrane {

struct JournalTrade;
class TradeStore;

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

// History and today's trips of the counted trades; `currentIndex` is the evaluated trade's
// place in `today`, -1 when it is not there.
struct VitalsTripSet {
    QList<VitalsTrip> history;
    QList<VitalsTrip> today;
    int64_t currentIndex = -1;
};

using VitalsTradeDate = std::function<QDate(int64_t ms)>;
using VitalsTranslate = std::function<QString(const QString&)>;

VitalsTrip makeVitalsTrip(const JournalTrade& trade, const QDate& tradeDate);
VitalsTripSet collectVitalsTrips(const QList<JournalTrade>& trades, int64_t evaluatedId, int64_t dayStartMs,
                                 const QDate& today, const VitalsTradeDate& tradeDateOf, bool includeHistory);
VitalsBaseline computeVitalsBaseline(const QList<VitalsTrip>& history);
// The journal's trips a new trade's vitals read. The older trips are only copied when the
// baseline is built again (another trade date, or the closed history changed); otherwise
// only today's, so an entry does not copy the whole journal.
struct VitalsJournalRead {
    QList<JournalTrade> trades;
    int historyCount = 0; // closed trips opened before today
    bool withHistory = false;
};
VitalsJournalRead readVitalsJournal(const TradeStore& store, int64_t dayStartMs, bool baselineDayCurrent,
                                    int baselineHistoryCount);
// The trip closed last before this one opened on its trade date lost money.
bool followsLoss(const QList<VitalsTrip>& trips, qsizetype index);
double vitalsMedian(QList<double> values);
QString vitalsNumberText(double value);
// At least 5 sessions and 30 trades: enough to state anything.
bool hasVitalsHistory(const VitalsBaseline& baseline);
// The pace line at entry, then the size line right after a loss; none without history.
QStringList vitalsSizeAndCadenceLines(const VitalsBaseline& baseline, const QList<VitalsTrip>& today, int64_t index,
                                      bool atEntry, const VitalsTranslate& translate);

inline constexpr int kVitalsMinSessions = 5;
inline constexpr int kVitalsMinTrades = 30;
inline constexpr qint64 kVitalsEntryWindowMs = 120000;
inline constexpr char kVitalsPaceLine[] = "%1 entries in %2 min · your median gap %3 min";
inline constexpr char kVitalsSizeAfterLossLine[] = "%1 size %2 right after a loss · your median after a loss %3";
inline constexpr char kVitalsSizeLine[] = "%1 size %2 right after a loss · your median %3";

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
