// What a report card covers and every figure it shows: its trades, the four headline
// tiles, the R distribution, the source-mix line and the fills footer. Simulated fills,
// the simulator's account and open trips never count; a small sample shows dashes.
#pragma once

#include "journal/JournalRecords.h"
#include "journal/JournalStats.h"

#include <QColor>
#include <QList>
#include <QString>

#include <cstdint>

namespace veltrane {

class TradeStore;

inline const QString kReportCardDash = QStringLiteral("—");
inline const QString kReportCardInfinity = QStringLiteral("∞");

enum ReportCardScopeKind : int { ReportCardWholeBook = 0, ReportCardSetup = 1, ReportCardTag = 2 };

// The harness's names for the focus fields are aliases of these: the focus setup id is
// `scopeId`, its index `snapshotId`, label and colour `scopeLabel` and `scopeColor`, the
// display flag `showDollars`.
struct ReportCardRequest {
    TradeFilter scope;
    QString title;
    int scopeKind = ReportCardWholeBook;
    int scopeId = 0;         // playbook node id (setup) or tag id (tag)
    int64_t snapshotId = -1; // playbook snapshot id (setup)
    QString scopeLabel;
    QColor scopeColor;
    bool showDollars = false;
    int width = 880;
    int height = 660;
};

struct ReportCardTiles {
    int count = 0;
    int decided = 0;
    double winRatePct = kJournalNaN;
    double expectancyR = kJournalNaN;
    double profitFactor = kJournalNaN;
    bool empty = true;
    bool smallSample = false;
    QString countText;
    QString winRateText;
    QString expectancyText;
    QString profitFactorText;
};

// The given store, or the process-wide one for null.
const TradeStore& reportCardStore(const TradeStore* store);

// The request's scope without simulated fills and the simulator's account.
TradeFilter reportCardFilter(const ReportCardRequest& request);
// A null store is the process-wide one, here and below.
QList<JournalTrade> reportCardTrades(const ReportCardRequest& request, const TradeStore* store = nullptr);
ReportCardTiles computeReportCardTiles(const ReportCardRequest& request, const TradeStore* store = nullptr);
RHistogram reportCardRHistogram(const ReportCardRequest& request, const TradeStore* store = nullptr);
// The same over a list already taken with reportCardTrades.
ReportCardTiles reportCardTilesOf(const QList<JournalTrade>& trades);
RHistogram rHistogramOf(const QList<JournalTrade>& trades);
QString cardProvenanceLabel(const ReportCardRequest& request, const TradeStore* store = nullptr);
QString journaledFillsLine(int fills);
// Entry plus exit fills over the card's trades.
int journaledFillCount(const QList<JournalTrade>& trades);

} // namespace veltrane
