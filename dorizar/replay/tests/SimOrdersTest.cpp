/*
 * Runs simulated orders through routeSimOrder() against a real paper engine and compares the
 * outcome, the refusal text, the sounds raised and the resulting position or resting orders. Each
 * test gets a new engine, but the depth clock and the SoundEngine instance outlive the fixture, so
 * SetUp pins one and clears the other. Tests that need a contract cap build an EvalRun and pass it
 * beside the engine. The last two tests place no orders: they check how tag names are built from a
 * window's start and how the journal store finds or makes a tag.
 */
#include "replay/SimOrders.h"

#include "audio/SoundEngine.h"
#include "journal/tests/JournalTestSupport.h"
#include "marketdata/DepthBook.h"
#include "paper/PaperZorevavEngine.h"
#include "replay/EvalRun.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

// This instant falls on 2026-09-21 in UTC and in New York, the same day cappedRun() opens its
// session with.
constexpr qint64 kSimOrdersClockMs = 1790000000000;

class SimOrdersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing_support::journalApp();
        // Market orders fill only against a fresh last price.
        setDepthClockMs(kSimOrdersClockMs);
        paper.onLiveTrade(QStringLiteral("ES"), 5000.0);
        // Events gather in a shared instance, and the tests compare the whole list, so one left
        // from an earlier test would break them.
        SoundEngine::instance().clearRaisedEvents();
    }
    void TearDown() override { setDepthClockMs(0); }

    // The quantity is passed on unchecked so that a test can build a zero or negative order;
    // fields not set here keep the defaults of SimOrderRequest.
    static SimOrderRequest market(bool buy, int qty)
    {
        SimOrderRequest request;
        request.symbol = QStringLiteral("ES");
        request.buy = buy;
        request.qty = qty;
        request.market = true;
        return request;
    }

    // An evaluation in its first session with a cap of two contracts.
    static std::shared_ptr<EvalRun> cappedRun()
    {
        EvalAccountRules rules;
        rules.maxContracts = 2;
        auto run = std::make_shared<EvalRun>(rules, 50.0);
        run->beginSession(QStringLiteral("2026-09-21"), kSimOrdersClockMs);
        return run;
    }

    PaperZorevavEngine paper;
};

// Ignored is distinct from Refused: no position, no sound, and the caller's refusal text stays as
// it was.
TEST_F(SimOrdersTest, OrdersWithoutAnEngineSymbolOrQuantityDoNothing)
{
    SimOrderRequest noSymbol = market(true, 1);
    noSymbol.symbol.clear();
    const struct {
        const char* name;
        bool withEngine;
        SimOrderRequest request;
    } cases[] = {{"no paper engine", false, market(true, 1)},
                 {"an empty symbol", true, noSymbol},
                 {"a quantity of 0", true, market(true, 0)},
                 {"a negative quantity", true, market(false, -3)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Filled beforehand so that a router that cleared or rewrote the text would be caught; an
        // empty string would hide a clear.
        QString refusal = QStringLiteral("earlier");
        EXPECT_EQ(routeSimOrder(c.withEngine ? &paper : nullptr, nullptr, c.request, &refusal), SimOrderOutcome::Ignored);
        EXPECT_EQ(paper.positionFor(QStringLiteral("ES")).qty, 0);
        EXPECT_TRUE(SoundEngine::instance().raisedEvents().isEmpty());
        EXPECT_EQ(refusal, QStringLiteral("earlier"));
    }
}

TEST_F(SimOrdersTest, TheEvaluationCapRefusesBeforeTheEngineSeesTheOrder)
{
    const std::shared_ptr<EvalRun> run = cappedRun();
    QString refusal;
    // Flat and buying 3 against a cap of 2 is refused. The empty order list below shows that
    // nothing reached the engine, not merely that nothing filled.
    EXPECT_EQ(routeSimOrder(&paper, run.get(), market(true, 3), &refusal), SimOrderOutcome::Refused);
    EXPECT_TRUE(refusal.contains(QStringLiteral("Max 2"))) << refusal.toStdString();
    EXPECT_EQ(paper.positionFor(QStringLiteral("ES")).qty, 0);
    EXPECT_TRUE(paper.ordersFor(QStringLiteral("ES")).isEmpty());
    EXPECT_EQ(SoundEngine::instance().raisedEvents(), QList<SoundEvent>{SoundEvent::order_reject});

    // Without this the reject event would still be in the list compared at the end of the test.
    SoundEngine::instance().clearRaisedEvents();
    EXPECT_EQ(routeSimOrder(&paper, run.get(), market(true, 1), &refusal), SimOrderOutcome::Placed);
    // The same string held the refusal from the order above, so this also proves that a placed
    // order clears old text.
    EXPECT_TRUE(refusal.isEmpty());
    paper.onLiveTrade(QStringLiteral("ES"), 5000.0);
    EXPECT_EQ(paper.positionFor(QStringLiteral("ES")).qty, 1);
    EXPECT_EQ(SoundEngine::instance().raisedEvents(), QList<SoundEvent>{SoundEvent::order_submit});
}

// The cap counts the open position plus resting entries on the order's side plus the new quantity.
// Exits that a bracket rests are left out, since counting them would use up room that they can
// never fill beyond the position.
TEST_F(SimOrdersTest, RestingEntriesCountTowardTheCapAndBracketProtectionDoesNot)
{
    const std::shared_ptr<EvalRun> run = cappedRun();
    SimOrderRequest bracketed = market(true, 1);
    bracketed.tpTicks = 8;
    bracketed.slTicks = 8;
    bracketed.bracketMode = 5;  // clamped to the engine's last mode
    ASSERT_EQ(routeSimOrder(&paper, run.get(), bracketed, nullptr), SimOrderOutcome::Placed);
    paper.onLiveTrade(QStringLiteral("ES"), 5000.0);
    ASSERT_EQ(paper.positionFor(QStringLiteral("ES")).qty, 1);
    // The run does not hear of the engine's fills by itself in this test, so the long 1 is booked
    // by hand. The quantity and price match what the engine just filled.
    run->onFill(true, 1, 5000.0, kSimOrdersClockMs);  // as the window books its fills
    ASSERT_FALSE(paper.ordersFor(QStringLiteral("ES")).isEmpty()) << "the bracket rests its protection";
    // Orders do rest at this point, as the assertion above shows, yet both sides count 0 because
    // they belong to the bracket.
    const SimWorkingContracts protectedOnly = simWorkingContracts(paper, QStringLiteral("ES"));
    EXPECT_EQ(protectedOnly.buys, 0);
    EXPECT_EQ(protectedOnly.sells, 0);

    SimOrderRequest limit = market(true, 1);
    limit.market = false;
    // Below the last price of 5000, so the buy rests instead of filling and becomes a working
    // entry.
    limit.limitPrice = 4990.0;
    limit.bracketMode = -1;
    ASSERT_EQ(routeSimOrder(&paper, run.get(), limit, nullptr), SimOrderOutcome::Placed);
    EXPECT_EQ(simWorkingContracts(paper, QStringLiteral("ES")).buys, 1);
    QString refusal;
    EXPECT_EQ(routeSimOrder(&paper, run.get(), market(true, 1), &refusal), SimOrderOutcome::Refused)
        << "long 1 and 1 resting: one more would make 3";
    EXPECT_TRUE(refusal.contains(QStringLiteral("could take you to 3"))) << refusal.toStdString();
    // A sell is weighed in the other direction: long 1 less 2 gives short 1, within the cap of 2,
    // and the resting buy does not count against it.
    EXPECT_EQ(routeSimOrder(&paper, run.get(), market(false, 2), &refusal), SimOrderOutcome::Placed);
}

// The tags read the window's start as the desk shows its times, in the display zone (New
// York until the preferences say otherwise), the attempt's tag naming it; the machine's zone
// (UTC in tests) plays no part.
TEST_F(SimOrdersTest, DrillAndAttemptTagsAreNamedFromTheWindowsStartInTheDisplayZone)
{
    // New York is four hours behind UTC on this date, so 13:30 reads 09:30.
    const qint64 morning = QDateTime(QDate(2026, 9, 21), QTime(13, 30), Qt::UTC).toMSecsSinceEpoch();
    // 01:15 UTC on the 22nd is 21:15 on the 21st in New York, so both tags must carry the earlier
    // date. A name built from the UTC day would fail here.
    const qint64 evening = QDateTime(QDate(2026, 9, 22), QTime(1, 15), Qt::UTC).toMSecsSinceEpoch();
    const struct {
        qint64 from;
        int attempt;
        const char* drill;
        const char* name;
    } cases[] = {
        {morning, 1, "SIM 2026-09-21", "SIM 2026-09-21 09:30 ET #1"},
        {morning, 12, "SIM 2026-09-21", "SIM 2026-09-21 09:30 ET #12"},
        {evening, 2, "SIM 2026-09-21", "SIM 2026-09-21 21:15 ET #2"},
    };
    for (const auto& c : cases) {
        // The drill tag holds just the day, so attempts 1 and 12 share it; the attempt tag adds
        // the time and an unpadded number.
        EXPECT_EQ(simDrillTagName(c.from), QString::fromLatin1(c.drill));
        EXPECT_EQ(simAttemptTagName(c.from, c.attempt), QString::fromLatin1(c.name));
    }
}

TEST_F(SimOrdersTest, TagsAreFoundByExactNameOrMadeInTheContextGroup)
{
    TradeStore& store = testing_support::journalTestStore();
    // The id as it arrives, once the writer made the tag.
    const auto simTag = [&store](const QString& name) {
        // The callback writes to this local by reference, so it has to run before the lambda
        // returns; flushWrites() comes before the return for that reason. An id still at 0 means
        // no tag arrived.
        int32_t id = 0;
        requestSimTag(store, name, &store, [&id](int32_t made) { id = made; });
        store.flushWrites();
        return id;
    };
    const QString name = QStringLiteral("SIM 2026-09-21 09:30 #1");
    const int32_t made = simTag(name);
    ASSERT_GT(made, 0);
    EXPECT_EQ(simTag(name), made) << "the same window reuses its tag";
    // The first name is a prefix of this one, so a lookup by prefix or substring would wrongly
    // hand back the first id.
    const int32_t other = simTag(QStringLiteral("SIM 2026-09-21 09:30 #10"));
    EXPECT_GT(other, 0);
    EXPECT_NE(other, made) << "a longer name is another tag";
    const QList<JournalTag>& tags = store.tags();
    const auto tag = std::find_if(tags.begin(), tags.end(), [made](const JournalTag& t) { return t.id == made; });
    ASSERT_NE(tag, tags.end());
    EXPECT_EQ(tag->name, name);
    EXPECT_EQ(tag->kind, 3);
    EXPECT_EQ(tag->colorIndex, 10);
    EXPECT_EQ(tag->score, 0);

    QList<int32_t> ids;
    // Attempt n is kept at index n - 1. Noting attempt 3 in an empty list therefore pads the two
    // earlier slots with 0 before storing 41.
    noteAttemptTag(ids, 3, 41);
    EXPECT_EQ(ids, (QList<int32_t>{0, 0, 41}));
    noteAttemptTag(ids, 1, -1);
    noteAttemptTag(ids, 0, 99);
    EXPECT_EQ(ids, (QList<int32_t>{0, 0, 41})) << "a failed tag is kept as 0; attempt 0 is no attempt";
}

} // namespace
} // namespace veltrane
