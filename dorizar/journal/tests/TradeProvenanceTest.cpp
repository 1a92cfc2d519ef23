#include "journal/TradeProvenance.h"

#include "journal/TradeStore.h"
#include "journal/tests/JournalTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace veltrane {
namespace {

// One closed trip of `account` with one fill per source ("" for the terminal's own).
JournalTrade provenanceTrip(const QString& account, const QStringList& sources)
{
    JournalTrade trade;
    trade.account = account;
    trade.closeMs = 10;
    for (const QString& source : sources) {
        JournalFill fill;
        fill.qty = 1;
        fill.source = source;
        trade.entryFills.append(fill);
    }
    return trade;
}

TEST(FillProvenanceTest, LabelNamesTheSourceMix)
{
    const QString own;
    const QString theo = QStringLiteral("SIM_THEO");
    const QString csv = QStringLiteral("CSV");
    const struct {
        const char* name;
        QList<JournalTrade> trades;
        const char* label;
    } cases[] = {
        {"nothing", {}, "no journaled fills"},
        {"a trade without fills", {provenanceTrip("LIVE", {})}, "no journaled fills"},
        {"live account, own fills", {provenanceTrip("live", {own})}, "live fills"},
        {"paper account", {provenanceTrip("PAPER", {own})}, "paper only"},
        {"imported", {provenanceTrip("LIVE", {csv})}, "includes imported history"},
        {"live and imported", {provenanceTrip("LIVE", {own, csv})}, "mixed live + imported"},
        {"paper and live", {provenanceTrip("PAPER", {own}), provenanceTrip("LIVE", {own})},
         "includes simulated (paper)"},
        {"drill account alone, its fills unread", {provenanceTrip("sim", {csv})}, "simulated only"},
        {"synthetic leg with paper", {provenanceTrip("PAPER", {own, theo})}, "simulated only"},
        {"synthetic leg with live", {provenanceTrip("LIVE", {own}), provenanceTrip("LIVE", {theo})},
         "includes simulated"},
        {"synthetic leg with imported", {provenanceTrip("LIVE", {csv, theo.toLower()})}, "includes simulated"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fillProvenanceLabel(c.trades), QString::fromUtf8(c.label)) << c.name;
}

TEST(FillProvenanceTest, CommissionNoteCountsMissingBeforeEstimated)
{
    const auto trades = [](int missing, int estimated, int both) {
        QList<JournalTrade> list;
        for (int i = 0; i < missing + both; ++i) {
            list.append(JournalTrade());
            list.last().feesMissing = true;
            list.last().feesEstimated = i >= missing;
        }
        for (int i = 0; i < estimated; ++i) {
            list.append(JournalTrade());
            list.last().feesEstimated = true;
        }
        list.append(JournalTrade()); // every fee reported
        return list;
    };
    const struct {
        const char* name;
        QList<JournalTrade> trades;
        const char* note;
    } cases[] = {
        {"all reported", trades(0, 0, 0), ""},
        {"one missing", trades(1, 0, 0), "Commissions: no fee data on 1 trade — those nets are gross"},
        {"missing and estimated on one trade counts as missing", trades(0, 0, 2),
         "Commissions: no fee data on 2 trades — those nets are gross"},
        {"one estimated", trades(0, 1, 0), "Commissions: 1 trade estimated from your schedule"},
        {"three estimated", trades(0, 3, 0), "Commissions: 3 trades estimated from your schedule"},
        {"both kinds", trades(2, 3, 0), "Commissions: 3 estimated, 2 with no fee data (those nets are gross)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(commissionProvenanceNote(c.trades), QString::fromUtf8(c.note)) << c.name;
}

TEST(TradeStoreSummaryTest, OpenTripsAddCountAndNetButNoOutcome)
{
    TradeStore& store = testing_support::journalTestStore();
    const double nets[] = {10, -4, 0};
    int64_t id = 1;
    for (const double net : nets) {
        JournalTrade trade;
        trade.id = id++;
        trade.account = QStringLiteral("PAPER");
        trade.symbol = QStringLiteral("ES");
        trade.direction = 1;
        trade.openMs = 1000;
        trade.closeMs = 1500 + trade.id;
        trade.netPnl = net;
        trade.rMultiple = net > 0 ? 2.0 : std::nan("");
        store.storeTrade(trade);
    }
    ASSERT_TRUE(store.recordFill(QStringLiteral("ES"), QStringLiteral("BUY"), 1, 5000, 0, QString(), 0,
                                 QStringLiteral("PAPER"), 2000, QString(), QString(), 1, QString()));
    TradeFilter filter;
    filter.symbol = QStringLiteral("es");
    const TradeSummary all = store.summary(filter);
    EXPECT_EQ(all.trades, 4);
    EXPECT_EQ(all.winners, 1);
    EXPECT_EQ(all.losers, 1);
    EXPECT_DOUBLE_EQ(all.netPnl, 6);
    EXPECT_EQ(all.rCount, 1);
    EXPECT_DOUBLE_EQ(all.rSum, 2);
    EXPECT_DOUBLE_EQ(all.lossSum, 4);
    EXPECT_EQ(all.holdCount, 3);

    filter.includeOpen = false;
    EXPECT_EQ(store.summary(filter).trades, 3);
    store.clearTradesForTests();
}

TEST(FillProvenanceTest, LabelForAFilterSeesTheSimulatedTradesItWouldLeaveOut)
{
    TradeStore& store = testing_support::journalTestStore();
    const auto add = [&store](int64_t id, const char* account, const char* source) {
        JournalTrade trade = provenanceTrip(QString::fromLatin1(account), {QString::fromLatin1(source)});
        trade.id = id;
        trade.symbol = QStringLiteral("ES");
        trade.direction = 1;
        trade.openMs = 1000 + id;
        trade.closeMs = 2000 + id;
        store.storeTrade(trade);
    };
    add(1, "LIVE", "");
    add(2, "SIM", "");
    TradeFilter filter;
    filter.excludeAccount = QStringLiteral("SIM");
    filter.excludeFillSource = QStringLiteral("SIM_THEO");
    EXPECT_EQ(fillProvenanceLabelFor(filter), QStringLiteral("includes simulated"));
    filter.symbol = QStringLiteral("NQ");
    EXPECT_EQ(fillProvenanceLabelFor(filter, &store), QStringLiteral("no journaled fills"));

    store.clearTradesForTests();
    add(1, "LIVE", "");
    ASSERT_TRUE(store.recordFill(QStringLiteral("ES"), QStringLiteral("BUY"), 1, 5000, 0, QString(), 0,
                                 QStringLiteral("PAPER"), 5000, QString(), QString(), 1, QString()));
    EXPECT_EQ(fillProvenanceLabelFor(TradeFilter()), QStringLiteral("live fills")) << "open trips are not counted";
    store.clearTradesForTests();
}

} // namespace
} // namespace veltrane
