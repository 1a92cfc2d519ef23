#include "shell/MainShellWindow.h"
#include "shell/ShellPanelState.h"

#include "audio/SoundEngine.h"
#include "dom/DomV2Window.h"
#include "marketdata/SymbolBus.h"
#include "panels/boards/MarketBoardWindow.h"
#include "shell/PresetLayouts.h"
#include "shell/ShellSettingsServices.h"
#include "shell/ShellWorkspaceState.h"
#include "shell/WorkspacePresets.h"
#include "settings/PreferenceKeys.h"
#include "settings/SettingsServices.h"

#include "HeldSettingsWriter.h"
#include "ShellTestSupport.h"
#include "services/SettingsBehind.h"

#include <DockAreaWidget.h>
#include <DockManager.h>
#include <DockWidget.h>

#include <QAction>
#include <QLabel>
#include <QSettings>
#include <QSplitter>
#include <QStatusBar>

#include <memory>

namespace veltrane {
namespace {

const QStringList kWallNames{QStringLiteral("domV2-wall-ES"), QStringLiteral("domV2-wall-NQ"),
                             QStringLiteral("domV2-wall-QQQ"), QStringLiteral("domV2-wall-SPY")};

class WorkspacePresetTest : public testing_support::SkippedStartupShellFixture {
protected:

    // What an add-panel slot leaves behind once it has made its dock.
    ads::CDockWidget* singleton(const QString& dockKey)
    {
        auto* dock = new ads::CDockWidget(dockKey);
        dock->setObjectName(dockKey + QStringLiteral("-panel"));
        dock->setFeature(ads::CDockWidget::DockWidgetDeleteOnClose, false);
        shell->panelState->singletonDocks.insert(dockKey, dock);
        return dock;
    }

    QAction* presetAction(const QString& id)
    {
        auto* action = new QAction(id, shell.get());
        action->setCheckable(true);
        shell->presetActions.insert(id, action);
        return action;
    }

    ads::CDockWidget* findDock(const QString& name) { return shell->dockManager->findDockWidget(name); }

    QString statusText() { return shell->statusBar()->currentMessage(); }

    int openDockCount()
    {
        int open = 0;
        for (const ads::CDockWidget* dock : shell->dockManager->dockWidgetsMap())
            open += dock->isClosed() ? 0 : 1;
        return open;
    }
};

bool isOpen(const ads::CDockWidget* dock) { return dock && !dock->isClosed(); }

// The index of the dock's area in the splitter that holds it; -1 when it is in none.
int indexInSplitter(const ads::CDockWidget* dock, const QSplitter* splitter)
{
    return splitter && dock->dockAreaWidget() ? splitter->indexOf(dock->dockAreaWidget()) : -1;
}

TEST_F(WorkspacePresetTest, UnknownIdFallsBackToTheChartAndSaysSo)
{
    QAction* multiDom = presetAction(QStringLiteral("multi-dom"));
    shell->applyPreset(QStringLiteral("multi-dom"));
    ASSERT_EQ(shell->currentPresetId, QStringLiteral("multi-dom"));

    struct Case {
        const char* name;
        QString id;
    };
    const Case cases[] = {
        {"no such preset", QStringLiteral("no-such-preset")},
        {"ids are case-sensitive", QStringLiteral("Multi-DOM")},
        {"ids are not trimmed", QStringLiteral(" multi-dom")},
        {"empty id", QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shell->applyPreset(c.id);
        for (const QString& name : kWallNames)
            EXPECT_FALSE(isOpen(findDock(name))) << name.toStdString();
        ads::CDockWidget* chart = shell->panelState->singletonDocks.value(QStringLiteral("chartCanvas"));
        ASSERT_TRUE(isOpen(chart));
        EXPECT_TRUE(chart->isCurrentTab());
        EXPECT_EQ(openDockCount(), 1);
        EXPECT_EQ(shell->currentPresetId, QStringLiteral("multi-dom"));
        EXPECT_TRUE(multiDom->isChecked());
        EXPECT_EQ(statusText(), QStringLiteral("Unknown workspace preset \"%1\" — opened the chart instead").arg(c.id));
        EXPECT_TRUE(logged("preset: unknown id '" + c.id.toStdString() + "' — falling back to the chart"));
    }
    EXPECT_EQ(shell->extraPanels.size(), 4);
}

TEST_F(WorkspacePresetTest, MultiDomTwiceMakesTheFourLaddersOnceAndReusesThem)
{
    shell->applyPreset(QStringLiteral("multi-dom"));
    QList<ads::CDockWidget*> first;
    for (const QString& name : kWallNames)
        first.append(findDock(name));
    shell->applyPreset(QStringLiteral("multi-dom"));

    ASSERT_EQ(shell->extraPanels.size(), 4);
    ASSERT_EQ(shell->domWindows.size(), 4);
    EXPECT_EQ(shell->extraCounter, 4);
    const QStringList symbols{QStringLiteral("ES"), QStringLiteral("NQ"), QStringLiteral("QQQ"), QStringLiteral("SPY")};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(symbols[i].toStdString());
        ads::CDockWidget* dock = findDock(kWallNames[i]);
        ASSERT_NE(dock, nullptr);
        EXPECT_EQ(dock, first[i]);
        EXPECT_TRUE(isOpen(dock));
        EXPECT_EQ(dock->windowTitle(), QStringLiteral("DOM · %1").arg(symbols[i]));
        const MainShellWindow::ExtraPanel& entry = shell->extraPanels[i];
        EXPECT_EQ(entry.dock, dock);
        EXPECT_EQ(entry.kind, QStringLiteral("domV2"));
        EXPECT_EQ(entry.symbol, symbols[i]);
        ASSERT_FALSE(shell->domWindows[i].isNull());
        EXPECT_EQ(shell->domWindows[i]->symbol(), symbols[i]);
        EXPECT_EQ(entry.window.data(), static_cast<QWidget*>(shell->domWindows[i].data()));
    }
    EXPECT_TRUE(findDock(kWallNames[0])->isCurrentTab());
    EXPECT_EQ(statusText(), QStringLiteral("Applied \"Multi-DOM\" workspace"));
}

TEST_F(WorkspacePresetTest, MultiDomLaddersStandInARowLeftToRight)
{
    shell->resize(1920, 1040);
    shell->applyPreset(QStringLiteral("multi-dom"));

    QSet<ads::CDockAreaWidget*> areas;
    for (const QString& name : kWallNames)
        areas.insert(findDock(name)->dockAreaWidget());
    EXPECT_EQ(areas.size(), 4);
    // Each ladder goes right of the one before: the later area comes later in a
    // horizontal splitter shared with its left neighbour.
    for (int i = 1; i < 4; ++i) {
        SCOPED_TRACE(kWallNames[i].toStdString());
        ads::CDockWidget* left = findDock(kWallNames[i - 1]);
        ads::CDockWidget* right = findDock(kWallNames[i]);
        auto* splitter = qobject_cast<QSplitter*>(right->dockAreaWidget()->parentWidget());
        ASSERT_NE(splitter, nullptr);
        EXPECT_EQ(splitter->orientation(), Qt::Horizontal);
        const int leftIndex = indexInSplitter(left, splitter);
        EXPECT_GE(leftIndex, 0);
        EXPECT_GT(indexInSplitter(right, splitter), leftIndex);
    }
}

// A window narrower than four ladders at their least width stands two of them side by side,
// each with another behind it as a tab.
TEST_F(WorkspacePresetTest, MultiDomOnALaptopTabsTwoLaddersBehindTheOtherTwo)
{
    shell->resize(1366, 698);
    shell->applyPreset(QStringLiteral("multi-dom"));

    ads::CDockAreaWidget* left = findDock(kWallNames[0])->dockAreaWidget();
    ads::CDockAreaWidget* right = findDock(kWallNames[1])->dockAreaWidget();
    ASSERT_NE(left, right);
    EXPECT_EQ(findDock(kWallNames[2])->dockAreaWidget(), left);
    EXPECT_EQ(findDock(kWallNames[3])->dockAreaWidget(), right);
    EXPECT_TRUE(findDock(kWallNames[0])->isCurrentTab());
    EXPECT_TRUE(findDock(kWallNames[1])->isCurrentTab());
}

TEST_F(WorkspacePresetTest, PresetMenuCheckFollowsTheAppliedPreset)
{
    QAction* opening = presetAction(QStringLiteral("opening"));
    QAction* multiDom = presetAction(QStringLiteral("multi-dom"));
    QAction* cpiDay = presetAction(QStringLiteral("cpi-day"));
    shell->presetActions.insert(QStringLiteral("gex-board"), nullptr);
    cpiDay->setChecked(true);

    shell->applyPreset(QStringLiteral("opening"));
    EXPECT_TRUE(opening->isChecked());
    EXPECT_FALSE(multiDom->isChecked());
    EXPECT_FALSE(cpiDay->isChecked());
    EXPECT_EQ(statusText(), QStringLiteral("Applied \"Opening\" workspace"));

    shell->applyPreset(QStringLiteral("multi-dom"));
    EXPECT_FALSE(opening->isChecked());
    EXPECT_TRUE(multiDom->isChecked());
    EXPECT_FALSE(cpiDay->isChecked());
}

TEST_F(WorkspacePresetTest, StatusMessageUsesTheCatalogTitle)
{
    // The desk's boards, so that nothing is left out of the message.
    for (const PresetLayoutStep& step : findBuiltInPresetLayout(QStringLiteral("cpi-day"))->steps) {
        if (step.catalog && !shell->findCatalogEntry(step.dock))
            shell->registerPanel(step.dock, step.dock, step.dock, QString(), [](EngineHandle*, ads::CDockWidget* dock) {
                return new QLabel(QStringLiteral("board"), dock);
            });
    }
    shell->applyPreset(QStringLiteral("cpi-day"));
    EXPECT_EQ(statusText(), QStringLiteral("Applied \"CPI Day\" workspace"));
    EXPECT_EQ(shell->currentPresetId, QStringLiteral("cpi-day"));
}

TEST_F(WorkspacePresetTest, PresetClosesWhatWasOpenAndKeepsTheDocks)
{
    ads::CDockWidget* watchlist = singleton(QStringLiteral("watchlist"));
    ads::CDockWidget* floating = singleton(QStringLiteral("timeSales"));
    ads::CDockWidget* chart = singleton(QStringLiteral("chartCanvas"));
    shell->dockManager->addDockWidget(ads::LeftDockWidgetArea, watchlist);
    shell->dockManager->addDockWidgetFloating(floating);
    ASSERT_TRUE(isOpen(watchlist));
    ASSERT_TRUE(isOpen(floating));

    shell->applyPreset(QStringLiteral("minimal"));

    EXPECT_FALSE(isOpen(watchlist));
    EXPECT_FALSE(isOpen(floating));
    EXPECT_EQ(shell->panelState->singletonDocks.value(QStringLiteral("watchlist")), watchlist);
    EXPECT_TRUE(isOpen(chart));
    EXPECT_TRUE(chart->isCurrentTab());
}

TEST_F(WorkspacePresetTest, OneScreenPutsTheLadderBesideTheChartOrOnTheRightWithoutIt)
{
    struct Case {
        const char* name;
        bool withChart;
    };
    for (const Case c : {Case{"chart present", true}, Case{"chart slot made nothing", false}}) {
        SCOPED_TRACE(c.name);
        shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, true);
        ads::CDockWidget* chart = c.withChart ? singleton(QStringLiteral("chartCanvas")) : nullptr;
        ads::CDockWidget* dom = singleton(QStringLiteral("domV2"));
        ads::CDockWidget* stats = singleton(QStringLiteral("sessionStats"));

        shell->applyPreset(QStringLiteral("one-screen"));

        EXPECT_TRUE(isOpen(dom));
        EXPECT_TRUE(isOpen(stats));
        EXPECT_EQ(shell->currentPresetId, QStringLiteral("one-screen"));
        if (!chart)
            continue;
        EXPECT_TRUE(isOpen(chart));
        EXPECT_NE(dom->dockAreaWidget(), chart->dockAreaWidget());
        auto* splitter = qobject_cast<QSplitter*>(dom->dockAreaWidget()->parentWidget());
        ASSERT_NE(splitter, nullptr);
        EXPECT_EQ(splitter->orientation(), Qt::Horizontal);
        EXPECT_GT(indexInSplitter(dom, splitter), indexInSplitter(chart, splitter));
        EXPECT_GE(indexInSplitter(chart, splitter), 0);
    }
}

TEST_F(WorkspacePresetTest, SymbolRulesOfTheResearchAndCryptoDesks)
{
    struct Case {
        const char* name;
        const char* preset;
        QString before;
        QString after;
    };
    const Case cases[] = {
        {"research leaves a futures root", "equity-research", QStringLiteral("ES"), QStringLiteral("AAPL")},
        {"research leaves a perpetual", "equity-research", QStringLiteral("BTC-PERP"), QStringLiteral("AAPL")},
        {"research leaves an empty bus", "equity-research", QString(), QStringLiteral("AAPL")},
        {"research keeps a stock", "equity-research", QStringLiteral("MSFT"), QStringLiteral("MSFT")},
        {"crypto keeps a perpetual", "crypto-duza", QStringLiteral("ETH-PERP"), QStringLiteral("ETH-PERP")},
        {"crypto leaves a future", "crypto-duza", QStringLiteral("ES"), QStringLiteral("BTC-PERP")},
        {"crypto leaves an empty bus", "crypto-duza", QString(), QStringLiteral("BTC-PERP")},
        {"tape wall goes to SPY", "us-tape-duza", QStringLiteral("NQ"), QStringLiteral("SPY")},
        {"china wall keeps the symbol", "china-duza", QStringLiteral("NQ"), QStringLiteral("NQ")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.before.isEmpty())
            shell->symbolBus->clear();
        else
            shell->symbolBus->setSymbol(c.before);
        ASSERT_EQ(shell->symbolBus->symbol(), c.before);
        shell->applyPreset(QString::fromLatin1(c.preset));
        EXPECT_EQ(shell->symbolBus->symbol(), c.after);
    }
}

TEST_F(WorkspacePresetTest, BoardWallsSelectTheirBoardPreset)
{
    // The board is the one the wall's Market Board dock holds.
    for (const auto& [preset, boardPreset] : {std::pair{"china-duza", "cn-main"}, std::pair{"europe-duza", "eu-ams"},
                                              std::pair{"us-tape-duza", "us-live"}}) {
        SCOPED_TRACE(preset);
        shell->applyPreset(QString::fromLatin1(preset));
        MarketBoardWindow* board = shell->workspaceState->marketBoardWindow;
        ASSERT_NE(board, nullptr);
        EXPECT_EQ(board->selectedPreset(), QString::fromLatin1(boardPreset));
    }
}

TEST_F(WorkspacePresetTest, LayoutFlagsComeBackAfterApply)
{
    for (const bool saved : {false, true}) {
        for (const char* id : {"multi-dom", "no-such-preset"}) {
            SCOPED_TRACE(std::string(id) + (saved ? " raised before" : " lowered before"));
            shell->layoutChangeInProgress = saved;
            shell->restoringWorkspace = saved;
            shell->applyPreset(QString::fromLatin1(id));
            EXPECT_EQ(shell->layoutChangeInProgress, saved);
            EXPECT_EQ(shell->restoringWorkspace, saved);
        }
    }
}

TEST_F(WorkspacePresetTest, ThumbnailIsStoredOnlyForTheLatestPresetOnceReady)
{
    const auto stored = [](const char* id) {
        waitForSettingsBehind();
        return testing_support::TestSettings().value(QStringLiteral("presetWireframes/") + QLatin1String(id)).toByteArray();
    };
    shell->applyPreset(QStringLiteral("multi-dom"));
    shell->capturePresetThumbnail(QStringLiteral("multi-dom"));
    EXPECT_TRUE(stored("multi-dom").isEmpty()) << "not ready yet";

    shell->workspaceReady = true;
    shell->applyPreset(QStringLiteral("minimal"));
    shell->capturePresetThumbnail(QStringLiteral("multi-dom"));
    EXPECT_TRUE(stored("multi-dom").isEmpty()) << "another preset came in between";

    shell->capturePresetThumbnail(QStringLiteral("minimal"));
    EXPECT_EQ(stored("minimal"), shell->dockManager->saveState(0));
    EXPECT_FALSE(stored("minimal").isEmpty());
}

TEST_F(WorkspacePresetTest, CueSoundsOnceReadyForKnownAndUnknownIds)
{
    SoundEngine& sound = SoundEngine::instance();
    struct Case {
        const char* name;
        bool ready;
        const char* id;
        qsizetype cues;
    };
    const Case cases[] = {
        {"ready, known id", true, "minimal", 1},
        {"ready, unknown id", true, "no-such-preset", 1},
        {"during start-up", false, "minimal", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sound.clearRaisedEvents();
        shell->workspaceReady = c.ready;
        shell->applyPreset(QString::fromLatin1(c.id));
        EXPECT_EQ(sound.raisedEvents().count(SoundEvent::preset_applied), c.cues);
    }
    sound.clearRaisedEvents();
}

TEST_F(WorkspacePresetTest, CloseAllDocksClosesDockedAndFloatingAlike)
{
    ads::CDockWidget* docked = singleton(QStringLiteral("orders"));
    ads::CDockWidget* floating = singleton(QStringLiteral("alerts"));
    shell->dockManager->addDockWidget(ads::CenterDockWidgetArea, docked);
    shell->dockManager->addDockWidgetFloating(floating);

    shell->closeAllDocks();

    EXPECT_TRUE(docked->isClosed());
    EXPECT_TRUE(floating->isClosed());
    EXPECT_EQ(shell->dockManager->dockWidgetsMap().size(), 2);
}

// The preferences dialog's OK hands the opening layout to the settings writer; opened again
// straight after, the dialog shows that choice, not the file's older one.
TEST_F(WorkspacePresetTest, TheOpeningLayoutJustChosenIsTheOneShownAgain)
{
    testing_support::ScopedEnv opening("VELTRANE_OPENING_LAYOUT", "1");
    installShellSettingsServices();
    ASSERT_NE(settingsServices(), nullptr);
    QString chosen;
    for (const WorkspacePresetInfo& preset : openingPresetCatalog())
        if (preset.id != QLatin1String(kDefaultOpeningPreset))
            chosen = preset.id;
    ASSERT_FALSE(chosen.isEmpty());
    testing_support::HeldSettingsWriter held;
    settingsServices()->setOpeningLayout(chosen);
    EXPECT_EQ(settingsServices()->effectiveOpeningLayout(), chosen);
    settingsServices()->setOpeningLayout(QString());
    EXPECT_EQ(settingsServices()->effectiveOpeningLayout(), QString()) << "restore my last layout";
    held.release();
    waitForSettingsBehind();
}

} // namespace
} // namespace veltrane
