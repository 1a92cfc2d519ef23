/*
 * Builds JournalTrade records from a few figures and stores them, so a test states only what it
 * checks. A CardTrip gives a trade's result, scope and fill sources; CardBook turns it into an ES
 * trade, numbers and spaces it, and hands it to the store at once. Ids restart at 1 with each
 * book, so a second book needs a cleared store.
 */
#pragma once

// Closed trades for report-card tests, put into the shared store a minute apart.

#include "journal/JournalRecords.h"
#include "journal/TradeStore.h"

#include <QStringList>

#include <cstdint>

namespace veltrane::testing_support {

struct CardTrip {
    double net = 0.0;
    // NaN stands for a trade without a stop.
    double r = kJournalNaN;
    QList<int32_t> tags = {};
    int64_t snapshotId = -1;
    // 0 leaves the playbook label empty.
    int32_t nodeId = 0;
    const char* account = "LIVE";
    QStringList sources = {QString()}; // one entry fill per source, and one exit fill
};

class CardBook {
public:
    explicit CardBook(TradeStore& store, int64_t firstOpenMs = 2'000'000'000'000) : store_(store), nextMs_(firstOpenMs) {}

    void add(const CardTrip& trip)
    {
        JournalTrade trade;
        trade.id = ++lastId_;
        trade.account = QString::fromLatin1(trip.account);
        trade.symbol = QStringLiteral("ES");
        trade.direction = 1;
        trade.qtyMax = 1;
        trade.openMs = nextMs_;
        trade.closeMs = nextMs_ + 30'000;
        nextMs_ += 60'000;
        // Net and R come from the trip, not from the fills, whose prices are the same for every
        // trade.
        trade.netPnl = trip.net;
        trade.grossPnl = trip.net;
        trade.rMultiple = trip.r;
        trade.tagIds = trip.tags;
        trade.playbookSnapshotId = trip.snapshotId;
        trade.playbookNodeId = trip.nodeId;
        trade.playbookLabel = trip.nodeId != 0 ? QStringLiteral("Setup %1").arg(trip.nodeId) : QString();
        for (const QString& source : trip.sources)
            trade.entryFills.append(JournalFill{trade.openMs, 5000.0, 1, 0.0, {}, 0.0, source, {}, 1});
        trade.exitFills.append(JournalFill{trade.closeMs, 5001.0, -1, 0.0, {}, 0.0, trip.sources.value(0), {}, 1});
        store_.storeTrade(trade);
    }
    void addNets(std::initializer_list<double> nets, QList<int32_t> tags = {})
    {
        for (const double net : nets)
            add({net, kJournalNaN, tags});
    }

private:
    TradeStore& store_;
    int64_t nextMs_;
    int64_t lastId_ = 0;
};

} // namespace veltrane::testing_support
