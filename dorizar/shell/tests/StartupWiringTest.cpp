/*
 * Tests how the main window connects its services at start-up. One group builds the whole window
 * against a local stream and an in-memory keychain, then checks which timers, voice parts and
 * connections exist. The other builds a shell without its start-up, calls a single wiring function
 * by hand, emits the source's signal and compares the handler's effect with a table or counter.
 * The trade store, toast manager, folder importer and milestones are process-wide singletons, so
 * tests clear what they use in them. Counters are read before a signal and compared after it, and
 * queued or asynchronous work has to be delivered or waited for first.
 */
#include "shell/MainShellWindow.h"
#include "shell/ShellGammaState.h"

#include "journal/JournalDb.h"
#include "journal/TradeStore.h"
#include "journal/WatchedFolderImport.h"
#include "marketdata/DepthBook.h"
#include "marketdata/DorizarGexLevel.h"
#include "marketdata/PanelDataFetcher.h"
#include "marketdata/SymbolBus.h"
#include "marketdata/TradeBus.h"
#include "paper/AutoDuza.h"
#include "paper/PaperZorevavEngine.h"
#include "services/AuthManager.h"
#include "services/KeychainBackend.h"
#include "services/LoginGate.h"
#include "services/SessionToken.h"
#include "services/SettingsBehind.h"
#include "shell/LiveSoundCues.h"
#include "ui/ToastManager.h"
#include "voice/CalloutLog.h"
#include "voice/CrossMarketModel.h"
#include "charts/ChartCanvasV3.h"
#include "shell/ShellContextState.h"
#include "shell/ShellMarketDockState.h"
#include "shell/ShellStatusStripState.h"
#include "shell/ShellTradeDockState.h"
#include "shell/ShellAutoDuzaState.h"
#include "shell/ShellChartHelpers.h"
#include "voice/ShipWatch.h"
#include "voice/SquawkEngine.h"
#include "voice/tests/SquawkTestVoice.h"
#include "voice/TradeMilestones.h"
#include "voice/TranscriptRouter.h"
#include "voice/VoiceAssistant.h"
#include "voice/VoiceEngine.h"
#include "voice/AsrEngine.h"
#include "voice/WakeWord.h"
#include "zorevav/OrderEntryWindow.h"

#include "ShellTestSupport.h"
#include "StreamServerFixture.h"

#include <QAction>
#include <QLabel>
#include <QTextBrowser>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <limits>
#include <memory>

namespace veltrane {
namespace {

using testing_support::deliverQueuedCalls;

// Answers at once: the access token when it holds one, "not found" for everything else.
class TokenKeychain final : public KeychainBackend {
public:
    // Has to be set before the window is built if the test wants a restored session; left empty,
    // even a read of the token entry answers "not found".
    QString accessToken;

    // The callback runs from a zero-length timer, so start() returns before the answer arrives and
    // the caller needs a running event loop to get it. Callback and result are both held by the
    // lambda because the locals are gone by then.
    void start(KeychainOperation operation, const QString&, const QString& key, const QString&, Done done) override
    {
        // The not-found answer is the starting value, so writes, deletes and reads of other
        // entries fall through to it; a read of the data token with a token present replaces it.
        KeychainResult result{kKeychainEntryNotFound, QStringLiteral("not found"), {}};
        if (operation == KeychainOperation::Read && key == QLatin1String(kDataTokenEntry) && !accessToken.isEmpty())
            result = {kKeychainNoError, {}, accessToken};
        QTimer::singleShot(0, [done = std::move(done), result] { done(result); });
    }
};

// Looks at the shell's own children only, so a timer of the same name deeper in the object tree is
// not taken for it. Returns null when the kick was not made or is already gone, and the tests rely
// on both meanings.
QTimer* kickTimer(const MainShellWindow& shell, const char* name)
{
    return shell.findChild<QTimer*>(QLatin1String(name), Qt::FindDirectChildrenOnly);
}

// A whole start-up against a local stream stand-in and a keychain that answers at once.
class FullStartupWiringTest : public testing_support::ShellFixture {
protected:
    // Backend and stream address are put in place before the test body builds its window, since
    // the start-up under test already uses them.
    void SetUp() override
    {
        ShellFixture::SetUp();
        setKeychainBackend(&keychain);
        qputenv("VELTRANE_WS_URL", stream.baseUrl().toUtf8());
    }
    // Undoes the process-wide state. The backend pointer refers to a member of this fixture, so it
    // is cleared before that member is destroyed, and the session token is emptied so that a
    // restored one does not carry into the next test.
    void TearDown() override
    {
        setKeychainBackend(nullptr);
        setSessionToken(QString());
        qunsetenv("VELTRANE_WS_URL");
        ShellFixture::TearDown();
    }

    TokenKeychain keychain;
    test::StreamServer stream;
};

// Checks first that the voice objects exist and know each other, then drives the interface: the
// talk button, the menu action and the persona button.
TEST_F(FullStartupWiringTest, VoiceChainIsSetUpAndReachableFromTheStripAndTheMenu)
{
    // The last argument is false for the full start-up; the handler tests further down pass true
    // and call the wiring functions themselves.
    MainShellWindow shell(nullptr, nullptr, nullptr, false);
    ASSERT_NE(shell.voiceEngine, nullptr);
    ASSERT_TRUE(shell.voiceAssistant && shell.asrEngine && shell.wakeWord && shell.transcriptRouter);
    ASSERT_TRUE(shell.contextState->shipWatch);
    EXPECT_EQ(shell.contextState->shipWatch->assistant(), shell.voiceAssistant) << "the narration asks the same assistant";
    // QObject::disconnect returns true only if there was a connection to remove, which makes it a
    // probe for the wiring. It also cuts that connection, so nothing later in this test may depend
    // on background answers.
    EXPECT_TRUE(QObject::disconnect(shell.voiceAssistant, &VoiceAssistant::backgroundReady, shell.contextState->shipWatch.data(),
                                    &ShipWatch::onEnrichmentReady))
        << "background answers reach the narration's statements lane";
    ASSERT_TRUE(shell.voiceLog) << "the default voice dock is the assistant's";

    // The button is a toggle: the first click starts listening and counts one request, the second
    // ends click-to-talk.
    shell.talkButton->click();
    EXPECT_TRUE(shell.clickToTalkActive);
    EXPECT_EQ(shell.voiceEngine->listenRequests(), 1);
    shell.talkButton->click();
    EXPECT_FALSE(shell.clickToTalkActive);

    QAction* ask = nullptr;
    // The action is found by its exact text, with the ampersand and the double space. Rewording
    // the menu entry leaves the pointer null and stops the test at the assertion below.
    for (QAction* action : shell.findChildren<QAction*>()) {
        if (action->text() == QStringLiteral("&Ask the Ship  (chat / voice)"))
            ask = action;
    }
    ASSERT_NE(ask, nullptr);
    ask->trigger();
    ASSERT_TRUE(shell.chatWindow);
    EXPECT_TRUE(shell.chatWindow->isVisible());
    // Hidden again first, so that being visible after the next click can only come from the
    // persona button.
    shell.chatWindow->hide();
    shell.assistantButton->click();
    EXPECT_TRUE(shell.chatWindow->isVisible()) << "the persona button opens the chat too";
    EXPECT_TRUE(shell.voiceLog->toPlainText().contains(QLatin1String("Ask me for a read on an instrument")));
}

TEST_F(FullStartupWiringTest, ThePriceCrossAndSessionBellCuesAreWiredToThePrints)
{
    MainShellWindow shell(nullptr, nullptr, nullptr, false);
    auto* cues = shell.findChild<LiveSoundCues*>(QStringLiteral("live-sound-cues"));
    ASSERT_NE(cues, nullptr);
    ASSERT_NE(shell.tradeBus, nullptr);
    // Same probe as for the voice chain: the removal succeeds only if the start-up had connected
    // the prints to the cues. Signal, receiver and slot must all match.
    EXPECT_TRUE(QObject::disconnect(shell.tradeBus, &TradeBus::tradesReceived, cues, &LiveSoundCues::onPrints))
        << "every streamed print reaches the price-cross cue";
}

// Each case gets a window of its own, built after the setting is written, because the armed flag
// decides whether the kick timer is created at all.
TEST_F(FullStartupWiringTest, TheAutomatedDuzaIsMadeOnceFourSecondsAfterTheWiringOnlyWhenArmed)
{
    struct Case {
        const char* name;
        QVariant armed;  // invalid: the setting is absent
        bool made;
    };
    const Case cases[] = {
        {"absent", QVariant(), false},
        {"false", QVariant(false), false},
        {"true", QVariant(true), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set as the terminal sets it, through the settings writer.
        writeSettingBehind(QStringLiteral("autodesk/armed"), c.armed);

        // Owned by the loop body, so the window is destroyed at the end of each pass, also when
        // the unarmed cases leave through continue, and the next case starts without its timer.
        auto shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, false);
        QTimer* kick = kickTimer(*shell, "autoDuzaKick");
        EXPECT_FALSE(shell->autoDuzaState->autoDuza) << "nothing is made during construction";
        if (!c.made) {
            EXPECT_EQ(kick, nullptr);
            // Runs what construction may have queued before looking again; without it, a late
            // creation in the unarmed cases would go unnoticed.
            QCoreApplication::processEvents();
            EXPECT_FALSE(shell->autoDuzaState->autoDuza);
            continue;
        }
        ASSERT_NE(kick, nullptr);
        EXPECT_TRUE(kick->isActive());
        EXPECT_TRUE(kick->isSingleShot());
        // Two checks on purpose: the timer uses the constant, and the constant is four seconds.
        // Either one alone would let the delay change unseen.
        EXPECT_EQ(kick->interval(), ShellContextState::kAutoDuzaKickMs);
        EXPECT_EQ(ShellContextState::kAutoDuzaKickMs, 4000);

        // Restarting with 0 overwrites the interval, so the schedule has to be checked before this
        // line.
        kick->start(0);  // hurry the kick instead of waiting it out
        ASSERT_TRUE(QTest::qWaitFor([&] { return !shell->autoDuzaState->autoDuza.isNull(); }, 2000));
        AutoDuza* made = shell->autoDuzaState->autoDuza;
        // Asking again returns the object the kick made, and the child count confirms that no
        // second one was created beside it.
        EXPECT_EQ(shell->ensureAutoDuza(), made) << "made once";
        EXPECT_EQ(shell->findChildren<AutoDuza*>().size(), 1);
    }
}

// A restore and a sign-in both end with a token, but only the later sign-in may refetch at once.
// The restore leaves a debt in refetchOwed, which the sign-in then pays.
TEST_F(FullStartupWiringTest, ARestoredSessionDoesNotRefetchDuringConstructionButASignInAfterStartUpDoes)
{
    keychain.accessToken = QStringLiteral("restored-token");
    auto shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, false);
    // The keychain answers after the window is built; the restore still refetches nothing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shell->authManager->keychainLoadPending(); }, 5000));
    ASSERT_EQ(shell->authManager->token(), QStringLiteral("restored-token")) << "the session was restored";
    EXPECT_EQ(shell->contextState->surfaceRefetches, 0);
    EXPECT_TRUE(shell->contextState->refetchOwed) << "owed to the deferred start-up work";

    // Emitted by hand in place of a real sign-in. The counter is read straight afterwards with no
    // event processing in between, so the handler has to run within the emit.
    emit shell->authManager->signedInChanged(true, QString());
    EXPECT_EQ(shell->contextState->surfaceRefetches, 1);
    EXPECT_FALSE(shell->contextState->refetchOwed);
}

// Two kinds of timer are covered: single-shot kicks found by name, at 2.5 and 3 seconds, and
// repeating timers held in the context state, at 30 and 60 seconds.
TEST_F(FullStartupWiringTest, KicksAndTimersOfTheMarketContextRunOnTheirSchedules)
{
    auto shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, false);
    struct Expected {
        const char* name;
        int intervalMs;
    };
    for (const Expected& e : {Expected{"contextRefreshKick", 2500}, Expected{"chartContextKick", 3000}}) {
        QTimer* kick = kickTimer(*shell, e.name);
        ASSERT_NE(kick, nullptr) << e.name;
        EXPECT_TRUE(kick->isActive() && kick->isSingleShot()) << e.name;
        EXPECT_EQ(kick->interval(), e.intervalMs) << e.name;
    }
    ASSERT_NE(shell->contextState->narrationPollTimer, nullptr);
    ASSERT_NE(shell->contextState->contextRefreshTimer, nullptr);
    EXPECT_TRUE(shell->contextState->narrationPollTimer->isActive() && !shell->contextState->narrationPollTimer->isSingleShot());
    EXPECT_EQ(shell->contextState->narrationPollTimer->interval(), 30000);
    EXPECT_TRUE(shell->contextState->contextRefreshTimer->isActive() && !shell->contextState->contextRefreshTimer->isSingleShot());
    EXPECT_EQ(shell->contextState->contextRefreshTimer->interval(), 60000);
    // The old journal's entries are converted at start; the marker says so once the database opened.
    // Marked through the settings writer: read as last set.
    EXPECT_EQ(settingValue(QStringLiteral("journal/legacyImportedV1"), false).toBool(), JournalDb::instance().isOpen());

    // Start-up may already have refreshed the context, so the count is compared with its value
    // before the kick and not with a fixed number.
    const int before = shell->marketDockState->symbolContextRefreshes;
    // The lookup is used without a null check here because the loop above has asserted that this
    // kick exists.
    kickTimer(*shell, "contextRefreshKick")->start(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shell->marketDockState->symbolContextRefreshes == before + 1; }, 2000));
    EXPECT_EQ(kickTimer(*shell, "contextRefreshKick"), nullptr) << "a kick runs once";
}

// -- handlers, on a shell without its start-up --

class StartupHandlersTest : public testing_support::StreamSourcesShellFixture {};

TEST_F(StartupHandlersTest, JournalTradeSignalsReachTheirHandlersAndOnlyTheTradesTheyConcern)
{
    // Wired before the first fill, since the entry evaluation checked below comes from the store's
    // signals and a fill recorded earlier would have had no listener.
    wireJournalStore(shell.get());
    TradeStore& store = TradeStore::instance();

    // The store is shared by the whole process; trades left from another test would upset the
    // count of one and the choice of the first trade.
    store.clearTradesForTests();
    store.recordFill(QStringLiteral("ES"), QStringLiteral("BUY"), 1, 5000.0, 0.0, QString(), 0.0,
                     QStringLiteral("PAPER"), 0, QString());
    // The journal tells of a trip once it is on disk.
    store.flushWrites();
    ASSERT_EQ(store.trades(TradeFilter{}).size(), 1);
    const qint64 open = store.trades(TradeFilter{}).first().id;
    EXPECT_EQ(shell->evaluatedSizes.value(open), 1.0) << "evaluated at entry";
    // An id no trade has. The map must keep its single entry, so the handler may not add one for
    // an unknown trade.
    emit store.tradeUpdated(open + 1000);
    EXPECT_EQ(shell->evaluatedSizes.size(), 1) << "an update of a trade the vitals never saw does nothing";
    // A second buy of 2 on the same symbol and account joins the open trip: 1 + 2 gives the
    // evaluated size of 3 under the same id.
    store.recordFill(QStringLiteral("ES"), QStringLiteral("BUY"), 2, 5001.0, 0.0, QString(), 0.0,
                     QStringLiteral("PAPER"), 0, QString());
    store.flushWrites();
    EXPECT_EQ(shell->evaluatedSizes.value(open), 3.0) << "evaluated again once the position grew";

    // Two closed trips filled six ticks above the price they were sent at.
    store.clearTradesForTests();
    // These trades are stored already closed, and the test emits the close signal itself. That
    // lets trade 3 be handled while trade 4 waits untouched as the control.
    for (const qint64 id : {3, 4}) {
        JournalTrade chased;
        chased.id = id;
        chased.account = QStringLiteral("PAPER");
        chased.symbol = QStringLiteral("ES");
        chased.direction = 1;
        chased.openMs = 1'700'000'000'000 + id;
        chased.closeMs = chased.openMs + 60000;
        JournalFill entry;
        entry.price = 5001.5;
        entry.qty = 1;
        // Buying at 5001.5 against an intended 5000.0 costs 1.5 points, which is six ticks of
        // 0.25. That gap is what earns the Chased tag.
        entry.intentPrice = 5000.0;
        chased.entryFills = {entry};
        store.storeTrade(chased);
    }
    // A trade carries tag ids, not names, so the name is looked up in the store's tag list and its
    // id searched for in the trade. An unknown trade counts as not tagged.
    const auto chasedTagged = [&store](qint64 id) {
        JournalTrade trade;
        if (!store.tradeById(id, trade))
            return false;
        for (const JournalTag& tag : store.tags())
            if (tag.name.compare(QLatin1String("Chased"), Qt::CaseInsensitive) == 0 && trade.tagIds.contains(tag.id))
                return true;
        return false;
    };

    auto* ticket = new OrderEntryWindow(nullptr, shell.get());
    shell->tradeDockState->orderEntryWindow = ticket;
    // The outcome tags land once the close's levels are read.
    const int landed = shell->contextState->tradeOutcomeReadsLanded;
    const int boxed = shell->contextState->blackBoxLevelReadsLanded;
    emit store.tradeClosed(3);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shell->contextState->tradeOutcomeReadsLanded == landed + 1; }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shell->contextState->blackBoxLevelReadsLanded == boxed + 1; }, 5000));
    store.flushWrites(); // a tag the journal lacked is made by its writer
    JournalTrade boxedTrade;
    // The trade is fetched again by id, because the context was written to the stored trade and
    // not to the local one built above.
    ASSERT_TRUE(store.tradeById(3, boxedTrade));
    EXPECT_TRUE(boxedTrade.contextJson.contains(QStringLiteral("\"v\":2"))) << "the black box kept its context";
    EXPECT_TRUE(chasedTagged(3));
    // Trade 4 has the same prices but its close was not announced yet, so a tag here would mean
    // the handler touches trades it was not told about.
    EXPECT_FALSE(chasedTagged(4));
    EXPECT_TRUE(ticket->edgeRefreshTimer()->isActive());

    // Removes the ticket so the second close meets a shell without one. The outcome read must
    // still land, making two in total, and the tag must still be set.
    delete ticket;
    emit store.tradeClosed(4);  // without a ticket the rest still runs
    ASSERT_TRUE(QTest::qWaitFor([&] { return shell->contextState->tradeOutcomeReadsLanded == landed + 2; }, 5000));
    EXPECT_TRUE(chasedTagged(4));
    store.clearTradesForTests();
}

// Trade 9 takes over from trade 5 only if 5 was the target. In the last case both target and old
// id are 0, yet 0 means no target, so equal ids alone must not move it to 9.
TEST_F(StartupHandlersTest, ARekeyedTradeMovesTheDictationTargetOnlyWhenItIsTheTarget)
{
    struct Case {
        const char* name;
        qint64 target;
        qint64 oldId;
        qint64 newId;
        qint64 expected;
    };
    const Case cases[] = {
        {"the target", 5, 5, 9, 9},
        {"another trade", 5, 6, 9, 5},
        {"no target", 0, 0, 9, 0},
    };
    wireJournalStore(shell.get());
    for (const Case& c : cases) {
        shell->dictationTargetTradeId = c.target;
        emit TradeStore::instance().tradeIdChanged(c.oldId, c.newId);
        EXPECT_EQ(shell->dictationTargetTradeId, c.expected) << c.name;
    }
}

// The second file name contains "%2". If the text were built by chained arg() calls, a later
// argument would replace that part of the name, so the case expects it to come through unchanged.
// The duplicate counts, 3 and 7, must not appear in the text.
TEST_F(StartupHandlersTest, ImportedFilesRaiseOneFillToastThatLeavesDuplicatesOut)
{
    struct Case {
        const char* name;
        int fills;
        int roundTrips;
        int duplicates;
        QString fileName;
        QString expected;
    };
    const Case cases[] = {
        {"plain", 12, 5, 3, QStringLiteral("fills.csv"),
         QStringLiteral("Journal auto-import — fills.csv — 12 fill(s), 5 trade(s)")},
        {"placeholder in the name", 0, 0, 7, QStringLiteral("odd %2 name.csv"),
         QStringLiteral("Journal auto-import — odd %2 name.csv — 0 fill(s), 0 trade(s)")},
    };
    wireJournalStore(shell.get());
    QList<QPair<int, QString>> toasts;
    ToastManager::instance().setRecorder([&](int level, const QString& text) { toasts.append({level, text}); });
    for (const Case& c : cases) {
        toasts.clear();
        emit WatchedFolderImport::instance().filesImported(c.fills, c.roundTrips, c.duplicates, c.fileName);
        ASSERT_EQ(toasts.size(), 1) << c.name;
        EXPECT_EQ(toasts.first().first, int(ToastManager::Fill)) << c.name;
        EXPECT_EQ(toasts.first().second, c.expected) << c.name;
    }
    ToastManager::instance().setRecorder({});
}

TEST_F(StartupHandlersTest, HeldClosesTheJournalCouldNotReadRaiseAWarningToast)
{
    wireJournalStore(shell.get());
    QList<QPair<int, QString>> toasts;
    ToastManager::instance().setRecorder([&](int level, const QString& text) { toasts.append({level, text}); });
    emit TradeStore::instance().heldClosesUnreadable(3);
    // Removed before the first ASSERT, which returns from the test on failure; the recorder holds
    // a reference to the local list and must not outlive it.
    ToastManager::instance().setRecorder({});
    ASSERT_EQ(toasts.size(), 1);
    EXPECT_EQ(toasts.first().first, int(ToastManager::Warning));
    EXPECT_EQ(toasts.first().second, QStringLiteral("Journal — 3 held closes could not be read"));
}

TEST_F(StartupHandlersTest, TheWatchedFolderIsArmedAndScannedOnlyWhenTheSettingNamesOne)
{
    struct Case {
        const char* name;
        QString folder;
        int scans;
    };
    QTemporaryDir statements;
    ASSERT_TRUE(statements.isValid());
    const Case cases[] = {{"unset", QString(), 0}, {"set", statements.path(), 1}};
    WatchedFolderImport& importer = WatchedFolderImport::instance();
    for (const Case& c : cases) {
        // Clears the folder left by the previous case. It happens before the spy is attached, so a
        // change announced by this reset is not counted.
        importer.setFolder(QString());
        testing_support::storeSetting(QStringLiteral("journal/watchedImportFolder"), c.folder);
        QSignalSpy announced(&importer, &WatchedFolderImport::folderChanged);
        MainShellWindow other(nullptr, nullptr, nullptr, true);
        // Wiring is what reads the stored setting, so the setting has to be written first. An
        // empty one must leave no watched directory and no pending scan.
        wireJournalStore(&other);
        EXPECT_EQ(importer.folder(), c.folder) << c.name;
        EXPECT_EQ(importer.watchedDirectories(), c.folder.isEmpty() ? QStringList() : QStringList{c.folder}) << c.name;
        EXPECT_EQ(importer.scanPending() ? 1 : 0, c.scans) << c.name;
        EXPECT_EQ(announced.size(), 0) << c.name << ": the saved folder is taken, not chosen again";
    }
    // The importer outlives the temporary directory, so it is taken off that path before the
    // directory is removed.
    importer.setFolder(QString());
}

// Wires three times from two windows, one of them twice. If each call attached the milestones
// again, a single closed trade would be counted more than once.
TEST_F(StartupHandlersTest, MilestonesAreAttachedOncePerProcess)
{
    MainShellWindow second(nullptr, nullptr, nullptr, true);
    wireJournalFollowUps(shell.get());
    wireJournalFollowUps(&second);
    wireJournalFollowUps(shell.get());
    EXPECT_TRUE(TradeMilestones::instance().attached());
    // Marked through the settings writer: read as last set.
    EXPECT_EQ(settingValue(QStringLiteral("journal/legacyImportedV1"), false).toBool(), JournalDb::instance().isOpen());

    TradeMilestones& milestones = TradeMilestones::instance();
    milestones.reset();
    TradeStore& store = TradeStore::instance();
    store.clearTradesForTests();
    // The signal carries only the id, so the trade is stored before it is emitted and can be
    // looked up by whoever receives it. Its times lie two minutes and one minute before now.
    const auto closeTrade = [&store](qint64 id, const char* account, double net) {
        JournalTrade trade;
        trade.id = id;
        trade.account = QLatin1String(account);
        trade.symbol = QStringLiteral("ES");
        trade.direction = 1;
        trade.openMs = QDateTime::currentMSecsSinceEpoch() - 120000;
        trade.closeMs = trade.openMs + 60000;
        trade.netPnl = net;
        store.storeTrade(trade);
        emit store.tradeClosed(id);
    };
    closeTrade(41, "SIM", 500);
    EXPECT_TRUE(milestones.lastKey().isEmpty()) << "a drill's trade is not the trader's";
    closeTrade(42, "PAPER", 500);
    EXPECT_EQ(milestones.lastKey(), QStringLiteral("mile_first_win"));
    EXPECT_EQ(milestones.day().trades, 1);

    // The second window still lives, but the first to wire is gone. The next close must still be
    // counted, so the attachment may not depend on that window's lifetime.
    shell.reset();  // the window that attached them goes; the milestones stay attached
    closeTrade(43, "PAPER", -480);
    EXPECT_EQ(milestones.day().trades, 2) << "attached once, the closed trade counted once";
    // The end-of-session mark judges the day: 500 - 480 leaves 20 over two trades, small enough to
    // be a scratch day. The drill's 500 must stay out, or the sum would be 520.
    emit SquawkEngine::instance().sessionMarkReached(QStringLiteral("POST"));
    EXPECT_EQ(milestones.lastKey(), QStringLiteral("mile_scratch_day"));
    milestones.reset();
    store.clearTradesForTests();
}

TEST_F(StartupHandlersTest, SignInStateRefetchesOnlyOnceTheWorkspaceIsReady)
{
    // The steps run in order on one shell and build on each other; refetches is the running total
    // after the step, not the number it adds.
    struct Step {
        const char* name;
        bool ready;
        int signal;  // 0 signed in, 1 signed out, 2 token refreshed
        int refetches;
        bool owed;
    };
    // A refetch needs both a ready workspace and a debt. The sign-out creates a debt, the refresh
    // after it pays it and brings the total to 2, and the last two steps find nothing owed and
    // leave it at 2.
    const Step steps[] = {
        {"sign-in while constructing", false, 0, 0, true},
        {"refresh while constructing", false, 2, 0, true},
        {"sign-in once ready", true, 0, 1, false},
        {"sign-out", true, 1, 1, true},
        {"refresh once ready, owed since the sign-out", true, 2, 2, false},
        {"refresh once ready, nothing owed", true, 2, 2, false},
        {"sign-in without a sign-out", true, 0, 2, false},
    };
    // Created before the wiring call, which connects to this manager's signals.
    shell->authManager = new AuthManager(shell.get());
    wireSignIn(shell.get());
    for (const Step& s : steps) {
        shell->workspaceReady = s.ready;
        if (s.signal == 0)
            emit shell->authManager->signedInChanged(true, QStringLiteral("pro"));
        else if (s.signal == 1)
            emit shell->authManager->signedInChanged(false, QString());
        else
            emit shell->authManager->accessTokenRefreshed();
        EXPECT_EQ(shell->contextState->surfaceRefetches, s.refetches) << s.name;
        EXPECT_EQ(shell->contextState->refetchOwed, s.owed) << s.name;
    }
}

TEST_F(StartupHandlersTest, ARefetchCountsEachOwningSurfacesInstrumentOnceAndRunsOncePerSignIn)
{
    // Lower case on purpose: "es" on the bus and "ES" on the chart are one instrument, so the
    // refetch must report 1 and not 2.
    shell->symbolBus->setSymbol(QStringLiteral("es"));
    if (shell->chartCanvas)
        shell->chartCanvas->setSymbol(QStringLiteral("ES"));
    shell->contextState->refetchOwed = true;
    shell->refetchSymbolSurfaces();
    EXPECT_TRUE(logged("auth-settled refetch fired for 1 owning-surface symbol(s)"));
    EXPECT_FALSE(shell->contextState->refetchOwed);
    // The bus moves to NQ while the chart keeps ES. With a chart that makes two instruments,
    // without one only the bus counts, hence the two expected texts at the end.
    shell->symbolBus->setSymbol(QStringLiteral("NQ"));
    shell->refetchSymbolSurfaces();
    EXPECT_FALSE(logged("auth-settled refetch fired for 2")) << "nothing owed: the run returns";
    // The first run cleared the flag, so it is set again by hand; otherwise this call would return
    // as early as the one before it.
    shell->contextState->refetchOwed = true;
    shell->refetchSymbolSurfaces();
    EXPECT_TRUE(logged(shell->chartCanvas ? "auth-settled refetch fired for 2 owning-surface symbol(s)"
                                          : "auth-settled refetch fired for 1 owning-surface symbol(s)"));
}

TEST_F(StartupHandlersTest, ARefusedSignInCodeReopensTheGateWithTheReason)
{
    shell->authManager = new AuthManager(shell.get());
    wireSignIn(shell.get());
    auto* gate = qobject_cast<LoginGate*>(shell->stripState->loginGate.data());
    ASSERT_NE(gate, nullptr);
    // Puts the gate into the state it has while a sign-in is under way, so the checks below show
    // that the refusal took it out again.
    gate->setWaiting(true);

    emit gate->manualCodeSubmitted(QStringLiteral("not-a-code"));
    EXPECT_FALSE(gate->isWaiting());
    EXPECT_TRUE(gate->signInButton()->isEnabled());
    EXPECT_FALSE(gate->statusLabel()->text().isEmpty());
    EXPECT_TRUE(shell->authManager->token().isEmpty());
}

TEST_F(StartupHandlersTest, NarrationTakesBatchesAtOnceAndTheContextFollowsSymbolAndToken)
{
    giveShellItsSources();
    // The symbol is set before the wiring because both the narration and the cross-market model
    // take their first focus from it there.
    shell->symbolBus->setSymbol(QStringLiteral("ES"));
    shell->authManager = new AuthManager(shell.get());
    wireNarration(shell.get());
    wireContextKicks(shell.get());
    ASSERT_TRUE(shell->contextState->shipWatch && shell->contextState->crossMarketModel);
    EXPECT_EQ(shell->contextState->crossMarketModel->focusRoot(), QStringLiteral("ES"));
    EXPECT_EQ(shell->contextState->shipWatch->focusSymbol(), QStringLiteral("ES"));
    // Switched on before the batch is emitted, as the test goes on to read the series this model
    // built from it.
    shell->contextState->crossMarketModel->setActive(true);

    // Two ticks for one symbol; the later one, 5000.5, has to be the last price in both receivers.
    const QList<TradeTick> batch{{QStringLiteral("ES"), 5000.25, 2, true, 0}, {QStringLiteral("ES"), 5000.5, 1, false, 0}};
    emit tradeBus->tradesReceived(batch);
    EXPECT_DOUBLE_EQ(shell->contextState->shipWatch->lastPrice(QStringLiteral("ES")), 5000.5) << "taken as emitted";
    const auto crossSeries = shell->contextState->crossMarketModel->series(QStringLiteral("ES"));
    ASSERT_TRUE(crossSeries);
    EXPECT_DOUBLE_EQ(crossSeries->last(), 5000.5) << "the cross-market model takes the batch as emitted";
    // Still 0 right after the emit, although the two models already have the price. The context
    // fan-out arrives as a queued call and runs once the queue is delivered.
    EXPECT_EQ(shell->contextState->tradeTickContextBatches, 0) << "the fan-out is queued";
    deliverQueuedCalls();
    EXPECT_EQ(shell->contextState->tradeTickContextBatches, 1);

    // Ten levels a side; a 600-lot bid is newly resting size.
    auto book = std::make_shared<DepthBook>();
    book->tickSize = 0.25;
    for (int i = 0; i < 10; ++i) {
        // The large bid is the fourth level, 5000.0 - 0.25 * 3 = 4999.25, thirty times the 20 lots
        // on every other level.
        book->bids.push_back({5000.0 - 0.25 * i, i == 3 ? 600 : 20});
        book->asks.push_back({5000.25 + 0.25 * i, 20});
    }
    emit client->depthBookReceived(QStringLiteral("ES"), book);
    deliverQueuedCalls();
    QStringList queued;
    for (const NarrationItem& item : shell->contextState->shipWatch->narrationQueue())
        queued.append(item.lane);
    // Looks for the lane among the queued items instead of comparing the whole queue, as other
    // lanes may have spoken too. The joined list is printed on failure.
    EXPECT_TRUE(queued.contains(QStringLiteral("dom"))) << queued.join(QLatin1Char(',')).toStdString();

    const int refreshes = shell->marketDockState->symbolContextRefreshes;
    shell->symbolBus->setSymbol(QStringLiteral("NQ"));
    EXPECT_EQ(shell->contextState->shipWatch->focusSymbol(), QStringLiteral("NQ"));
    EXPECT_EQ(shell->contextState->crossMarketModel->focusRoot(), QStringLiteral("ES")) << "the focus is set once";
    EXPECT_EQ(shell->marketDockState->symbolContextRefreshes, refreshes + 1);

    // Set by hand so that the token change has something to clear. With a new token the shell may
    // ask for a refresh again.
    shell->contextState->gammaRefreshAsked = true;
    emit shell->authManager->tokenChanged(QStringLiteral("fresh"));
    EXPECT_FALSE(shell->contextState->gammaRefreshAsked);
    // One refresh for the symbol change and one for the token change, both counted from the value
    // read before either.
    EXPECT_EQ(shell->marketDockState->symbolContextRefreshes, refreshes + 2);
    EXPECT_EQ(shell->contextState->chartSymbolContexts, 1);
}

// The seed's symbol acts as the in-flight marker: while it is set, further failures ask for
// nothing, and a failed seed empties it so the next failure may ask again. That gives 1, 1 and
// then 2 requests.
TEST_F(StartupHandlersTest, GammaFailuresWithoutAnAnswerSayOfflineAndAskOneSeedUntilTheSeedFails)
{
    shell->symbolBus->setSymbol(QStringLiteral("SPY"));
    shell->authManager = new AuthManager(shell.get());
    wireContextKicks(shell.get());

    // No HTTP answer (status 0): the feed is offline, which no token refresh mends.
    emit shell->contextState->gammaLevelsFetcher->failed(QStringLiteral("connection refused"));
    EXPECT_FALSE(shell->contextState->gammaRefreshAsked);
    EXPECT_EQ(shell->gammaState->gexStatusText, QStringLiteral("GEX offline"));
    EXPECT_FALSE(shell->contextState->gammaSeedSymbol.isEmpty());
    EXPECT_EQ(shell->contextState->gammaSeedRequests, 1);

    emit shell->contextState->gammaLevelsFetcher->failed(QStringLiteral("connection refused"));
    EXPECT_EQ(shell->contextState->gammaSeedRequests, 1) << "the seed of this market is already asked for";

    emit shell->contextState->gammaSeedFetcher->failed(QStringLiteral("timeout"));
    EXPECT_TRUE(shell->contextState->gammaSeedSymbol.isEmpty());
    emit shell->contextState->gammaLevelsFetcher->failed(QStringLiteral("HTTP 500"));
    EXPECT_EQ(shell->contextState->gammaSeedRequests, 2);
}

TEST_F(StartupHandlersTest, APaperBracketPlansTheStopAndTargetOfThePaperBook)
{
    // Asks the shell for its engine instead of building one, since the signal emitted below has to
    // be connected to the shell's journal handling.
    PaperZorevavEngine* engine = shell->ensurePaperEngine();
    TradeStore& store = TradeStore::instance();
    store.clearTradesForTests();
    // The paper book's open trip: account "PAPER", no book of its own.
    store.recordFill(QStringLiteral("ES"), QStringLiteral("BUY"), 1, 5000.0, 0.0, QString(), 0.0,
                     QStringLiteral("PAPER"), 0, QString());
    emit engine->bracketArmed(QStringLiteral("ES"), 4990.0, 5010.0);
    // The key is account, symbol and an empty third part, matching the fill above. A different
    // part would find no trip and return null, which is asserted before the pointer is used.
    const TradeStore::OpenTrip* trip =
        store.openTrip(TradeStore::tripKey(QStringLiteral("PAPER"), QStringLiteral("ES"), QString()));
    ASSERT_NE(trip, nullptr);
    EXPECT_EQ(trip->trade.plannedStop, 4990.0);
    EXPECT_EQ(trip->trade.plannedTarget, 5010.0);
    store.clearTradesForTests();
}

// Kept outside the test because a Qt message handler is a plain function pointer and cannot
// capture a local list.
QStringList capturedInfo;
void captureInfo(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    // Warnings and debug output are dropped, so only info lines take part in the exact comparison.
    if (type == QtInfoMsg)
        capturedInfo.append(text);
}

TEST_F(StartupHandlersTest, TheAutomatedDuzaSpeaksLogsTakesReadablePrintsAndNotesClosedTrades)
{
    giveShellItsSources();
    AutoDuza* duza = shell->ensureAutoDuza();
    ASSERT_NE(duza, nullptr);

    // Made before the sentence is emitted, so that the spoken text ends up in the rig and can be
    // drained below.
    testing_support::SquawkTestRig squawk;
    emit duza->speak(QStringLiteral("long ES at 5000"));
    ASSERT_FALSE(CalloutLog::instance().entries().empty());
    const CalloutLog::Entry entry = CalloutLog::instance().entries().back();
    // The sentence names ES and 5000, but the log entry keeps both only as text: its symbol stays
    // empty and its price 0.
    EXPECT_EQ(entry.lane, QStringLiteral("duza"));
    EXPECT_TRUE(entry.symbol.isEmpty());
    EXPECT_EQ(entry.price, 0.0);
    EXPECT_EQ(entry.text, QStringLiteral("long ES at 5000"));
    EXPECT_EQ(squawk.drain(), QStringList{QStringLiteral("long ES at 5000")});

    capturedInfo.clear();
    const QtMessageHandler previous = qInstallMessageHandler(captureInfo);
    emit duza->logLine(QStringLiteral("stop moved"));
    emit shell->autoDuzaFetcher->failed(QStringLiteral("HTTP 503"));
    // The earlier handler returns before the comparison. The list is compared whole and in order,
    // so any other info line logged between the two installs would fail the test.
    qInstallMessageHandler(previous);
    EXPECT_EQ(capturedInfo, (QStringList{QStringLiteral("autodesk: stop moved"),
                                         QStringLiteral("autodesk: session-range fetch failed: HTTP 503")}));

    // Friday 2026-12-18 09:41 New York, the put wall published: the armed duza opens its cash day.
    setDepthClockMs(1'797'604'860'000);
    shell->gammaState->gexLevelCache.insert(QStringLiteral("ES"),
                                {DorizarGexLevel{4900.0, QStringLiteral("PW"), DorizarGexLevel::PutWall}});
    // Clock and put wall are in place before arming and the tick, because the cash day is opened
    // from them. Prints sent before that would meet a duza with no level to work from.
    duza->setArmed(true);
    duza->onClockTick();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The NaN tick comes first in the batch, so the test also shows that dropping it does not stop
    // the tick behind it from being used.
    const QList<TradeTick> prints{{QStringLiteral("ES"), nan, 1, true, 0}, {QStringLiteral("ES"), 4950.0, 1, true, 0}};
    emit tradeBus->tradesReceived(prints);
    EXPECT_TRUE(shell->ensurePaperEngine()->ordersFor(QStringLiteral("ES")).isEmpty()) << "queued";
    deliverQueuedCalls();
    const QList<PaperOrder> resting = shell->ensurePaperEngine()->ordersFor(QStringLiteral("ES"));
    ASSERT_EQ(resting.size(), 1) << "an unreadable price is dropped, the readable one rests the put-wall entry";
    // With the put wall at 4900, the entry rests one point above it, at 4901, and not at the 4950
    // of the print.
    EXPECT_EQ(resting.first().price, 4901.0);
    setDepthClockMs(0);
}

} // namespace
} // namespace veltrane
