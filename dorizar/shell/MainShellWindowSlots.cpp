// The add-panel slots whose docks are built in the slot itself, the voice slot, and the
// self-test's moves and probe of the main chart dock.

#include "shell/MainShellWindow.h"

#include "audio/SoundLabWindow.h"
#include "journal/PlaybookTreeWindow.h"
#include "journal/TradeGalleryWindow.h"
#include "panels/duzatools/BacktestWindow.h"
#include "panels/duzatools/CodexWindow.h"
#include "panels/duzatools/CommanderProfileWindow.h"
#include "panels/framework/BreadthScannerWindow.h"
#include "panels/worldmap/WorldMapWindow.h"
#include "replay/ReplayWindow.h"
#include "shell/DockAutoHide.h"
#include "voice/TavrinYesterdayCard.h"

#include <DockAreaWidget.h>
#include <DockManager.h>
#include <DockWidget.h>

#include <QCoreApplication>
#include <QLineEdit>

namespace veltrane {

namespace {

// A dock built in its slot: the shell's dock key (the workspace key), object name,
// English title, and the tag it is surfaced under.
struct SlotDock {
    const char* key;
    const char* objectName;
    const char* title;
    const char* tag;
};

constexpr SlotDock kSoundLabDock{"soundLab", "sound-lab-panel", "Sound Lab", "soundLab"};
constexpr SlotDock kCommanderProfileDock{"commanderProfile", "commander-profile-panel", "Commander Profile",
                                         "commanderProfile"};
constexpr SlotDock kCodexDock{"codex", "ships-codex-panel", "Ship's Codex", "codex"};
constexpr SlotDock kTradeGalleryDock{"tradeGallery", "trade-gallery-panel", "Trade Gallery", "tradeGallery"};
constexpr SlotDock kPlaybookDock{"playbook", "playbook-tree-panel", "Playbook Tree", "playbook"};
constexpr SlotDock kTavrinYesterdayDock{"tavrinYesterday", "tavrin-yesterday-panel", "Yesterday", "tavrinYesterday"};
constexpr SlotDock kWorldMapDock{"worldMap", "world-map-panel", "World Map", "worldMap"};
// Surfaced as "breadthScanner" although the workspace lists it as "breadth".
constexpr SlotDock kBreadthScannerDock{"breadth", "breadth-scanner-panel", "Market Breadth", "breadthScanner"};
constexpr SlotDock kReplayDock{"replay", "replay-panel", "Replay", "replay"};
constexpr SlotDock kBacktestDock{"backtest", "backtest-panel", "Backtest", "backtest"};

// Docks of other slots that these place against.
constexpr char kVoiceDockKey[] = "voice";
constexpr char kChartDockKey[] = "chartCanvas";
constexpr char kJournalDockKey[] = "journal";
constexpr char kPositionsDockKey[] = "positions";
constexpr char kWatchlistDockKey[] = "watchlist";

// The self-test's moves let the docking library settle this many event passes.
constexpr int kSettlePasses = 4;

using PanelFactory = MainShellWindow::PanelFactory;
using DockPlacer = MainShellWindow::DockPlacer;

ads::CDockWidget* keptDock(const MainShellWindow& shell, const char* key)
{
    return shell.singletonDocks.value(QLatin1String(key));
}

ads::CDockWidget* ensureSlotDock(MainShellWindow& shell, const SlotDock& spec, const PanelFactory& factory,
                                 const DockPlacer& place)
{
    return shell.ensureSingletonDock(
        QLatin1String(spec.key),
        [&] { return shell.makeSingletonDock(QLatin1String(spec.objectName), QString::fromUtf8(spec.title), factory); },
        place);
}

// The slot pattern: built and placed at home on the first call, surfaced on every call.
ads::CDockWidget* openSlotDock(MainShellWindow& shell, const SlotDock& spec, const PanelFactory& factory,
                               const DockPlacer& place)
{
    ads::CDockWidget* dock = ensureSlotDock(shell, spec, factory, place);
    shell.surfaceSingletonDock(dock, QLatin1String(spec.tag));
    return dock;
}

DockPlacer inArea(MainShellWindow& shell, ads::DockWidgetArea area)
{
    return [&shell, area](ads::CDockWidget* dock) { shell.dockManager->addDockWidget(area, dock); };
}

// A tab in the area of the dock kept under `anchorKey` when it sits in one, else `fallback`.
DockPlacer besideDock(MainShellWindow& shell, const char* anchorKey, ads::DockWidgetArea fallback)
{
    return [&shell, anchorKey, fallback](ads::CDockWidget* dock) {
        const ads::CDockWidget* anchor = keptDock(shell, anchorKey);
        if (ads::CDockAreaWidget* area = anchor ? anchor->dockAreaWidget() : nullptr)
            shell.dockManager->addDockWidgetTabToArea(dock, area);
        else
            shell.dockManager->addDockWidget(fallback, dock);
    };
}

// Stores the new window in the shell's member as the factory makes it.
template <typename Window, typename... Args>
PanelFactory keptWindow(QPointer<Window>& member, Args... args)
{
    return [&member, args...](ads::CDockWidget* dock) {
        auto* window = new Window(args..., dock);
        member = window;
        return window;
    };
}

template <typename Window>
PanelFactory plainWindow()
{
    return [](ads::CDockWidget* dock) { return new Window(dock); };
}

void settleEvents()
{
    for (int pass = 0; pass < kSettlePasses; ++pass)
        QCoreApplication::processEvents();
}

} // namespace

void MainShellWindow::onAddSoundLabPanel()
{
    openSlotDock(*this, kSoundLabDock, plainWindow<SoundLabWindow>(), inArea(*this, ads::RightDockWidgetArea));
}

void MainShellWindow::onAddCommanderProfilePanel()
{
    openSlotDock(*this, kCommanderProfileDock, plainWindow<CommanderProfileWindow>(),
                 inArea(*this, ads::RightDockWidgetArea));
}

void MainShellWindow::onAddCodexPanel()
{
    ads::CDockWidget* dock =
        openSlotDock(*this, kCodexDock, plainWindow<CodexWindow>(), inArea(*this, ads::RightDockWidgetArea));
    if (auto* codex = dock ? qobject_cast<CodexWindow*>(dock->widget()) : nullptr)
        codex->searchField()->setFocus(Qt::ShortcutFocusReason);
}

void MainShellWindow::onAddTradeGalleryPanel()
{
    openSlotDock(*this, kTradeGalleryDock, keptWindow(tradeGalleryWindow), [this](ads::CDockWidget* dock) {
        // Beside the journal when it exists; a journal without an area means the whole layout.
        if (const ads::CDockWidget* journal = keptDock(*this, kJournalDockKey))
            dockManager->addDockWidget(ads::CenterDockWidgetArea, dock, journal->dockAreaWidget());
        else
            dockManager->addDockWidget(ads::BottomDockWidgetArea, dock);
    });
}

void MainShellWindow::onAddPlaybookPanel()
{
    openSlotDock(*this, kPlaybookDock, keptWindow(playbookTreeWindow), inArea(*this, ads::CenterDockWidgetArea));
}

void MainShellWindow::onAddTavrinYesterdayPanel()
{
    ads::CDockWidget* dock =
        ensureSlotDock(*this, kTavrinYesterdayDock, keptWindow(tavrinYesterdayCard), [this](ads::CDockWidget* made) {
            const ads::CDockWidget* watchlist = keptDock(*this, kWatchlistDockKey);
            if (ads::CDockAreaWidget* watchlistArea = watchlist ? watchlist->dockAreaWidget() : nullptr)
                dockManager->addDockWidget(ads::TopDockWidgetArea, made, watchlistArea);
            else
                dockManager->addDockWidget(ads::RightDockWidgetArea, made);
        });
    if (!dock)
        return;
    // No surfacing: a closed card comes back where it was.
    dock->toggleView(true);
    dock->raise();
    dock->setAsCurrentTab();
}

void MainShellWindow::onAddWorldMapPanel()
{
    openSlotDock(*this, kWorldMapDock, keptWindow(worldMapWindow, symbolBus), inArea(*this, ads::CenterDockWidgetArea));
}

void MainShellWindow::onAddBreadthScannerPanel()
{
    openSlotDock(*this, kBreadthScannerDock, keptWindow(breadthScannerWindow, symbolBus),
                 inArea(*this, ads::CenterDockWidgetArea));
}

void MainShellWindow::onAddReplayPanel()
{
    openSlotDock(*this, kReplayDock, keptWindow(replayWindow, engine_),
                 besideDock(*this, kPositionsDockKey, ads::BottomDockWidgetArea));
}

void MainShellWindow::onAddBacktestPanel()
{
    openSlotDock(*this, kBacktestDock, keptWindow(backtestWindow, engine_), inArea(*this, ads::CenterDockWidgetArea));
}

void MainShellWindow::onAddVoicePanel()
{
    if (!dockManager)
        return;
    ads::CDockWidget* dock = keptDock(*this, kVoiceDockKey);
    if (dock) {
        if (dock->isFloating())
            dockManager->addDockWidget(ads::BottomDockWidgetArea, dock);
        dock->toggleView(true);
    } else {
        dock = ensureSingletonDock(
            QLatin1String(kVoiceDockKey), [this] { return buildVoiceDock(); },
            inArea(*this, ads::BottomDockWidgetArea));
    }
    if (dock)
        dock->setAsCurrentTab();
}

MainShellWindow::ChartDockState MainShellWindow::chartDockProbe() const
{
    return probeDock(keptDock(*this, kChartDockKey));
}

void MainShellWindow::exerciseChartDock(const QString& action)
{
    if (!dockManager)
        return;
    QPointer<ads::CDockWidget> chart = keptDock(*this, kChartDockKey);
    if (!chart) {
        chart = createChartCanvasV3Dock();
        if (!chart)
            return;
        singletonDocks.insert(QLatin1String(kChartDockKey), chart);
        dockManager->addDockWidget(ads::CenterDockWidgetArea, chart);
    }

    if (action == QLatin1String("restore")) {
        chart->closeDockWidget();
        const QByteArray state = dockManager->saveState(0);
        chart->toggleView(true);
        settleEvents();
        dockManager->restoreState(state, 0);
        settleEvents();
    } else if (action == QLatin1String("close")) {
        chart->closeDockWidget();
    } else if (action == QLatin1String("autohide")) {
        setAutoHide(chart, true, SideBarLocation::SideBarLeft, -1);
    } else {
        dockManager->removeDockWidget(chart);
        // Out of the manager nothing owns it; the window holds it until a slot docks it again.
        if (!chart->parent())
            chart->setParent(this);
    }
}

} // namespace veltrane
