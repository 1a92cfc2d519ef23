// Broker fills the shell's order registry does not hold (orders placed before a restart)
// and fills the broker sends again: each is booked once, in the journal and in the live
// fill book, by its ClOrdID and ExecID, and none is dropped without a word.

#include "shell/MainShellWindow.h"

#include "fix/FixSession.h"
#include "journal/TradeStore.h"
#include "shell/OrderRegistry.h"
#include "shell/PositionBook.h"
#include "shell/ShellOrderState.h"
#include "shell/ShellPromptState.h"
#include "shell/ShellOrderHelpers.h"

#include "ShellTestSupport.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QStatusBar>
#include <QTimeZone>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace veltrane {
namespace {

constexpr char kEarlierOrder[] = "veltrane-000007";

class BrokerFillsAfterRestartTest : public testing_support::ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        TradeStore::instance().clearTradesForTests();
        restartShell();
    }

    void TearDown() override
    {
        shell.reset();
        ShellFixture::TearDown();
    }

    // A new window reads the live fill book the last one saved, as a restart does.
    void restartShell()
    {
        shell.reset();
        shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, true);
        shell->orderState->inBackgroundProbe = [] { return false; };
        // A fill nothing names raises the session's alarm box: it is closed, never run modal.
        shell->promptState->runModalBox = [](QWidget* box) { box->deleteLater(); };
        shell->setupFixSession(FixSessionConfig{}, false);
    }

    // One fill of one lot at 5000 as the broker reports it.
    void emitFill(const QByteArray& clOrdId, double cumQty, const FixExecutionFacts& facts)
    {
        emit shell->fixSession->executionReport(clOrdId, {}, 'F', '1', cumQty, 5000, 5000, 1, false, 0.0, facts);
        settleLiveFills(shell.get());
    }

    static QList<JournalFill> journalFills()
    {
        TradeFilter filter;
        filter.includeOpen = true;
        QList<JournalFill> fills;
        for (const JournalTrade& trade : TradeStore::instance().trades(filter))
            fills << trade.entryFills << trade.exitFills;
        return fills;
    }

    // The fill of an earlier run, booked in the journal before the restart.
    static void journalEarlierFill(const QString& importKey)
    {
        ASSERT_TRUE(TradeStore::instance().recordFill(QStringLiteral("ESZ5"), QStringLiteral("BUY"), 1, 5000, 0,
                                                      QString::fromLatin1(kEarlierOrder), 0, QStringLiteral("LIVE"),
                                                      1'790'000'000'000, QString(), importKey, 0, QString()));
    }

    int liveQty(const QString& symbol) const { return shell->liveFillBook.value(symbol).qty; }

    std::unique_ptr<MainShellWindow> shell;
};

TEST_F(BrokerFillsAfterRestartTest, AFillOfAnOrderNotHeldIsBookedByTheReportOrWhatTheJournalKnows)
{
    struct Case {
        std::string name;
        FixExecutionFacts facts;
        bool journalKnowsTheOrder;
        QString bookedSymbol; // empty: nothing can be booked
        int liveQty;
        std::string logLine;
    };
    const std::vector<Case> cases = {
        {"the report names symbol and side", {"X-1", QStringLiteral("NQZ5"), '2'}, false, QStringLiteral("NQZ5"), -1,
         "WARN  fill for veltrane-000007, an order not held this run (placed before a restart, or finished): SELL "
         "NQZ5 as the report says"},
        {"a sell short is a sell", {"X-1", QStringLiteral("NQZ5"), '5'}, false, QStringLiteral("NQZ5"), -1,
         "SELL NQZ5 as the report says"},
        {"the report names neither, the journal holds the order", {"X-2", QString(), 0}, true, QStringLiteral("ESZ5"),
         1, "BUY ESZ5 as the journal says; the journal holds 1 of it"},
        {"an unknown side code is no side", {"X-2", QStringLiteral("ESZ5"), '9'}, true, QStringLiteral("ESZ5"), 1,
         "BUY ESZ5 as the journal says"},
        {"nothing names the order", {"X-3", QString(), 0}, false, QString(), 0, "ERROR fill for veltrane-000007 NOT BOOKED"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TradeStore::instance().clearTradesForTests();
        shell->liveFillBook.clear();
        shell->orderState->liveFillKeys.clear();
        if (c.journalKnowsTheOrder) {
            ASSERT_NO_FATAL_FAILURE(journalEarlierFill(QStringLiteral("veltrane-000007|X-0")));
        }
        const qsizetype fillsBefore = journalFills().size();
        const std::size_t logFrom = logText().size();

        emitFill(kEarlierOrder, c.journalKnowsTheOrder ? 2 : 1, c.facts);

        EXPECT_TRUE(logged(c.logLine, logFrom)) << logText().substr(logFrom);
        if (c.bookedSymbol.isEmpty()) {
            EXPECT_EQ(journalFills().size(), fillsBefore);
            EXPECT_TRUE(shell->liveFillBook.isEmpty());
            EXPECT_EQ(shell->statusBar()->currentMessage(),
                      QStringLiteral("A fill for order veltrane-000007 could not be booked: the broker did not say "
                                     "what it was — check the broker's own screen"));
            continue;
        }
        const QList<JournalFill> fills = journalFills();
        ASSERT_EQ(fills.size(), fillsBefore + 1);
        EXPECT_EQ(fills.last().importKey, QStringLiteral("veltrane-000007|") + QString::fromUtf8(c.facts.execId));
        EXPECT_EQ(fills.last().qty, c.liveQty);
        EXPECT_EQ(liveQty(c.bookedSymbol), c.liveQty);
    }
}

// A report the broker sends again after the order ended is held against what the journal
// booked of the order, even under a new ExecID.
TEST_F(BrokerFillsAfterRestartTest, AReportOfAFinishedOrderSentAgainUnderANewExecIdBooksNothing)
{
    const FixExecutionFacts first{"X-1", QStringLiteral("ESZ5"), '1'};
    emitFill(kEarlierOrder, 1, first);
    ASSERT_EQ(liveQty(QStringLiteral("ESZ5")), 1);
    restartShell();
    emitFill(kEarlierOrder, 1, {"X-1-again", QStringLiteral("ESZ5"), '1'});
    EXPECT_EQ(liveQty(QStringLiteral("ESZ5")), 1);
    EXPECT_EQ(journalFills().size(), 1);
    emitFill(kEarlierOrder, 2, {"X-2", QStringLiteral("ESZ5"), '1'});
    EXPECT_EQ(liveQty(QStringLiteral("ESZ5")), 2) << "the next lot of the order is new";
}

// After a kill the fill in hand may be in either store, both or neither; the broker's
// resend books it where it is missing and nowhere twice.
TEST_F(BrokerFillsAfterRestartTest, AFillSentAgainIsBookedOnlyWhereItIsMissing)
{
    struct Case {
        std::string name;
        bool inJournal;
        bool inLiveBook;
    };
    const std::vector<Case> cases = {
        {"in neither", false, false},
        {"in the journal only", true, false},
        {"in the live book only", false, true},
        {"in both", true, true},
    };
    const QString key = QStringLiteral("veltrane-000007|X-9");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TradeStore::instance().clearTradesForTests();
        shell->liveFillBook.clear();
        shell->orderState->liveFillKeys.clear();
        if (c.inJournal) {
            ASSERT_NO_FATAL_FAILURE(journalEarlierFill(key));
        }
        if (c.inLiveBook) {
            applyFillToBook(&shell->liveFillBook, QStringLiteral("ESZ5"), true, 1, 5000);
            rememberLiveFillKey(&shell->orderState->liveFillKeys, key);
        }
        ASSERT_TRUE(saveLiveFillBook(shell.get()));
        restartShell();

        emitFill(kEarlierOrder, 1, {"X-9", QStringLiteral("ESZ5"), '1'});

        const QList<JournalFill> fills = journalFills();
        ASSERT_EQ(fills.size(), 1);
        EXPECT_EQ(fills[0].importKey, key);
        EXPECT_EQ(liveQty(QStringLiteral("ESZ5")), 1);
        EXPECT_TRUE(shell->orderState->liveFillKeys.contains(key));
    }
}

// A resend reaches back to the session's last stored mark, however many fills ago: the
// live book still knows every fill of the day.
TEST_F(BrokerFillsAfterRestartTest, AFillSentAgainThousandsOfFillsLaterIsNotAppliedToTheLiveBookAgain)
{
    const QString key = QStringLiteral("veltrane-000007|X-1");
    ASSERT_NO_FATAL_FAILURE(journalEarlierFill(key));
    applyFillToBook(&shell->liveFillBook, QStringLiteral("ESZ5"), true, 1, 5000);
    rememberLiveFillKey(&shell->orderState->liveFillKeys, key);
    for (int i = 0; i < 3000; ++i)
        rememberLiveFillKey(&shell->orderState->liveFillKeys, QStringLiteral("veltrane-000008|Y-%1").arg(i));
    ASSERT_TRUE(saveLiveFillBook(shell.get()));
    restartShell();

    emitFill(kEarlierOrder, 1, {"X-1", QStringLiteral("ESZ5"), '1'});

    EXPECT_EQ(journalFills().size(), 1);
    EXPECT_EQ(liveQty(QStringLiteral("ESZ5")), 1) << "the resent fill was applied to the live book again";
}

class LiveFillKeysByDayTest : public ::testing::Test {
protected:
    void TearDown() override { setTradeDayClock({}); }

    // Noon in New York on that date: inside its own trade day.
    static void pinTradeDay(const QDate& date)
    {
        const int64_t ms = QDateTime(date, QTime(12, 0), QTimeZone(QByteArrayLiteral("America/New_York")))
                               .toMSecsSinceEpoch();
        setTradeDayClock([ms] { return ms; });
    }
};

// Only the day before a day's fills and that day are needed for any resend; the keys of
// earlier days go, whether the next run reads them from the file or takes a fill.
TEST_F(LiveFillKeysByDayTest, TheCurrentTradeDayAndTheLastOneBeforeItWithFillsAreKept)
{
    struct Case {
        std::string name;
        std::vector<QDate> fillDays; // one key "o|<index>" a day, in this order
        QDate readOn;                // the restart's trade day
        std::vector<bool> known;     // per key, after the restart
    };
    const QDate mon(2027, 1, 4);
    const std::vector<Case> cases = {
        {"the same day", {mon, mon}, mon, {true, true}},
        {"yesterday's keys stay across the 18:00 turn", {mon, mon.addDays(1)}, mon.addDays(1), {true, true}},
        {"two days back is forgotten", {mon, mon.addDays(1), mon.addDays(2)}, mon.addDays(2), {false, true, true}},
        {"Friday's keys stay over the weekend", {mon.addDays(-3)}, mon, {true}},
        {"read on a later day keeps the last day with fills", {mon.addDays(-2), mon.addDays(-1)}, mon.addDays(3),
         {false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LiveFillKeys keys;
        for (std::size_t i = 0; i < c.fillDays.size(); ++i) {
            pinTradeDay(c.fillDays[i]);
            rememberLiveFillKey(&keys, QStringLiteral("o|%1").arg(i));
        }
        rememberLiveFillKey(&keys, QString());
        const QByteArray saved = liveFillBookJson({}, keys);
        pinTradeDay(c.readOn);
        bool ok = false;
        LiveFillKeys read;
        liveFillBookFromJson(saved, &ok, &read);
        ASSERT_TRUE(ok);
        for (std::size_t i = 0; i < c.known.size(); ++i)
            EXPECT_EQ(read.contains(QStringLiteral("o|%1").arg(i)), c.known[i]) << "key " << i;
        EXPECT_EQ(read.size(), std::count(c.known.begin(), c.known.end(), true));
    }
}

// Each fill of a day asks whether its key was taken: one is taken once, keeps the day it
// was first taken on, and goes with that day once two later days have fills. The stored
// list reads as every earlier run wrote it: the keys of each day, sorted.
TEST_F(LiveFillKeysByDayTest, AKeyTakenAgainIsHeldOnceUnderItsFirstDayAndGoesWithIt)
{
    const QDate mon(2027, 1, 4);
    struct Take {
        QDate day;
        const char* key;
    };
    struct Case {
        std::string name;
        std::vector<Take> takes;
        std::string stored;
        qsizetype held;
        std::vector<const char*> forgotten;
    };
    const std::vector<Case> cases = {
        {"the same key twice in a day", {{mon, "o|b"}, {mon, "o|a"}, {mon, "o|b"}},
         R"({"2027-01-04":["o|a","o|b"]})", 2, {}},
        {"taken again the next day, it stays under its first", {{mon, "o|a"}, {mon.addDays(1), "o|b"},
                                                                {mon.addDays(1), "o|a"}},
         R"({"2027-01-04":["o|a"],"2027-01-05":["o|b"]})", 2, {}},
        {"a third day with fills drops the first",
         {{mon, "o|a"}, {mon.addDays(1), "o|b"}, {mon.addDays(1), "o|a"}, {mon.addDays(2), "o|c"}},
         R"({"2027-01-05":["o|b"],"2027-01-06":["o|c"]})", 2, {"o|a"}},
        {"a week without fills in between keeps the last day with fills",
         {{mon, "o|a"}, {mon.addDays(1), "o|b"}, {mon.addDays(7), "o|c"}, {mon.addDays(7), "o|b"}},
         R"({"2027-01-05":["o|b"],"2027-01-11":["o|c"]})", 2, {"o|a"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LiveFillKeys keys;
        for (const Take& take : c.takes) {
            pinTradeDay(take.day);
            rememberLiveFillKey(&keys, QString::fromLatin1(take.key));
            EXPECT_TRUE(keys.contains(QString::fromLatin1(take.key)));
        }
        EXPECT_EQ(QJsonDocument(keys.toJson()).toJson(QJsonDocument::Compact).toStdString(), c.stored);
        for (const char* key : c.forgotten)
            EXPECT_FALSE(keys.contains(QString::fromLatin1(key))) << key;
        EXPECT_EQ(keys.size(), c.held);
    }
}

TEST_F(LiveFillKeysByDayTest, AFileOfTheSingleListIsReadAsTodaysKeys)
{
    pinTradeDay(QDate(2027, 1, 4));
    const QByteArray older = R"({"version": 1, "positions": [{"symbol": "ES", "qty": 2, "avgPrice": 5000}],
                                 "fillKeys": ["veltrane-000001|E7", ""]})";
    bool ok = false;
    LiveFillKeys read;
    const LiveFillBook book = liveFillBookFromJson(older, &ok, &read);
    ASSERT_TRUE(ok);
    EXPECT_EQ(book.value(QStringLiteral("ES")).qty, 2);
    EXPECT_TRUE(read.contains(QStringLiteral("veltrane-000001|E7")));
    EXPECT_EQ(read.size(), 1);
    EXPECT_EQ(liveFillKey("veltrane-000001", "E7"), QStringLiteral("veltrane-000001|E7"));
    EXPECT_TRUE(liveFillKey("veltrane-000001", "").isEmpty()) << "a report without an ExecID has no key";
}

} // namespace
} // namespace veltrane
