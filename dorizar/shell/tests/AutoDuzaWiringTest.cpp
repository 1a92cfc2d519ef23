// The automated duza as the shell makes and feeds it: the day's gamma levels, the reference
// ranges of its day, the journal notes of its closed trades, and its dock.
#include "shell/MainShellWindow.h"
#include "shell/ShellAutoDuzaState.h"
#include "shell/ShellGammaState.h"

#include "journal/JournalDb.h"
#include "journal/TradeStore.h"
#include "marketdata/DepthBook.h"
#include "marketdata/DorizarGexLevel.h"
#include "marketdata/MarketRoot.h"
#include "marketdata/TradeBus.h"
#include "marketdata/TradeTick.h"
#include "panels/duzatools/AutoDuzaWindow.h"
#include "paper/AutoDuza.h"
#include "paper/PaperZorevavEngine.h"
#include "ui/ToastManager.h"
#include "voice/SquawkEngine.h"
#include "voice/tests/SquawkTestVoice.h"
#include "services/SettingsBehind.h"

#include "BackendStandin.h"
#include "StandinOnLoopback.h"
#include "ShellTestSupport.h"

#include <DockWidget.h>

#include <QDateTime>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTextBrowser>
#include <QTest>

#include <optional>

#include "ScopedSettingsStore.h"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

// Drives the automated duza through a real shell with a pinned clock and checks what comes out at
// the far end: orders on the paper book, journal notes, speech, toasts and dock text. A test puts
// gamma levels in the shell's cache, arms the duza and calls onClockTick to open its session.
// Prints emitted on the trade bus then reach it as queued calls, so each emit is followed by a
// delivery before anything is checked. Fills and closes are told only after the state holding them
// is flushed, which makes the order of the flush calls part of each scenario.
class AutoDuzaWiringTest : public testing_support::StreamSourcesShellFixture {
protected:
    void SetUp() override
    {
        // The base fixture comes first because the later steps work on the shell it provides. The
        // trade store is a singleton, so it is emptied here to keep trades of an earlier test out
        // of the lookups by symbol.
        StreamSourcesShellFixture::SetUp();
        giveShellItsSources();
        TradeStore::instance().clearTradesForTests();
    }

    void TearDown() override
    {
        // The depth clock outlives the test, so the pinned time is taken back before the next test
        // runs.
        setDepthClockMs(0);
        TradeStore::instance().clearTradesForTests();
        StreamSourcesShellFixture::TearDown();
    }

    // The closed journal trade of the symbol, 0 when there is none.
    static qint64 closedJournalTradeOf(const QString& symbol)
    {
        // Returns the first match in the store's order. The tests close one trade per symbol after
        // SetUp has emptied the store, so the symbol alone identifies the trade.
        for (const JournalTrade& trade : TradeStore::instance().closedTrades()) {
            if (trade.symbol.compare(symbol, Qt::CaseInsensitive) == 0)
                return trade.id;
        }
        return 0;
    }

    QString journalNote(qint64 id)
    {
        JournalTrade trade;
        // A failed lookup also leaves the note empty. The expectation reports it with the id, so
        // that a missing trade can't pass for a trade without a note.
        EXPECT_TRUE(TradeStore::instance().tradeById(id, trade)) << id;
        return trade.note;
    }

    // Fills in just the date, exit time and note; everything else keeps its default. The date is
    // ISO text, here derived from the same day the caller uses for its exit time.
    static DuzaTrade closedDuzaTrade(const QDate& day, qint64 exitAt, const char* note)
    {
        DuzaTrade trade;
        trade.date = day.toString(Qt::ISODate);
        trade.exitAt = exitAt;
        trade.note = QString::fromUtf8(note);
        return trade;
    }

    // New York is five hours behind UTC in December, so this is 09:41 there, eleven minutes after
    // the 09:30 open and inside the session the duza calls cash.
    static constexpr int64_t kCashMorningMs = 1'797'604'860'000;  // 2026-12-18 14:41 UTC

    // Formats in the machine's local zone. An exit built from a local QTime, such as 14:05,
    // therefore comes back as "14:05" wherever the test runs.
    static QString clockOf(qint64 ms)
    {
        return QDateTime::fromMSecsSinceEpoch(ms).toLocalTime().toString(QStringLiteral("HH:mm"));
    }
};

TEST_F(AutoDuzaWiringTest, TheDaySnapshotCarriesTheWallsAndBothSidesOfTheFlip)
{
    // Both gamma maps are keyed by the canonical root, while the snapshot is asked for by
    // contract. Deriving the key the same way checks that the two meet.
    const QString root = canonicalMarketSymbol(QStringLiteral("ESZ5"));
    // The padding and capital letter are deliberate: the snapshot is expected to hold the trimmed,
    // lower-case word.
    shell->gammaState->gexFeedByRoot[root].summary.regime = QStringLiteral("  Positive ");
    // Five levels go in and four come out. Max pain and the put wall priced 0 drop out, the call
    // wall and the 4900 put wall give one level each, and the flip at 5000 gives two.
    shell->gammaState->gexLevelCache.insert(root, {DorizarGexLevel{5100.0, QStringLiteral("CW"), DorizarGexLevel::CallWall},
                                       DorizarGexLevel{5050.0, QStringLiteral("MP"), DorizarGexLevel::MaxPain},
                                       DorizarGexLevel{0.0, QStringLiteral("PW"), DorizarGexLevel::PutWall},
                                       DorizarGexLevel{4900.0, QStringLiteral("PW"), DorizarGexLevel::PutWall},
                                       DorizarGexLevel{5000.0, QStringLiteral("ZG"), DorizarGexLevel::GammaFlip}});

    const DaySnapshot snapshot = shell->daySnapshotFor(QStringLiteral("ESZ5"));
    EXPECT_TRUE(snapshot.date.isEmpty()) << "the duza dates it";
    EXPECT_EQ(snapshot.regime, QStringLiteral("positive"));
    // The last member is the buy side: true at the put wall, false at the call wall. The flip can
    // be traded from either side, so it appears once with each value under its own key. The
    // comparison also fixes the order of the list.
    const QList<DuzaLevel> expected{
        {QStringLiteral("call_wall"), QStringLiteral("the call wall"), 5100.0, false},
        {QStringLiteral("put_wall"), QStringLiteral("the put wall"), 4900.0, true},
        {QStringLiteral("gex_flip_buy"), QStringLiteral("the gamma flip"), 5000.0, true},
        {QStringLiteral("gex_flip_sell"), QStringLiteral("the gamma flip"), 5000.0, false},
    };
    EXPECT_EQ(snapshot.levels, expected) << "a price of 0 and other kinds give nothing";

    // An empty symbol has no root to look up and must give an empty snapshot, even though levels
    // for another root are cached.
    const DaySnapshot none = shell->daySnapshotFor(QString());
    EXPECT_TRUE(none.regime.isEmpty());
    EXPECT_TRUE(none.levels.isEmpty());
}

// Follows one trade from the arm button to the state file: arm, open the session, rest the
// entries, fill one, then read the result from the model, the voice, the log and the status line.
TEST_F(AutoDuzaWiringTest, ArmedFromTheDockTheDuzaRestsItsEntriesOnTheShellsPaperBookAndFollowsTheFill)
{
    // Friday 2026-12-18, 09:41 in New York.
    setDepthClockMs(kCashMorningMs);
    shell->gammaState->gexFeedByRoot[QStringLiteral("ES")].summary.regime = QStringLiteral("Negative");
    shell->gammaState->gexLevelCache.insert(QStringLiteral("ES"),
                                {DorizarGexLevel{4900.0, QStringLiteral("PW"), DorizarGexLevel::PutWall},
                                 DorizarGexLevel{5100.0, QStringLiteral("CW"), DorizarGexLevel::CallWall}});
    // Opening the dock also makes the duza, which is why the pointer is read only after this call.
    shell->onAddAutoDuzaPanel();
    AutoDuza* duza = shell->autoDuzaState->autoDuza;
    ASSERT_NE(duza, nullptr);
    EXPECT_EQ(duza->paperEngine(), shell->ensurePaperEngine()) << "the shell's paper book";
    auto* arm = shell->autoDuzaState->autoDuzaWindow->findChild<QPushButton*>(QStringLiteral("auto-duza-arm"));
    ASSERT_NE(arm, nullptr);
    // The rig has to exist before the click, because the sentence spoken on arming is the first
    // thing it must catch.
    testing_support::SquawkTestRig squawk;
    arm->click();
    ASSERT_TRUE(duza->isArmed());
    // Settings are written behind the caller, so the stored armed flag can be read only after this
    // wait.
    waitForSettingsBehind();
    EXPECT_TRUE(testing_support::TestSettings().value(QStringLiteral("autodesk/armed")).toBool());
    EXPECT_TRUE(squawk.drain().contains(QStringLiteral("I've got your levels. I'll call the crosses.")));

    // The tick opens the session from the cached levels. Without it there would be no day in the
    // model and the prints below would rest nothing.
    duza->onClockTick();
    ASSERT_TRUE(duza->tradingModel().hasDay(2, QStringLiteral("2026-12-18"))) << "the walls open the cash session";

    // The NQ print shares the batch to show that another root's price doesn't disturb the ES
    // entries. The ES price of 4950 lies between the walls, leaving the buy below the market and
    // the sell above it.
    emit tradeBus->tradesReceived({TradeTick{QStringLiteral("NQZ6"), 21000.0, 1, true, 0},
                                   TradeTick{QStringLiteral("ESZ6"), 4950.0, 1, true, 0}});
    EXPECT_TRUE(shell->paperEngine->ordersFor(QStringLiteral("ES")).isEmpty()) << "the print feed is queued";
    testing_support::deliverQueuedCalls();
    QList<double> resting;
    for (const PaperOrder& order : shell->paperEngine->ordersFor(QStringLiteral("ES")))
        resting.append(order.price);
    // Each limit stands one point in front of its wall on the market's side: 4900 + 1 = 4901 for
    // the buy and 5100 - 1 = 5099 for the sell.
    EXPECT_EQ(resting, (QList<double>{4901.0, 5099.0})) << "both walls rest a limit in front";

    // A print exactly at the buy limit is enough to fill it.
    emit tradeBus->tradesReceived({TradeTick{QStringLiteral("ESZ6"), 4901.0, 1, false, 0}});
    testing_support::deliverQueuedCalls();
    shell->paperEngine->flushState(); // the fill is told once the book holding it is on disk
    ASSERT_EQ(duza->tradingModel().openTradeIndex(), 0) << "the put wall filled";
    EXPECT_EQ(duza->tradingModel().trades.first().levelKey, QStringLiteral("put_wall"));
    // From the 4901 entry the target is six points up at 4907 and the stop thirteen points down at
    // 4888. The voice reads each price as two pairs of digits.
    EXPECT_TRUE(squawk.drain().contains(QStringLiteral("Target — forty-nine oh-seven. Stop — forty-eight eighty-eight.")));
    const QString log = shell->autoDuzaState->autoDuzaWindow->findChild<QTextBrowser*>(QStringLiteral("auto-duza-log"))->toPlainText();
    EXPECT_TRUE(log.contains(QStringLiteral("Filled: long 1 ES at 4901.00, the put wall · target 4907.00 · stop 4888.00.")))
        << log.toStdString();
    const auto* status = shell->autoDuzaState->autoDuzaWindow->findChild<QLabel*>(QStringLiteral("auto-duza-status"));
    // The regime cached as "Negative" shows up here in lower case. The day still stands at 0.00
    // points with no win or loss, because the trade is open and nothing has been booked.
    EXPECT_EQ(status->text(), QStringLiteral("SIM · armed · cash · negative gamma · today +0.00 pts · 0W 0L · in a trade"));
    duza->flushState();
    EXPECT_TRUE(QFileInfo::exists(AutoDuza::statePath())) << "the state file follows the fill";
}

// One gate setup with its outcome: the ES limits left resting, in book order, and how many refusal
// toasts are shown. All refusals within a case carry the same text.
struct DuzaGateCase {
    const char* name;
    bool locked;
    int maxPosition;
    int userLong;  // the user's own ES position
    QList<double> resting;
    int refusals;
    const char* toast;  // the refusal's
};

// Adds the parameters to the wiring fixture and takes the toast recorder down again.
class AutoDuzaGateWiringTest : public AutoDuzaWiringTest, public ::testing::WithParamInterface<DuzaGateCase> {
protected:
    void TearDown() override
    {
        // The recorder holds a reference to a list local to the test body, which is gone by now.
        // It is removed before the shell is torn down, so that a late toast can't write into it.
        ToastManager::instance().setRecorder({});
        AutoDuzaWiringTest::TearDown();
    }
};

TEST_P(AutoDuzaGateWiringTest, TheDuzasEntriesPassTheUsersLockoutAndCaps)
{
    const DuzaGateCase& c = GetParam();
    QStringList toasts;
    ToastManager::instance().setRecorder([&toasts](int, const QString& text) { toasts.append(text); });
    setDepthClockMs(kCashMorningMs);
    shell->gammaState->gexLevelCache.insert(QStringLiteral("ES"),
                                {DorizarGexLevel{4900.0, QStringLiteral("PW"), DorizarGexLevel::PutWall},
                                 DorizarGexLevel{5100.0, QStringLiteral("CW"), DorizarGexLevel::CallWall}});
    // The cap and the user's position are in place before the duza is armed, so its very first
    // entries already meet them.
    testing_support::TestSettings().setValue(QStringLiteral("risk/max_position_qty"), c.maxPosition);
    PaperZorevavEngine* book = shell->ensurePaperEngine();
    testing_support::holdPaperPosition(*book, QStringLiteral("ES"), c.userLong, 4950.0);
    if (c.locked)
        shell->engageRiskLockout(-600.0, 500.0, false);
    // Setting up the position and the lockout may raise toasts of its own. Clearing here leaves
    // only those that follow from the duza's entries.
    toasts.clear();
    AutoDuza* duza = shell->ensureAutoDuza();
    duza->setArmed(true);
    duza->onClockTick();

    // Two prints arrive in one batch so that a refused entry gets a second chance to be sent. With
    // both walls refused the count must be 2, not 4.
    emit tradeBus->tradesReceived({TradeTick{QStringLiteral("ESZ6"), 4950.0, 1, true, 0},
                                   TradeTick{QStringLiteral("ESZ6"), 4950.25, 1, true, 0}});
    testing_support::deliverQueuedCalls();

    QList<double> resting;
    for (const PaperOrder& order : book->ordersFor(QStringLiteral("ES")))
        resting.append(order.price);
    EXPECT_EQ(resting, c.resting);
    EXPECT_EQ(toasts.size(), c.refusals) << "one refusal per entry, not one per print";
    for (const QString& toast : std::as_const(toasts))
        EXPECT_EQ(toast, QString::fromUtf8(c.toast));
}

// In the cap case the user is long 1 with a maximum of 1. The buy would make it 2 and is refused,
// while the sell would bring it to 0 and rests at 5099. A maximum of 0 sets no cap, as the last
// case shows with both walls resting.
INSTANTIATE_TEST_SUITE_P(
    Cases, AutoDuzaGateWiringTest,
    ::testing::Values(
        DuzaGateCase{"locked_out_nothing_rests", true, 0, 0, {}, 2,
                     "RISK LOCKED — Auto Duza entry refused — daily loss limit hit. Exits, cancels and F2 flatten "
                     "stay available; trading unlocks at the 18:00-ET session."},
        DuzaGateCase{"at_the_cap_the_buy_is_refused_and_the_reducing_sell_rests", false, 1, 1, {5099.0}, 1,
                     "RISK CAP — Position would reach 2 ES — max position is 1 (Settings → Risk)."},
        DuzaGateCase{"no_gate_closed_both_walls_rest", false, 0, 0, {4901.0, 5099.0}, 0, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AutoDuzaWiringTest, TheArmedDuzaFetchesItsSessionRangesFromTheBackend)
{
    // The stand-in's market stands at the duza's morning, so the day's ranges have traded
    // whatever the wall clock says.
    standin::StandinOptions options;
    options.clockMs = [] { return kCashMorningMs; };
    options.sessionClockMs = kCashMorningMs;
    testing_support::StandinOnLoopback backend;
    ASSERT_TRUE(backend.startStandin(options));
    setDepthClockMs(kCashMorningMs);
    AutoDuza* duza = shell->ensureAutoDuza();
    duza->setArmed(true);
    duza->onClockTick();
    // The key joins the date and the session with a colon. It records which ranges were requested,
    // and the reply is later matched against it.
    EXPECT_EQ(duza->rangeAskedFor, QStringLiteral("2026-12-18:cash"));
    // The reply comes over a loopback connection, so the event loop has to run until the flag is
    // set, for at most five seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return duza->rangesIn; }, 5000)) << "the ranges of its day arrived";
    const QList<standin::HttpRequest> asked = backend.requestsTo(QStringLiteral("/api/live/session-range"));
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.first().queryItem(QStringLiteral("symbol")), QStringLiteral("ES"));
    EXPECT_EQ(asked.first().queryItem(QStringLiteral("date")), QStringLiteral("2026-12-18"));
    EXPECT_GT(duza->overnightHigh, 0.0);
    EXPECT_GE(duza->overnightHigh, duza->overnightLow);
    EXPECT_GE(duza->yesterdayHigh, duza->yesterdayClose);
    EXPECT_GE(duza->yesterdayClose, duza->yesterdayLow);

    duza->onClockTick();
    EXPECT_EQ(backend.requestCount(QStringLiteral("/api/live/session-range")), 1) << "asked once";
}

// Feeds reply bodies straight to the shell's handler, without a backend, to pin down when they are
// accepted.
TEST_F(AutoDuzaWiringTest, OnlyTheRangesOfTheDateTheDuzaAskedForAreTaken)
{
    AutoDuza* duza = shell->ensureAutoDuza();
    const QByteArray reply = R"({"date":"2026-12-18","overnight":{"high":5010.5,"low":4990.25},
        "asia":{"high":5005},"yesterday":{"high":5020,"low":4970,"close":4999.75}})";
    // Refused are a reply for another date, a body that is an array rather than an object, an
    // empty date, and an asked key without its session part. Only the last row, where the date
    // matches a full key, is taken.
    const struct {
        const char* asked;
        QByteArray body;
        bool taken;
    } cases[] = {
        {"2026-12-17:cash", reply, false},
        {"2026-12-18:cash", "[1,2]", false},
        {"2026-12-18:cash", R"({"date":"","overnight":{"high":1}})", false},
        {"2026-12-18", reply, false},
        {"2026-12-18:cash", reply, true},
    };
    for (const auto& c : cases) {
        // One duza serves all rows, so the flag and sample fields are reset each time; otherwise
        // values from one row could decide the next.
        duza->rangesIn = false;
        duza->overnightHigh = duza->asiaLow = duza->yesterdayClose = 0.0;
        duza->rangeAskedFor = QString::fromLatin1(c.asked);
        shell->onSessionRangeFetched(c.body);
        EXPECT_EQ(duza->rangesIn, c.taken) << c.asked << " " << c.body.constData();
        if (!c.taken) {
            EXPECT_EQ(duza->overnightHigh, 0.0);
            continue;
        }
        EXPECT_EQ(duza->overnightHigh, 5010.5);
        EXPECT_EQ(duza->overnightLow, 4990.25);
        EXPECT_EQ(duza->asiaHigh, 5005.0);
        EXPECT_EQ(duza->asiaLow, 0.0) << "a missing number counts as 0";
        EXPECT_EQ(duza->yesterdayHigh, 5020.0);
        EXPECT_EQ(duza->yesterdayLow, 4970.0);
        EXPECT_EQ(duza->yesterdayClose, 4999.75);
    }
}

// Two journal trades close on the same paper book shortly after each other. Picking the most
// recently closed one could attach the note to the user's trade, so the test checks both notes.
TEST_F(AutoDuzaWiringTest, TheDuzasNoteJoinsTheJournalTradeItsOwnExitClosedNotTheOneClosedJustBefore)
{
    setDepthClockMs(kCashMorningMs);
    const QDate day(2026, 12, 18);
    TradeStore& journal = TradeStore::instance();
    // Starts the day with an empty note, so that the line found at the end comes from this run.
    journal.saveDayNoteText(day, QString());
    shell->gammaState->gexLevelCache.insert(QStringLiteral("ES"),
                                {DorizarGexLevel{4900.0, QStringLiteral("PW"), DorizarGexLevel::PutWall},
                                 DorizarGexLevel{5100.0, QStringLiteral("CW"), DorizarGexLevel::CallWall}});
    PaperZorevavEngine* book = shell->ensurePaperEngine();
    ASSERT_FALSE(book->statePath().isEmpty()) << "the paper book keeps its state file";
    AutoDuza* duza = shell->ensureAutoDuza();
    duza->setArmed(true);
    duza->onClockTick();
    // Takes one print all the way through: the first delivery brings it to the book and the duza,
    // the flush puts the book's state on disk and releases the fill, and the second delivery hands
    // on whatever that queued.
    const auto print = [&](const char* symbol, double price) {
        emit tradeBus->tradesReceived({TradeTick{QString::fromLatin1(symbol), price, 1, true, 0}});
        testing_support::deliverQueuedCalls();
        book->flushState();
        testing_support::deliverQueuedCalls();
    };
    print("ESZ6", 4950.0);
    // Reaches the buy limit one point above the 4900 put wall.
    print("ESZ6", 4901.0);
    ASSERT_EQ(duza->tradingModel().openTradeIndex(), 0) << "the put wall filled";

    // The user's own NQ round trip on the same book closes and is told just before the duza's exit.
    book->placeOrder(QStringLiteral("NQ"), true, 1, 21000.0, false, 0, 0, 0.25, 0);
    print("NQZ6", 21000.0);
    book->placeOrder(QStringLiteral("NQ"), false, 1, 21004.0, false, 0, 0, 0.25, 0);
    print("NQZ6", 21004.0);
    // The user's trade must be in the journal before the duza exits, since that order of closes is
    // what the test is about.
    journal.flushWrites();
    testing_support::deliverQueuedCalls();
    const qint64 userTrade = closedJournalTradeOf(QStringLiteral("NQ"));
    ASSERT_GT(userTrade, 0);

    // The target is six points above the 4901 entry. An open index of -1 means no duza trade is
    // open any more.
    print("ESZ6", 4907.0);
    ASSERT_EQ(duza->tradingModel().openTradeIndex(), -1) << "the target filled";
    const QString note = duza->tradingModel().trades.first().note;
    ASSERT_FALSE(note.isEmpty());
    // The duza tells its close once its state holding it is on disk.
    duza->flushState();
    // The order matters: the duza's flush tells the close, the journal flush writes the trade, the
    // delivery runs the calls queued by then, and the last flush writes what those calls added,
    // the note among it.
    journal.flushWrites();
    testing_support::deliverQueuedCalls();
    journal.flushWrites();
    const qint64 duzaTrade = closedJournalTradeOf(QStringLiteral("ES"));
    ASSERT_GT(duzaTrade, 0);
    EXPECT_EQ(journalNote(duzaTrade), note);
    EXPECT_TRUE(journalNote(userTrade).isEmpty()) << "the user's trade keeps its own note";
    // The day line puts the exit time before the note. Checking only the ending keeps the clock
    // text out of this test.
    EXPECT_TRUE(JournalDb::instance().loadDayNote(day).note.endsWith(QStringLiteral(" — ") + note))
        << JournalDb::instance().loadDayNote(day).note.toStdString();
}

// Calls the shell's close handler directly with no fill id, or with one the journal doesn't know.
// The note must then go to the day alone and never fall back on the latest closed trade.
TEST_F(AutoDuzaWiringTest, ADuzaTradeEndedOutsideTheDuzaNotesNoJournalTradeAndAddsItsDayLine)
{
    const QDate day(2031, 5, 6);
    TradeStore::instance().saveDayNoteText(day, QString());
    TradeStore& store = TradeStore::instance();
    // A buy and a sell of 1 ES leave a closed trade in the journal: the tempting but wrong target
    // for the notes below.
    store.recordFill(QStringLiteral("ES"), QStringLiteral("BUY"), 1, 5000.0, 0.0, QString(), 0.0,
                     QStringLiteral("PAPER"), 0, QString());
    store.recordFill(QStringLiteral("ES"), QStringLiteral("SELL"), 1, 5004.0, 0.0, QString(), 0.0,
                     QStringLiteral("PAPER"), 0, QString());
    store.flushWrites();
    const qint64 justClosed = closedJournalTradeOf(QStringLiteral("ES"));
    ASSERT_GT(justClosed, 0);
    const qint64 exitA = QDateTime(day, QTime(14, 5)).toMSecsSinceEpoch();
    const qint64 exitB = QDateTime(day, QTime(15, 40)).toMSecsSinceEpoch();

    shell->onAutoDuzaTradeClosed(closedDuzaTrade(day, exitA, "put wall long, flat"), QString());
    DuzaTrade late = closedDuzaTrade(day, exitB, "late");
    // Day first with slashes is not an ISO date, so this trade belongs to no day. It is sent
    // between the two valid ones to show that it neither adds a line nor disturbs theirs.
    late.date = QStringLiteral("18/12/2026");
    shell->onAutoDuzaTradeClosed(late, QString());
    shell->onAutoDuzaTradeClosed(closedDuzaTrade(day, exitB, "flip short, -12"), QStringLiteral("PAPER-unbooked"));
    store.flushWrites();
    EXPECT_TRUE(journalNote(justClosed).isEmpty()) << "no fill of the duza's closed it";
    // The whole note is compared: "14:05 — put wall long, flat", a line break, then "15:40 — flip
    // short, -12", with no break at the end.
    EXPECT_EQ(JournalDb::instance().loadDayNote(day).note,
              clockOf(exitA) + QStringLiteral(" — put wall long, flat\n") + clockOf(exitB)
                  + QStringLiteral(" — flip short, -12"))
        << "two lines, in order; an invalid date adds none";
}

TEST_F(AutoDuzaWiringTest, TheDockShowsTheDuzasStatusPlanLevelsAndLog)
{
    setDepthClockMs(kCashMorningMs);
    shell->gammaState->gexLevelCache.insert(QStringLiteral("ES"),
                                {DorizarGexLevel{4900.0, QStringLiteral("PW"), DorizarGexLevel::PutWall}});
    shell->onAddAutoDuzaPanel();
    ASSERT_NE(shell->autoDuzaState->autoDuzaDock, nullptr);
    ASSERT_NE(shell->autoDuzaState->autoDuzaWindow, nullptr);
    EXPECT_EQ(shell->autoDuzaState->autoDuzaDock->objectName(), QStringLiteral("auto-duza-panel"));
    EXPECT_EQ(shell->autoDuzaState->autoDuzaDock->widget(), shell->autoDuzaState->autoDuzaWindow.data());
    ASSERT_NE(shell->autoDuzaState->autoDuza, nullptr) << "opening the dock makes the duza";
    AutoDuzaWindow* window = shell->autoDuzaState->autoDuzaWindow;
    const auto* status = window->findChild<QLabel*>(QStringLiteral("auto-duza-status"));
    ASSERT_NE(status, nullptr);
    // Opening the dock doesn't arm the duza; the status stays short until setArmed is called.
    EXPECT_EQ(status->text(), QStringLiteral("SIM · disarmed"));
    const auto* planLog = window->findChild<QTextBrowser*>(QStringLiteral("auto-duza-log"));
    ASSERT_NE(planLog, nullptr);
    EXPECT_TRUE(planLog->toPlainText().contains(QStringLiteral("The Asia session from 18:00 ET")))
        << "the plan sentence opens the log";

    shell->autoDuzaState->autoDuza->setArmed(true);
    shell->autoDuzaState->autoDuza->onClockTick();
    // Emitted on the duza's behalf to test the path from its signal to the log view without
    // needing an order.
    emit shell->autoDuzaState->autoDuza->logLine(QStringLiteral("resting a buy at the put wall"));

    window->resize(420, 300);
    // Grabbing renders the window into an image, so its painting runs even though no one looks at
    // the screen.
    const QImage shot = window->grab().toImage();
    EXPECT_FALSE(shot.isNull());
    const auto* levels = window->findChild<QLabel*>(QStringLiteral("auto-duza-levels"));
    ASSERT_NE(levels, nullptr);
    EXPECT_TRUE(levels->text().contains(QStringLiteral("the put wall"))) << levels->text().toStdString();
    EXPECT_TRUE(levels->text().contains(QStringLiteral("4900.00")));
    EXPECT_TRUE(status->text().startsWith(QStringLiteral("SIM · armed · cash"))) << status->text().toStdString();
    const auto* log = window->findChild<QTextBrowser*>(QStringLiteral("auto-duza-log"));
    ASSERT_NE(log, nullptr);
    EXPECT_TRUE(log->toPlainText().contains(QStringLiteral("resting a buy at the put wall")));
    EXPECT_TRUE(log->toPlainText().contains(QStringLiteral("cash session open for 2026-12-18")));

    // Reset asks first; No keeps the record.
    int asked = 0;
    // Replaces the dialog, which would otherwise wait for a user. The counter is raised before the
    // comparison, so the first call answers No (1 > 1) and the second Yes (2 > 1).
    window->confirmReset = [&asked](QWidget*) { return ++asked > 1; };
    window->onResetClicked();
    EXPECT_FALSE(log->toPlainText().contains(QStringLiteral("Record reset")));
    window->onResetClicked();
    EXPECT_TRUE(log->toPlainText().contains(QStringLiteral("Record reset: 0 trade(s) cleared")));

    // A second request must reuse the existing window, so the shell still has exactly one below
    // it.
    shell->onAddAutoDuzaPanel();
    EXPECT_EQ(shell->findChildren<AutoDuzaWindow*>().size(), 1) << "made once";
}

} // namespace
} // namespace veltrane
