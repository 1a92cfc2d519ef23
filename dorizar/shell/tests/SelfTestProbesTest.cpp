// What the shell tells the self-test modes comes from the panels they opened, with neutral
// values without them; the gamma levels and prints they feed go through the real paths.
#include "shell/MainShellWindow.h"
#include "shell/ShellMarketDockState.h"
#include "shell/ShellPanelState.h"
#include "shell/ShellProbes.h"

#include "charts/ChartCanvasV3.h"
#include "marketdata/SymbolBus.h"
#include "marketdata/TradeBus.h"
#include "marketdata/WsStreamClient.h"
#include "profiles/FootprintV2Window.h"
#include "profiles/TpoV2Window.h"

#include "ShellTestSupport.h"

#include <DockAreaWidget.h>
#include <DockManager.h>
#include <DockWidget.h>

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

using testing_support::deliverQueuedCalls;

// One level of each kind, with the flip at 20750 between the put wall at 20500 and the call wall
// at 21000. The count of three is what the wall probes are later expected to report.
QList<DorizarGexLevel> threeWalls()
{
    return {DorizarGexLevel{21000.0, QStringLiteral("CW"), DorizarGexLevel::CallWall},
            DorizarGexLevel{20500.0, QStringLiteral("PW"), DorizarGexLevel::PutWall},
            DorizarGexLevel{20750.0, QStringLiteral("FLIP"), DorizarGexLevel::GammaFlip}};
}

// Showing the shell is a separate step because not every test needs a window on screen. A failed
// assertion inside the helper ends the helper only, not the test that called it.
class SelfTestProbesTest : public testing_support::StreamSourcesShellFixture {
protected:
    void showShell()
    {
        shell->resize(1200, 800);
        shell->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(shell.get()));
    }
};

TEST_F(SelfTestProbesTest, WithoutPanelsEveryProbeAnswersItsNeutralValue)
{
    // Neutral means an empty string for names, 0 for chart counts and prices, false for switches
    // and -1 for wall counts. The -1 keeps "no panel to ask" apart from a panel that has no walls.
    EXPECT_TRUE(shell->probes->primaryChartSymbol().isEmpty());
    EXPECT_TRUE(shell->probes->primaryChartTimeframe().isEmpty());
    EXPECT_TRUE(shell->probes->overviewSymbols().isEmpty());
    EXPECT_EQ(shell->probes->visibleChartDockCount(), 0);
    EXPECT_TRUE(shell->probes->chartAreaDockNames().isEmpty());
    EXPECT_FALSE(shell->probes->hasDockNamed(QStringLiteral("no-such-dock")));
    EXPECT_EQ(shell->probes->extraChartCount(), 0);
    EXPECT_TRUE(shell->probes->extraChartSymbol(0).isEmpty());
    EXPECT_EQ(shell->probes->extraChartLastPrice(0), 0.0);
    // A negative index gets the same answer as one past the end.
    EXPECT_EQ(shell->probes->extraChartLastPrice(-1), 0.0);
    // There is no extra chart at index 0, so the call has nothing to change and just has to
    // return. The same goes for revealing the absent footprint dock below.
    shell->probes->setExtraChartSymbol(0, QStringLiteral("NQ"));
    EXPECT_EQ(shell->probes->primaryChartGammaWalls(), -1);
    EXPECT_EQ(shell->probes->extraChartGammaWalls(QStringLiteral("NQ")), -1);
    EXPECT_EQ(shell->probes->extraChartGammaWallsByDock(QStringLiteral("chartV3extra#1")), -1);
    EXPECT_FALSE(shell->probes->extraChartGammaOverlayOn(QStringLiteral("NQ")));
    EXPECT_EQ(shell->probes->footprintGammaWalls(), -1);
    EXPECT_FALSE(shell->probes->footprintGammaOverlayOn());
    EXPECT_TRUE(shell->probes->footprintSymbol().isEmpty());
    shell->probes->revealFootprintDock();
    EXPECT_EQ(shell->probes->tpoGammaWalls(), -1);
    EXPECT_FALSE(shell->probes->tpoGammaOverlayOn());
    EXPECT_TRUE(shell->probes->tpoSymbol().isEmpty());
    EXPECT_FALSE(shell->probes->isDomDockSurfaced());
    // The two answers differ on purpose: -1 for a name that is no market, 0 for a known market
    // with nothing cached yet.
    EXPECT_EQ(shell->probes->cachedGammaWallCount(QStringLiteral("not a market")), -1);
    EXPECT_EQ(shell->probes->cachedGammaWallCount(QStringLiteral("NQ")), 0);
}

TEST_F(SelfTestProbesTest, ChartsAndGammaLevelsAreReadFromTheLivePanels)
{
    // The dock is made and placed by hand, so the test has a primary chart whose object name it
    // knows.
    ads::CDockWidget* chartDock = shell->createChartCanvasV3Dock();
    shell->dockManager->addDockWidget(ads::CenterDockWidgetArea, chartDock);
    showShell();
    ASSERT_TRUE(shell->chartCanvas);
    // Set before the extra chart is opened, because that chart is expected to start on the bus's
    // symbol, NQ.
    shell->symbolBus->setSymbol(QStringLiteral("NQ"));
    shell->openAnotherChart();
    ASSERT_FALSE(shell->extraPanels.isEmpty());
    ads::CDockWidget* extraDock = shell->extraPanels.last().dock;
    ASSERT_NE(extraDock, nullptr);

    EXPECT_EQ(shell->probes->primaryChartSymbol(), shell->chartCanvas->symbol());
    EXPECT_EQ(shell->probes->primaryChartTimeframe(), shell->chartCanvas->parts().identity.timeframe);
    EXPECT_TRUE(shell->probes->hasDockNamed(chartDock->objectName()));
    EXPECT_EQ(shell->probes->extraChartCount(), 1);
    EXPECT_EQ(shell->probes->extraChartSymbol(0), QStringLiteral("NQ"));
    // With one extra chart, index 1 is already out of range and gives an empty string.
    EXPECT_TRUE(shell->probes->extraChartSymbol(1).isEmpty());
    EXPECT_EQ(shell->probes->visibleChartDockCount(), 2);
    EXPECT_EQ(shell->probes->chartAreaDockNames(), (QStringList{chartDock->objectName(), extraDock->objectName()}));

    // Levels injected once under the root must show up in three places: the cache, the extra chart
    // found by symbol and the same chart found by dock name.
    shell->probes->injectGammaLevels(QStringLiteral("NQ"), threeWalls());
    EXPECT_EQ(shell->probes->cachedGammaWallCount(QStringLiteral("NQZ5")), 3) << "a contract reads its root's cache";
    EXPECT_EQ(shell->probes->extraChartGammaWalls(QStringLiteral("NQ")), 3);
    EXPECT_EQ(shell->probes->extraChartGammaWallsByDock(extraDock->objectName()), 3);
    // Compared with the canvas's own switch and not with a fixed value, so the check holds
    // whichever way the overlay starts.
    EXPECT_EQ(shell->probes->extraChartGammaOverlayOn(QStringLiteral("NQ")),
              qobject_cast<ChartCanvasV3*>(extraDock->widget())->parts().overlaySwitches.isGexEnabled());

    // Goes in as lower case and must reach the canvas as CL, so the probe's setter leads to a
    // normalised symbol.
    shell->probes->setExtraChartSymbol(0, QStringLiteral("cl"));
    EXPECT_EQ(qobject_cast<ChartCanvasV3*>(extraDock->widget())->symbol(), QStringLiteral("CL"));

    // Closing the view leaves the primary chart as the one visible dock, so the count drops from 2
    // to 1.
    extraDock->toggleView(false);
    EXPECT_EQ(shell->probes->visibleChartDockCount(), 1) << "a closed extra chart is not visible";
}

TEST_F(SelfTestProbesTest, AnInjectedPrintTakesTheBusOrElseTheStreamSignal)
{
    // The three stages run from no source, through the stream client alone, to both, so that each
    // injection shows which path is taken. This first one must simply return.
    shell->probes->injectTrade(QStringLiteral("ES"), 5000.25);  // neither source: nothing to reach

    client = std::make_unique<WsStreamClient>(shell->tickCoalescer);
    // The fixture's client member keeps ownership; the shell is given the bare pointer.
    shell->streamClient = client.get();
    QSignalSpy streamed(client.get(), &WsStreamClient::tradeReceived);
    shell->probes->injectTrade(QStringLiteral("ES"), 5000.25);
    ASSERT_EQ(streamed.count(), 1);
    EXPECT_EQ(streamed.first().at(0).toString(), QStringLiteral("ES"));
    EXPECT_EQ(streamed.first().at(1).toDouble(), 5000.25);
    // An injected print carries only a symbol and a price, so size 1 and the buy side are filled
    // in by the probe. The bus path below must yield the same two values.
    EXPECT_EQ(streamed.first().at(2).toDouble(), 1.0);
    EXPECT_TRUE(streamed.first().at(3).toBool());

    giveShellItsSources();
    QSignalSpy batches(tradeBus, &TradeBus::tradesReceived);
    // A second spy is attached after the sources are set, so it watches whichever client the
    // fixture holds from then on.
    QSignalSpy newStream(client.get(), &WsStreamClient::tradeReceived);
    shell->probes->injectTrade(QStringLiteral("NQ"), 21000.0);
    // The batch reaches the spy through queued calls, so counting before they are delivered could
    // miss it.
    deliverQueuedCalls();
    ASSERT_EQ(batches.count(), 1);
    // The bus signal carries a list, so a single print arrives as a batch of one.
    const auto batch = batches.first().first().value<QList<TradeTick>>();
    ASSERT_EQ(batch.size(), 1);
    EXPECT_EQ(batch.first().symbol, QStringLiteral("NQ"));
    EXPECT_EQ(batch.first().price, 21000.0);
    EXPECT_EQ(batch.first().size, 1.0);
    EXPECT_TRUE(batch.first().isBuy);
    EXPECT_EQ(newStream.count(), 0) << "with a bus the stream signal stays quiet";
}

TEST_F(SelfTestProbesTest, FootprintAndTpoAnswerTheirSymbolWallsAndSwitch)
{
    showShell();
    shell->onAddFootprintV2Panel();
    shell->onAddTpoV2Panel();
    // The windows may not exist yet when the add calls return, so the test waits for both before
    // using their pointers.
    ASSERT_TRUE(testing_support::waitFor([&] { return shell->marketDockState->footprintV2Window && shell->marketDockState->tpoV2Window; }));
    // Both panels start from a known symbol, the one the levels are injected for; otherwise the
    // wall counts would depend on their defaults.
    shell->marketDockState->footprintV2Window->setSymbol(QStringLiteral("NQ"));
    shell->marketDockState->tpoV2Window->setSymbol(QStringLiteral("NQ"));
    shell->probes->injectGammaLevels(QStringLiteral("NQ"), threeWalls());

    EXPECT_EQ(shell->probes->footprintSymbol(), QStringLiteral("NQ"));
    EXPECT_EQ(shell->probes->tpoSymbol(), QStringLiteral("NQ"));
    EXPECT_EQ(shell->probes->footprintGammaWalls(), 3);
    EXPECT_EQ(shell->probes->tpoGammaWalls(), 3);
    EXPECT_TRUE(shell->probes->footprintGammaOverlayOn());
    // The switch is flipped on the window itself, so the probe has to read the live state and not
    // a value it kept from the check above.
    shell->marketDockState->footprintV2Window->setGexEnabled(false);
    EXPECT_FALSE(shell->probes->footprintGammaOverlayOn());
    EXPECT_EQ(shell->probes->tpoGammaOverlayOn(), shell->marketDockState->tpoV2Window->showLevels);

    shell->probes->revealFootprintDock();
    ads::CDockWidget* footprint = shell->panelState->singletonDocks.value(QStringLiteral("footprintV2"));
    ASSERT_NE(footprint, nullptr);
    EXPECT_FALSE(footprint->isClosed());
    // Being open is not enough: a dock sharing an area with others can be hidden behind another
    // tab, so it must also be the area's current one.
    EXPECT_EQ(footprint->dockAreaWidget()->currentDockWidget(), footprint);
}

} // namespace
} // namespace veltrane
