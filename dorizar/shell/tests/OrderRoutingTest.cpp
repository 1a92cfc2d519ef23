// The order ticket's routing: the route query, the ticket's route state, which receiver
// takes a ticket, the stored ClOrdID counter and the refusals before anything is encoded.

#include "shell/MainShellWindow.h"

#include "audio/SoundEngine.h"
#include "brokers/RithmicSession.h"
#include "fix/FixSession.h"
#include "shell/OrderRegistry.h"
#include "shell/OrderRoute.h"
#include "shell/ShellOrderState.h"
#include "shell/ShellTradeDockState.h"
#include "shell/ShellOrderHelpers.h"
#include "zorevav/OrderEntryWindow.h"

#include "GuiThreadWorkRecorder.h"
#include "ShellTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTemporaryDir>

#include <memory>

namespace veltrane {
namespace {

// Gives each test a temporary folder and a shell whose order-number counter lives in it.
// GoogleTest builds a new fixture object per test, so the counter starts from nothing. A second
// shell made inside one test keeps the folder and so stands for the next run of the program.
class OrderRoutingTest : public testing_support::ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        // The sound engine is one shared instance, so an event raised by an earlier test could
        // otherwise satisfy the check for order_reject.
        SoundEngine::instance().clearRaisedEvents();
        shell = makeShell();
    }

    void TearDown() override
    {
        // The shell goes first, while the base fixture and the temporary folder still exist.
        shell.reset();
        ShellFixture::TearDown();
    }

    std::unique_ptr<MainShellWindow> makeShell()
    {
        auto made = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, true);
        // The path is replaced after construction and before a number is taken, so the shell
        // counts in the test's own folder.
        made->orderState->clOrdNumberFile = dir.filePath(QStringLiteral("clordid_seq.dat"));
        return made;
    }

    // The route as the shell sees it: the session reported Online (no acceptor behind it).
    void reportOnline()
    {
        // The session object has to exist before its signal can be emitted. The emission changes
        // what the shell believes, while the session itself stays logged off.
        shell->setupFixSession(FixSessionConfig{}, false);
        emit shell->fixSession->stateChanged(FixSession::Online);
    }

    // Sends a fixed day order, BUY 2 at limit 5000. True means the broker route dealt with the
    // ticket, even by refusing it; false means no live route was there to take it.
    bool routeToBroker(const QString& symbol, double tp = 0, double sl = 0)
    {
        return shell->routeTicketToBroker(symbol, QStringLiteral("BUY"), 2, 5000, 0, QStringLiteral("LIMIT"),
                                          QStringLiteral("DAY"), tp, sl);
    }

    // The next order's number once the file covers it (the writer is waited for here); 0 when
    // the counter refused it.
    qint64 takeNumber()
    {
        // Numbers start at 1, so 0 can stand for a callback that did not deliver one. The callback
        // writes to this local by reference, so on Waiting the flush has to let it run before the
        // return.
        qint64 taken = 0;
        if (takeClOrdNumber(shell.get(), [&](qint64 n) { taken = n; }) == ClOrdNumberTake::Waiting)
            flushClOrdNumbers(shell.get());
        return taken;
    }

    QByteArray counterFile() const
    {
        // A missing file reads as empty bytes, which toLongLong() turns into 0, so a comparison
        // with a number handed out fails plainly.
        QFile file(shell->orderState->clOrdNumberFile);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QString statusLine() const { return shell->statusBar()->currentMessage(); }

    QTemporaryDir dir;
    std::unique_ptr<MainShellWindow> shell;
};

TEST_F(OrderRoutingTest, RouteFollowsTheSessionsThatAreUp)
{
    struct Case {
        const char* name;
        bool rithmicPlant, rithmicIdentity, fix;
        bool live, canBracket, routesEntries;
        const char* routeName;
    };
    // The two live routes are opposites: FIX carries the ticket's entries but no bracket, Rithmic
    // a bracket but not the entries. Rithmic counts as up when both its plant and its identity are
    // there; with the plant alone the result equals "nothing up".
    const Case cases[] = {
        {"nothing up", false, false, false, false, true, false, ""},
        {"FIX online", false, false, true, true, false, true, "FIX"},
        {"Rithmic ready", true, true, false, true, true, false, "Rithmic"},
        {"Rithmic wins over FIX", true, true, true, true, true, false, "Rithmic"},
        {"Rithmic plant up, identity incomplete", true, false, false, false, true, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MainShellWindow::OrderRoute route =
            describeOrderRoute(c.rithmicPlant, c.rithmicIdentity, c.fix);
        EXPECT_EQ(route.live, c.live);
        EXPECT_EQ(route.canBracket, c.canBracket);
        EXPECT_EQ(route.routesEntries, c.routesEntries);
        EXPECT_EQ(route.name, QString::fromUtf8(c.routeName));
        EXPECT_EQ(route.bracketReason.isEmpty(), c.canBracket);
        // An entry reason is due on a live route that does not take entries. "Rithmic ready" has
        // live true and routesEntries false, so the text must be there; "nothing up" is not live,
        // so it must be empty.
        EXPECT_EQ(route.entryReason.isEmpty(), !(c.live && !c.routesEntries));
        // The reasons are worded without the route's name. "FIX" is matched by case, so an
        // ordinary word such as "fixed" would pass.
        for (const QString& reason : {route.bracketReason, route.entryReason}) {
            EXPECT_FALSE(reason.contains(QStringLiteral("rithmic"), Qt::CaseInsensitive));
            EXPECT_FALSE(reason.contains(QStringLiteral("FIX")));
        }
    }
}

TEST_F(OrderRoutingTest, TicketLosesItsBracketFieldsWhileTheFixRouteIsAttached)
{
    auto* ticket = new OrderEntryWindow(nullptr, shell.get());
    // The shell finds the ticket through the dock state, so it is stored there before the sync.
    shell->tradeDockState->orderEntryWindow = ticket;
    shell->syncOrderEntryRoute();
    EXPECT_TRUE(ticket->bracketFieldsEnabled());

    // No sync is called from here on: the state signal alone has to update the open ticket.
    reportOnline();
    EXPECT_FALSE(ticket->bracketFieldsEnabled());
    EXPECT_EQ(ticket->takeProfitBox()->toolTip(), describeOrderRoute(false, false, true).bracketReason);
    EXPECT_FALSE(ticket->liveAccountAttached()) << "the FIX route carries the ticket's entries";

    // Leaving Online is enough to detach the route and give the bracket fields back.
    emit shell->fixSession->stateChanged(FixSession::Reconnecting);
    EXPECT_TRUE(ticket->bracketFieldsEnabled());
}

TEST_F(OrderRoutingTest, PaperTicketNeverReachesTheEncoderOrTheBrokerSession)
{
    shell->setupFixSession(FixSessionConfig{}, false);
    EXPECT_TRUE(shell->routeTicketToPaper(QStringLiteral("ESZ5"), QStringLiteral("BUY"), 2, 5000, 0,
                                          QStringLiteral("LIMIT"), 0, 0));
    EXPECT_FALSE(routeToBroker(QStringLiteral("ESZ5")));
    // Queued work gets its chance to run first; otherwise the checks for absence below could pass
    // merely because nothing had happened yet.
    QCoreApplication::processEvents();
    EXPECT_NE(statusLine(), QStringLiteral("Broker session offline — order not sent"));
    EXPECT_FALSE(QFile::exists(shell->orderState->clOrdNumberFile)) << "no ClOrdID number was taken";
    EXPECT_EQ(orderRegistry(shell.get()).count(), 0);
}

TEST_F(OrderRoutingTest, ClOrdIdCounterIsStoredBeforeUseAndNeverRestartsAcrossRuns)
{
    EXPECT_EQ(takeNumber(), 1);
    EXPECT_EQ(takeNumber(), 2);
    const qint64 stored = counterFile().trimmed().toLongLong();
    // The file holds the first number a later run may use, not the last one taken, so it must be
    // strictly greater than 2.
    EXPECT_GT(stored, 2) << "the file covers every number handed out";

    // The stored value is read before the shell is replaced. The numbers from 3 up to it are
    // skipped by the next run: a gap is accepted, a repeat is not.
    shell = makeShell();
    EXPECT_EQ(takeNumber(), stored) << "the next run starts above every number the last one could use";
}

TEST_F(OrderRoutingTest, TheCounterOpeningRemovesWhatKilledWritesLeftBesideIt)
{
    EXPECT_EQ(takeNumber(), 1);
    // Pending writes are finished before the stray file is planted.
    flushClOrdNumbers(shell.get());
    const QString leftover = shell->orderState->clOrdNumberFile + QStringLiteral(".k1Ll3d");
    {
        QFile file(leftover);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("9");
    }
    shell = makeShell();
    // The new shell got its counter path after construction, so taking a number is what opens the
    // counter here. A result above 1 shows that the clean-up spared the counter file itself.
    EXPECT_GT(takeNumber(), 1);
    EXPECT_FALSE(QFile::exists(leftover));
}

// Once the route is up the counter's blocks are stored ahead by its writer: no order waits
// for the disk, and the file always covers every number handed out.
TEST_F(OrderRoutingTest, ClOrdIdBlocksAreStoredAheadOffTheGuiThreadAndCoverEveryNumber)
{
    reportOnline();
    // The first block has to be on disk before the loop, or its first take could answer Waiting.
    flushClOrdNumbers(shell.get());
    const QByteArray counterName = QFileInfo(shell->orderState->clOrdNumberFile).fileName().toUtf8();
    // Recording starts after the set-up, so the opening of the counter is not part of the tally.
    const testing_support::FileCallRecorder calls;
    for (qint64 expected = 1; expected <= 200; ++expected) {
        qint64 taken = 0;
        // Now means the callback has already run inside the call, which is why the number can be
        // compared straight away.
        ASSERT_EQ(takeClOrdNumber(shell.get(), [&](qint64 n) { taken = n; }), ClOrdNumberTake::Now)
            << "an order waited for the disk";
        ASSERT_EQ(taken, expected);
        ASSERT_GT(counterFile().trimmed().toLongLong(), expected) << "a number the file does not cover went out";
        // The writer lands each block long before half of the one before is used.
        if (expected % 8 == 0)
            flushClOrdNumbers(shell.get());
    }
    EXPECT_EQ(calls.callsOn(counterName), 0) << "the GUI thread wrote the counter";
    // A block still on its way to disk would raise the file's value after it was read, and the
    // next run would then start higher than expected.
    flushClOrdNumbers(shell.get());
    const qint64 stored = counterFile().trimmed().toLongLong();
    shell = makeShell();
    EXPECT_EQ(takeNumber(), stored) << "the next run starts above every number the last one could use";
}

TEST_F(OrderRoutingTest, UnreadableOrUnwritableCounterRefusesToNumberOrders)
{
    struct Case {
        const char* name;
        bool damaged;  // else unwritable
        const char* text;
    };
    const Case cases[] = {
        {"damaged store", true, "cannot be read"},
        {"store cannot be written", false, "could not save the order-number counter"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a shell that has not opened its counter yet, because the file or the
        // path is spoilt before the first take.
        shell = makeShell();
        if (c.damaged) {
            QFile file(shell->orderState->clOrdNumberFile);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("not a number\n");
        } else {
            // A plain file where the folder should be: nothing can be written below it.
            QFile blocker(dir.filePath(QStringLiteral("blocker")));
            ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
            shell->orderState->clOrdNumberFile = dir.filePath(QStringLiteral("blocker/clordid_seq.dat"));
        }
        // The second take matters as much as the first: a refusal must not leave behind a state
        // from which counting starts afresh.
        EXPECT_EQ(takeNumber(), 0);
        EXPECT_EQ(takeNumber(), 0) << "refused every time, never restarted at 1";
        EXPECT_TRUE(statusLine().contains(QString::fromUtf8(c.text))) << statusLine().toStdString();
        if (c.damaged) {
            EXPECT_EQ(counterFile(), QByteArray("not a number\n")) << "the damaged file is left for the user";
        }
    }
}

// Only a whole number ended by its line feed is the counter: a file cut short, or one
// gone after orders were numbered, refuses orders instead of guessing.
TEST_F(OrderRoutingTest, TruncatedOrLostCounterRefusesToNumberOrders)
{
    struct Case {
        const char* name;
        const char* content; // null: the file is gone after a run
        qint64 next;         // 0: refused
        const char* text;
    };
    // The file's value is itself the next number, so an accepted "1234" hands out 1234. The line
    // feed is what proves the write complete: "12" might be the start of a longer number, and a
    // lone "\r" does not end the line.
    const Case cases[] = {
        {"cut short", "12", 0, "cannot be read"},
        {"cut inside its line end", "1234\r", 0, "cannot be read"},
        {"lost after a run", nullptr, 0, "is missing although orders were numbered before"},
        {"written on Windows", "1234\r\n", 1234, ""},
        {"blanks around", " 1234 \n", 1234, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptying the folder drops what the previous case left, so the first run below can number
        // orders again.
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
        shell = makeShell();
        // Without this earlier run a missing file would simply mean a first start, and numbering
        // would begin at 1.
        EXPECT_GT(takeNumber(), 0) << "a run numbers orders and marks the counter as started";
        // Replacing the shell ends the first run before its file is overwritten or removed.
        shell = makeShell();
        if (c.content) {
            QFile file(shell->orderState->clOrdNumberFile);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(c.content);
        } else {
            ASSERT_TRUE(QFile::remove(shell->orderState->clOrdNumberFile));
        }
        EXPECT_EQ(takeNumber(), c.next);
        if (c.next == 0) {
            EXPECT_EQ(takeNumber(), 0) << "refused every time, never restarted at 1";
            EXPECT_TRUE(statusLine().contains(QString::fromUtf8(c.text))) << statusLine().toStdString();
            // A damaged file must still be there and a lost one must not be created anew, since a
            // new file would hide the loss from the next run.
            EXPECT_EQ(QFile::exists(shell->orderState->clOrdNumberFile), c.content != nullptr) << "nothing written over it";
        }
    }
}

TEST_F(OrderRoutingTest, ControlBytesInTheSymbolAreRefusedBeforeAnythingIsEncoded)
{
    reportOnline();
    // The byte 0x01 ends a field in a FIX message, so "54=2" behind it would read as a field of
    // its own. The call still returns true: the ticket was dealt with, by refusal.
    EXPECT_TRUE(routeToBroker(QStringLiteral("ES\u0001" "54=2")));
    EXPECT_TRUE(statusLine().contains(QStringLiteral("control characters")));
    EXPECT_TRUE(SoundEngine::instance().raisedEvents().contains(SoundEvent::order_reject));
    EXPECT_EQ(takeNumber(), 1) << "no ClOrdID number was taken";
    EXPECT_EQ(orderRegistry(shell.get()).count(), 0);
}

TEST_F(OrderRoutingTest, OrderTheSessionRefusesLeavesNoRowAndSaysSo)
{
    // Reported Online, but the session itself never logged on: it refuses the frame.
    reportOnline();
    EXPECT_TRUE(routeToBroker(QStringLiteral("ESZ5")));
    // The session is asked once the order's row is on disk.
    EXPECT_TRUE(testing_support::waitFor(
        [&] { return statusLine() == QStringLiteral("Broker session offline — order not sent"); }))
        << statusLine().toStdString();
    // The row was stored before the session was asked, so the refusal has to take it out again.
    EXPECT_EQ(orderRegistry(shell.get()).count(), 0);
    // The order used number 1. Handing it out again could give two orders the same ClOrdID.
    EXPECT_EQ(takeNumber(), 2) << "the refused order's number stays consumed";
}

TEST_F(OrderRoutingTest, BracketOnTheLiveRouteIsRefusedWithAToastAndNothingIsNumbered)
{
    reportOnline();
    EXPECT_TRUE(routeToBroker(QStringLiteral("ESZ5"), 5010, 4990));
    EXPECT_EQ(statusLine(),
              QStringLiteral("Order NOT sent — the attached broker route cannot carry a bracket; nothing was routed"));
    // The log names the route and the bracket prices, while the status line above speaks only of
    // the attached broker route.
    EXPECT_TRUE(logged("Order ticket REFUSED (bracket unsupported by route FIX): BUY 2 ESZ5 tp=5010 sl=4990"));
    EXPECT_EQ(takeNumber(), 1) << "no ClOrdID number was taken";
}

TEST_F(OrderRoutingTest, RithmicSessionWithoutAHandleNeverAttachesAndIsDroppedBySetup)
{
    // The three ids are filled in so that the missing handle, not a blank identity, is what keeps
    // the route down.
    RithmicSessionConfig config;
    config.account_id = QStringLiteral("A1");
    config.fcm_id = QStringLiteral("F1");
    config.ib_id = QStringLiteral("I1");
    // QPointer turns null when the object is deleted, which lets the last check see the deletion
    // without touching freed memory.
    QPointer<RithmicSession> session = new RithmicSession(config, nullptr, shell.get());
    shell->rithmicSession = session;
    EXPECT_FALSE(shell->currentOrderRoute().live) << "no handle, no order plant";
    EXPECT_FALSE(shell->liveBrokerOnline());

    shell->setupRithmicSession(config);
    EXPECT_EQ(shell->rithmicSession, nullptr);
    EXPECT_TRUE(logged("RithmicSession: integration disabled (ISV approval pending) -- not connecting"));
    // Deferred deletion waits for an event loop that the test does not run, so those events are
    // delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(session.isNull());
}

} // namespace
} // namespace veltrane
