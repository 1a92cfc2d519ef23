#include "alerts/AlertsModel.h"
#include "alerts/AlertsWindow.h"
#include "panels/framework/WallBoardWindow.h"
#include "shell/DockStateRepair.h"
#include "shell/DuzaDesks.h"
#include "shell/ShellInvoke.h"
#include "shell/WallLayoutManager.h"
#include "shell/WallScreenConfig.h"
#include "ui/ToastManager.h"

#include "ShellTestSupport.h"

#include <DockContainerWidget.h>
#include <DockManager.h>
#include <DockWidget.h>
#include <FloatingDockContainer.h>

#include <QAction>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QScopeGuard>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QStatusBar>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

class WallLayoutsShellTest : public testing_support::ShellFixture {
protected:
    static std::unique_ptr<MainShellWindow> makeShell()
    {
        auto shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, true);
        shell->infoPrompt = [](const QString&, const QString&) {};
        shell->confirmPrompt = [](const QString&, const QString&, const QString&) { return false; };
        return shell;
    }

    static ads::CDockWidget* addDock(MainShellWindow& shell, const QString& name)
    {
        auto* dock = new ads::CDockWidget(name);
        dock->setObjectName(name);
        dock->setWidget(new QLabel(name));
        shell.dockManager->addDockWidget(ads::CenterDockWidgetArea, dock);
        return dock;
    }

    static QStringList menuTexts(const QMenu* menu)
    {
        QStringList texts;
        for (const QAction* action : menu->actions())
            texts.append(action->isSeparator() ? QStringLiteral("-") : action->text());
        return texts;
    }

    static QAction* menuEntry(const QMenu* menu, const QString& text)
    {
        for (QAction* action : menu->actions()) {
            if (action->text() == text)
                return action;
        }
        return nullptr;
    }

    static QScreen* screen() { return QGuiApplication::primaryScreen(); }

    static QList<WallScreenConfig> rememberedScreens()
    {
        QSettings settings;
        return loadWallModeScreens(settings);
    }
};

TEST_F(WallLayoutsShellTest, PlaceFloatMovesTheFirstFloatingDockOfTheList)
{
    const auto shell = makeShell();
    addDock(*shell, QStringLiteral("docked"));
    ads::CDockWidget* floating = addDock(*shell, QStringLiteral("floating"));
    ads::CFloatingDockContainer* container = shell->dockManager->addDockWidgetFloating(floating);
    ASSERT_NE(container, nullptr);
    const QRect target(300, 200, 640, 480);

    EXPECT_FALSE(shell->placeWallFloat({QStringLiteral("docked")}, target));
    EXPECT_FALSE(shell->placeWallFloat({QStringLiteral("missing")}, target));
    EXPECT_TRUE(shell->placeWallFloat({QStringLiteral("docked"), QStringLiteral("floating")}, target));
    EXPECT_EQ(container->geometry().size(), target.size());
    EXPECT_TRUE(container->isVisible());
}

TEST_F(WallLayoutsShellTest, FoldIntoMainCountsOnlyDocksThatExist)
{
    const auto shell = makeShell();
    ads::CDockWidget* first = addDock(*shell, QStringLiteral("first"));
    addDock(*shell, QStringLiteral("second"));
    shell->dockManager->addDockWidgetFloating(first);
    first->toggleView(false);
    EXPECT_EQ(shell->foldWallFloatIntoMain({QStringLiteral("first"), QStringLiteral("gone"), QStringLiteral("second")}),
              2);
    EXPECT_FALSE(first->isClosed());
    EXPECT_FALSE(first->isInFloatingContainer());
}

TEST_F(WallLayoutsShellTest, CaptureLeavesClosedPanelsOutAndTheMenuAppliesIt)
{
    const auto shell = makeShell();
    shell->setupWallLayouts();
    ASSERT_NE(shell->wallLayoutManager, nullptr);
    ASSERT_TRUE(shell->wallLayoutsMenu);
    EXPECT_EQ(menuTexts(shell->wallLayoutsMenu), QStringList{QStringLiteral("&Capture Current Wall As...")});

    shell->singletonDocks.insert(QStringLiteral("timeSales"), addDock(*shell, QStringLiteral("time-sales-panel")));
    ads::CDockWidget* alerts = addDock(*shell, QStringLiteral("alerts-panel"));
    shell->singletonDocks.insert(QStringLiteral("alerts"), alerts);
    alerts->toggleView(false);

    shell->textPrompt = [](const QString&, const QString&, const QString&) { return QStringLiteral(" Pit "); };
    shell->captureWallLayout();
    const std::optional<StoredWallLayout> stored = shell->wallLayoutManager->readLayoutByName(QStringLiteral("Pit"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->meta.panelKeys, QStringList{QStringLiteral("timeSales")});
    EXPECT_EQ(shell->statusBar()->currentMessage(), QStringLiteral("Wall layout \"Pit\" captured"));
    EXPECT_EQ(menuTexts(shell->wallLayoutsMenu),
              (QStringList{QStringLiteral("&Capture Current Wall As..."), QStringLiteral("-"), QStringLiteral("Pit"),
                           QStringLiteral("-"), QStringLiteral("&Manage Wall Layouts...")}));

    // Before the start-up restore has finished, the entry is refused; afterwards it applies.
    QSignalSpy failed(shell->wallLayoutManager, &WallLayoutManager::layoutApplyFailed);
    menuEntry(shell->wallLayoutsMenu, QStringLiteral("Pit"))->trigger();
    ASSERT_EQ(failed.count(), 1);
    EXPECT_EQ(failed[0][1].toString(), QStringLiteral("startup in progress"));
    shell->workspaceReady = true;
    menuEntry(shell->wallLayoutsMenu, QStringLiteral("Pit"))->trigger();
    EXPECT_EQ(shell->statusBar()->currentMessage(), QStringLiteral("Wall layout \"Pit\" applied"));
    EXPECT_FALSE(shell->layoutChangeInProgress);
}

TEST_F(WallLayoutsShellTest, ChoosingAMonitorTwiceEndsWallModeAndForgetsIt)
{
    const auto shell = makeShell();
    shell->toggleWallMode(screen());
    ASSERT_EQ(shell->wallBoards.size(), 1);
    const QPointer<WallBoardWindow> board = shell->wallBoards.first();
    ASSERT_TRUE(board);
    EXPECT_EQ(board->geometry(), screen()->geometry());
    EXPECT_EQ(rememberedScreens().size(), 1);
    EXPECT_FALSE(board->alertsConnected());

    // Entering again on a remembered monitor keeps one record.
    shell->startWallMode(screen());
    EXPECT_EQ(rememberedScreens().size(), 1);
    shell->endWallModeOnScreenLoss(shell->wallBoards.last(), QStringLiteral("esc"));
    shell->startWallMode(screen());
    ASSERT_EQ(shell->wallBoards.size(), 2);

    shell->toggleWallMode(screen());
    shell->toggleWallMode(screen());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(shell->wallBoards.isEmpty());
    EXPECT_TRUE(board.isNull());
    EXPECT_TRUE(rememberedScreens().isEmpty());
}

TEST_F(WallLayoutsShellTest, LostMonitorKeepsItsRecordAndComesBackAtStart)
{
    const auto shell = makeShell();
    shell->startWallMode(screen());
    ASSERT_EQ(shell->wallBoards.size(), 1);
    emit shell->wallBoards.first()->exitRequested(QStringLiteral("screen lost"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(shell->wallBoards.isEmpty());
    EXPECT_EQ(rememberedScreens().size(), 1);

    // The constructor's by-name call finds the re-arming and it opens the board again.
    EXPECT_TRUE(invokeShellMethod(shell.get(), "restoreWallModeScreens()"));
    EXPECT_EQ(shell->wallBoards.size(), 1);
    EXPECT_TRUE(invokeShellMethod(shell.get(), "restoreWallModeScreens()"));
    EXPECT_EQ(shell->wallBoards.size(), 1);
}

TEST_F(WallLayoutsShellTest, RememberedMonitorOfTheMainWindowGetsNoBoard)
{
    {
        QSettings settings;
        saveWallModeScreens(settings, {WallScreenConfig{1, screenRecordFor(screen())}});
    }
    const auto shell = makeShell();
    shell->show();
    shell->restoreWallModeScreens();
    EXPECT_TRUE(shell->wallBoards.isEmpty());
    EXPECT_EQ(rememberedScreens().size(), 1);
    shell->rebuildWallModeMenu();
    const QList<QAction*> entries = shell->wallModeMenu->actions();
    ASSERT_GE(entries.size(), 1);
    EXPECT_FALSE(entries.first()->isEnabled());
    EXPECT_TRUE(entries.first()->text().endsWith(QStringLiteral("  (this terminal)")));
    if (QGuiApplication::screens().size() < 2) {
        EXPECT_EQ(entries.last()->text(), QStringLiteral("Connect a second monitor to use Wall Mode"));
    }
}

TEST_F(WallLayoutsShellTest, WallBoardsFollowTheAlertsOnceTheyAreConnected)
{
    const auto shell = makeShell();
    shell->startWallMode(screen());
    ASSERT_EQ(shell->wallBoards.size(), 1);
    EXPECT_FALSE(shell->wallBoards.first()->alertsConnected());
    shell->onAddAlertsPanel();
    ASSERT_TRUE(shell->alertsWindow);
    EXPECT_TRUE(shell->wallBoards.first()->alertsConnected());
    AlertEntry entry;
    entry.symbol = QStringLiteral("ES");
    emit shell->alertsWindow->model()->alertFired(entry, 6000.25);
    emit shell->alertsWindow->model()->alertFired(entry, 6000.5);
    EXPECT_EQ(shell->wallBoards.first()->flashList().size(), 2);
}

TEST_F(WallLayoutsShellTest, DuzaAssignmentMovesTheLayoutAndShowsTheBadge)
{
    const auto shell = makeShell();
    ASSERT_TRUE(shell->desksMenu);
    shell->textPrompt = [](const QString&, const QString&, const QString&) { return QStringLiteral("Scalp"); };
    shell->onSaveLayoutAs();
    ASSERT_TRUE(shell->layoutNames().contains(QStringLiteral("Scalp")));
    EXPECT_EQ(shell->currentLayoutName, QStringLiteral("Scalp"));
    QSettings().setValue(QStringLiteral("desks/5"), QStringLiteral("Scalp"));

    shell->assignCurrentLayoutToDuza(2);
    EXPECT_EQ(duzaLayoutName(2), QStringLiteral("Scalp"));
    EXPECT_TRUE(duzaLayoutName(5).isEmpty());
    EXPECT_EQ(duzaIndexForLayout(QStringLiteral("Scalp")), 2);
    EXPECT_FALSE(shell->duzaLabel->isHidden());
    EXPECT_EQ(shell->duzaLabel->text(), QString::fromUtf8("DUZA 2 · SCALP"));
    const QAction* entry = menuEntry(shell->desksMenu, QStringLiteral("Scalp"));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->shortcut(), QKeySequence(QStringLiteral("Ctrl+2")));
    EXPECT_FALSE(entry->icon().isNull()) << "a wireframe of the saved arrangement";
    const QMenu* assign = nullptr;
    for (const QAction* action : shell->desksMenu->actions()) {
        if (action->menu())
            assign = action->menu();
    }
    ASSERT_NE(assign, nullptr);
    EXPECT_EQ(assign->actions().at(2)->text(), QString::fromUtf8("Duza 3  (Ctrl+3) — empty"));
    EXPECT_EQ(assign->actions().at(1)->text(), QString::fromUtf8("Duza 2  (Ctrl+2) — Scalp"));

    // Already on it: no reload.
    shell->statusBar()->clearMessage();
    shell->switchToDuza(2);
    EXPECT_TRUE(shell->statusBar()->currentMessage().isEmpty());
    shell->currentLayoutName.clear();
    shell->switchToDuza(2);
    EXPECT_EQ(shell->statusBar()->currentMessage(), QStringLiteral("Layout \"Scalp\" loaded"));
    EXPECT_EQ(shell->currentLayoutName, QStringLiteral("Scalp"));
}

TEST_F(WallLayoutsShellTest, ReservedNamesAreRefusedCaseSensitively)
{
    const auto shell = makeShell();
    QStringList told;
    shell->infoPrompt = [&](const QString& title, const QString&) { told << title; };
    for (const char* name : {"Zorevav", "zorevav"}) {
        shell->textPrompt = [name](const QString&, const QString&, const QString&) { return QString::fromLatin1(name); };
        shell->onSaveLayoutAs();
    }
    EXPECT_EQ(told, QStringList{QStringLiteral("Reserved Name")});
    EXPECT_EQ(shell->layoutNames(), QStringList{QStringLiteral("zorevav")});
}

TEST_F(WallLayoutsShellTest, LoadingALayoutClosesDocksItDoesNotNameButKeepsTheChart)
{
    const auto shell = makeShell();
    addDock(*shell, QStringLiteral("kept"));
    shell->saveLayoutAs(QStringLiteral("Two"));
    ads::CDockWidget* extra = addDock(*shell, QStringLiteral("added-later"));
    shell->loadLayout(QStringLiteral("Two"));
    EXPECT_TRUE(extra->isClosed());
    const ads::CDockWidget* kept = shell->dockManager->findDockWidget(QStringLiteral("kept"));
    ASSERT_NE(kept, nullptr);
    EXPECT_FALSE(kept->isClosed());
    const ads::CDockWidget* chart = shell->dockManager->findDockWidget(QStringLiteral("chartCanvasV3"));
    ASSERT_NE(chart, nullptr);
    EXPECT_FALSE(chart->isClosed());
    EXPECT_FALSE(shell->layoutChangeInProgress);
}


TEST_F(WallLayoutsShellTest, LoadingALayoutRepairsAClutteredCompressedState)
{
    const auto shell = makeShell();
    addDock(*shell, QStringLiteral("kept"));
    shell->saveLayoutAs(QStringLiteral("Cluttered"));
    const QString stateKey = QStringLiteral("layouts/Cluttered/dockState");
    QByteArray xml = inflateDockState(QSettings().value(stateKey).toByteArray());
    ASSERT_TRUE(xml.contains("Name=\"kept\""));
    // Two wrapper splitters around the main layout and a floating window without docks.
    const QByteArray mainContainer = "<Container Floating=\"0\">";
    const qsizetype open = xml.indexOf(mainContainer);
    ASSERT_GE(open, 0);
    xml.insert(xml.indexOf("</Container>", open), "<Sizes>10 </Sizes></Splitter><Sizes>10 </Sizes></Splitter>");
    xml.insert(open + mainContainer.size(), "<Splitter Orientation=\"|\" Count=\"1\"><Splitter Orientation=\"-\" Count=\"1\">");
    xml.insert(xml.indexOf("</QtAdvancedDockingSystem>"), "<Container Floating=\"1\"/>");
    QSettings().setValue(stateKey, qCompress(xml, 9));

    shell->dockManager->findDockWidget(QStringLiteral("kept"))->toggleView(false);
    shell->loadLayout(QStringLiteral("Cluttered"));
    const ads::CDockWidget* kept = shell->dockManager->findDockWidget(QStringLiteral("kept"));
    ASSERT_NE(kept, nullptr);
    EXPECT_FALSE(kept->isClosed());
    EXPECT_TRUE(shell->dockManager->floatingWidgets().isEmpty());
}


TEST_F(WallLayoutsShellTest, ApplyingAWallLayoutPutsChartLadderAndDataPanelBack)
{
    const auto shell = makeShell();
    shell->workspaceReady = true;
    shell->setupWallLayouts();
    ads::CDockWidget* chart = shell->createChartCanvasV3Dock();
    ASSERT_NE(chart, nullptr);
    shell->dockManager->addDockWidget(ads::CenterDockWidgetArea, chart);
    ads::CDockWidget* ladder = shell->openPanelByKey(QStringLiteral("dom"));
    ads::CDockWidget* tape = shell->openPanelByKey(QStringLiteral("news"));
    ASSERT_NE(ladder, nullptr);
    ASSERT_NE(tape, nullptr);
    shell->dockManager->addDockWidget(ads::LeftDockWidgetArea, tape);
    ads::CFloatingDockContainer* floating = shell->dockManager->addDockWidgetFloating(ladder);
    ASSERT_NE(floating, nullptr);
    const QRect ladderRect(screen()->geometry().topLeft() + QPoint(120, 80), QSize(500, 700));
    floating->setGeometry(ladderRect);
    ASSERT_TRUE(shell->wallLayoutManager->captureLayout(QStringLiteral("Trading wall")));

    // Every window moves away from the captured arrangement.
    shell->dockManager->addDockWidget(ads::CenterDockWidgetArea, ladder);
    tape->toggleView(false);
    chart->toggleView(false);
    ASSERT_FALSE(ladder->isInFloatingContainer());

    menuEntry(shell->wallLayoutsMenu, QStringLiteral("Trading wall"))->trigger();
    EXPECT_EQ(shell->statusBar()->currentMessage(), QStringLiteral("Wall layout \"Trading wall\" applied"));
    EXPECT_FALSE(chart->isClosed());
    EXPECT_FALSE(tape->isClosed());
    EXPECT_FALSE(tape->isInFloatingContainer());
    ASSERT_TRUE(ladder->isInFloatingContainer());
    EXPECT_EQ(ladder->dockContainer()->floatingWidget()->geometry().size(), ladderRect.size());
    // The panels kept their own windows through the restore.
    EXPECT_NE(chart->widget(), nullptr);
    EXPECT_NE(ladder->widget(), nullptr);
    EXPECT_NE(tape->widget(), nullptr);
}


TEST_F(WallLayoutsShellTest, DeletingALayoutTakesItsStrayTwinAndItsDuza)
{
    const auto shell = makeShell();
    shell->saveLayoutAs(QStringLiteral("Scalp"));
    shell->saveLayoutAs(QStringLiteral("scalp "));
    shell->saveLayoutAs(QStringLiteral("Swing"));
    shell->currentLayoutName = QStringLiteral("Scalp");
    shell->assignCurrentLayoutToDuza(4);
    ASSERT_FALSE(shell->duzaLabel->isHidden());

    shell->deleteLayout(QStringLiteral("Scalp"));
    EXPECT_EQ(shell->layoutNames(), QStringList{QStringLiteral("Swing")});
    EXPECT_TRUE(duzaLayoutName(4).isEmpty());
    EXPECT_TRUE(shell->currentLayoutName.isEmpty());
    EXPECT_TRUE(shell->duzaLabel->isHidden());

    // A rename moves every stored key; a duza that named the old one keeps the old name.
    QSettings().setValue(QStringLiteral("desks/1"), QStringLiteral("Swing"));
    shell->renameLayout(QStringLiteral("Swing"), QStringLiteral(" Position "));
    EXPECT_EQ(shell->layoutNames(), QStringList{QStringLiteral("Position")});
    EXPECT_TRUE(QSettings().contains(QStringLiteral("layouts/Position/dockState")));
    EXPECT_EQ(duzaLayoutName(1), QStringLiteral("Swing"));
    shell->switchToDuza(1);
    EXPECT_TRUE(shell->currentLayoutName.isEmpty());
}


TEST_F(WallLayoutsShellTest, AFallbackApplyOrAFailureIsToldInAToast)
{
    const auto shell = makeShell();
    const auto bare = makeShell();
    // After the shells: the build step installs its own recorder.
    QList<QPair<int, QString>> toasts;
    ToastManager::instance().setRecorder([&](int level, const QString& text) { toasts.append({level, text}); });
    const auto resetRecorder = qScopeGuard([] { ToastManager::instance().setRecorder({}); });
    shell->reportWallLayoutApplied(QStringLiteral("Desk"), 2, 1);
    EXPECT_EQ(shell->statusBar()->currentMessage(), QString::fromUtf8("Wall layout \"Desk\" applied — 2 folded, 1 lost"));
    ASSERT_EQ(toasts.size(), 1);
    EXPECT_EQ(toasts[0].first, 2);
    EXPECT_TRUE(toasts[0].second.contains(
        QStringLiteral("2 panel(s) moved into the main window because their monitor is not connected.")));
    EXPECT_TRUE(toasts[0].second.contains(QString::fromUtf8("1 panel(s) could not be restored")));
    EXPECT_TRUE(toasts[0].second.contains(QStringLiteral("Re-capture the layout to make the current arrangement permanent.")));

    shell->setupWallLayouts();
    shell->workspaceReady = true;
    shell->wallLayoutManager->applyLayout(QStringLiteral("Nowhere"));
    ASSERT_EQ(toasts.size(), 2);
    EXPECT_EQ(toasts[1].first, 2);
    EXPECT_TRUE(toasts[1].second.contains(QStringLiteral("Could not apply \"Nowhere\": unknown layout")));

    // Without the manager a wall-layout entry does nothing.
    bare->applyWallLayoutFromMenu(QStringLiteral("Desk"));
    bare->captureWallLayout();
    EXPECT_EQ(toasts.size(), 2);
}

} // namespace
} // namespace veltrane
