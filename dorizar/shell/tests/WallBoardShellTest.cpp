// Wall mode as the shell runs it: a board fed with the watchlist, prints through the
// trade bus, quotes and market status from the backend stand-in over a real socket, the
// stream's state and fired alerts; the screen remembered in settings and the board put
// back on it by the next start.
#include "alerts/AlertsModel.h"
#include "alerts/AlertsWindow.h"
#include "panels/framework/WallBoardWindow.h"
#include "shell/ShellInvoke.h"
#include "shell/ShellMarketDockState.h"
#include "shell/WallScreenConfig.h"
#include "shell/ShellFeedHelpers.h"
#include "ui/UiPalette.h"

#include "BackendStandin.h"
#include "ShellTestSupport.h"

#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QSettings>
#include <QTest>

#include "ScopedSettingsStore.h"
#include "StandinOnLoopback.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace veltrane {
namespace {

using testing_support::ScopedEnv;

constexpr int kWallShellWaitMs = 60000;

QImage wallShellRender(WallBoardWindow& board)
{
    QImage image(board.size(), QImage::Format_ARGB32);
    board.render(&image);
    return image;
}

int wallShellPixels(const QImage& image, const QRect& area, const QColor& colour)
{
    int count = 0;
    const QRect clipped = area & image.rect();
    for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
        for (int x = clipped.left(); x <= clipped.right(); ++x)
            count += image.pixelColor(x, y) == colour ? 1 : 0;
    }
    return count;
}

// The centre of tile row `i` of `count` and the first alert row, by the board's layout rule.
QRect wallShellPriceCell(QSize size, int count, int i)
{
    const double u = size.height() / 54.0;
    const int margin = int(0.5 * u);
    const int top = int(1.4 * u) + margin;
    const int height = size.height() - 2 * margin - int(1.4 * u);
    const int width = int(0.62 * (size.width() - 2 * margin)) - margin / 2;
    const int row = height / count;
    return QRect(margin + width / 2 - 180, top + i * row, 360, row);
}

QRect wallShellAlertsColumn(QSize size)
{
    const double u = size.height() / 54.0;
    const int margin = int(0.5 * u);
    const int bodyWidth = size.width() - 2 * margin;
    const int x = margin + int(0.62 * bodyWidth) + margin / 2;
    const int top = int(1.4 * u) + margin + int(0.42 * (size.height() - 2 * margin - int(1.4 * u))) + margin;
    return QRect(x, top, margin + bodyWidth - x, size.height() - margin - top);
}

class WallBoardShellTest : public testing_support::StreamSourcesShellFixture, protected testing_support::StandinOnLoopback {
protected:
    void SetUp() override
    {
        standin::StandinOptions options;
        options.clockMs = [] { return testing_support::kPaperClockMs; };
        ASSERT_TRUE(startStandin(options));
        StreamSourcesShellFixture::SetUp();
        testing_support::TestSettings().setValue(QStringLiteral("watchlist/active_list"), QStringLiteral("Main"));
        testing_support::TestSettings().setValue(QStringLiteral("watchlist/list/Main"), QStringList{"es", "NQ", "cl"});
    }

    void TearDown() override
    {
        StreamSourcesShellFixture::TearDown();
        stopStandin();
    }

    static QScreen* screen() { return QGuiApplication::primaryScreen(); }

    // As last set: the writer may still have it on its way to the file.
    static QList<WallScreenConfig> remembered() { return loadWallModeScreens(); }

};

TEST_F(WallBoardShellTest, ABoardShowsBusPrintsStandinQuotesAndStatusAndTheLiveStream)
{
    giveShellItsSources();
    // The stream went live before the board opened: the board starts live.
    onStreamConnectionChanged(shell.get(), true);
    onStreamDataFlowing(shell.get(), true);
    shell->startWallMode(screen());
    ASSERT_EQ(shell->wallBoards.size(), 1);
    WallBoardWindow* board = shell->wallBoards.first();
    ASSERT_EQ(board->tileList().size(), 3);
    EXPECT_EQ(board->tileList()[0].symbol, QStringLiteral("ES"));

    // Both fetches went to the stand-in at once.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return board->tileList()[0].last > 0.0
                   && !backend->recorder().requests(QStringLiteral("/api/panels/market-status")).isEmpty();
        },
        kWallShellWaitMs));
    EXPECT_EQ(backend->recorder().requests(QStringLiteral("/api/panels/batch-quote")).first().queryItem("symbols"),
              QStringLiteral("ES,NQ,CL"));

    drainThroughBus({TradeTick{QStringLiteral("ESZ5"), 6001.25, 2, true, 0}});
    EXPECT_DOUBLE_EQ(board->tileList()[0].tradePrice, 6001.25);
    EXPECT_EQ(board->tileList()[1].tradeAtMs, 0);

    const QImage image = wallShellRender(*board);
    const UiPalette& colors = uiPalette();
    EXPECT_GT(wallShellPixels(image, wallShellPriceCell(image.size(), 3, 0), colors.textPrimary), 0);
    EXPECT_EQ(wallShellPixels(image, wallShellPriceCell(image.size(), 3, 0), colors.textDim), 0);
    EXPECT_GT(wallShellPixels(image, wallShellPriceCell(image.size(), 3, 1), colors.textDim), 0);
    const double u = image.height() / 54.0;
    EXPECT_EQ(image.pixelColor(image.width() - int(4.4 * u), int(1.4 * u) / 2), colors.statusOk);

    // The stream going quiet reaches the board.
    emit client->dataFlowing(false);
    testing_support::deliverQueuedCalls();
    EXPECT_EQ(wallShellRender(*board).pixelColor(image.width() - int(4.4 * u), int(1.4 * u) / 2), colors.statusWarn);
}

// A tile takes the prints of its own market only: a root its contracts, a crypto pair the
// prints of that pair, never those of the same coin quoted in another currency.
TEST_F(WallBoardShellTest, BusPrintsReachTheTilesOfTheirOwnMarketOnly)
{
    testing_support::TestSettings().setValue(QStringLiteral("watchlist/list/Main"), QStringList{"ES", "btc", "ETH-PERP"});
    giveShellItsSources();
    shell->startWallMode(screen());
    ASSERT_EQ(shell->wallBoards.size(), 1);
    WallBoardWindow* board = shell->wallBoards.first();
    ASSERT_EQ(board->tileList().size(), 3);
    ASSERT_EQ(board->tileList()[1].symbol, QStringLiteral("BTC-PERP"));

    struct Case {
        const char* print;
        int tile;  // the tile it reaches, -1 for none
    };
    const Case cases[] = {
        {"ESZ5", 0},     {"ESH6", 0},          {"ESTX50", -1}, {"BTC", 1},      {"BTC-PERPETUAL", 1},
        {"BTCUSDT", -1}, {"BTC-USD", -1},      {"BTC-EUR", -1}, {"XBTUSD", -1}, {"ETH", 2},
        {"ETHUSDT", -1}, {"ETH-BTC", -1},      {"eth-perp", 2},
    };
    QList<double> expected(board->tileList().size(), 0.0);
    double price = 100.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.print);
        price += 1.0;
        drainThroughBus({TradeTick{QString::fromLatin1(c.print), price, 1, true, 0}});
        if (c.tile >= 0)
            expected[c.tile] = price;
        for (qsizetype i = 0; i < expected.size(); ++i)
            EXPECT_DOUBLE_EQ(board->tileList()[i].tradePrice, expected[i]) << board->tileList()[i].symbol.toStdString();
    }
}

TEST_F(WallBoardShellTest, AFiredAlertReachesTheBoardThroughTheAlertsModel)
{
    shell->onAddAlertsPanel();
    ASSERT_TRUE(shell->marketDockState->alertsWindow);
    shell->startWallMode(screen());
    ASSERT_EQ(shell->wallBoards.size(), 1);
    WallBoardWindow* board = shell->wallBoards.first();
    EXPECT_TRUE(board->alertsConnected());
    const QRect alerts = wallShellAlertsColumn(board->size());
    EXPECT_EQ(wallShellPixels(wallShellRender(*board), alerts, uiPalette().textPrimary), 0);

    AlertEntry entry;
    entry.symbol = QStringLiteral("ES");
    entry.threshold = 6000.25;
    emit shell->marketDockState->alertsWindow->model()->alertFired(entry, 6001.5);
    ASSERT_EQ(board->flashList().size(), 1);
    EXPECT_EQ(WallBoardWindow::fireText(board->flashList().first().entry, board->flashList().first().price),
              QStringLiteral("ES >= 6000.25  @ 6001.50"));
    const QImage image = wallShellRender(*board);
    EXPECT_GT(wallShellPixels(image, alerts, uiPalette().textPrimary), 0);
    EXPECT_GT(wallShellPixels(image, alerts, uiPalette().accent), 0);
}

TEST_F(WallBoardShellTest, TheScreenIsRememberedAndTheNextStartPutsTheBoardBack)
{
    shell->startWallMode(screen());
    ASSERT_EQ(remembered().size(), 1);
    EXPECT_EQ(remembered().first().screen.name, screen()->name());
    EXPECT_EQ(remembered().first().resolve({screenRecordFor(screen())}), 0);

    // The next start, its main window not yet on a screen, opens the board again.
    shell.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, true);
    EXPECT_TRUE(shell->wallBoards.isEmpty());
    EXPECT_TRUE(invokeShellMethod(shell.get(), "restoreWallModeScreens()"));
    ASSERT_EQ(shell->wallBoards.size(), 1);
    EXPECT_EQ(shell->wallBoards.first()->tileList().size(), 3);
    EXPECT_EQ(shell->wallBoards.first()->targetScreen, screen());

    // Leaving by Escape forgets the screen.
    QTest::keyClick(shell->wallBoards.first(), Qt::Key_Escape);
    EXPECT_TRUE(shell->wallBoards.isEmpty());
    EXPECT_TRUE(remembered().isEmpty());
}

TEST_F(WallBoardShellTest, ClosingTheTerminalTakesItsBoardsAndKeepsTheirScreens)
{
    shell->startWallMode(screen());
    ASSERT_EQ(shell->wallBoards.size(), 1);
    const QPointer<WallBoardWindow> board = shell->wallBoards.first();
    ASSERT_TRUE(board->isVisible());
    shell->close();
    EXPECT_TRUE(board.isNull());
    EXPECT_TRUE(shell->wallBoards.isEmpty());
    EXPECT_EQ(remembered().size(), 1);
}

} // namespace
} // namespace veltrane
