#include "panels/framework/WallBoardWindow.h"

#include "FrameworkTestSupport.h"

#include <QImage>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

class WallBoardWindowTest : public ::testing::Test {
protected:
    WallBoardWindowTest() { testing_support::frameworkTestApp(); }

    static QImage render(WallBoardWindow& board)
    {
        QImage image(board.size(), QImage::Format_ARGB32);
        board.render(&image);
        return image;
    }

    // The stream dot's centre, where the header draws it.
    static QColor streamDot(const QImage& image)
    {
        const double u = image.height() / 54.0;
        return image.pixelColor(image.width() - int(4.4 * u), int(1.4 * u) / 2);
    }
};

TEST_F(WallBoardWindowTest, DeliveredSymbolsMatchRootsAndBases)
{
    struct Case {
        const char* tile;
        const char* delivered;
        bool matches;
    };
    const Case cases[] = {
        {"ES", "es", true},        {"ES", "ESZ5", true},     {"ES", "ESZ25", true},   {"ES", "ES25", true},
        {"ES", "ESZ", false},      {"ES", "ESH2025", false}, {"ES", "ESTX50", false}, {"BTC-PERP", "BTCUSDT", true},
        {"BTC-PERP", "ETHUSDT", false}, {"", "ES", false},   {"NQ", "ES", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tile) + " / " + c.delivered);
        EXPECT_EQ(wallTileMatches(QString::fromLatin1(c.tile), QString::fromLatin1(c.delivered)), c.matches);
    }
}

TEST_F(WallBoardWindowTest, KeepsTwelveSymbolsAndEightFires)
{
    WallBoardWindow board;
    QStringList symbols{QStringLiteral("  "), QString()};
    for (int i = 0; i < 20; ++i)
        symbols.append(QStringLiteral(" S%1 ").arg(i));
    board.setSymbols(symbols);
    ASSERT_EQ(board.tileList().size(), WallBoardWindow::kMaxTiles);
    EXPECT_EQ(board.tileList().first().symbol, QStringLiteral("S0"));
    EXPECT_EQ(board.tileList().last().symbol, QStringLiteral("S11"));

    AlertEntry entry;
    entry.symbol = QStringLiteral("ES");
    for (int i = 0; i < 10; ++i)
        board.onAlertFired(entry, 6000.0 + i);
    ASSERT_EQ(board.flashList().size(), WallBoardWindow::kMaxFlashes);
    EXPECT_DOUBLE_EQ(board.flashList().first().price, 6009.0);
}

TEST_F(WallBoardWindowTest, PrintsUpdateMatchingTilesAndUnreadableOnesAreDropped)
{
    WallBoardWindow board;
    board.clock = [] { return int64_t(1'790'000'000'000); };
    board.setSymbols({QStringLiteral("ES"), QStringLiteral("NQ")});
    board.onTrades({TradeTick{QStringLiteral("ESZ5"), 6001.25, 2, true, 0},
                    TradeTick{QStringLiteral("NQ"), std::numeric_limits<double>::quiet_NaN(), 1, true, 0}});
    EXPECT_DOUBLE_EQ(board.tileList()[0].tradePrice, 6001.25);
    EXPECT_EQ(board.tileList()[0].tradeAtMs, 1'790'000'000'000);
    EXPECT_EQ(board.tileList()[1].tradeAtMs, 0);
}

TEST_F(WallBoardWindowTest, HeaderShowsTheStreamState)
{
    WallBoardWindow board;
    // Tall enough for a dot of several pixels: U = 40 px.
    board.resize(1920, 2160);
    const QColor offline = streamDot(render(board));
    EXPECT_EQ(offline, QColor(0xef, 0x44, 0x44));
    board.setStreamConnected(true);
    EXPECT_EQ(streamDot(render(board)), QColor(0xf5, 0x9e, 0x0b));
    board.setDataFlowing(true);
    EXPECT_EQ(streamDot(render(board)), QColor(0x22, 0xc5, 0x5e));
}

TEST_F(WallBoardWindowTest, AsksToLeaveOnEscapeAndClick)
{
    WallBoardWindow board;
    QSignalSpy exit(&board, &WallBoardWindow::exitRequested);
    QTest::keyClick(&board, Qt::Key_Escape);
    QTest::keyClick(&board, Qt::Key_A);
    QTest::mouseClick(&board, Qt::LeftButton);
    ASSERT_EQ(exit.count(), 2);
    EXPECT_EQ(exit[0][0].toString(), QStringLiteral("esc"));
    EXPECT_EQ(exit[1][0].toString(), QStringLiteral("click"));
    EXPECT_EQ(formatCountdown(3'723'000), QStringLiteral("1:02:03"));
    EXPECT_EQ(formatCountdown(0), QString::fromUtf8("—"));
}

} // namespace
} // namespace veltrane
