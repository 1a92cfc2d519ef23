#include "shell/MainShellWindow.h"
#include "shell/ShellStreamState.h"
#include "shell/ShellWorkspaceState.h"
#include "shell/WorkspaceCommit.h"

#include "charts/ChartCanvasV3.h"
#include "journal/ClassicDrawingsMigration.h"
#include "marketdata/LinkGroupManager.h"
#include "marketdata/SymbolBus.h"
#include "marketdata/TickCoalescer.h"
#include "marketdata/TradeBus.h"
#include "marketdata/WsStreamClient.h"
#include "services/GuiThreadWork.h"
#include "services/KeychainBackend.h"
#include "services/SettingsBehind.h"
#include "panels/framework/LinkGroupDock.h"

#include "GuiThreadWorkRecorder.h"
#include "ShellTestSupport.h"
#include "StreamServerFixture.h"

#include <DockManager.h>
#include <DockWidget.h>

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSemaphore>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <memory>

namespace veltrane {
namespace {

// A keychain that holds nothing and answers at once, so construction never waits on a
// desktop secret service.
class EmptyKeychain final : public KeychainBackend {
public:
    void start(KeychainOperation, const QString&, const QString&, const QString&, Done done) override
    {
        QTimer::singleShot(0, [done = std::move(done)] { done({kKeychainEntryNotFound, QStringLiteral("not found"), {}}); });
    }
};

class MainShellWindowTest : public testing_support::ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        setKeychainBackend(&keychain_);
        qputenv("VELTRANE_WS_URL", stream_.baseUrl().toUtf8());
    }
    void TearDown() override
    {
        setKeychainBackend(nullptr);
        qunsetenv("VELTRANE_WS_URL");
        ShellFixture::TearDown();
    }

    EmptyKeychain keychain_;
    test::StreamServer stream_;
};

TEST_F(MainShellWindowTest, SkippedStartupBuildsChromeButNoStreamAndIsNotReady)
{
    MainShellWindow shell(nullptr, nullptr, nullptr, true);
    EXPECT_EQ(shell.windowTitle(), QStringLiteral("Veltrane Dorizar"));
    EXPECT_EQ(shell.size(), QSize(1400, 900));
    EXPECT_NE(shell.dockManager, nullptr);
    EXPECT_NE(shell.tickCoalescer, nullptr);
    EXPECT_EQ(shell.streamState->streamThread, nullptr);
    EXPECT_FALSE(shell.workspaceReady);
    EXPECT_TRUE(logged("running build stamp: "));
}

TEST_F(MainShellWindowTest, FullStartupStreamsOnItsOwnThreadAndSubscribesTheCryptoPair)
{
    // An empty watchlist, so the pinned pair is all that asks for the perpetuals.
    testing_support::TestSettings settings;
    settings.setValue(QStringLiteral("watchlist/list_names"), QStringList{QStringLiteral("Main")});
    settings.setValue(QStringLiteral("watchlist/active_list"), QStringLiteral("Main"));
    settings.setValue(QStringLiteral("watchlist/list/Main"), QStringList());
    auto shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, false);
    EXPECT_TRUE(shell->workspaceReady);
    ASSERT_NE(shell->streamState->streamThread, nullptr);
    EXPECT_EQ(shell->streamState->streamThread->objectName(), QStringLiteral("ws-stream"));
    ASSERT_TRUE(shell->streamClient);
    EXPECT_EQ(shell->streamClient->thread(), shell->streamState->streamThread);

    ASSERT_TRUE(QTest::qWaitFor([&] { return stream_.frames.join(' ').contains("ETH-PERP"); }, 10000));
    const QString frames = stream_.frames.join('\n');
    EXPECT_LT(frames.indexOf("BTC-PERP"), frames.indexOf("ETH-PERP"));

    QElapsedTimer teardown;
    teardown.start();
    shell.reset();
    EXPECT_LT(teardown.elapsed(), 3000);
}

// A first full start hands its seeds and one-time marks to the settings writer: while the
// window is built, the GUI thread writes, syncs and renames nothing in the settings folder.
TEST_F(MainShellWindowTest, AFullStartWritesNothingInTheSettingsFolderOnTheGuiThread)
{
    const QByteArray folder = QFileInfo(testing_support::TestSettings().fileName()).absolutePath().toUtf8() + "/";
    {
        // The journal's one-time conversions are done: they still mark it on this thread.
        testing_support::TestSettings settings;
        settings.setValue(QStringLiteral("journal/legacyImportedV1"), true);
        settings.setValue(QLatin1String(kClassicDrawingsMigratedKey), true);
    }
    std::unique_ptr<MainShellWindow> shell;
    {
        testing_support::FileCallerRecorder recorder(folder);
        shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, false);
        EXPECT_TRUE(recorder.calls.empty()) << recorder.listed();
    }
    ASSERT_TRUE(shell->workspaceReady);
    waitForSettingsBehind();
    // What was handed over is in the file.
    testing_support::TestSettings written(testing_support::TestSettings().fileName());
    EXPECT_TRUE(written.value(QStringLiteral("voice/ship_defaults_seeded_v1")).toBool());
    EXPECT_FALSE(written.value(QStringLiteral("watchlist/list_names")).toStringList().isEmpty());
}

// Notes whether the window showed at each GUI-thread file call in the settings folder.
class SettingsCallWatcher final : public GuiThreadWatcher {
public:
    SettingsCallWatcher(QByteArray folder, const QWidget& window) : folder_(std::move(folder)), window_(window)
    {
        setGuiThreadWatcher(this);
    }
    ~SettingsCallWatcher() override { setGuiThreadWatcher(nullptr); }
    void blockingWorkDone(BlockingWork, qint64, const char*) override {}
    void fileCallMade(BlockingWork, qint64, const QByteArray& path) override
    {
        if (!path.startsWith(folder_))
            return;
        ++calls;
        shownAtACall = shownAtACall || window_.isVisible();
    }
    void inputShutOutBegan() override {}
    void inputShutOutEnded() override {}

    int calls = 0;
    bool shownAtACall = false;

private:
    QByteArray folder_;
    const QWidget& window_;
};

// The quit's save reads the workspace while the window shows it and hands it to the settings
// writer, waiting, once the window is gone, until the file holds it: it must land before the
// process ends.
TEST_F(MainShellWindowTest, TheQuitsSaveWritesTheSettingsOnceTheWindowIsGone)
{
    auto shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, true);
    shell->workspaceReady = true;
    shell->show();
    ASSERT_TRUE(shell->isVisible());
    const QString file = testing_support::TestSettings().fileName();
    const int generation = testing_support::TestSettings().value(QLatin1String(kWsCommitGenKey), 0).toInt();
    {
        SettingsCallWatcher watcher(QFileInfo(file).absolutePath().toUtf8() + "/", *shell);
        ASSERT_TRUE(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit"));
        EXPECT_FALSE(watcher.shownAtACall) << "the window showed, frozen, while the disk was written";
    }
    EXPECT_FALSE(shell->isVisible());
    // Read from a copy, by a QSettings that never read the file: what is on disk.
    QTemporaryDir copy;
    const QString copied = copy.filePath(QStringLiteral("copy.conf"));
    ASSERT_TRUE(QFile::copy(file, copied));
    EXPECT_GT(QSettings(copied, QSettings::IniFormat).value(QLatin1String(kWsCommitGenKey), 0).toInt(), generation)
        << "the quit's save is on disk before the quit goes on";
}

// Closing the window saves the workspace through the commit thread: the window still shows
// while it closes, and the GUI thread writes nothing meanwhile.
TEST_F(MainShellWindowTest, ClosingTheWindowWritesTheSettingsOffTheGuiThread)
{
    auto shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, true);
    shell->workspaceReady = true;
    shell->show();
    const int generation = testing_support::TestSettings().value(QLatin1String(kWsCommitGenKey), 0).toInt();
    {
        SettingsCallWatcher watcher(QFileInfo(testing_support::TestSettings().fileName()).absolutePath().toUtf8() + "/", *shell);
        ASSERT_TRUE(shell->close());
        EXPECT_EQ(watcher.calls, 0);
    }
    shell->workspaceState->commitThread.waitForDone();
    EXPECT_GT(testing_support::TestSettings().value(QLatin1String(kWsCommitGenKey), 0).toInt(), generation);
}

// The window lets go of a stream thread that does not stop in time; the rings that
// thread writes into must live until it has ended.
TEST_F(MainShellWindowTest, AStuckStreamThreadWritesIntoLiveRingsAfterTheWindowIsGone)
{
    auto shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, false);
    shell->streamState->streamStopWaitMs = 50;
    QThread* thread = shell->streamState->streamThread;
    WsStreamClient* client = shell->streamClient;
    ASSERT_NE(thread, nullptr);
    ASSERT_NE(client, nullptr);
    const std::weak_ptr<TickCoalescer> ticks = shell->streamState->tickCoalescerShare;
    const std::weak_ptr<TradeBus> trades = shell->streamState->tradeBusShare;
    const QPointer<TradeBus> tradeBusObject = shell->tradeBus;
    const QPointer<QThread> threadObject = thread;

    QSemaphore entered;
    QSemaphore released;
    uint64_t pushedAfterRelease = 0;
    QMetaObject::invokeMethod(
        client,
        [&, client] {
            entered.release();
            released.acquire();
            client->onTextMessage(QStringLiteral(
                R"({"channel":"trades:ES","data":{"symbol":"ES","price":5000.25,"size":3,"side":"buy"}})"));
            if (const std::shared_ptr<TradeBus> bus = trades.lock())
                pushedAfterRelease = bus->pushed();
        },
        Qt::QueuedConnection);
    ASSERT_TRUE(entered.tryAcquire(1, 5000));

    QElapsedTimer teardown;
    teardown.start();
    shell.reset();
    EXPECT_LT(teardown.elapsed(), 2000);
    EXPECT_FALSE(ticks.expired());
    EXPECT_FALSE(trades.expired());
    EXPECT_TRUE(logged("ws-stream: thread did not stop in time"));

    released.release();
    ASSERT_TRUE(thread->wait(5000));
    EXPECT_EQ(pushedAfterRelease, 1u);
    // The client went with its thread and took its shares along; the objects follow on
    // their own thread, as does the thread object.
    EXPECT_TRUE(ticks.expired());
    EXPECT_TRUE(trades.expired());
    EXPECT_TRUE(QTest::qWaitFor([&] { return tradeBusObject.isNull() && threadObject.isNull(); }, 5000));
}

TEST_F(MainShellWindowTest, TheActiveSymbolsPrintsAndBookAreSubscribed)
{
    MainShellWindow shell(nullptr, nullptr, nullptr, false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return stream_.frames.join(' ').contains("ETH-PERP"); }, 10000));
    shell.symbolBus->setSymbol(QStringLiteral("NQ"));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const QString frames = stream_.frames.join(' ');
            return frames.contains("trades:NQ") && frames.contains("depth:NQ");
        },
        5000))
        << stream_.frames.join('\n').toStdString();
}

TEST_F(MainShellWindowTest, AFirstStartGivesEveryGroupTheOpeningDesksMarket)
{
    // An empty home: the opening desk, no saved symbol, no group ever published to.
    MainShellWindow shell(nullptr, nullptr, nullptr, false);
    ASSERT_NE(shell.linkGroupManager, nullptr);
    EXPECT_EQ(shell.symbolBus->symbol(), QStringLiteral("ES"));
    for (int group = 1; group <= LinkGroupManager::kMaxGroup; ++group) {
        SCOPED_TRACE(group);
        // Another chart on a market of its own, then put into the group from its link menu.
        ads::CDockWidget* dock = shell.openExtraChartDock(QStringLiteral("CL"), QString());
        shell.dockManager->addDockWidget(ads::RightDockWidgetArea, dock);
        setDockLinkGroup(shell.linkGroupManager, dock, group);
        const auto* chart = qobject_cast<const ChartCanvasV3*>(dock->widget());
        ASSERT_NE(chart, nullptr);
        EXPECT_EQ(chart->symbol(), QStringLiteral("ES")) << "the chart keeps its own market in the group";
    }
}

TEST_F(MainShellWindowTest, PrintsFromTheStreamReachTheTradeBus)
{
    MainShellWindow shell(nullptr, nullptr, nullptr, false);
    QList<TradeTick> received;
    QObject::connect(shell.tradeBus, &TradeBus::tradesReceived, &shell,
                     [&](const QList<TradeTick>& batch) { received += batch; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return stream_.connectionCount() > 0; }, 10000));
    stream_.push(QStringLiteral(R"({"channel":"trades:ES","data":{"symbol":"ES","price":5000.25,"size":3,"side":"buy"}})"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !received.isEmpty(); }, 5000));
    EXPECT_EQ(received.first().price, 5000.25);
    EXPECT_TRUE(received.first().isBuy);
}

TEST_F(MainShellWindowTest, VoiceDefaultsAreSeededOnceAndKeepTheUsersChoice)
{
    testing_support::TestSettings settings;
    settings.setValue(QStringLiteral("voice/enabled"), false);
    { MainShellWindow shell(nullptr, nullptr, nullptr, true); }
    // The seeds are written behind: read once they are in the file.
    waitForSettingsBehind();
    EXPECT_FALSE(settings.value(QStringLiteral("voice/enabled")).toBool());
    EXPECT_TRUE(settings.value(QStringLiteral("voice/assistant_enabled")).toBool());
    EXPECT_TRUE(settings.value(QStringLiteral("squawk/enabled")).toBool());

    settings.remove(QStringLiteral("squawk/enabled"));
    { MainShellWindow shell(nullptr, nullptr, nullptr, true); }
    waitForSettingsBehind();
    EXPECT_FALSE(settings.contains(QStringLiteral("squawk/enabled"))); // seeded once per profile
}

TEST_F(MainShellWindowTest, NewBuildClearsGpuCrashFlagsOnceSameBuildKeepsThem)
{
    testing_support::TestSettings settings;
    settings.setValue(QStringLiteral("render/dom_gpu_init_crashed"), true);
    { MainShellWindow shell(nullptr, nullptr, nullptr, true); }
    // The shell hands the clearing to the settings writer: read the file once it has landed.
    waitForSettingsBehind();
    settings.sync();
    EXPECT_FALSE(settings.contains(QStringLiteral("render/dom_gpu_init_crashed")));
    EXPECT_FALSE(settings.value(QStringLiteral("render/gpu_crash_flag_build")).toString().isEmpty());

    settings.setValue(QStringLiteral("render/dom_gpu_init_crashed"), true);
    { MainShellWindow shell(nullptr, nullptr, nullptr, true); }
    waitForSettingsBehind();
    settings.sync();
    EXPECT_TRUE(settings.value(QStringLiteral("render/dom_gpu_init_crashed")).toBool());
}

TEST_F(MainShellWindowTest, TornWriteCheckRunsAtConstructionAndSaysWhatItDid)
{
    struct Case {
        const char* name;
        bool snapshot;
        TornWriteOutcome outcome;
        const char* warning;
    };
    const Case cases[] = {
        {"clean", false, TornWriteOutcome::Clean, nullptr},
        {"healed", true, TornWriteOutcome::Healed,
         "workspace: torn write detected on the last exit — rolled back to the last committed snapshot"},
        {"reset", false, TornWriteOutcome::ResetToDefault,
         "workspace: torn write with no recoverable snapshot — reset to the default layout"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::TestSettings settings;
        settings.clear();
        if (c.outcome != TornWriteOutcome::Clean)
            settings.setValue(kWsWriteGenKey, 2);
        if (c.snapshot)
            settings.setValue(kWsCommittedSnapshotKey,
                              serializeWorkspaceSnapshot({{kDockStateKey, QByteArray("dock")}}));
        MainShellWindow shell(nullptr, nullptr, nullptr, true);
        EXPECT_EQ(shell.tornWriteOutcome, c.outcome);
        if (c.warning) {
            EXPECT_TRUE(logged(c.warning));
        }
    }
}

} // namespace
} // namespace veltrane
