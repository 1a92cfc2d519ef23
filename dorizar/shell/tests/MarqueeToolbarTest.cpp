/*
 * Drives a real shell window through its top toolbar and tray, and checks what reaches the charts,
 * the buses, the ticker and the tooltip. The fixture stores a two-symbol ticker list before it
 * builds the shell, since the strip is expected to hold those symbols from the start. Tests then
 * act from one end, such as a command line entry, a picker choice, a published trade or a menu
 * action, and read the result at the other. Engine bars and live prints meet in the ticker's cell,
 * where the percentage is worked out. Bars go into the engine under the hash of the symbol's text,
 * so the spelling has to match the ticker's.
 */
#include "shell/MainShellWindow.h"
#include "shell/ShellPanelState.h"

#include "settings/AlertPrefs.h"
#include "charts/ChartCanvasV3.h"
#include "engine/EngineHandle.h"
#include "engine/EventDispatcher.h"
#include "marketdata/LinkGroupManager.h"
#include "marketdata/SymbolBus.h"
#include "marketdata/TimeframeBus.h"
#include "marketdata/TradeBus.h"
#include "marketdata/VixFetcher.h"
#include "panels/framework/IndexMarqueeWidget.h"
#include "services/WinShell.h"
#include "shell/CommandRegistry.h"
#include "shell/MnemonicBar.h"
#include "shell/ShellStatusStripState.h"
#include "shell/ShellTrayState.h"
#include "shell/ShellChartHelpers.h"
#include "ui/Fnv1a64.h"

#include "ShellTestSupport.h"

#include <DockManager.h>
#include <DockWidget.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QImage>
#include <QJsonObject>
#include <QMenu>
#include <QSettings>

#include "ScopedSettingsStore.h"
#include <QSystemTrayIcon>
#include <QTest>
#include <QToolBar>

#include <functional>
#include <memory>
#include <vector>

namespace veltrane {
namespace {

constexpr int64_t kMarqueeTestDaySeconds = 86400;
// 20,000 whole days gives 1,728,000,000 seconds, which is exactly a UTC midnight. Bars at minus
// 600 seconds therefore fall on the previous day and bars at plus 60 on this one, which decides
// the close a percentage is measured from.
constexpr int64_t kMarqueeTestDay = 20'000 * kMarqueeTestDaySeconds;

// A flat bar, with all four prices equal to the close, so an expected last price or percentage can
// depend on nothing but the closes a test passes in.
EngineBar marqueeTestBar(int64_t time, double close)
{
    // The braces zero the fields that are not set below.
    EngineBar bar{};
    bar.time = time;
    bar.open = bar.high = bar.low = bar.close = close;
    bar.volume = 1.0;
    return bar;
}

// Gives each test a headless-built shell on its own engine and dispatcher handles. Tests reach
// into the shell's state directly, and some replace the shell halfway through, so toolbar and
// picker are looked up anew on each call and not cached.
class MarqueeToolbarTest : public testing_support::ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        // Has to be stored before the shell is built on the next line. The order matters too: MQA
        // is the first cell and MQB the second, which the click and paint tests count on.
        testing_support::TestSettings().setValue(QLatin1String(kMarqueeSymbolsKey), QStringLiteral("MQA,MQB"));
        shell = std::make_unique<MainShellWindow>(&engine, &dispatcher, nullptr, true);
    }

    void TearDown() override
    {
        // The shell holds pointers to the engine and the dispatcher and is taken down while both
        // still exist, ahead of the base fixture's own cleanup.
        shell.reset();
        ShellFixture::TearDown();
    }

    QToolBar* toolbar() const { return shell->findChild<QToolBar*>(QStringLiteral("index-marquee-toolbar")); }
    // Finds the combo box by type, so it relies on the picker being the first one found under the
    // toolbar. Gives null when there is no toolbar.
    QComboBox* picker() const { return toolbar() ? toolbar()->findChild<QComboBox*>() : nullptr; }

    EngineHandle engine;
    EventDispatcher dispatcher;
    // Declared after the engine and dispatcher, so that even without TearDown it would be
    // destroyed before them.
    std::unique_ptr<MainShellWindow> shell;
};

TEST_F(MarqueeToolbarTest, ToolbarCarriesCommandLineTickerAndPickerAtTheTop)
{
    QToolBar* bar = toolbar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->windowTitle(), QStringLiteral("Index Marquee"));
    EXPECT_FALSE(bar->isMovable());
    EXPECT_FALSE(bar->isFloatable());
    EXPECT_EQ(shell->toolBarArea(bar), Qt::TopToolBarArea);
    ASSERT_NE(shell->stripState->mnemonicBar, nullptr);
    ASSERT_NE(shell->stripState->indexMarquee, nullptr);
    EXPECT_EQ(shell->stripState->mnemonicBar->parent(), bar);
    EXPECT_EQ(shell->stripState->indexMarquee->parent(), bar);
    EXPECT_EQ(shell->stripState->indexMarquee->symbols, (QStringList{QStringLiteral("MQA"), QStringLiteral("MQB")}));

    // Command line first, then the ticker, then the picker.
    const QList<QAction*> actions = bar->actions();
    // At least four, so something besides the three widgets sits between ticker and picker. That
    // is why the picker is checked as the last action and not at a fixed index.
    ASSERT_GE(actions.size(), 4);
    EXPECT_EQ(bar->widgetForAction(actions.at(0)), shell->stripState->mnemonicBar.data());
    EXPECT_EQ(bar->widgetForAction(actions.at(1)), shell->stripState->indexMarquee.data());
    EXPECT_EQ(bar->widgetForAction(actions.last()), picker());

    ASSERT_NE(picker(), nullptr);
    QStringList entries;
    for (int i = 0; i < picker()->count(); ++i)
        entries << picker()->itemText(i);
    EXPECT_EQ(entries, QStringList({"1m", "5m", "15m", "30m", "1h", "4h", "1D", "1W"}));
    EXPECT_EQ(picker()->currentText(), shell->timeframeBus->timeframe());
    ASSERT_NE(shell->vixFetcher, nullptr) << "the toolbar's build step drives the VIX";
}

// Uses a main chart and an extra one on another symbol, so that an update wired to the main chart
// alone would fail.
TEST_F(MarqueeToolbarTest, ANewVixValueGivesEveryChartAFrameForItsSessionStats)
{
    shell->onAddChartCanvasV3Panel();
    ads::CDockWidget* extraDock = shell->openExtraChartDock(QStringLiteral("NQ"), QString());
    shell->dockManager->addDockWidget(ads::RightDockWidgetArea, extraDock);
    const QList<ChartCanvasV3*> charts{shell->chartCanvas.data(), qobject_cast<ChartCanvasV3*>(extraDock->widget())};
    shell->resize(1200, 800);
    shell->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shell.get()));
    // Both charts must first finish their pending frames. Otherwise a frame left over from showing
    // the window would pass for one asked for by the VIX.
    for (ChartCanvasV3* chart : charts) {
        ASSERT_NE(chart, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([chart] { return !chart->parts().framePump.dirty(); }, 5000));
    }
    ASSERT_NE(shell->vixFetcher, nullptr);
    // The dirty flag is read straight after this without running the event loop, so the request
    // for a frame has to be made during the emit itself.
    emit shell->vixFetcher->updated(18.25, 17.5);
    for (ChartCanvasV3* chart : charts)
        EXPECT_TRUE(chart->parts().framePump.dirty()) << chart->symbol().toStdString();
}

TEST_F(MarqueeToolbarTest, PickerPublishesToTheBusAndTheChartFollowsAndThePickerShowsTheBus)
{
    shell->onAddChartCanvasV3Panel();
    ChartCanvasV3* chart = shell->chartCanvas;
    ASSERT_NE(chart, nullptr);

    picker()->setCurrentText(QStringLiteral("4h"));
    EXPECT_EQ(shell->timeframeBus->timeframe(), QStringLiteral("4h"));
    EXPECT_EQ(chart->parts().identity.timeframe, QStringLiteral("4h"));

    picker()->setCurrentText(QStringLiteral("1D"));
    EXPECT_EQ(chart->parts().identity.timeframe, QStringLiteral("1D"));

    // The opposite direction: the value is set on the bus and has to come back to the picker.
    shell->timeframeBus->setTimeframe(QStringLiteral("15m"));
    EXPECT_EQ(picker()->currentText(), QStringLiteral("15m")) << "a timeframe set elsewhere shows in the picker";
}

TEST_F(MarqueeToolbarTest, ThePickerShowsTheMainChartsTimeframeWhicheverRoadSetIt)
{
    // A restart: the main chart comes back on its saved interval.
    shell.reset();
    // Written while no shell exists, so the new one reads it on the way up. The saved text is
    // upper case and the chart is expected to come back with the lower-case form, 4h.
    testing_support::TestSettings().setValue(QStringLiteral("chartV3/timeframe"), QStringLiteral("4H"));
    shell = std::make_unique<MainShellWindow>(&engine, &dispatcher, nullptr, true);
    shell->onAddChartCanvasV3Panel();
    ChartCanvasV3* chart = shell->chartCanvas;
    ASSERT_NE(chart, nullptr);
    ASSERT_EQ(chart->parts().identity.timeframe, QStringLiteral("4h"));
    EXPECT_EQ(picker()->currentText(), QStringLiteral("4h")) << "restart";
    EXPECT_EQ(shell->timeframeBus->timeframe(), QStringLiteral("4h")) << "restart";

    struct Road {
        const char* name;
        std::function<void()> take;
        const char* timeframe;
    };
    // The roads run in order on the same chart, and each timeframe differs from the one before it
    // (4h, 5m, 1h, 1D, 3m), so a road that does nothing leaves a stale value and fails. The last
    // one stays in force for the group check below.
    const Road roads[] = {
        {"command line", [&] { shell->stripState->mnemonicBar->interpret(QStringLiteral("TF 5m")); }, "5m"},
        {"chart preset",
         [&] { shell->applyChartPreset(QJsonObject{{QStringLiteral("timeframe"), QStringLiteral("1h")}}); }, "1h"},
        {"the chart's own pick", [&] { chart->setTimeframe(QStringLiteral("1D")); }, "1D"},
        {"an interval off the picker's list", [&] { chart->setTimeframe(QStringLiteral("3m")); }, "3m"},
    };
    for (const Road& road : roads) {
        road.take();
        EXPECT_EQ(chart->parts().identity.timeframe, QLatin1String(road.timeframe)) << road.name;
        EXPECT_EQ(picker()->currentText(), QLatin1String(road.timeframe)) << road.name;
    }

    // An extra chart put into the main chart's group takes the group's timeframe.
    ads::CDockWidget* extraDock = shell->openExtraChartDock(QStringLiteral("NQ"), QString());
    ASSERT_NE(extraDock, nullptr);
    auto* extra = qobject_cast<ChartCanvasV3*>(extraDock->widget());
    ASSERT_NE(extra, nullptr);
    // The extra chart was opened without a timeframe of its own. Joining group 1 has to bring it
    // to 3m, the interval the last road left on the main chart.
    shell->linkGroupManager->assign(extraDock->objectName(), 1);
    EXPECT_EQ(extra->parts().identity.timeframe, QStringLiteral("3m"));
}

TEST_F(MarqueeToolbarTest, TickerShowsBarsPushedIntoTheEngine)
{
    // One cell's input and the expected outcome. The percentage base is the last close of the
    // previous day, or the first bar when all bars share one day: 110 against 100 gives 10, and
    // 190 against 200 gives -5.
    struct Case {
        const char* name;
        std::vector<EngineBar> bars;
        double liveOffer; // 0: no print
        bool hasData;
        double last;
        double percent;
    };
    const std::vector<Case> cases = {
        {"no bars, no data", {}, 0.0, false, 0.0, 0.0},
        {"against the previous day's close",
         {marqueeTestBar(kMarqueeTestDay - 600, 100.0), marqueeTestBar(kMarqueeTestDay + 60, 104.0),
          marqueeTestBar(kMarqueeTestDay + 120, 110.0)},
         0.0, true, 110.0, 10.0},
        {"all of one day: against the first bar",
         {marqueeTestBar(kMarqueeTestDay + 60, 200.0), marqueeTestBar(kMarqueeTestDay + 120, 190.0)}, 0.0, true,
         190.0, -5.0},
        {"a fresh print replaces the last close",
         {marqueeTestBar(kMarqueeTestDay - 600, 100.0), marqueeTestBar(kMarqueeTestDay + 60, 104.0)}, 95.0, true,
         95.0, -5.0},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh symbol per case (MQT0, MQT1 and so on) keeps one case's bars and prints out of
        // the next.
        const QString symbol = QStringLiteral("MQT%1").arg(n++);
        if (!c.bars.empty())
            engine.ingestBars(fnv1a64(symbol), c.bars);
        // A fixed clock in milliseconds, handed to the cell, makes the age of the print exactly
        // one second whatever the real time is.
        const qint64 now = 1'790'000'000'000;
        if (c.liveOffer > 0.0) {
            // Price and arrival time are kept in two maps under the same symbol, and both are
            // filled here as a real print would. With 95 in place of the last close 104, the move
            // is measured against 100 and gives -5.
            shell->stripState->indexMarquee->livePrice.insert(symbol, c.liveOffer);
            shell->stripState->indexMarquee->liveMs.insert(symbol, now - 1000);
        }
        const IndexMarqueeWidget::Cell cell = shell->stripState->indexMarquee->cellFor(symbol, now);
        EXPECT_EQ(cell.hasData, c.hasData);
        EXPECT_DOUBLE_EQ(cell.last, c.last);
        EXPECT_NEAR(cell.percent, c.percent, 1e-9);
        // Zero counts as up, so the cell without data is expected to be up as well.
        EXPECT_EQ(cell.up, c.percent >= 0.0);
    }
}

TEST_F(MarqueeToolbarTest, PrintsThroughTheTradeBusBecomeTheTickersLivePrices)
{
    engine.ingestBars(fnv1a64(QStringLiteral("MQA")),
                      {marqueeTestBar(kMarqueeTestDay - 600, 100.0), marqueeTestBar(kMarqueeTestDay + 60, 101.0)});
    auto* bus = new TradeBus(60, 1024, shell.get());
    // Put in place before wireContextKicks, so that the wiring connects to this bus.
    shell->tradeBus = bus;
    wireContextKicks(shell.get());
    // Taken before the first publish, so the arrival time stored for a print cannot be earlier.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    // Five prints, two of which must leave no trace: the one with price 0 and the one with an
    // empty symbol. The two for MQA differ in case and share one entry, where the later 103 wins,
    // so two entries remain.
    bus->publish(QStringLiteral("mqa"), 102.0, 1, true, 0);
    bus->publish(QStringLiteral("MQA"), 103.0, 2, false, 0);
    bus->publish(QStringLiteral("MQB"), 0.0, 1, true, 0);
    bus->publish(QString(), 5.0, 1, true, 0);
    bus->publish(QStringLiteral("ZZOFF"), 7.5, 1, true, 0);
    // Draining hands the prints on, but they reach the ticker through queued calls. The map is
    // still empty until those are delivered.
    bus->drain();
    EXPECT_TRUE(shell->stripState->indexMarquee->livePrice.isEmpty()) << "the fan-out is queued";
    testing_support::deliverQueuedCalls();

    IndexMarqueeWidget& ticker = *shell->stripState->indexMarquee;
    EXPECT_EQ(ticker.livePrice.value(QStringLiteral("MQA")), 103.0) << "the last print, under the upper-cased symbol";
    EXPECT_GE(ticker.liveMs.value(QStringLiteral("MQA")), before);
    EXPECT_EQ(ticker.livePrice.value(QStringLiteral("ZZOFF")), 7.5) << "symbols off the strip are kept too";
    EXPECT_FALSE(ticker.livePrice.contains(QStringLiteral("MQB"))) << "no price";
    EXPECT_FALSE(ticker.livePrice.contains(QString())) << "no symbol";
    EXPECT_EQ(ticker.livePrice.size(), 2);

    // The live 103 stands in for the last close 101 and is measured against the previous day's
    // 100, hence 3 percent.
    const IndexMarqueeWidget::Cell cell = ticker.cellFor(QStringLiteral("MQA"), QDateTime::currentMSecsSinceEpoch());
    EXPECT_DOUBLE_EQ(cell.last, 103.0);
    EXPECT_NEAR(cell.percent, 3.0, 1e-9);
}

TEST_F(MarqueeToolbarTest, TickerClickSwitchesTheActiveSymbol)
{
    shell->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shell.get()));
    // Ten pixels beyond the first cell's width lands in the second cell, MQB.
    QTest::mouseClick(shell->stripState->indexMarquee, Qt::LeftButton, {},
                      QPoint(IndexMarqueeWidget::kCellWidth + 10, 10));
    EXPECT_EQ(shell->symbolBus->symbol(), QStringLiteral("MQB"));
}

TEST_F(MarqueeToolbarTest, ToolbarRendersTheTickerCells)
{
    engine.ingestBars(fnv1a64(QStringLiteral("MQA")),
                      {marqueeTestBar(kMarqueeTestDay - 600, 100.0), marqueeTestBar(kMarqueeTestDay + 60, 101.0)});
    shell->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shell.get()));
    QToolBar* bar = toolbar();
    const QImage image = bar->grab().toImage();
    ASSERT_FALSE(image.isNull());
    EXPECT_GE(image.height(), IndexMarqueeWidget::kStripHeight);

    // The ticker paints: its background and some brighter text pixels in the first cell.
    const QImage strip = shell->stripState->indexMarquee->grab().toImage();
    ASSERT_EQ(strip.height(), IndexMarqueeWidget::kStripHeight);
    // Counts pixels in the first cell whose grey value is over 120, far above the near-black
    // background, so drawn text shows up without depending on a font's exact shapes.
    int bright = 0;
    for (int y = 0; y < strip.height(); ++y)
        for (int x = 0; x < IndexMarqueeWidget::kCellWidth; ++x)
            if (qGray(strip.pixel(x, y)) > 120)
                ++bright;
    EXPECT_GT(bright, 20) << "symbol and price are drawn";
    // Sampled two rows from the top, where the background is expected to show and not the text.
    EXPECT_EQ(QColor(strip.pixel(IndexMarqueeWidget::kCellWidth / 2, 2)), QColor(0x02, 0x02, 0x02));
}

TEST_F(MarqueeToolbarTest, CommandLineRunsTimeframesSymbolsAndRejects)
{
    struct Case {
        const char* line;
        bool accepted;
        const char* symbol;
        const char* timeframe;
    };
    // The lines run in order on one shell, and each row states what holds afterwards. A rejected
    // line must leave symbol and timeframe alone: after TF 3m the bus still says 5m, and after E$
    // it still says ES. An empty symbol means it is not checked.
    const Case cases[] = {
        {"tf 5m", true, "", "5m"},
        {"TF 3m", false, "", "5m"},
        {"nq", true, "NQ", "5m"},
        {"es chart", true, "ES", "5m"},
        {"E$", false, "ES", "5m"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(shell->stripState->mnemonicBar->interpret(QString::fromLatin1(c.line)), c.accepted);
        if (*c.symbol) {
            EXPECT_EQ(shell->symbolBus->symbol(), QLatin1String(c.symbol));
        }
        EXPECT_EQ(shell->timeframeBus->timeframe(), QLatin1String(c.timeframe));
    }
    EXPECT_NE(shell->chartCanvas, nullptr) << "ES CHART opened the chart";

    // The spaces around the entry are dropped before it goes into the history, and the field is
    // cleared after Return.
    shell->stripState->mnemonicBar->setText(QStringLiteral(" ym "));
    shell->stripState->mnemonicBar->onReturn();
    EXPECT_TRUE(shell->stripState->mnemonicBar->text().isEmpty());
    EXPECT_EQ(shell->stripState->mnemonicBar->history.last(), QStringLiteral("ym"));
}

TEST_F(MarqueeToolbarTest, FocusCommandLineCommandReachesTheBar)
{
    // The commands have to be registered first, since the registry is asked for app.commandLine by
    // name below.
    shell->registerCommands();
    shell->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shell.get()));
    shell->activateWindow();
    // Text already in the field has to end up selected, so that typing replaces it.
    shell->stripState->mnemonicBar->setText(QStringLiteral("ES"));
    ASSERT_TRUE(CommandRegistry::instance()->execute(QStringLiteral("app.commandLine")));
    EXPECT_TRUE(shell->stripState->mnemonicBar->hasFocus() || QApplication::focusWidget() == shell->stripState->mnemonicBar.data());
    EXPECT_EQ(shell->stripState->mnemonicBar->selectedText(), QStringLiteral("ES"));
}

TEST_F(MarqueeToolbarTest, TrayIsSkippedWithoutAPlatformTray)
{
    MainShellWindow bare(nullptr, nullptr, nullptr, true);
    if (QSystemTrayIcon::isSystemTrayAvailable())
        GTEST_SKIP() << "this platform has a tray";
    EXPECT_EQ(bare.trayState->trayIcon, nullptr);
    EXPECT_EQ(bare.findChild<QSystemTrayIcon*>(), nullptr);
}

TEST_F(MarqueeToolbarTest, TrayMenuShowsHidesAndOpensAlerts)
{
    if (!shell->trayState->trayIcon) {
        // Where the platform has no tray, the shell's own setup built no icon. Answering the probe
        // with true and running the setup again creates it, so the menu can be tested there too.
        shell->stripState->systemTrayProbe = [] { return true; };
        shell->setupSystemTray();
    }
    ASSERT_NE(shell->trayState->trayIcon, nullptr);
    EXPECT_EQ(shell->findChild<QSystemTrayIcon*>(), shell->trayState->trayIcon.data()) << "the Windows shell finds it so";
    EXPECT_EQ(shell->trayState->trayIcon->toolTip(), QStringLiteral("Veltrane Dorizar"));
    EXPECT_FALSE(shell->trayState->trayIcon->icon().isNull());

    QMenu* menu = shell->trayState->trayIcon->contextMenu();
    ASSERT_NE(menu, nullptr);
    QStringList texts;
    for (const QAction* action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(texts, QStringList({"Show Veltrane", "Hide to Tray", "-", "Open Alerts Panel", "-", "Quit"}));

    shell->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shell.get()));
    // Indexes count the separators: 0 shows, 1 hides, 3 opens the alerts.
    menu->actions().at(1)->trigger();
    EXPECT_FALSE(shell->isVisible());
    emit shell->trayState->trayIcon->activated(QSystemTrayIcon::Context);
    EXPECT_FALSE(shell->isVisible()) << "a context click only opens the menu";
    emit shell->trayState->trayIcon->activated(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(shell->isVisible());
    // Show has to bring back a minimized window as well as a hidden one.
    shell->showMinimized();
    menu->actions().at(0)->trigger();
    EXPECT_FALSE(shell->isMinimized());
    EXPECT_TRUE(shell->isVisible());

    menu->actions().at(3)->trigger();
    EXPECT_NE(shell->panelState->singletonDocks.value(QStringLiteral("alerts")), nullptr);
}

TEST_F(MarqueeToolbarTest, WindowsShellReflectsTheBadgeInTheTrayTooltip)
{
    if (!shell->trayState->trayIcon) {
        shell->stripState->systemTrayProbe = [] { return true; };
        shell->setupSystemTray();
    }
    ASSERT_NE(shell->trayState->trayIcon, nullptr);
    // A shell layer of its own, so the process-wide one keeps its window.
    WinShell winShell;
    // Set before the badge changes, so the result does not depend on whether the test window
    // happens to be in the foreground.
    winShell.setBackgroundProbe([] { return true; });
    // The window handle is what leads this layer to the shell's tray icon, so it has to be
    // initialized before a count is set.
    winShell.initialize(static_cast<quintptr>(shell->winId()));
    winShell.setUnseenAlerts(3);
    EXPECT_EQ(shell->trayState->trayIcon->toolTip(), QStringLiteral("Veltrane Dorizar\n3 unseen alerts"));
    // A count of zero has to remove the second line and leave the plain tooltip.
    winShell.setUnseenAlerts(0);
    EXPECT_EQ(shell->trayState->trayIcon->toolTip(), QStringLiteral("Veltrane Dorizar"));
}

} // namespace
} // namespace veltrane
