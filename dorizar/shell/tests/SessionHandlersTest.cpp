/*
 * Feeds broker session reports, order tickets and saved configurations into a real shell and
 * checks what the trader would see or hear: the status line, the message boxes and the reject cue.
 * The fixture swaps the shell's modal box runner for a recorder, so a box becomes an entry in a
 * list and blocks nothing. Most tests emit a FixSession signal by hand; where the shell postpones
 * its answer, they turn the event loop once before looking. The routing and configuration tests
 * call the shell's handlers directly. The shell, the sound engine and the language keep their
 * state between steps, so tests with several cases clear what the next case reads.
 */
#include "shell/MainShellWindow.h"
#include "shell/ShellPanelState.h"
#include "shell/ShellPromptState.h"
#include "shell/ShellFeedHelpers.h"

#include "audio/SoundEngine.h"
#include "brokers/RithmicSessionConfig.h"
#include "fix/FixSession.h"
#include "journal/JournalWindow.h"
#include "marketdata/SnapshotStore.h"
#include "paper/PaperZorevavEngine.h"
#include "ui/Translate.h"

#include "ShellTestSupport.h"
#include "ui/Translate.h"

#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QScopeGuard>
#include <QPointer>
#include <QScopeGuard>
#include <QStatusBar>

#include <memory>

namespace veltrane {
namespace {

// Holds copies of what a box showed, because the box itself is deleted soon after it is recorded.
struct ShownBox {
    QString title;
    QString text;
    QString details;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};

class SessionHandlersTest : public testing_support::ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        SoundEngine::instance().clearRaisedEvents();
        shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, true);
        // Stands in for running the box modally, which would wait for a click that never comes. It
        // also takes over the box's deletion; deleteLater leaves the object alive until the
        // shell's code that opened it has returned.
        shell->promptState->runModalBox = [this](QWidget* widget) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            ASSERT_NE(box, nullptr);
            boxes.push_back({box->windowTitle(), box->text(), box->detailedText(), box->icon()});
            widget->deleteLater();
        };
    }

    void TearDown() override
    {
        // The recorder in the shell writes to boxes, which is declared after shell and would
        // therefore be destroyed before it. Resetting here makes sure the shell goes first.
        shell.reset();
        ShellFixture::TearDown();
    }

    // Sets up a session from a default configuration and returns the shell's own pointer, which
    // the caller must not delete. A second call replaces the session, and the earlier pointer is
    // then valid only until its deferred deletion runs.
    FixSession* freshSession()
    {
        shell->setupFixSession(FixSessionConfig{}, false);
        return shell->fixSession;
    }

    // Delivers the calls the shell has queued. Objects waiting on deleteLater are not freed by it
    // at this level, so a test that needs them gone has to send that event itself.
    static void turnEventLoop() { QCoreApplication::processEvents(); }

    QString statusLine() const { return shell->statusBar()->currentMessage(); }
    // Looks through the cues raised since the last clear, so a test with several cases must clear
    // them before each one.
    static bool played(SoundEvent event) { return SoundEngine::instance().raisedEvents().contains(event); }

    std::unique_ptr<MainShellWindow> shell;
    std::vector<ShownBox> boxes;
};

TEST_F(SessionHandlersTest, OnlineSetsJournalLiveBookAndRefreshesBannerOnlyOnChange)
{
    auto* journal = new JournalWindow(shell.get());
    // Registers the window with the shell, which is how the handler for session reports reaches
    // it.
    shell->panelState->journalWindow = journal;
    FixSession* session = freshSession();

    // Reads the label anew on each call, so one lambda serves before and after every report.
    const auto banner = [journal] { return journal->sourceBanner->text(); };
    EXPECT_TRUE(banner().contains(QStringLiteral("offline")));

    emit session->stateChanged(FixSession::Online);
    EXPECT_TRUE(shell->fixOnline);
    EXPECT_TRUE(journal->brokerSessionLive);
    EXPECT_TRUE(banner().contains(QStringLiteral("armed"))) << banner().toStdString();
    EXPECT_EQ(statusLine(), QStringLiteral("Broker session online"));

    // A repeated report leaves the text the window has, even one set by someone else.
    journal->sourceBanner->setText(QStringLiteral("untouched"));
    emit session->stateChanged(FixSession::Online);
    EXPECT_EQ(banner(), QStringLiteral("untouched")) << "a repeated Online report changes nothing";

    // Any state but Online takes the live flag down: reconnecting counts as offline for the shell
    // and for the journal, even though the status line tells the two apart.
    emit session->stateChanged(FixSession::Reconnecting);
    EXPECT_FALSE(shell->fixOnline);
    EXPECT_FALSE(journal->brokerSessionLive);
    EXPECT_TRUE(banner().contains(QStringLiteral("offline")));
    EXPECT_EQ(statusLine(), QStringLiteral("Broker session reconnecting"));
}

TEST_F(SessionHandlersTest, TheBrokerSessionsStateReadsInTheLanguageShown)
{
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    struct Case {
        const char* language;
        FixSession::State state;
        const char* line;
    };
    const Case cases[] = {
        {"de", FixSession::Online, "Broker-Sitzung online"},
        {"ja", FixSession::Reconnecting, "ブローカーセッション 再接続中"},
        {"ar", FixSession::CircuitOpen, "جلسة الوسيط غير متصلة، ستُعاد المحاولة قريبًا"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        setLanguage(QString::fromLatin1(c.language));
        // A new session for each case, made after the language is set, so each report is the first
        // one its session gives and is worded in that language.
        FixSession* session = freshSession();
        emit session->stateChanged(c.state);
        // Must be read as UTF-8, since the Japanese and Arabic texts do not fit Latin-1.
        EXPECT_EQ(statusLine(), QString::fromUtf8(c.line));
    }
}

TEST_F(SessionHandlersTest, AlarmsAreQueuedCriticalOnesBeepAndOpenTheBrokerSessionBox)
{
    struct Case {
        const char* name;
        FixSession::Alarm kind;
        bool critical;
    };
    // The last column decides the whole outcome: a critical alarm gives the cue and a box, the
    // others give a status line and neither cue nor box.
    const Case cases[] = {
        {"credentials over plain text: status line only", FixSession::CredentialsOverPlaintext, false},
        {"reconcile unavailable: status line only", FixSession::ReconcileUnavailable, false},
        {"reconcile mismatch: cue and box", FixSession::ReconcileMismatch, true},
        {"order in flight at disconnect: cue and box", FixSession::OrderInFlightAtDisconnect, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One shell serves all the cases, so cue, boxes and status line are emptied first; a
        // leftover from the previous case could pass for this one's result.
        SoundEngine::instance().clearRaisedEvents();
        boxes.clear();
        shell->statusBar()->clearMessage();
        FixSession* session = freshSession();
        // The number of the alarm makes the text different in each case, so a stale message cannot
        // match.
        const QString text = QStringLiteral("customer text %1").arg(int(c.kind));

        emit session->sessionAlarm(c.kind, TraderText::shownAsIs(text));
        // Checked before the event loop turns: an alarm may come from the middle of the session's
        // work, and a box opened there would run a nested loop inside it.
        EXPECT_TRUE(boxes.empty() && statusLine().isEmpty()) << "handled inside the session's own processing";
        turnEventLoop();

        // Ties the table to the session's own rule, so a change in which alarms are critical shows
        // up here and not only in the shell's reaction.
        EXPECT_EQ(FixSession::isCriticalAlarm(c.kind), c.critical);
        EXPECT_EQ(played(SoundEvent::order_reject), c.critical);
        if (c.critical) {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].title, QStringLiteral("Broker session"));
            EXPECT_EQ(boxes[0].text, text);
            EXPECT_EQ(boxes[0].icon, QMessageBox::Warning);
        } else {
            EXPECT_TRUE(boxes.empty());
            EXPECT_EQ(statusLine(), text);
        }
    }
}

TEST_F(SessionHandlersTest, MismatchOpensBookCheckBoxOnNextTurnAndListsEveryDifference)
{
    FixSession* session = freshSession();
    FixSession::ReconcileReport report;
    // All four flags are needed for a full pass: orders and positions were both available and both
    // compared. What follows puts one entry in each list of differences, so each kind of line
    // appears once.
    report.ordersAvail = report.posAvail = report.ordersCompared = report.posCompared = true;
    FixSession::BrokerWorkingOrder brokerOrder;
    brokerOrder.clOrdId = "B-1";
    brokerOrder.symbol = QStringLiteral("ESZ5");
    report.brokerOnly << brokerOrder;
    report.localOnly << FixSession::LocalWorkingOrder{"L-2", QStringLiteral("NQZ5"), 1.0};
    FixSession::BrokerPosition position;
    position.symbol = QStringLiteral("CLF6");
    // A short position with a fraction: the sign and the decimal must both reach the text, as
    // -1.5.
    position.netQty = -1.5;
    report.posMismatch << position;
    report.unackedUnknown << QByteArray("U-3");

    emit session->reconciliationCompleted(report);
    EXPECT_TRUE(boxes.empty()) << "the box waits for the next turn of the event loop";
    turnEventLoop();

    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, QStringLiteral("Broker book check"));
    EXPECT_EQ(boxes[0].text, QStringLiteral("Your broker's book and mine don't agree. I haven't changed anything — "
                                            "nothing was adopted, nothing was dropped."));
    EXPECT_EQ(boxes[0].icon, QMessageBox::Warning);
    // One line for each difference, grouped by kind: broker only, local only, position, then
    // unacknowledged. The quantity 1.0 of the local order is not shown.
    EXPECT_EQ(boxes[0].details,
              QStringLiteral("  working at the broker, not in my book: B-1 ESZ5\n"
                             "  I show working, the broker doesn't: L-2 NQZ5\n"
                             "  CLF6 — the broker says -1.5\n"
                             "  U-3 — not in the broker's snapshot (never sent, or already closed)"));
}

TEST_F(SessionHandlersTest, TheBookCheckBoxReadsInTheLanguageShown)
{
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    const struct {
        const char* language;
        const char* title;
        const char* details;
    } cases[] = {
        {"de", "Abgleich mit dem Broker",
         "  beim Broker aktiv, nicht in meinem Buch: B-1 ESZ5\n"
         "  bei mir aktiv, beim Broker nicht: L-2 NQZ5\n"
         "  CLF6 — der Broker meldet -1.5\n"
         "  U-3 — nicht im Stand des Brokers (nie gesendet oder schon geschlossen)"},
        {"ja", "ブローカーとの照合",
         "  ブローカーで有効、こちらの台帳にはなし: B-1 ESZ5\n"
         "  こちらでは有効、ブローカーではなし: L-2 NQZ5\n"
         "  CLF6 — ブローカーの数量は -1.5\n"
         "  U-3 — ブローカーのスナップショットにありません（未送信か、すでに終了）"},
        {"ar", "مطابقة دفتر الوسيط",
         "  قائم لدى الوسيط وليس في دفتري: B-1 ESZ5\n"
         "  قائم عندي وليس لدى الوسيط: L-2 NQZ5\n"
         "  CLF6 — يقول الوسيط -1.5\n"
         "  U-3 — ليس في لقطة الوسيط (لم يُرسل قط، أو أُغلق من قبل)"},
    };
    // The session and the report are shared by the languages. Only the language changes between
    // emissions, so the texts must be made when the report is handled and not when the session is
    // set up.
    FixSession* session = freshSession();
    FixSession::ReconcileReport report;
    report.ordersAvail = report.posAvail = report.ordersCompared = report.posCompared = true;
    FixSession::BrokerWorkingOrder brokerOrder;
    brokerOrder.clOrdId = "B-1";
    brokerOrder.symbol = QStringLiteral("ESZ5");
    report.brokerOnly << brokerOrder;
    report.localOnly << FixSession::LocalWorkingOrder{"L-2", QStringLiteral("NQZ5"), 1.0};
    FixSession::BrokerPosition position;
    position.symbol = QStringLiteral("CLF6");
    position.netQty = -1.5;
    report.posMismatch << position;
    report.unackedUnknown << QByteArray("U-3");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        setLanguage(QString::fromLatin1(c.language));
        // Each pass adds one box, so without this the count of one would fail from the second
        // language on.
        boxes.clear();
        emit session->reconciliationCompleted(report);
        turnEventLoop();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].title, QString::fromUtf8(c.title));
        // The main text is compared with whatever the catalogue gives for the English source,
        // while the title and details are fixed word for word. An entry missing from the catalogue
        // would therefore show in those two.
        EXPECT_EQ(boxes[0].text, translate(QStringLiteral("Your broker's book and mine don't agree. I haven't changed "
                                                          "anything — nothing was adopted, nothing was dropped.")));
        EXPECT_EQ(boxes[0].details, QString::fromUtf8(c.details));
    }
}

TEST_F(SessionHandlersTest, CleanAndPartialReportsOpenNoBox)
{
    FixSession* session = freshSession();
    FixSession::ReconcileReport clean;
    // Everything compared and every list empty is the one case that earns the message that the
    // books match.
    clean.ordersAvail = clean.posAvail = clean.ordersCompared = clean.posCompared = true;
    emit session->reconciliationCompleted(clean);
    turnEventLoop();
    EXPECT_EQ(statusLine(), QStringLiteral("Broker book checked — it matches mine"));

    shell->statusBar()->clearMessage();
    FixSession::ReconcileReport partial;
    // Only orders were compared, and the position flags keep their defaults. No difference was
    // found, but agreement cannot be claimed for positions nobody looked at.
    partial.ordersAvail = partial.ordersCompared = true;
    emit session->reconciliationCompleted(partial);
    turnEventLoop();
    // The list is not cleared in between, so this covers the full report as well as the partial
    // one.
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(statusLine().isEmpty()) << "a partial pass without differences says nothing";
}

TEST_F(SessionHandlersTest, ReplacedSessionIsDeletedLaterAndItsSignalsNoLongerReachTheShell)
{
    // A QPointer turns null when its object is destroyed, which lets the test tell a pending
    // deletion from a finished one without touching freed memory.
    QPointer<FixSession> old = freshSession();
    emit old->stateChanged(FixSession::Online);
    FixSession* replacement = freshSession();
    ASSERT_NE(replacement, old.data());
    EXPECT_TRUE(shell->fixOnline) << "the flag waits for the new session's first report";
    ASSERT_FALSE(old.isNull()) << "deleted on a later turn, not at once";
    // The old object still exists and can still emit. If it were still connected, this late report
    // would mark the shell offline although it has a new session.
    emit old->stateChanged(FixSession::OffLine);
    EXPECT_TRUE(shell->fixOnline) << "the old session is disconnected";
    // Sends the deferred deletions explicitly, because processEvents alone would leave them
    // waiting here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(old.isNull());
}

TEST_F(SessionHandlersTest, EachTicketIsTakenByExactlyOneRoute)
{
    struct Case {
        const char* name;
        bool fixOnline;
        const char* orderType;
        double limit;
        double stop;
        bool paperTakes;
    };
    // The session's state alone picks the route: the same kind of limit ticket goes to paper when
    // offline and to the broker when online.
    const Case cases[] = {
        {"no broker session: paper market", false, "MARKET", 0, 0, true},
        {"no broker session: paper limit", false, "LIMIT", 5000, 0, true},
        {"FIX online: broker limit", true, "LIMIT", 5000, 0, false},
        {"FIX online: broker stop", true, "STOP", 0, 4990, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty paper book: a market order left resting is saved with it.
        shell.reset();
        QFile::remove(PaperZorevavEngine::paperStatePath(QStringLiteral("paper")));
        shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, true);
        FixSession* session = freshSession();
        emit session->stateChanged(c.fixOnline ? FixSession::Online : FixSession::OffLine);

        const QString type = QString::fromUtf8(c.orderType);
        // Both routes are offered the same ticket, and true means that the route has dealt with
        // it. The two zeros at the end stand for no take-profit and no stop-loss, since a bracket
        // would be refused on the live route.
        const bool paper = shell->routeTicketToPaper(QStringLiteral("ESZ5"), QStringLiteral("BUY"), 2, c.limit, c.stop,
                                                     type, 0, 0);
        const bool broker = shell->routeTicketToBroker(QStringLiteral("ESZ5"), QStringLiteral("BUY"), 2, c.limit,
                                                       c.stop, type, QStringLiteral("DAY"), 0, 0);

        EXPECT_NE(paper, broker) << "exactly one route takes the ticket";
        EXPECT_EQ(paper, c.paperTakes);
        // The paper engine may not exist when paper took nothing, and that counts as no resting
        // orders. In the paper cases one order rests, the market order included, as no price has
        // arrived to fill it.
        const int resting = shell->paperEngine ? int(shell->paperEngine->ordersFor(QStringLiteral("ESZ5")).size()) : 0;
        EXPECT_EQ(resting, c.paperTakes ? 1 : 0);
    }
}

TEST_F(SessionHandlersTest, PaperTicketWithoutQuantityIsRefusedAndSaysSo)
{
    // True although nothing is placed: the return value says that the route handled the ticket,
    // not that an order exists. A quantity of zero is refused even though the limit price is
    // usable.
    EXPECT_TRUE(shell->routeTicketToPaper(QStringLiteral("ESZ5"), QStringLiteral("SELL"), 0, 5000, 0,
                                          QStringLiteral("LIMIT"), 0, 0));
    // The engine has been created by the attempt, so its empty book can be read and proves the
    // refusal.
    ASSERT_NE(shell->paperEngine, nullptr);
    EXPECT_TRUE(shell->paperEngine->ordersFor(QStringLiteral("ESZ5")).isEmpty());
    EXPECT_EQ(statusLine(), QStringLiteral("Order NOT placed — the quantity or price is not valid"));
}

TEST_F(SessionHandlersTest, BracketOnLiveRouteIsRefusedWithCueAndNothingIsRouted)
{
    FixSession* session = freshSession();
    emit session->stateChanged(FixSession::Online);
    // The last two arguments are the take-profit at 5010 and the stop-loss at 4990. The refusal
    // still returns true, because false would mean the ticket was left for another route.
    EXPECT_TRUE(shell->routeTicketToBroker(QStringLiteral("ESZ5"), QStringLiteral("BUY"), 1, 5000, 0,
                                           QStringLiteral("LIMIT"), QStringLiteral("DAY"), 5010, 4990));
    EXPECT_TRUE(played(SoundEvent::order_reject));
    EXPECT_EQ(statusLine(),
              QStringLiteral("Order NOT sent — the attached broker route cannot carry a bracket; nothing was routed"));
    EXPECT_TRUE(logged("Order ticket REFUSED (bracket unsupported by route FIX): BUY 1 ESZ5 tp=5010 sl=4990"));
    // No paper engine was made, so the refused ticket did not quietly turn into a paper order.
    EXPECT_EQ(shell->paperEngine, nullptr);
}

TEST_F(SessionHandlersTest, SavedFixConfigReconnectsWithTheNewSettings)
{
    FixSessionConfig config;
    // The .test domain is reserved and does not resolve on the public network, so the attempt
    // reaches no real host.
    config.host = QStringLiteral("fix.example.test");
    shell->onFixConfigSaved(config);
    ASSERT_NE(shell->fixSession, nullptr);
    EXPECT_EQ(shell->fixSession->config().host, config.host);
    // Saving is enough to create the session and start exactly one attempt, with no separate
    // connect step.
    EXPECT_EQ(shell->fixSession->connectAttempts(), 1);
    EXPECT_EQ(statusLine(), QStringLiteral("Broker configuration saved — reconnecting with new settings"));
}

TEST_F(SessionHandlersTest, SavedRithmicConfigConnectsNothingAndDoesNotClaimAReconnect)
{
    shell->onRithmicConfigSaved(RithmicSessionConfig{});
    // No session of any kind appears, which is why the status line must not promise a reconnect.
    EXPECT_EQ(shell->fixSession, nullptr);
    EXPECT_FALSE(statusLine().contains(QStringLiteral("reconnecting")));
    EXPECT_EQ(statusLine(), QStringLiteral("Broker configuration saved — Rithmic is unavailable, nothing connects"));
    EXPECT_TRUE(logged("RithmicSession: integration disabled (ISV approval pending) -- not connecting"));
}

TEST_F(SessionHandlersTest, BrokerRejectNamesTheOrderAndTheReason)
{
    struct Case {
        const char* name;
        QByteArray id;
        QString reason;
        QString expected;
    };
    // The four combinations of a known or empty order id and reason. An id changes the sentence to
    // name the order; without a reason, the general wording takes its place after the dash.
    const Case cases[] = {
        {"neither", {}, {}, QStringLiteral("Broker rejected request")},
        {"reason only", {}, QStringLiteral("no margin"), QStringLiteral("Broker rejected request — no margin")},
        {"id only", "C-7", {}, QStringLiteral("Order rejected for C-7 — broker rejected request")},
        {"both", "C-7", QStringLiteral("no margin"), QStringLiteral("Order rejected for C-7 — no margin")},
    };
    FixSession* session = freshSession();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SoundEngine::instance().clearRaisedEvents();
        emit session->brokerRejected(c.id, c.reason);
        // Read straight after the emission without turning the event loop: unlike an alarm, a
        // reject is handled at once.
        EXPECT_EQ(statusLine(), c.expected);
        EXPECT_TRUE(played(SoundEvent::order_reject));
    }
}

TEST_F(SessionHandlersTest, OptionChainWithoutSymbolIsDropped)
{
    // The store is a singleton, so a chain kept by an earlier test could answer the queries below.
    SnapshotStore::instance().clear();
    const QByteArray chain = R"({"entries":[{"strike":500}]})";
    onOptionChainReceived(QString(), chain);
    EXPECT_TRUE(SnapshotStore::instance().optionsChainJson(QString()).isEmpty());
    // The same bytes with a symbol are stored, which shows that the first call was dropped for its
    // empty symbol and not for its content.
    onOptionChainReceived(QStringLiteral("SPY"), chain);
    EXPECT_FALSE(SnapshotStore::instance().optionsChainJson(QStringLiteral("SPY")).isEmpty());
}

} // namespace
} // namespace veltrane
