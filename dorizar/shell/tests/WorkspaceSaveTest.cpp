/*
 * Drives a MainShellWindow through workspace saves and reads the result back from the settings
 * store through fresh TestSettings objects. The tests change docks, link groups or the bus symbol,
 * then save by calling saveWorkspace, closing the window, triggering the menu entry or emitting
 * the update signal. Direct saves are read back as soon as the call returns. The menu, update and
 * close routes finish on commitThread, so those tests wait for that thread, and where they check
 * the notice or the hash they also deliver the queued calls that carry the outcome back to the
 * window.
 */
#include "shell/MainShellWindow.h"
#include "shell/ShellWorkspaceState.h"
#include "shell/ShellPanelState.h"

#include "marketdata/LinkGroupManager.h"
#include "marketdata/SymbolBus.h"
#include "services/SettingsBehind.h"
#include "services/UpdateChecker.h"
#include "shell/WallScreen.h"

#include "GuiThreadWorkRecorder.h"
#include "ShellTestSupport.h"

#include <DockManager.h>
#include <DockWidget.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QScopeGuard>
#include <QStatusBar>

#include <functional>
#include <utility>
#include <vector>

namespace veltrane {
namespace {

class WorkspaceSaveTest : public testing_support::ShellFixture {
protected:
    // A built shell without the live road, marked ready as a finished start-up is.
    std::unique_ptr<MainShellWindow> readyShell()
    {
        auto shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, true);
        // Set by hand because saveWorkspace returns false, even when forced, while the shell is
        // not ready.
        shell->workspaceReady = true;
        return shell;
    }

    // Puts a panel where a save will find it. The key names it in singletonDocks and in the saved
    // panel lists, while the object name with its suffix is what link groups use: "orders" is
    // listed as "orders" but grouped as "orders-panel".
    ads::CDockWidget* addSingleton(MainShellWindow& shell, const QString& key)
    {
        auto* dock = new ads::CDockWidget(key);
        // Named before addDockWidget, since the dock manager files a dock under the object name it
        // has when it is added.
        dock->setObjectName(key + QStringLiteral("-panel"));
        dock->setWidget(new QLabel(key));
        shell.dockManager->addDockWidget(ads::CenterDockWidgetArea, dock);
        shell.panelState->singletonDocks.insert(key, dock);
        return dock;
    }
};

TEST_F(WorkspaceSaveTest, NothingIsSavedBeforeTheShellIsReady)
{
    // Built directly rather than through readyShell, so the ready mark is not set and force must
    // not get past it.
    MainShellWindow shell(nullptr, nullptr, nullptr, true);
    EXPECT_FALSE(shell.saveWorkspace(true));
    EXPECT_FALSE(testing_support::TestSettings().contains(kWorkspaceVersionKey));
}

// The commit counter tells a real write from a skipped one. If the first save leaves it at n, the
// unchanged unforced save returns false and leaves n, and the forced one makes it n + 1.
TEST_F(WorkspaceSaveTest, UnchangedWorkspaceIsWrittenOnceUnlessForced)
{
    auto shell = readyShell();
    EXPECT_TRUE(shell->saveWorkspace(false));
    const int commits = testing_support::TestSettings().value(kWsCommitGenKey).toInt();
    EXPECT_FALSE(shell->saveWorkspace(false));
    EXPECT_EQ(testing_support::TestSettings().value(kWsCommitGenKey).toInt(), commits);
    EXPECT_TRUE(shell->saveWorkspace(true));
    EXPECT_EQ(testing_support::TestSettings().value(kWsCommitGenKey).toInt(), commits + 1);

    testing_support::TestSettings settings;
    EXPECT_EQ(settings.value(kWorkspaceVersionKey).toInt(), 3);
    EXPECT_FALSE(settings.value(kDockStateKey).toByteArray().isEmpty());
    // A finished save leaves the write and commit counters equal.
    EXPECT_EQ(settings.value(kWsWriteGenKey), settings.value(kWsCommitGenKey));
}

TEST_F(WorkspaceSaveTest, ClosedPanelIsOpenButNotVisible)
{
    auto shell = readyShell();
    addSingleton(*shell, QStringLiteral("orders"));
    ads::CDockWidget* timeSales = addSingleton(*shell, QStringLiteral("timeSales"));
    // Closing the view leaves the dock in singletonDocks, which is why timeSales stays in
    // open_panels and drops out of open_panels_visible.
    timeSales->toggleView(false);
    ASSERT_TRUE(shell->saveWorkspace(true));

    testing_support::TestSettings settings;
    EXPECT_EQ(settings.value("workspace/open_panels").toStringList(), (QStringList{"orders", "timeSales"}));
    EXPECT_EQ(settings.value("workspace/open_panels_visible").toStringList(), QStringList{"orders"});
}

TEST_F(WorkspaceSaveTest, LinkGroupsSkipGroupOneAndTheLastSyncFlagCanBeTurnedOff)
{
    auto shell = readyShell();
    addSingleton(*shell, QStringLiteral("orders"));
    addSingleton(*shell, QStringLiteral("timeSales"));
    shell->linkGroupManager->assign(QStringLiteral("orders-panel"), 3);
    // Group 1 is left out of the saved map, so the JSON below names orders-panel alone.
    shell->linkGroupManager->assign(QStringLiteral("timeSales-panel"), 1);
    shell->linkGroupManager->setSyncTf(QStringLiteral("orders-panel"), true);
    ASSERT_TRUE(shell->saveWorkspace(true));
    EXPECT_EQ(testing_support::TestSettings().value("workspace/linkGroups").toString(), QStringLiteral(R"({"orders-panel":3})"));
    EXPECT_EQ(testing_support::TestSettings().value("workspace/linkGroupSyncTf").toString(), QStringLiteral(R"(["orders-panel"])"));

    shell->linkGroupManager->setSyncTf(QStringLiteral("orders-panel"), false);
    // Unforced on purpose: clearing the flag has to count as a change by itself. The empty list
    // must also be written out as "[]", or the old entry would stay in the store and come back.
    ASSERT_TRUE(shell->saveWorkspace(false));
    EXPECT_EQ(testing_support::TestSettings().value("workspace/linkGroupSyncTf").toString(), QStringLiteral("[]"));
}

TEST_F(WorkspaceSaveTest, BusSymbolIsSavedOnlyWhenSet)
{
    auto shell = readyShell();
    ASSERT_TRUE(shell->saveWorkspace(true));
    EXPECT_FALSE(testing_support::TestSettings().contains("workspace/bus_symbol"));
    shell->symbolBus->setSymbol(QStringLiteral("NQ"));
    // Setting the symbol is the one change since the forced save, so this unforced save returns
    // true only if the symbol is part of what is compared.
    ASSERT_TRUE(shell->saveWorkspace(false));
    EXPECT_EQ(testing_support::TestSettings().value("workspace/bus_symbol").toString(), QStringLiteral("NQ"));
}

// No save has run on this shell before it closes, so even an unforced one has something to write.
TEST_F(WorkspaceSaveTest, CloseSavesUnforced)
{
    auto shell = readyShell();
    shell->show();
    shell->close();
    EXPECT_TRUE(shell->shellClosing);
    // Written by the commit thread while the window closes.
    shell->workspaceState->commitThread.waitForDone();
    EXPECT_TRUE(testing_support::TestSettings().contains(kWsCommittedSnapshotKey));
}

// The texts carry their mnemonic ampersands, as in "&Save". Callers check the result for null
// before using it.
QAction* windowMenuEntry(const MainShellWindow& shell, const QString& text)
{
    return testing_support::menuBarEntry(shell, QStringLiteral("&Window"), text);
}

// The settings file's three syncs are the commit thread's; the GUI thread is told when they
// landed, and only then says the workspace is saved.
TEST_F(WorkspaceSaveTest, SavesTheTraderAsksForWriteTheStoreOffTheGuiThreadAndSpeakOnceItHoldsThem)
{
    struct Case {
        const char* name;
        std::function<void(MainShellWindow&)> ask;
        const char* notice; // nullptr: none
    };
    const Case cases[] = {
        {"Save in the Window menu",
         [](MainShellWindow& w) {
             QAction* save = windowMenuEntry(w, QStringLiteral("&Save"));
             ASSERT_NE(save, nullptr);
             save->trigger();
         },
         "Workspace saved to user settings"},
        {"the flush before an update relaunch", [](MainShellWindow& w) { emit w.updateChecker->aboutToApplyUpdate(); },
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto shell = readyShell();
        ASSERT_NE(shell->updateChecker, nullptr);
        ASSERT_TRUE(shell->saveWorkspace(true));
        const int before = testing_support::TestSettings().value(kWsCommitGenKey).toInt();
        // With the remembered hash gone the workspace counts as unsaved again, and a hash found at
        // the end of the round must come from the commit made in it.
        shell->lastWorkspaceHash.clear();
        // Each notice with the commit the store held when it was shown.
        std::vector<std::pair<QString, int>> notices;
        // The store is read inside the slot, so each notice is paired with the commit number in
        // the file at that moment. Empty text is the status bar being cleared and is not a notice.
        QObject::connect(shell->statusBar(), &QStatusBar::messageChanged, shell.get(), [&](const QString& text) {
            if (!text.isEmpty())
                notices.emplace_back(text, testing_support::TestSettings().value(kWsCommitGenKey).toInt());
        });

        // The wait belongs inside the measured span, so that settings file calls made on the GUI
        // thread while the commit runs are counted too.
        const int guiThreadCalls = testing_support::settingsFileCallsDuring([&] {
            c.ask(*shell);
            EXPECT_TRUE(notices.empty()) << "nothing is said before the commit landed";
            shell->workspaceState->commitThread.waitForDone();
        });
        EXPECT_EQ(guiThreadCalls, 0);
        // The commit thread reports back through a queued call. Waiting for the thread is not
        // enough: until this delivery the window has neither the new hash nor the notice.
        testing_support::deliverQueuedCalls();

        testing_support::TestSettings settings;
        EXPECT_EQ(settings.value(kWsCommitGenKey).toInt(), before + 1);
        EXPECT_EQ(settings.value(kWsWriteGenKey), settings.value(kWsCommitGenKey));
        EXPECT_FALSE(settings.value(kWsCommittedSnapshotKey).toByteArray().isEmpty());
        EXPECT_FALSE(shell->lastWorkspaceHash.isEmpty()) << "the landing took the commit's hash";
        if (c.notice) {
            ASSERT_EQ(notices.size(), 1u);
            EXPECT_EQ(notices.front().first.toStdString(), c.notice);
            EXPECT_EQ(notices.front().second, before + 1) << "the notice came after the commit was in the file";
        } else {
            EXPECT_TRUE(notices.empty());
        }
    }
}

// A commit the store refuses is never shown as saved.
TEST_F(WorkspaceSaveTest, ASaveTheStoreRefusesSaysItWasNotSaved)
{
    auto shell = readyShell();
    // Pending background writes must finish first, or one of them could put the file back after it
    // is removed.
    waitForSettingsBehind();
    const QString file = testing_support::TestSettings().fileName();
    QFile::remove(file);
    ASSERT_TRUE(QDir().mkpath(file)); // a folder where the settings file should be
    // Runs on a failed assertion as well, and before the shell is destroyed, because locals go in
    // reverse order of declaration.
    const auto restore = qScopeGuard([&] { QDir(file).removeRecursively(); });
    QAction* save = windowMenuEntry(*shell, QStringLiteral("&Save"));
    ASSERT_NE(save, nullptr);

    save->trigger();
    shell->workspaceState->commitThread.waitForDone();
    testing_support::deliverQueuedCalls();

    EXPECT_EQ(shell->statusBar()->currentMessage().toStdString(),
              "Workspace not saved — the settings store could not be written");
    // The refused commit must leave no hash behind, otherwise the next unforced save would take
    // the workspace for already written.
    EXPECT_TRUE(shell->lastWorkspaceHash.isEmpty());
}

} // namespace
} // namespace veltrane
