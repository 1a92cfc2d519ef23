#include "shell/MainShellWindow.h"

#include "engine/EngineHandle.h"
#include "marketdata/BarFeed.h"
#include "marketdata/SymbolBus.h"
#include "marketdata/Symbols.h"
#include "panels/framework/BreadthScannerWindow.h"
#include "panels/framework/SectorHeatmapWindow.h"
#include "panels/framework/SectorProxySymbols.h"
#include "shell/ShellPanelState.h"
#include "ui/Fnv1a64.h"

#include "StandinOnLoopback.h"
#include "LogTestSupport.h"
#include "ShellTestSupport.h"

#include <DockWidget.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

#include <algorithm>
#include <memory>

namespace veltrane {
namespace {


// A limit in milliseconds for the docks to fill; the waits return earlier once their condition
// holds.
constexpr int kOverviewDocksWaitMs = 20'000;

// The shell on a real engine, its bar feed and panel fetches pointed at the stand-in.
class SectorBreadthDocksTest : public testing_support::ShellFixture, protected testing_support::StandinOnLoopback {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(startStandin());
        ShellFixture::SetUp();
        // Done before the shell exists, because the heatmap test first expects every tile to be
        // invalid.
        clearProxies();
        shell = std::make_unique<MainShellWindow>(&engine, nullptr, nullptr, true);
        shell->resize(1400, 900);
        shell->show();
        // The tests render the panels and click on them by position, so the window must really be
        // on screen with a settled size.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(shell.get()));
    }

    void TearDown() override
    {
        // The shell is destroyed first, while the engine it points to and the backend it fetches
        // from are both still there.
        shell.reset();
        clearProxies();
        ShellFixture::TearDown();
        stopStandin();
    }

    void clearProxies() const
    {
        // Hands the engine an empty bar list for each proxy, under the 64-bit hash of its symbol.
        for (const QString& symbol : sectorProxySymbols())
            engine.ingestBars(fnv1a64(symbol), {});
    }

    // The stand-in's own quote of a symbol, for comparing a day's change.
    QJsonObject standinQuote(const QString& symbol)
    {
        QNetworkAccessManager network;
        const QUrl url(standinAddress() + "/api/panels/batch-quote?symbols=" + symbol);
        QNetworkReply* reply = network.get(QNetworkRequest(url));
        // Runs the event loop until the reply is in, which makes the request look synchronous.
        // EXPECT is used because a function that returns a value cannot contain ASSERT. A late or
        // malformed reply falls through the JSON steps to an empty object, whose change_pct reads
        // as 0.
        EXPECT_TRUE(QTest::qWaitFor([reply] { return reply->isFinished(); }, 5000));
        const QJsonObject quote =
            QJsonDocument::fromJson(reply->readAll()).object().value("quotes").toArray().first().toObject();
        reply->deleteLater();
        return quote;
    }

    // Declared before the shell, which keeps a pointer to it: members are destroyed in reverse
    // order, so the engine is the last to go.
    EngineHandle engine;
    // The tiles' change comes from the seeds' history.
    testing_support::StandinOnRealHours realHours;
    std::unique_ptr<MainShellWindow> shell;
};

TEST_F(SectorBreadthDocksTest, HeatmapDockShowsEveryProxyFedThroughTheBarFeed)
{
    shell->onAddSectorHeatmapPanel();
    ads::CDockWidget* dock = shell->panelState->singletonDocks.value(QStringLiteral("sectorHeatmap"));
    ASSERT_NE(dock, nullptr);
    SectorHeatmapWindow* heatmap = shell->panelState->sectorHeatmapWindow;
    ASSERT_NE(heatmap, nullptr);
    EXPECT_EQ(dock->widget(), heatmap);
    EXPECT_TRUE(heatmap->isVisible());
    EXPECT_TRUE(std::none_of(heatmap->tileList().begin(), heatmap->tileList().end(),
                             [](const SectorTile& tile) { return tile.valid; }))
        << "nothing in the registry yet";

    // The dock asked for the seeds' history; the quote-only proxies come with the batch quote.
    shell->barFeed->fetchBatchQuotes();
    // One invalid tile keeps this false, so the wait covers both sources, the history and the
    // batch quote.
    const auto allValid = [heatmap] {
        return std::all_of(heatmap->tileList().begin(), heatmap->tileList().end(),
                           [](const SectorTile& tile) { return tile.valid; });
    };
    ASSERT_TRUE(QTest::qWaitFor(allValid, kOverviewDocksWaitMs));
    EXPECT_TRUE(heatmap->feedNoteText().isEmpty());

    // A tile's change is the proxy's change on the day, as the stand-in quotes it.
    const std::vector<SectorTile>& tiles = heatmap->tileList();
    const auto es = std::find_if(tiles.begin(), tiles.end(), [](const SectorTile& t) { return t.symbol == "ES"; });
    ASSERT_NE(es, tiles.end());
    // The tile and the quote reach the test by different routes, so they are compared within 0.3
    // and not for equality.
    EXPECT_NEAR(es->changePct, standinQuote(QStringLiteral("ES")).value("change_pct").toDouble(), 0.3);

    // The largest move sits at the top left in a heat colour, never the empty surface.
    QImage image(heatmap->size(), QImage::Format_ARGB32);
    // The image has the widget's size, so tile rectangles can be used directly as pixel positions.
    heatmap->render(&image);
    ASSERT_FALSE(heatmap->tileRects().empty());
    const QRect first = heatmap->tileRects().front();
    // Samples six pixels in from the right edge at mid-height: a tile covering x from 0 to 199 is
    // read at x = 193.
    EXPECT_NE(image.pixelColor(first.right() - 6, first.center().y()), QColor(0x0a, 0x0a, 0x0c));

    // Rectangles and tiles must share one order, since a click in the first rectangle is expected
    // to load the first tile's symbol.
    QTest::mouseClick(heatmap, Qt::LeftButton, {}, first.center());
    EXPECT_EQ(shell->symbolBus->symbol(), canonicalSymbol(tiles.front().symbol));
}

TEST_F(SectorBreadthDocksTest, BreadthDockShowsTheStandinsScreenerAndLoadsAClickedSector)
{
    shell->onAddBreadthScannerPanel();
    ads::CDockWidget* dock = shell->panelState->singletonDocks.value(QStringLiteral("breadth"));
    ASSERT_NE(dock, nullptr);
    BreadthScannerWindow* breadth = shell->panelState->breadthScannerWindow;
    ASSERT_NE(breadth, nullptr);
    EXPECT_EQ(dock->widget(), breadth);
    // Both conditions are needed: a LIVE status alone would not show that the five index strip
    // entries have arrived.
    ASSERT_TRUE(QTest::qWaitFor(
        [breadth] { return breadth->statusText() == QLatin1String("LIVE") && breadth->indexStripList().size() == 5; },
        kOverviewDocksWaitMs));
    EXPECT_EQ(breadth->universeCount(), 121);
    EXPECT_EQ(breadth->sectorNetList().size(), 11u);

    // Unlike update(), repaint() paints at once, so the regions read next belong to the current
    // layout.
    breadth->repaint();
    ASSERT_FALSE(breadth->regions().empty());
    // Taken by value, so the coordinates stay valid even if the click makes the panel rebuild its
    // regions.
    const HitRegion tile = breadth->regions().front();
    QTest::mouseClick(breadth, Qt::LeftButton, {}, QPoint(tile.left + 2, tile.top + 2));
    // The first region has to stand for the first sector in the list, and the bus receives that
    // sector's ETF and not its name.
    EXPECT_EQ(shell->symbolBus->symbol(), breadth->sectorNetList().front().etf);
}

} // namespace
} // namespace veltrane
