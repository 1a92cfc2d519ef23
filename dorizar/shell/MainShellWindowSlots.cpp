// The add-panel slots whose docks are built in the slot itself, the voice slot, and the
// self-test's moves and probe of the main chart dock.

#include "shell/MainShellWindow.h"
#include "services/GuiThreadWork.h"

#include "audio/SoundLabWindow.h"
#include "journal/PlaybookTreeWindow.h"
#include "journal/TradeGalleryWindow.h"
#include "panels/duzatools/BacktestWindow.h"
#include "panels/duzatools/CodexWindow.h"
#include "panels/duzatools/CommanderProfileWindow.h"
#include "panels/framework/BreadthScannerWindow.h"
#include "panels/worldmap/WorldMapWindow.h"
#include "replay/GameFilmWindow.h"
#include "panels/duzatools/ReplayWindow.h"
#include "shell/DockAutoHide.h"
#include "shell/DockStateRepair.h"
#include "shell/PanelKeys.h"
#include "shell/ShellPanelState.h"
#include "shell/ShellOrderHelpers.h"
#include "shell/ShellPanelHelpers.h"
#include "voice/TavrinYesterdayCard.h"

#include <DockAreaWidget.h>
#include <DockManager.h>
#include <DockWidget.h>

#include <QCoreApplication>
#include <QLineEdit>

namespace veltrane {

namespace {

using SlotDock = PanelDockSpec;

constexpr SlotDock kSoundLabDock{"soundLab", "sound-lab-panel", "Sound Lab"};
constexpr SlotDock kCommanderProfileDock{"commanderProfile", "commander-profile-panel", "Commander Profile"};
constexpr SlotDock kCodexDock{"codex", "ships-codex-panel", "Ship's Codex"};
constexpr SlotDock kTradeGalleryDock{"tradeGallery", "trade-gallery-panel", "Trade Gallery"};
constexpr SlotDock kPlaybookDock{"playbook", "playbook-tree-panel", "Playbook Tree"};
constexpr SlotDock kTavrinYesterdayDock{"tavrinYesterday", "tavrin-yesterday-panel", "Yesterday"};
constexpr SlotDock kWorldMapDock{"worldMap", "world-map-panel", "World Map"};
// Surfaced as "breadthScanner" although the workspace lists it as "breadth".
constexpr SlotDock kBreadthScannerDock{"breadth", "breadth-scanner-panel", "Market Breadth", "breadthScanner"};
constexpr SlotDock kReplayDock{"replay", "replay-panel", "Replay"};
constexpr SlotDock kBacktestDock{"backtest", "backtest-panel", "Backtest"};

// Docks of other slots that these place against.
constexpr char kVoiceDockKey[] = "voice";
constexpr char kJournalDockKey[] = "journal";
constexpr char kWatchlistDockKey[] = "watchlist";

// The self-test's moves let the docking library settle this many event passes.
constexpr int kSettlePasses = 4;

ads::CDockWidget* keptDock(const MainShellWindow& shell, const char* key)
{
    return shell.panelState->singletonDocks.value(QLatin1String(key));
}

// The slot pattern: built with the window `factory` makes and placed at home on the
// first call; surfaced on every call, or only shown where it is when `surface` is false.
ads::CDockWidget* openSlotDock(MainShellWindow& shell, const SlotDock& spec, const PanelFactory& factory,
                               const DockPlacer& place, bool surface = true)
{
    const auto make = [&spec, &factory](MainShellWindow* self) {
        return makeRestoredPanelDock(self, QLatin1String(spec.objectName), QString::fromUtf8(spec.title), factory);
    };
    return openBuiltPanel(&shell, QLatin1String(spec.key), make, place, surface,
                                spec.tag ? QLatin1String(spec.tag) : QLatin1String());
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
        pumpEventsForMode();
}

} // namespace

void MainShellWindow::onAddSoundLabPanel()
{
    openSlotDock(*this, kSoundLabDock, plainWindow<SoundLabWindow>(), inDockArea(this, ads::RightDockWidgetArea));
}

void MainShellWindow::onAddCommanderProfilePanel()
{
    openSlotDock(*this, kCommanderProfileDock, plainWindow<CommanderProfileWindow>(),
                 inDockArea(this, ads::RightDockWidgetArea));
}

void MainShellWindow::onAddCodexPanel()
{
    ads::CDockWidget* dock =
        openSlotDock(*this, kCodexDock, plainWindow<CodexWindow>(), inDockArea(this, ads::RightDockWidgetArea));
    if (auto* codex = dock ? qobject_cast<CodexWindow*>(dock->widget()) : nullptr)
        codex->searchField()->setFocus(Qt::ShortcutFocusReason);
}

void MainShellWindow::onAddTradeGalleryPanel()
{
    openSlotDock(*this, kTradeGalleryDock, keptWindow(panelState->tradeGalleryWindow), [this](ads::CDockWidget* dock) {
        // Beside the journal when it exists; a journal without an area means the whole layout.
        if (const ads::CDockWidget* journal = keptDock(*this, kJournalDockKey))
            dockManager->addDockWidget(ads::CenterDockWidgetArea, dock, journal->dockAreaWidget());
        else
            dockManager->addDockWidget(ads::BottomDockWidgetArea, dock);
    });
}

void MainShellWindow::onAddPlaybookPanel()
{
    // The editor names node kinds as the replay area words them.
    const PanelFactory make = [this](ads::CDockWidget* dock) {
        auto* window = new PlaybookTreeWindow(dock);
        window->setKindLabeler(&playbookNodeKindLabel);
        panelState->playbookTreeWindow = window;
        return window;
    };
    openSlotDock(*this, kPlaybookDock, make, inDockArea(this, ads::CenterDockWidgetArea));
}

void MainShellWindow::onAddTavrinYesterdayPanel()
{
    // No surfacing: a closed card comes back where it was.
    openSlotDock(
        *this, kTavrinYesterdayDock, keptWindow(panelState->tavrinYesterdayCard),
        [this](ads::CDockWidget* made) {
            const ads::CDockWidget* watchlist = keptDock(*this, kWatchlistDockKey);
            if (ads::CDockAreaWidget* watchlistArea = watchlist ? watchlist->dockAreaWidget() : nullptr)
                dockManager->addDockWidget(ads::TopDockWidgetArea, made, watchlistArea);
            else
                dockManager->addDockWidget(ads::RightDockWidgetArea, made);
        },
        false);
}

void MainShellWindow::onAddWorldMapPanel()
{
    const PanelFactory make = [this](ads::CDockWidget* dock) {
        auto* map = new WorldMapWindow(groupSymbolBusFor(*this, dock), dock);
        // An armed ladder follows the symbol bus, so the map's clicks must not move it.
        map->symbolLoadRefused = [this] { return anyLadderArmed(this); };
        panelState->worldMapWindow = map;
        return map;
    };
    openSlotDock(*this, kWorldMapDock, make, inDockArea(this, ads::CenterDockWidgetArea));
}

void MainShellWindow::onAddBreadthScannerPanel()
{
    const PanelFactory make = [this](ads::CDockWidget* dock) {
        auto* window = new BreadthScannerWindow(groupSymbolBusFor(*this, dock), dock);
        panelState->breadthScannerWindow = window;
        return window;
    };
    openSlotDock(*this, kBreadthScannerDock, make, inDockArea(this, ads::CenterDockWidgetArea));
}

void MainShellWindow::onAddReplayPanel()
{
    openSlotDock(*this, kReplayDock, keptWindow(panelState->replayWindow, engine_),
                 tabBeside(this, {kPositionsDockKey}, ads::BottomDockWidgetArea));
}

void MainShellWindow::onAddBacktestPanel()
{
    openSlotDock(*this, kBacktestDock, keptWindow(panelState->backtestWindow, engine_), inDockArea(this, ads::CenterDockWidgetArea));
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
        dock = ensureSingletonDock(this, QLatin1String(kVoiceDockKey), &MainShellWindow::buildVoiceDock,
                                   inDockArea(this, ads::BottomDockWidgetArea));
    }
    if (dock)
        dock->setAsCurrentTab();
}

void MainShellWindow::exerciseChartDock(const QString& action)
{
    if (!dockManager)
        return;
    const QPointer<ads::CDockWidget> chart =
        ensureSingletonDock(this, QLatin1String(kChartDockKey), &MainShellWindow::createChartCanvasV3Dock,
                            inDockArea(this, ads::CenterDockWidgetArea));
    if (!chart)
        return;

    if (action == QLatin1String("restore")) {
        chart->closeDockWidget();
        const QByteArray state = dockManager->saveState(0);
        chart->toggleView(true);
        settleEvents();
        // The same guarded road as every restore of saved dock-state bytes.
        if (const QByteArray xml = dockXmlForLibrary(state); !xml.isEmpty())
            dockManager->restoreState(xml, 0);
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
