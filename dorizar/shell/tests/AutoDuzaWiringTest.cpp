// The automated duza as the shell makes and feeds it: the day's gamma levels, the reference
// ranges of its day, the journal notes of its closed trades, and its dock.
#include "shell/MainShellWindow.h"

#include "journal/JournalDb.h"
#include "journal/TradeStore.h"
#include "marketdata/DorizarGexLevel.h"
#include "marketdata/MarketRoot.h"
#include "marketdata/TradeBus.h"
#include "marketdata/TradeTick.h"
#include "panels/duzatools/AutoDuzaWindow.h"
#include "paper/AutoDuza.h"

#include "BackendStandin.h"
#include "ShellTestSupport.h"

#include <DockWidget.h>

#include <QDateTime>
#include <QLabel>
#include <QTextBrowser>
#include <QTest>

#include <optional>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

class AutoDuzaWiringTest : public testing_support::StreamSourcesShellFixture {
protected:
    void SetUp() override
    {
        StreamSourcesShellFixture::SetUp();
        giveShellItsSources();
        TradeStore::instance().clearTradesForTests();
    }

    void TearDown() override
    {
        TradeStore::instance().clearTradesForTests();
        StreamSourcesShellFixture::TearDown();
    }

    // One closed ES round trip in the journal; its id as the journal announced it.
    qint64 closeJournalTrip()
    {
        TradeStore& store = TradeStore::instance();
        store.recordFill(QStringLiteral("ES"), QStringLiteral("BUY"), 1, 5000.0, 0.0, QString(), 0.0,
                         QStringLiteral("PAPER"), 0, QString());
        store.recordFill(QStringLiteral("ES"), QStringLiteral("SELL"), 1, 5004.0, 0.0, QString(), 0.0,
                         QStringLiteral("PAPER"), 0, QString());
        return shell->lastJournalTradeId;
    }

    QString journalNote(qint64 id)
    {
        JournalTrade trade;
        EXPECT_TRUE(TradeStore::instance().tradeById(id, trade)) << id;
        return trade.note;
    }

    static QString clockOf(qint64 ms)
    {
        return QDateTime::fromMSecsSinceEpoch(ms).toLocalTime().toString(QStringLiteral("HH:mm"));
    }
};

TEST_F(AutoDuzaWiringTest, TheDaySnapshotCarriesTheWallsAndBothSidesOfTheFlip)
{
    const QString root = canonicalMarketSymbol(QStringLiteral("ESZ5"));
    shell->gexFeedByRoot[root].summary.regime = QStringLiteral("  Positive ");
    shell->gexLevelCache.insert(root, {DorizarGexLevel{5100.0, QStringLiteral("CW"), DorizarGexLevel::CallWall},
                                       DorizarGexLevel{5050.0, QStringLiteral("MP"), DorizarGexLevel::MaxPain},
                                       DorizarGexLevel{0.0, QStringLiteral("PW"), DorizarGexLevel::PutWall},
                                       DorizarGexLevel{4900.0, QStringLiteral("PW"), DorizarGexLevel::PutWall},
                                       DorizarGexLevel{5000.0, QStringLiteral("ZG"), DorizarGexLevel::GammaFlip}});

    const DaySnapshot snapshot = shell->daySnapshotFor(QStringLiteral("ESZ5"));
    EXPECT_TRUE(snapshot.date.isEmpty()) << "the duza dates it";
    EXPECT_EQ(snapshot.regime, QStringLiteral("positive"));
    const QList<DayLevel> expected{
        {QStringLiteral("call_wall"), QStringLiteral("the call wall"), 5100.0, false},
        {QStringLiteral("put_wall"), QStringLiteral("the put wall"), 4900.0, true},
        {QStringLiteral("gex_flip_buy"), QStringLiteral("the gamma flip"), 5000.0, true},
        {QStringLiteral("gex_flip_sell"), QStringLiteral("the gamma flip"), 5000.0, false},
    };
    EXPECT_EQ(snapshot.levels, expected) << "a price of 0 and other kinds give nothing";

    const DaySnapshot none = shell->daySnapshotFor(QString());
    EXPECT_TRUE(none.regime.isEmpty());
    EXPECT_TRUE(none.levels.isEmpty());
}

TEST_F(AutoDuzaWiringTest, ThePrintsOfANewTradeDayGiveTheDuzaItsLevelsAndAskForThatDaysRanges)
{
    shell->gexLevelCache.insert(QStringLiteral("ES"),
                                {DorizarGexLevel{5100.0, QStringLiteral("CW"), DorizarGexLevel::CallWall}});
    AutoDuza* duza = shell->ensureAutoDuza();
    ASSERT_NE(duza->paperBook(), nullptr);
    EXPECT_EQ(duza->paperBook(), shell->ensurePaperEngine()) << "the futures paper book";

    // 2026-12-18 15:00 in New York: that trade date.
    const int64_t atUs = QDateTime(QDate(2026, 12, 18), QTime(20, 0), Qt::UTC).toMSecsSinceEpoch() * 1000;
    emit tradeBus->tradesReceived({TradeTick{QStringLiteral("NQZ6"), 21000.0, 1, true, atUs},
                                   TradeTick{QStringLiteral("ESZ6"), 5001.0, 1, true, atUs}});
    EXPECT_EQ(duza->printsSeen(), 0) << "the print feed is queued";
    testing_support::deliverQueuedCalls();
    EXPECT_EQ(duza->printsSeen(), 1) << "only its own market";
    EXPECT_EQ(duza->dayKey, QStringLiteral("2026-12-18:ES"));
    EXPECT_EQ(duza->today().date, QStringLiteral("2026-12-18"));
    ASSERT_EQ(duza->today().levels.size(), 1);
    EXPECT_EQ(duza->today().levels.first().key, QStringLiteral("call_wall"));
}

TEST_F(AutoDuzaWiringTest, TheFirstPrintOfTheDayFetchesThatDaysRangesFromTheBackend)
{
    standin::BackendStandin backend;
    ASSERT_TRUE(backend.start()) << backend.errorString().toStdString();
    const testing_support::ScopedEnv backendUrl("VELTRANE_BACKEND_URL", backend.httpUrl().toString().toStdString());
    AutoDuza* duza = shell->ensureAutoDuza();

    emit tradeBus->tradesReceived({TradeTick{QStringLiteral("ES"), 5000.0, 1, true, 0}});
    testing_support::deliverQueuedCalls();
    ASSERT_FALSE(duza->dayKey.isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return duza->rangeKnown; }, 5000)) << "the ranges of its day arrived";
    const QList<standin::HttpRequest> asked = backend.recorder().requests(QStringLiteral("/api/live/session-range"));
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.first().queryItem(QStringLiteral("symbol")), QStringLiteral("ES"));
    EXPECT_TRUE(duza->dayKey.startsWith(asked.first().queryItem(QStringLiteral("date")) + u':'));
    EXPECT_GT(duza->onHigh, 0.0);
    EXPECT_GE(duza->onHigh, duza->onLow);
    EXPECT_GE(duza->ydHigh, duza->ydClose);
    EXPECT_GE(duza->ydClose, duza->ydLow);

    const QString day = duza->dayKey;
    emit tradeBus->tradesReceived({TradeTick{QStringLiteral("ES"), 5001.0, 1, true, 0}});
    testing_support::deliverQueuedCalls();
    EXPECT_EQ(duza->dayKey, day);
    EXPECT_TRUE(duza->rangeKnown) << "the same day keeps its ranges";
}

TEST_F(AutoDuzaWiringTest, OnlyTheRangesOfTheDuzasOwnDayAreTaken)
{
    AutoDuza* duza = shell->ensureAutoDuza();
    const QByteArray reply = R"({"date":"2026-12-18","overnight":{"high":5010.5,"low":4990.25},
        "asia":{"high":5005},"yesterday":{"high":5020,"low":4970,"close":4999.75}})";
    const struct {
        const char* dayKey;
        QByteArray body;
        bool taken;
    } cases[] = {
        {"2026-12-17:ES", reply, false},
        {"2026-12-18:ES", "[1,2]", false},
        {"2026-12-18:ES", R"({"date":"","overnight":{"high":1}})", false},
        {"2026-12-18", reply, false},
        {"2026-12-18:ES", reply, true},
    };
    for (const auto& c : cases) {
        duza->rangeKnown = false;
        duza->onHigh = duza->asiaLow = duza->ydClose = 0.0;
        duza->dayKey = QString::fromLatin1(c.dayKey);
        shell->onSessionRangeFetched(c.body);
        EXPECT_EQ(duza->rangeKnown, c.taken) << c.dayKey << " " << c.body.constData();
        if (!c.taken) {
            EXPECT_EQ(duza->onHigh, 0.0);
            continue;
        }
        EXPECT_EQ(duza->onHigh, 5010.5);
        EXPECT_EQ(duza->onLow, 4990.25);
        EXPECT_EQ(duza->asiaHigh, 5005.0);
        EXPECT_EQ(duza->asiaLow, 0.0) << "a missing number counts as 0";
        EXPECT_EQ(duza->ydHigh, 5020.0);
        EXPECT_EQ(duza->ydLow, 4970.0);
        EXPECT_EQ(duza->ydClose, 4999.75);
    }
}

TEST_F(AutoDuzaWiringTest, ClosedDuzaTradesNoteTheJournalTradeJustClosedAndAddLinesToTheDayNote)
{
    AutoDuza* duza = shell->ensureAutoDuza();
    const QDate day(2031, 5, 6);
    TradeStore::instance().saveDayNoteText(day, QString());
    const qint64 exitA = QDateTime(day, QTime(14, 5)).toMSecsSinceEpoch();
    const qint64 exitB = QDateTime(day, QTime(15, 40)).toMSecsSinceEpoch();

    const qint64 first = closeJournalTrip();
    ASSERT_GT(first, 0);
    emit duza->tradeClosed(DuzaTrade{day.toString(Qt::ISODate), exitA, QStringLiteral("put wall long, +4")});
    EXPECT_EQ(journalNote(first), QStringLiteral("put wall long, +4"));
    EXPECT_EQ(JournalDb::instance().loadDayNote(day).note, clockOf(exitA) + QStringLiteral(" — put wall long, +4"));

    // The journal closed its trip 6 s before the duza's trade: not the same round trip.
    const qint64 second = closeJournalTrip();
    ASSERT_GT(second, 0);
    ASSERT_NE(second, first);
    shell->lastJournalTradeClosedMs = QDateTime::currentMSecsSinceEpoch() - 6000;
    emit duza->tradeClosed(DuzaTrade{day.toString(Qt::ISODate), exitB, QStringLiteral("flip short, -12")});
    EXPECT_TRUE(journalNote(second).isEmpty());
    EXPECT_EQ(journalNote(first), QStringLiteral("put wall long, +4"));
    EXPECT_EQ(JournalDb::instance().loadDayNote(day).note,
              clockOf(exitA) + QStringLiteral(" — put wall long, +4\n") + clockOf(exitB)
                  + QStringLiteral(" — flip short, -12"))
        << "two lines, in order";

    // An invalid date adds no line, yet the note still reaches the trade just closed.
    const qint64 third = closeJournalTrip();
    emit duza->tradeClosed(DuzaTrade{QStringLiteral("18/12/2026"), exitB, QStringLiteral("late")});
    EXPECT_EQ(journalNote(third), QStringLiteral("late"));
    EXPECT_EQ(JournalDb::instance().loadDayNote(day).note.count(u'\n'), 1);
}

TEST_F(AutoDuzaWiringTest, TheDockShowsTheDuzasDayLevelsAndLog)
{
    shell->gexLevelCache.insert(QStringLiteral("ES"),
                                {DorizarGexLevel{4900.0, QStringLiteral("PW"), DorizarGexLevel::PutWall}});
    shell->onAddAutoDuzaPanel();
    ASSERT_NE(shell->autoDuzaDock, nullptr);
    ASSERT_NE(shell->autoDuzaWindow, nullptr);
    EXPECT_EQ(shell->autoDuzaDock->objectName(), QStringLiteral("auto-duza-panel"));
    EXPECT_EQ(shell->autoDuzaDock->widget(), shell->autoDuzaWindow.data());
    ASSERT_NE(shell->autoDuza, nullptr) << "opening the dock makes the duza";

    emit tradeBus->tradesReceived({TradeTick{QStringLiteral("ES"), 4950.0, 1, true, 0}});
    testing_support::deliverQueuedCalls();
    emit shell->autoDuza->logLine(QStringLiteral("resting a buy at the put wall"));

    AutoDuzaWindow* window = shell->autoDuzaWindow;
    window->resize(420, 300);
    const QImage shot = window->grab().toImage();
    EXPECT_FALSE(shot.isNull());
    const auto* levels = window->findChild<QLabel*>(QStringLiteral("auto-duza-levels"));
    ASSERT_NE(levels, nullptr);
    EXPECT_TRUE(levels->text().contains(QStringLiteral("the put wall"))) << levels->text().toStdString();
    EXPECT_TRUE(levels->text().contains(QStringLiteral("4900.00")));
    const auto* log = window->findChild<QTextBrowser*>(QStringLiteral("auto-duza-log"));
    ASSERT_NE(log, nullptr);
    EXPECT_TRUE(log->toPlainText().contains(QStringLiteral("resting a buy at the put wall")));

    shell->onAddAutoDuzaPanel();
    EXPECT_EQ(shell->findChildren<AutoDuzaWindow*>().size(), 1) << "made once";
}

} // namespace
} // namespace veltrane
