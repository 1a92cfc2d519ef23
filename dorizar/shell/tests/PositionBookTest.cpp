/*
 * Checks how fills become positions, saved state, journal trips and profit figures, first through
 * the free functions and then through a whole shell window. A fill enters at showFillToast, which
 * journals it, books it in the live book when its account is neither paper nor simulated, and
 * notifies the user when the window is in the background. The journal's commit and the book's save
 * come later, so tests settle or flush before they read results that depend on them. The later
 * tests compare the panel, the journal, the session strip and the ladders, which must agree on one
 * figure. TradeStore, WinShell and the two test clocks are shared by the whole process, so the
 * fixture resets them around each test.
 */
#include "shell/MainShellWindow.h"
#include "shell/ShellTradeDockState.h"

#include "dom/DomV2Window.h"
#include "journal/TradeStore.h"
#include "marketdata/DepthBook.h"
#include "marketdata/Symbols.h"
#include "paper/PaperZorevavEngine.h"
#include "services/WinShell.h"
#include "shell/PositionBook.h"
#include "shell/ShellOrderState.h"
#include "shell/ShellTrayState.h"
#include "shell/ShellOrderHelpers.h"
#include "zorevav/PositionsModel.h"
#include "zorevav/PositionsWindow.h"

#include "ShellTestSupport.h"

#include <QDateTime>
#include <QFile>
#include <QLabel>
#include <QSettings>
#include <QSystemTrayIcon>
#include <QStatusBar>
#include <QTimeZone>

#include <cmath>
#include <memory>

namespace veltrane {
namespace {

// One row of fill input. The quantity is unsigned and `buy` carries the direction, so a sell of 5
// is {false, 5}, not -5.
struct BookFill {
    const char* symbol;
    bool buy;
    int qty;
    double price;
};

// Signed net quantity drives the rules here. Buying 2 at 5000 and 2 at 5002 gives 4 at (2*5000 +
// 2*5002) / 4 = 5001. Selling part of that leaves the average alone, while selling 5 against a
// long 2 leaves -3, and those 3 were opened by the last fill, so its price of 5010 becomes the
// average.
TEST(LiveFillBookTest, FillsBuildTheNetPositionAndItsAverage)
{
    struct Case {
        const char* name;
        std::vector<BookFill> fills;
        LiveBookEntry start;  // qty 0: no entry before the fills
        int qty;              // 0: no entry after
        double average;
    };
    const Case cases[] = {
        {"opening", {{"ES", true, 2, 5000}}, {}, 2, 5000},
        {"adding averages", {{"ES", true, 2, 5000}, {"ES", true, 2, 5002}}, {}, 4, 5001},
        {"closing removes", {{"ES", true, 2, 5000}, {"ES", true, 2, 5002}, {"ES", false, 4, 5003}}, {}, 0, 0},
        {"through zero takes the fill price", {{"ES", true, 2, 5000}, {"ES", false, 5, 5010}}, {}, -3, 5010},
        {"reducing keeps the average", {{"ES", false, 1, 5010}}, {4, 5001}, 3, 5001},
        {"broker-owned is left alone", {{"ES", true, 3, 5010}}, {3, 5000, 0, false, true}, 3, 5000},
        {"quantity 0 books nothing", {{"ES", true, 0, 5000}}, {}, 0, 0},
        {"price 0 books nothing", {{"ES", true, 1, 0}}, {}, 0, 0},
        {"letter case shares one entry", {{"es", true, 1, 5000}, {"ES", true, 1, 5000}}, {}, 2, 5000},
    };
    // A new book for each row, so a position left by one case can't feed the next.
    for (const Case& c : cases) {
        LiveFillBook book;
        if (c.start.qty != 0)
            book.insert(QStringLiteral("ES"), c.start);
        for (const BookFill& f : c.fills)
            applyFillToBook(&book, QString::fromLatin1(f.symbol), f.buy, f.qty, f.price);
        // A flat position is the absence of an entry, not an entry with quantity 0. Code that
        // walks the book can rely on that.
        if (c.qty == 0) {
            EXPECT_TRUE(book.isEmpty()) << c.name;
            continue;
        }
        // Exactly one entry also proves that "es" and "ES" were folded into the same key, which is
        // the upper-case one read below.
        ASSERT_EQ(book.size(), 1) << c.name;
        EXPECT_EQ(book.value(QStringLiteral("ES")).qty, c.qty) << c.name;
        EXPECT_DOUBLE_EQ(book.value(QStringLiteral("ES")).avgPrice, c.average) << c.name;
    }
    // A null book must be accepted and ignored; the call passes if it returns without crashing.
    applyFillToBook(nullptr, QStringLiteral("ES"), true, 1, 1.0);
}

// The match depends on letter case, unlike the book's own symbol lookup, so a symbol has to be in
// upper case before it is tested.
TEST(LiveFillBookTest, OptionLegSymbolsAreMarkedByCallOrPutInUpperCase)
{
    EXPECT_TRUE(isOptionLegSymbol(QStringLiteral("ES_CALL_5000")));
    EXPECT_TRUE(isOptionLegSymbol(QStringLiteral("SPY_PUT_450")));
    EXPECT_FALSE(isOptionLegSymbol(QStringLiteral("es_call_5000")));
    EXPECT_FALSE(isOptionLegSymbol(QStringLiteral("ESZ5")));
}

TEST(LiveFillBookTest, JsonKeepsEveryFieldAndDropsDamagedEntries)
{
    LiveFillBook book;
    // The two entries differ in sign, broker figure and both flags, so a field lost or swapped on
    // the way through JSON breaks the equality check.
    book.insert(QStringLiteral("ES"), LiveBookEntry{-3, 5010.25, 0, false, false});
    book.insert(QStringLiteral("NQ"), LiveBookEntry{2, 18000.5, -125.0, true, true});
    bool ok = false;
    EXPECT_EQ(liveFillBookFromJson(liveFillBookJson(book), &ok), book);
    EXPECT_TRUE(ok);

    // Three entries with one usable: a fractional quantity and an empty symbol are dropped, while
    // "nq" is kept and stored as "NQ".
    const QByteArray damaged = R"({"version":1,"positions":[{"symbol":"ES","qty":1.5,"avgPrice":5000},
        {"symbol":"","qty":1,"avgPrice":5000},{"symbol":"nq","qty":-1,"avgPrice":18000}]})";
    const LiveFillBook read = liveFillBookFromJson(damaged, &ok);
    // `ok` speaks for the document as a whole. Dropped entries leave it true, and text that isn't
    // JSON turns it false, which lets a caller tell an empty book from an unreadable one.
    EXPECT_TRUE(ok);
    ASSERT_EQ(read.size(), 1);
    EXPECT_EQ(read.value(QStringLiteral("NQ")).qty, -1);
    liveFillBookFromJson("not json", &ok);
    EXPECT_FALSE(ok);
}

using testing_support::newYork;

// From 18:00 New York time a moment belongs to the next calendar date. 17:59 on 7 August is still
// the 7th and 18:00 is already the 8th, although the 7th is a Friday: the date moves by one day
// with no skip over the weekend.
TEST(TradeDayTest, TheTradeDayTurnsAt1800NewYork)
{
    struct Case {
        const char* name;
        // The moment may be in any time zone. 22:30 UTC on 7 August is 18:30 in New York, so its
        // trade date is the 8th.
        QDateTime moment;
        QDate tradeDate;
    };
    const Case cases[] = {
        {"afternoon", newYork(2026, 8, 7, 17, 59), QDate(2026, 8, 7)},
        {"evening", newYork(2026, 8, 7, 18, 0), QDate(2026, 8, 8)},
        {"winter evening", newYork(2026, 1, 15, 18, 30), QDate(2026, 1, 16)},
        {"UTC late night is New York evening", QDateTime(QDate(2026, 8, 7), QTime(22, 30), Qt::UTC),
         QDate(2026, 8, 8)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(newYorkTradeDate(c.moment), c.tradeDate) << c.name;

    // The start is the latest 18:00 at or before the moment: noon on the 7th goes back to the
    // evening of the 6th, and 19:00 on the 7th goes back one hour.
    EXPECT_EQ(tradeDayStartMs(newYork(2026, 8, 7, 12, 0).toMSecsSinceEpoch()),
              newYork(2026, 8, 6, 18, 0).toMSecsSinceEpoch());
    EXPECT_EQ(tradeDayStartMs(newYork(2026, 8, 7, 19, 0).toMSecsSinceEpoch()),
              newYork(2026, 8, 7, 18, 0).toMSecsSinceEpoch());
    // Across the spring change the start is still 18:00 local.
    EXPECT_EQ(tradeDayStartMs(newYork(2026, 3, 9, 9, 0).toMSecsSinceEpoch()),
              newYork(2026, 3, 8, 18, 0).toMSecsSinceEpoch());
}

// A shell whose desktop surroundings are replaced by recorders: notifications and balloons land in
// lists, and the test decides whether the window counts as in the background and whether
// notifications work.
class PositionBookShellTest : public testing_support::SkippedStartupShellFixture {
protected:
    void SetUp() override
    {
        // The base set-up comes first because it makes the shell whose state is changed below.
        SkippedStartupShellFixture::SetUp();
        TradeStore::instance().clearTradesForTests();
        shell->orderState->inBackgroundProbe = [this] { return background; };
        WinShell::instance().setBackgroundProbe([this] { return background; });
        // Stands in for the desktop's notifications. The attempt is recorded before the result is
        // returned, so a failed one counts in `notifications` too. The refusal callback is kept so
        // that a test can refuse a notification after it was accepted.
        WinShell::instance().setToastSender([this](const QString& title, const QString& body, int,
                                                   const WinShell::ToastRefused& refused) {
            refuseLastNotification = refused;
            notifications.append(title + QStringLiteral(" | ") + body);
            return notificationsWork;
        });
        // Balloons need a tray icon, as on a desktop that has a tray.
        shell->trayState->trayIcon = new QSystemTrayIcon(shell.get());
        // The display time is joined to the text, so one string comparison covers title, body and
        // milliseconds.
        shell->trayState->trayBalloon = [this](const QString& title, const QString& body, int, int ms) {
            balloons.append(QStringLiteral("%1 | %2 | %3").arg(title, body).arg(ms));
        };
    }

    void TearDown() override
    {
        // These hooks capture this fixture but live in a process-wide object. Left in place, they
        // would be called after the fixture is gone.
        WinShell::instance().setToastSender({});
        WinShell::instance().setBackgroundProbe({});
        setTradeDayClock({});
        setDepthClockMs(0);
        TradeStore::instance().clearTradesForTests();
        SkippedStartupShellFixture::TearDown();
    }

    // Puts a positions window straight into the dock state without building the dock. The model
    // belongs to that window, so the pointer is good only as long as the window lives.
    PositionsModel* givePositionsPanel()
    {
        shell->tradeDockState->positionsWindow = new PositionsWindow(nullptr, shell.get());
        return shell->tradeDockState->positionsWindow->model();
    }

    // Sends one fill on the LIVE account with no reported fee, then waits for its bookkeeping.
    // Repeated calls share one order id, and they still count as separate fills.
    void liveFill(const char* symbol, bool buy, int qty, double price)
    {
        shell->showFillToast(QString::fromLatin1(symbol), buy, qty, price, 0.0, QStringLiteral("veltrane-000001"),
                             price, QStringLiteral("LIVE"), false);
        // Booked in turn: the journal's commit, then the live book's save.
        settleLiveFills(shell.get());
    }

    // The probes read this at the time of each call, so a test can move the window to the back or
    // front between fills.
    bool background = false;
    bool notificationsWork = true;
    QStringList notifications;
    // Belongs to the latest notification; the next one sent overwrites it.
    WinShell::ToastRefused refuseLastNotification;
    QStringList balloons;
};

// Two buys in the same account and symbol make one trip with two entry fills, while the book holds
// a single entry of 2 at 5001.
TEST_F(PositionBookShellTest, LiveFillsAreJournaledUnderTheirBookAndKeptInTheLiveBook)
{
    liveFill("ES", true, 1, 5000.0);
    liveFill("ES", true, 1, 5002.0);
    EXPECT_EQ(shell->liveFillBook.value(QStringLiteral("ES")), (LiveBookEntry{2, 5001.0, 0, false, false}));
    const QList<JournalTrade> trades = TradeStore::instance().trades(TradeFilter{});
    ASSERT_EQ(trades.size(), 1);
    EXPECT_EQ(trades.first().account, QStringLiteral("LIVE"));
    EXPECT_EQ(trades.first().entryFills.size(), 2);
    EXPECT_EQ(trades.first().entryFills.first().orderId, QStringLiteral("veltrane-000001"));
}

// Account names are matched without regard to case, and a name such as "Sim-2" counts as simulated
// too. The four fills make three trips: PAPER with paper, SIM, and Sim-2.
TEST_F(PositionBookShellTest, PaperAndSimFillsNeverReachTheLiveBook)
{
    for (const char* book : {"PAPER", "paper", "SIM", "Sim-2"})
        shell->showFillToast(QStringLiteral("ES"), true, 1, 5000.0, 0, QString(), 0, QString::fromLatin1(book), false);
    EXPECT_TRUE(shell->liveFillBook.isEmpty());
    // Every fill is journaled; an account is one trip key whatever its case, so "PAPER" and
    // "paper" share a trip.
    const QList<JournalTrade> trips = TradeStore::instance().trades(TradeFilter{});
    EXPECT_EQ(trips.size(), 3);
    qsizetype fills = 0;
    for (const JournalTrade& trip : trips)
        fills += trip.entryFills.size();
    EXPECT_EQ(fills, 4);
}

TEST_F(PositionBookShellTest, TheLiveBookSurvivesARestart)
{
    liveFill("ES", false, 3, 5010.0);
    liveFill("NQ", true, 1, 18000.0);
    // The old shell is destroyed before the new one is built, so the position can only come back
    // from what was saved. The new shell doesn't have the background probe installed by SetUp.
    shell.reset();
    shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, true);
    EXPECT_EQ(shell->liveFillBook.value(QStringLiteral("ES")), (LiveBookEntry{-3, 5010.0, 0, false, false}));
    EXPECT_EQ(shell->netPositionQty(QStringLiteral("nq")), 1);
    shell->createPositionsDock();
    ASSERT_NE(shell->tradeDockState->positionsWindow, nullptr);
    PositionsModel* model = shell->tradeDockState->positionsWindow->model();
    // The dock was created after the book was restored, so building the panel has to pick up
    // positions that already exist.
    const int row = model->rowForSymbol(QStringLiteral("ES"));
    ASSERT_GE(row, 0) << "the positions table shows the restored live position";
    EXPECT_EQ(model->row(row).quantity, -3);
    EXPECT_TRUE(model->row(row).brokerFed);

    // Closing the position is saved too: the next start finds it flat.
    shell->orderState->inBackgroundProbe = [] { return false; };
    // Buying 3 against -3 gives 0, which removes the entry; the save must write that removal, or
    // the next start would bring the short back.
    liveFill("ES", true, 3, 5000.0);
    shell.reset();
    shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, true);
    EXPECT_FALSE(shell->liveFillBook.contains(QStringLiteral("ES")));
}

TEST_F(PositionBookShellTest, AnUnreadableSavedBookIsReportedAndNotGuessed)
{
    const QString path = temp_.filePath(QStringLiteral("book.json"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{ torn");
    file.close();
    shell->orderState->liveFillBookPath = path;
    // Called by hand because the path was changed after the shell had started.
    restoreLiveFillBook(shell.get());
    EXPECT_TRUE(shell->liveFillBook.isEmpty());
    EXPECT_TRUE(shell->statusBar()->currentMessage().startsWith(QStringLiteral("I could not read the saved live")));
    EXPECT_TRUE(logged("live fill book: cannot read"));
}

// A failed save must not undo the fill in memory: risk figures still need the position, so the
// entry stays while the status bar and the log report the failure.
TEST_F(PositionBookShellTest, AFailedSaveLeavesTheOldFileAndTellsTheUser)
{
    shell->orderState->liveFillBookPath = temp_.filePath(QStringLiteral("missing-dir/blocked"));
    // A file where the folder should be makes the write fail.
    QFile blocker(temp_.filePath(QStringLiteral("missing-dir")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    liveFill("ES", true, 1, 5000.0);
    EXPECT_EQ(shell->liveFillBook.value(QStringLiteral("ES")).qty, 1) << "still tracked for risk";
    EXPECT_TRUE(shell->statusBar()->currentMessage().startsWith(QStringLiteral("I could not save the live")));
    EXPECT_TRUE(logged("live fill book: cannot write"));
}

// Accepting a notification isn't final. A later refusal shows the balloon for the fill it belonged
// to, and from then on fills go straight to the balloon.
TEST_F(PositionBookShellTest, AFillNotificationRefusedLaterShowsTheBalloonForThatFill)
{
    background = true;
    liveFill("NQ", false, 1, 18000.0);
    ASSERT_EQ(notifications.size(), 1);
    EXPECT_TRUE(balloons.isEmpty()) << "sent; the desktop has not answered yet";
    refuseLastNotification();
    EXPECT_EQ(balloons, QStringList{QStringLiteral("Fill | SELL 1 NQ @ 18000.00 | 6000")});
    liveFill("NQ", false, 1, 18001.0);
    EXPECT_EQ(notifications.size(), 1) << "no second try after the refusal";
    EXPECT_EQ(balloons.size(), 2);
}

// The first failed attempt is recorded, which makes two notifications with the paper one. The
// second NQ fill skips the sender, so the count stays at 2 while both NQ fills get a balloon.
TEST_F(PositionBookShellTest, BackgroundFillsNotifyAndFallBackToTheTrayAfterAFailure)
{
    background = true;
    shell->showFillToast(QStringLiteral("ES"), true, 2, 5000.5, 0, QString(), 0, QStringLiteral("PAPER"), false);
    settleLiveFills(shell.get());
    EXPECT_EQ(notifications, QStringList{QStringLiteral("Paper fill | BUY 2 ES @ 5000.50")});
    notificationsWork = false;
    liveFill("NQ", false, 1, 18000.0);
    liveFill("NQ", false, 1, 18001.0);
    EXPECT_EQ(notifications.size(), 2) << "no second try after the failure";
    EXPECT_EQ(balloons, (QStringList{QStringLiteral("Fill | SELL 1 NQ @ 18000.00 | 6000"),
                                     QStringLiteral("Fill | SELL 1 NQ @ 18001.00 | 6000")}));
    background = false;
    liveFill("NQ", true, 2, 18000.0);
    EXPECT_EQ(balloons.size(), 2) << "nothing while the window is in front";
}

// The last argument says whether the fee was reported with the fill. The journal notes the origin:
// 1 for a reported fee, 2 for the schedule, 0 when neither gives one.
TEST_F(PositionBookShellTest, CommissionComesFromTheOverrideOrTheSchedule)
{
    testing_support::TestSettings().setValue(QStringLiteral("risk/commission_schedule"), QStringLiteral("ES = 2.25"));
    shell->showFillToast(QStringLiteral("ESZ5"), true, 2, 5000.0, 0, QString(), 0, QStringLiteral("LIVE"), false);
    shell->showFillToast(QStringLiteral("ESZ5"), true, 1, 5000.0, 1.1, QString(), 0, QStringLiteral("LIVE"), true);
    // A broker's rebate sign is not a credit; an unreadable reported fee falls back to the schedule.
    shell->showFillToast(QStringLiteral("ESZ5"), true, 1, 5000.0, -0.85, QString(), 0, QStringLiteral("LIVE"), true);
    shell->showFillToast(QStringLiteral("ESZ5"), true, 1, 5000.0, std::nan(""), QString(), 0, QStringLiteral("LIVE"),
                         true);
    shell->showFillToast(QStringLiteral("CL"), true, 1, 70.0, 0, QString(), 0, QStringLiteral("LIVE"), false);
    TradeFilter es;
    es.symbol = QStringLiteral("ESZ5");
    // The four buys stay in one open trip, so the fills can be read in the order they were sent.
    const QList<JournalFill> fills = TradeStore::instance().trades(es).first().entryFills;
    ASSERT_EQ(fills.size(), 4);
    // The schedule is per contract and its ES entry covers ESZ5: 2 * 2.25 = 4.5.
    EXPECT_DOUBLE_EQ(fills[0].fee, 4.5);
    EXPECT_EQ(fills[0].feeSource, 2);
    EXPECT_DOUBLE_EQ(fills[1].fee, 1.1);
    EXPECT_EQ(fills[1].feeSource, 1);
    // The reported -0.85 is stored as a cost of 0.85.
    EXPECT_DOUBLE_EQ(fills[2].fee, 0.85);
    EXPECT_EQ(fills[2].feeSource, 1);
    EXPECT_DOUBLE_EQ(fills[3].fee, 2.25);
    EXPECT_EQ(fills[3].feeSource, 2);
    TradeFilter cl;
    cl.symbol = QStringLiteral("CL");
    // CL has no line in the schedule and no reported fee, so its source is 0.
    EXPECT_EQ(TradeStore::instance().trades(cl).first().entryFills.first().feeSource, 0);
}

// The sum is signed: 1 on paper and -3 live give -2. The lookup ignores case, and an unknown
// symbol gives 0.
TEST_F(PositionBookShellTest, NetQuantitySumsPaperOptionsPaperAndLive)
{
    PaperZorevavEngine* paper = shell->ensurePaperEngine();
    testing_support::holdPaperPosition(*paper, QStringLiteral("ES"), 1, 5000.0);
    shell->liveFillBook.insert(QStringLiteral("ES"), LiveBookEntry{-3, 5000.0});
    EXPECT_EQ(shell->netPositionQty(QStringLiteral("es")), -2);
    EXPECT_EQ(shell->netPositionQty(QStringLiteral("NQ")), 0);
}

// The panel has one row for a symbol, and a paper row already there is not overwritten by a live
// position. The live one is logged instead and still counts for risk.
TEST_F(PositionBookShellTest, LivePositionInASymbolWithAPaperRowIsWarnedAndStillCounted)
{
    PositionsModel* model = givePositionsPanel();
    model->applyFill(QStringLiteral("ES"), QStringLiteral("BUY"), 1, 5000.0, 50.0);
    liveFill("ES", false, 2, 5001.0);
    EXPECT_TRUE(logged("Positions panel already holds a PAPER row for ES — the live broker position (-2 @ 5001) is "
                       "tracked for risk but not shown"));
    const int row = model->rowForSymbol(QStringLiteral("ES"));
    ASSERT_GE(row, 0);
    EXPECT_EQ(model->row(row).quantity, 1);
    EXPECT_FALSE(model->row(row).brokerFed);
    // The paper row was put into the model and not into the paper engine, so its 1 isn't part of
    // the sum: the result is -2, not -1.
    EXPECT_EQ(shell->netPositionQty(QStringLiteral("ES")), -2);

    liveFill("NQ", true, 1, 18000.0);
    const int live = model->rowForSymbol(QStringLiteral("NQ"));
    ASSERT_GE(live, 0);
    EXPECT_TRUE(model->row(live).brokerFed);
}

// The broker's figure is the base and later price moves are added to it. From 70.00 to 70.50 on 2
// contracts adds 0.5 * 2 times the point value to -35.
TEST_F(PositionBookShellTest, ABrokerPositionsFiguresAllReadThePositionsPanelsOneRule)
{
    PositionsModel* model = givePositionsPanel();
    // The broker reports -35 on 2 CL at 70.00; a print at 70.50 follows.
    shell->liveFillBook.insert(QStringLiteral("CL"), LiveBookEntry{2, 70.0, -35.0, true, false});
    shell->reconcileLivePosition(QStringLiteral("CL"));
    const int row = model->rowForSymbol(QStringLiteral("CL"));
    ASSERT_GE(row, 0);
    model->markRow(row, 70.5);
    const double panel = model->row(row).openPnl;
    ASSERT_NEAR(panel, -35.0 + 0.5 * 2 * pointValueFor(QStringLiteral("CL")), 1e-6);
    EXPECT_NEAR(shell->aggregateOpenPnl(), panel, 1e-6) << "the strip's OPEN and the lockout";
    const MainShellWindow::OpenPositionSnapshot snapshot = shell->openPositionSnapshot(QStringLiteral("cl"));
    EXPECT_TRUE(snapshot.hasPnl);
    EXPECT_NEAR(snapshot.pnl, panel, 1e-6) << "the ladder's session box";

    // Without the panel's row the broker's report is the one figure.
    shell->tradeDockState->positionsWindow->deleteLater();
    // deleteLater leaves the window alive until events are processed, so the pointer is cleared
    // here to make the shell work without a panel at once.
    shell->tradeDockState->positionsWindow = nullptr;
    EXPECT_DOUBLE_EQ(shell->aggregateOpenPnl(), -35.0);
}

TEST_F(PositionBookShellTest, ABrokerPositionsJournalRowReadsThePanelsFigure)
{
    PositionsModel* model = givePositionsPanel();
    liveFill("CL", true, 2, 70.0);
    ASSERT_TRUE(shell->liveFillBook.contains(QStringLiteral("CL")));
    // The broker's report differs from what the fills make of the last print.
    LiveBookEntry& entry = shell->liveFillBook[QStringLiteral("CL")];
    // Changed in place, so the panel knows nothing of it until the reconcile call below.
    entry.brokerPnl = -35.0;
    entry.hasBrokerPnl = true;
    shell->reconcileLivePosition(QStringLiteral("CL"));
    const int row = model->rowForSymbol(QStringLiteral("CL"));
    ASSERT_GE(row, 0);
    model->markRow(row, 70.5);
    shell->onTradeTickContext({TradeTick{QStringLiteral("CL"), 70.5, 1, true, 0}});

    const double panel = model->row(row).openPnl;
    ASSERT_EQ(TradeStore::instance().openTrips().size(), 1);
    const JournalTrade& live = TradeStore::instance().openTrips().cbegin()->trade;
    ASSERT_EQ(live.symbol, QStringLiteral("CL"));
    // Worked out from the fills alone, this would lack the broker's -35 and differ from the panel.
    EXPECT_NEAR(live.grossPnl, panel, 1e-6) << "the journal's live row";
    EXPECT_NEAR(shell->aggregateOpenPnl(), panel, 1e-6) << "the strip's OPEN and the lockout";
}

// Paper and live amounts add up. NQ gains 10 points * 20 = 200, CL brings the broker's -35, and ES
// counts only once a print arrives: short 2 from 5000 to 4998 at 50 a point is +200.
TEST_F(PositionBookShellTest, OpenPnlTakesPaperRowsAndTheLiveBookMarkedToMarket)
{
    PositionsModel* model = givePositionsPanel();
    model->applyFill(QStringLiteral("NQ"), QStringLiteral("BUY"), 1, 18000.0, 20.0);
    model->markRow(model->rowForSymbol(QStringLiteral("NQ")), 18010.0);
    const double paperRow = model->row(model->rowForSymbol(QStringLiteral("NQ"))).openPnl;
    ASSERT_DOUBLE_EQ(paperRow, 200.0);

    shell->liveFillBook.insert(QStringLiteral("ES"), LiveBookEntry{-2, 5000.0});
    shell->liveFillBook.insert(QStringLiteral("CL"), LiveBookEntry{1, 70.0, -35.0, true, false});
    shell->liveFillBook.insert(QStringLiteral("GC"), LiveBookEntry{1, 2000.0});  // no mark: nothing
    EXPECT_DOUBLE_EQ(shell->aggregateOpenPnl(), 200.0 - 35.0);
    noteLastTradePrice(shell.get(), QStringLiteral("es"), 4998.0);
    EXPECT_DOUBLE_EQ(shell->aggregateOpenPnl(), 200.0 - 35.0 + 200.0);

    const MainShellWindow::OpenPositionSnapshot gold = shell->openPositionSnapshot(QStringLiteral("GC"));
    EXPECT_TRUE(gold.hasPosition);
    // A position without a price has an unknown result, which is reported as such and not as a
    // profit of 0.
    EXPECT_FALSE(gold.hasPnl);
    const MainShellWindow::OpenPositionSnapshot es = shell->openPositionSnapshot(QStringLiteral("es"));
    EXPECT_EQ(es.qty, -2);
    EXPECT_DOUBLE_EQ(es.pnl, 200.0);
    noteLastTradePrice(shell.get(), QStringLiteral("NQ"), 18020.0);
    const MainShellWindow::OpenPositionSnapshot nq = shell->openPositionSnapshot(QStringLiteral("NQ"));
    EXPECT_TRUE(nq.hasPnl);
    // The row was last marked at 18010, but the snapshot uses the newer print: 20 points * 20 =
    // 400.
    EXPECT_DOUBLE_EQ(nq.pnl, 400.0) << "the table row re-marked by the last print";
    EXPECT_FALSE(shell->openPositionSnapshot(QString()).hasPosition);
}

// The trade day at noon on 7 August began at 18:00 on the 6th, so the trip closed at 17:00 is
// outside it and those at 19:00 are inside. Of the latter, PAPER's -500 and LIVE's -5000 count and
// SIM's +100 doesn't, which gives -5500.
TEST_F(PositionBookShellTest, TheSessionsRealisedFigureLeavesDrillsOutAndIsOneForTheLockoutAndTheStrip)
{
    const int64_t now = newYork(2026, 8, 7, 12, 0).toMSecsSinceEpoch();
    // Two clocks are at work: this one decides which trade day is current, and the depth clock
    // stamps the fills.
    setTradeDayClock([now] { return now; });
    const int64_t yesterday = newYork(2026, 8, 6, 17, 0).toMSecsSinceEpoch();
    const int64_t today = newYork(2026, 8, 6, 19, 0).toMSecsSinceEpoch();
    // Nothing closed yet: no drawdown, and never a negative zero.
    shell->tickSessionClock();
    EXPECT_EQ(shell->drawdownLabel->text(), QStringLiteral("DD $0.00"));
    // Fills take their time from the depth clock.
    setDepthClockMs(yesterday);
    const auto trip = [&](const char* book, double exit) {
        shell->showFillToast(QStringLiteral("ES"), true, 1, 5000.0, 0, QString(), 0, QString::fromLatin1(book), false);
        shell->showFillToast(QStringLiteral("ES"), false, 1, exit, 0, QString(), 0, QString::fromLatin1(book), false);
        // The close counts once the writer stored it.
        TradeStore::instance().flushWrites();
    };
    trip("PAPER", 5001.0);  // closed before the trade day began
    setDepthClockMs(today);  // 19:00 New York: the trade day, before midnight anywhere west of Asia
    trip("PAPER", 4990.0);  // -500
    trip("SIM", 5002.0);    // a replay drill's +100 is left out
    trip("LIVE", 4900.0);   // -5000
    EXPECT_DOUBLE_EQ(shell->todaySimPnl(), -5500.0) << "the lockout's figure at start and on its badge";
    shell->tickSessionClock();
    EXPECT_EQ(shell->dayPnlLabel->text(), QStringLiteral("DAY -$5500.00"));
    // Both counted trips lose, so the running total never rises above its start at 0 and the
    // drawdown equals the day's loss.
    EXPECT_EQ(shell->drawdownLabel->text(), QStringLiteral("DD -$5500.00"));
}

TEST_F(PositionBookShellTest, LaddersGetTheirSymbolsSessionFigures)
{
    const int64_t now = newYork(2026, 8, 7, 12, 0).toMSecsSinceEpoch();
    setTradeDayClock([now] { return now; });
    setDepthClockMs(now);
    shell->showFillToast(QStringLiteral("ES"), true, 2, 5000.0, 0, QString(), 0, QStringLiteral("PAPER"), false);
    shell->showFillToast(QStringLiteral("ES"), false, 2, 5001.0, 0, QString(), 0, QStringLiteral("PAPER"), false);
    // The closed trip has to be stored before the ladders' figures are gathered.
    TradeStore::instance().flushWrites();
    shell->liveFillBook.insert(QStringLiteral("ES"), LiveBookEntry{1, 5000.0, 25.0, true, false});

    shell->tradeDockState->domV2Window = new DomV2Window(nullptr, shell.get());
    shell->tradeDockState->domV2Window->setSymbol(QStringLiteral("ES"));
    auto* extra = new DomV2Window(nullptr, shell.get());
    // A second ladder on a symbol with no trades and no position shows that ES figures don't spill
    // over to other ladders.
    extra->setSymbol(QStringLiteral("NQ"));
    MainShellWindow::ExtraPanel entry;
    entry.window = extra;
    entry.kind = QStringLiteral("domV2");
    shell->extraPanels.append(entry);

    shell->pushDomSessionStats();
    const SymbolSessionStats& es = shell->tradeDockState->domV2Window->parts().stats.sessionStats();
    // The closed paper trip gives 1 trade and 1 point * 2 contracts * 50 = 100 net, while the open
    // position and its 25 come from the live book.
    EXPECT_EQ(es.trades, 1);
    EXPECT_DOUBLE_EQ(es.net, 100.0);
    EXPECT_TRUE(es.positionOpen);
    EXPECT_TRUE(es.unrealizedKnown);
    EXPECT_DOUBLE_EQ(es.unrealizedPnl, 25.0);
    EXPECT_EQ(extra->parts().stats.sessionStats().trades, 0);
    EXPECT_FALSE(extra->parts().stats.sessionStats().positionOpen);
}

} // namespace
} // namespace veltrane
