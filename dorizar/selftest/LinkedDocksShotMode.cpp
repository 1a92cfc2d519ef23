#include "selftest/LinkedDocksShotMode.h"

#include "charts/ChartCanvasV3.h"
#include "charts/ChartGridPanel.h"
#include "dom/DomV2Window.h"
#include "engine/EngineHandle.h"
#include "engine/EventDispatcher.h"
#include "marketdata/DepthBook.h"
#include "marketdata/LinkGroupManager.h"
#include "marketdata/SnapshotStore.h"
#include "marketdata/SymbolBus.h"
#include "panels/framework/LinkGroupDock.h"
#include "selftest/ChartShotSupport.h"
#include "selftest/CheckReporter.h"
#include "selftest/HarnessFixtures.h"
#include "selftest/HarnessSandbox.h"
#include "selftest/ShotImageCheck.h"
#include "shell/MainShellWindow.h"
#include "shell/ShellChartState.h"
#include "ui/ApplicationStyle.h"

#include <DockAreaWidget.h>
#include <DockManager.h>
#include <DockWidget.h>

#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QSplitter>
#include <QTimer>

namespace veltrane {

namespace {

// Wide enough for a grid cell's tool rows and the ladder's columns side by side.
constexpr QSize kLinkShotWindowSize(2300, 1000);
constexpr int kLinkShotLadderWidth = 760;
constexpr int kLinkShotSettlePasses = 40;
constexpr int kLinkShotGroup = 3;
// The walk starts at 2023-11-14 22:13:20 UTC (ms); 14:30 UTC is the open that day.
constexpr double kLinkShotOpenShiftMs = double(kChartShotTapeStartMs - 1699972200000);
constexpr int kLinkShotFrameMs = 600;

struct ShotSymbol {
    const char* symbol;
    double base;
    double tick;
};

// The markets of the grid's first cells and the one typed into a cell.
constexpr ShotSymbol kShotSymbols[] = {
    {"ES", 5300.0, 0.25},
    {"NQ", 18500.0, 0.25},
    {"AAPL", 192.0, 0.01},
    {"SPY", 530.0, 0.01},
    {"CL", 78.5, 0.01},
};
// Two cells one above the other ("2V"), so the ladder has room beside them.
constexpr int kLinkShotStackedLayout = 2;
constexpr double kCrudeTick = 0.01;

// The ladder and charts paint on their own paced frames: the loop runs for that long.
void settleFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The shared walk, moved to start at the 09:30 New York open of its day: the session
// overlays draw regular sessions only.
QByteArray regularHoursWalkJson(const QString& symbol, double base, double tick)
{
    QJsonObject walk = QJsonDocument::fromJson(symbolBarWalkJson(symbol, base, tick)).object();
    QJsonArray bars = walk.value(QStringLiteral("ohlc")).toArray();
    for (qsizetype i = 0; i < bars.size(); ++i) {
        QJsonObject bar = bars.at(i).toObject();
        bar.insert(QStringLiteral("time"), bar.value(QStringLiteral("time")).toDouble() - kLinkShotOpenShiftMs);
        bars.replace(i, bar);
    }
    walk.insert(QStringLiteral("ohlc"), bars);
    return QJsonDocument(walk).toJson(QJsonDocument::Compact);
}

void ingestShotBars(const QString& timeframe)
{
    for (const ShotSymbol& entry : kShotSymbols) {
        const QString symbol = QString::fromLatin1(entry.symbol);
        SnapshotStore::instance().ingestHistory(symbol, storeTimeframeKey(timeframe),
                                                regularHoursWalkJson(symbol, entry.base, entry.tick));
    }
}

// Widens the dock's area to `width` in the splitter that holds it, taking the room from the
// area beside it.
void giveAreaWidth(ads::CDockWidget* dock, int width)
{
    QWidget* area = dock->dockAreaWidget();
    auto* splitter = area ? qobject_cast<QSplitter*>(area->parentWidget()) : nullptr;
    if (!splitter || splitter->orientation() != Qt::Horizontal)
        return;
    QList<int> sizes = splitter->sizes();

    const int index = splitter->indexOf(area);
    for (int i = 0; i < sizes.size(); ++i) {
        if (i != index && sizes[i] > 0) {
            sizes[i] -= width - sizes[index];
            break;
        }
    }
    sizes[index] = width;
    splitter->setSizes(sizes);
}

QAction* studiesMenuEntry(const MainShellWindow& shell, const char* text)
{
    if (!shell.customStudiesMenu)
        return nullptr;
    for (QAction* action : shell.customStudiesMenu->actions()) {
        if (action->text() == QString::fromUtf8(text))
            return action;
    }
    return nullptr;
}

// The grid in two cells one above the other, its bars in the store.
ChartGridPanel* openGrid(MainShellWindow& shell)
{
    shell.onAddChartGridPanel();
    ChartGridPanel* grid = shell.chartState->chartGridPanel;
    if (!grid)
        return nullptr;
    ingestShotBars(grid->timeframe());
    grid->setGridLayout(kLinkShotStackedLayout);
    return grid;
}

// The scene's docks alone, as a user would close the rest.
void showAlone(MainShellWindow& shell, const QList<ads::CDockWidget*>& kept)
{
    for (ads::CDockWidget* dock : shell.dockManager->dockWidgetsMap()) {
        if (!kept.contains(dock))
            dock->toggleView(false);
    }
}

// The ladder the scene linked to the grid, or null when it could not.
DomV2Window* playLadderScene(MainShellWindow& shell, CheckReporter& report)
{
    shell.symbolBus->setSymbol(QStringLiteral("ES"));
    ChartGridPanel* grid = openGrid(shell);
    ads::CDockWidget* gridDock = shell.dockManager->findDockWidget(QStringLiteral("chartGrid"));
    ads::CDockWidget* ladderDock = shell.openExtraDomV2(false);
    auto* ladder = ladderDock ? qobject_cast<DomV2Window*>(ladderDock->widget()) : nullptr;
    if (!report.check(grid && gridDock && ladder, QStringLiteral("grid and another ladder open")))
        return nullptr;
    showAlone(shell, {gridDock, ladderDock});
    // What picking "Red" in each dock's link menu does.
    setDockLinkGroup(shell.linkGroupManager, gridDock, kLinkShotGroup);
    setDockLinkGroup(shell.linkGroupManager, ladderDock, kLinkShotGroup);
    ChartCanvasV3* cell = grid->targetCell();
    if (!report.check(cell != nullptr, QStringLiteral("the grid has an active cell")))
        return nullptr;
    // What typing CL into the active cell's symbol chip does.
    cell->setSymbol(QStringLiteral("CL"));
    runEventPasses(kLinkShotSettlePasses);
    // The book a stream would bring for the ladder's new market, twice, as a live one does.
    const double last
        = cell->parts().liveFeed.lastPrice > 0 ? roundToTick(cell->parts().liveFeed.lastPrice, kCrudeTick) : 78.5;
    for (const bool variant : {false, true}) {
        ladder->ingestDepthSnapshot(
            QStringLiteral("CL"), seededDepthBookFixture(last, kCrudeTick, last + kCrudeTick, QStringLiteral("CL"), variant));
        settleFor(kLinkShotFrameMs);
    }

    giveAreaWidth(ladderDock, kLinkShotLadderWidth);
    report.check(shell.linkGroupManager->groupOf(ladderDock->objectName()) == kLinkShotGroup,
                 QStringLiteral("the ladder is in link group 3"));
    report.check(ladder->symbol() == QLatin1String("CL"),
                 QStringLiteral("the ladder follows the grid's CL (shows '%1')").arg(ladder->symbol()));
    report.check(ladderDock->windowTitle() == QStringLiteral("DOM · CL"),
                 QStringLiteral("its title says so ('%1')").arg(ladderDock->windowTitle()));
    report.check(shell.symbolBus->symbol() == QLatin1String("ES"),
                 QStringLiteral("the active symbol stays ES ('%1')").arg(shell.symbolBus->symbol()));
    return ladder;
}

void playGridScene(MainShellWindow& shell, CheckReporter& report, const QString& beforePath)
{
    ChartGridPanel* grid = openGrid(shell);
    if (!report.check(grid && grid->cellCount() > 0, QStringLiteral("the grid opens with cells")))
        return;
    showAlone(shell, {shell.dockManager->findDockWidget(QStringLiteral("chartGrid"))});
    if (!beforePath.isEmpty()) {
        settleFor(kLinkShotFrameMs);
        report.check(shell.grab().toImage().save(beforePath), QStringLiteral("picture before the switches saved to %1").arg(beforePath));
    }
    for (const char* entry : {"Session Volume Profile", "Developing POC/VAH/VAL"}) {
        QAction* action = studiesMenuEntry(shell, entry);
        if (!report.check(action && !action->isChecked(), QStringLiteral("'%1' is offered, off").arg(QLatin1String(entry))))
            continue;
        action->trigger();
    }
    runEventPasses(kLinkShotSettlePasses);
    for (int i = 0; i < grid->cellCount(); ++i) {
        const ChartCanvasV3* cell = grid->cellAt(i);
        const ChartOverlaySwitches switches = cell->parts().overlaySwitches;
        report.check(switches.isSessionVolumeProfileEnabled() && switches.isDevelopingVaEnabled(),
                     QStringLiteral("cell %1 (%2) shows both").arg(QString::number(i + 1), cell->symbol()));
    }
}

// The grid's cells that drew bars and, in the ladder scene, whether the ladder holds its book.
void reportLinkShotContent(const QString& path, const ChartGridPanel* grid, const DomV2Window* ladder)
{
    int charted = 0;
    for (int i = 0; grid && i < grid->cellCount(); ++i)
        charted += grid->cellAt(i)->parts().workspaceBuild.loadedBars() > 0 ? 1 : 0;
    QList<QPair<QString, QString>> facts{{QStringLiteral("charted"), QString::number(charted)}};
    if (ladder)
        facts.append(
            {QStringLiteral("book"), ladder->parts().quote.hasBook ? QStringLiteral("yes") : QStringLiteral("no")});
    reportShotContent(path, facts);
}

} // namespace

int runLinkedDocksShotMode(QApplication* app, const QString& outputPath)
{
    enterHarnessSandbox(app, QStringLiteral("linkshot"));
    const TemporarySettingsSandbox settings;
    setDepthClockMs(kChartShotClockMs);
    applyApplicationStyle(app);
    CheckReporter report(QStringLiteral("linkshot"));

    EngineHandle engine;
    EventDispatcher dispatcher(app);
    MainShellWindow shell(&engine, &dispatcher);
    shell.resize(kLinkShotWindowSize);
    shell.show();
    runEventPasses(kLinkShotSettlePasses);

    const QString scene = qEnvironmentVariable("VELTRANE_LINKSHOT_SCENE");
    DomV2Window* ladder = nullptr;
    if (scene == QLatin1String("grid"))
        playGridScene(shell, report, qEnvironmentVariable("VELTRANE_LINKSHOT_BEFORE"));
    else
        ladder = playLadderScene(shell, report);
    settleFor(kLinkShotFrameMs);

    const QImage image = shell.grab().toImage();
    const bool saved = !outputPath.isEmpty() && image.save(outputPath);
    report.check(saved, QStringLiteral("picture saved to %1").arg(outputPath));
    reportLinkShotContent(outputPath, shell.chartState->chartGridPanel, ladder);
    return report.failures();
}

} // namespace veltrane
