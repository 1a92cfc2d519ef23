/*
 * Checks a grid of net results by weekday and hour, from the trades in the shared store to the
 * colour of single cells. A trade belongs to the cell of its closing time, with Monday as day 0
 * and Sunday as day 6. A window reads the store when it is built, on recompute() and when
 * tradeClosed arrives, so storing a trade is not enough to change one that is already open. The
 * fixture empties the store around each test.
 */
#include "panels/duzatools/TodHeatmapWindow.h"

#include "journal/TradeStore.h"
#include "ui/dense/DenseKit.h"

#include "DuzaToolsTestKit.h"

#include <QImage>
#include <QPainter>

namespace veltrane {
namespace {

class TodHeatmapWindowTest : public test::DuzaToolsTest {
protected:
    TodHeatmapWindowTest() { TradeStore::instance().clearTradesForTests(); }
    ~TodHeatmapWindowTest() override { TradeStore::instance().clearTradesForTests(); }

    static void closeTrade(qint64 id, const QDateTime& closed, double net)
    {
        JournalTrade trade;
        trade.id = id;
        trade.symbol = QStringLiteral("ES");
        // The trade opens a minute before it closes. One closed at Monday 00:00 was thus opened on
        // Sunday, and counting by the opening time would put it in the wrong row.
        trade.openMs = closed.toMSecsSinceEpoch() - 60'000;
        trade.closeMs = closed.toMSecsSinceEpoch();
        trade.netPnl = net;
        TradeStore::instance().storeTrade(trade);
    }
};

// TZ is UTC in this suite, so local and UTC times agree.
TEST(TodCellTextTest, AFigureThatRoundsToNothingReadsWithoutASign)
{
    const struct {
        double sum;
        // The sign has to follow the rounded figure: -0.3 rounds to zero and must not read "-0",
        // nor 0.3 "+0".
        const char* text;
    } cases[] = {{12.4, "+12"}, {-5.2, "-5"}, {-0.3, "0"}, {0.3, "0"}, {0.0, "0"}};
    for (const auto& c : cases)
        EXPECT_EQ(todCellText(c.sum).toStdString(), c.text) << c.sum;
}

TEST_F(TodHeatmapWindowTest, TradesLandByWeekdayAndHourOfClose)
{
    const struct {
        const char* name;
        QDateTime closed;
        int day;
        int hour;
    } cases[] = {
        {"Sunday's last second", QDateTime(QDate(2026, 12, 27), QTime(23, 59, 59)), 6, 23},
        {"Monday midnight", QDateTime(QDate(2026, 12, 28), QTime(0, 0)), 0, 0},
        {"Wednesday open", QDateTime(QDate(2026, 12, 23), QTime(9, 31)), 2, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty store, otherwise the totals would include the trades of
        // the cases before it.
        TradeStore::instance().clearTradesForTests();
        closeTrade(1, c.closed, 12.5);
        TodHeatmapWindow window;
        EXPECT_EQ(window.heatmap().cells[c.day][c.hour].count, 1);
        EXPECT_EQ(window.heatmap().cells[c.day][c.hour].sum, 12.5);
        EXPECT_EQ(window.heatmap().dayTotals[c.day], 12.5);
        EXPECT_EQ(window.heatmap().hourTotals[c.hour], 12.5);
    }
}

TEST_F(TodHeatmapWindowTest, ScaleIsTheLargestCellNeverBelowOne)
{
    const QDateTime tuesday(QDate(2026, 12, 22), QTime(10, 15));
    closeTrade(1, tuesday, 0.4);
    closeTrade(2, tuesday.addSecs(3600), -0.7);
    TodHeatmapWindow window;
    // The largest cell is 0.7 in size, so the lower bound of 1 applies. Without it a few cents
    // would be coloured like a large result, and an empty grid would have nothing to divide by.
    EXPECT_EQ(window.heatmap().scale, 1.0);
    closeTrade(3, tuesday, 30);
    closeTrade(4, tuesday.addSecs(7200), -80);
    window.recompute();
    // The two trades at 10:15 share a cell with 30.4, while the one at 12:15 has -80. The scale
    // takes the size without the sign, so the loss sets it.
    EXPECT_DOUBLE_EQ(window.heatmap().scale, 80.0);
    EXPECT_DOUBLE_EQ(window.heatmap().dayTotals[1], 0.4 - 0.7 + 30 - 80);
}

TEST_F(TodHeatmapWindowTest, AClosedTradeReachesAnOpenWindowThroughTheJournalSignal)
{
    TodHeatmapWindow window;
    EXPECT_FALSE(window.heatmap().hasTrades());
    closeTrade(7, QDateTime(QDate(2026, 12, 24), QTime(14, 5)), -20);
    emit TradeStore::instance().tradeClosed(7);
    EXPECT_EQ(window.heatmap().cells[3][14].count, 1);
}

// Gives the expected colour by running the same fill routine on a small swatch, so the test holds
// no colour values of its own. The middle pixel is read to stay clear of the edges.
QColor heatColour(double t)
{
    QImage swatch(20, 20, QImage::Format_ARGB32_Premultiplied);
    swatch.fill(Qt::black);
    QPainter painter(&swatch);
    dense::fillHeatCell(painter, swatch.rect(), t);
    // Painting has to be finished before the image is read.
    painter.end();
    return swatch.pixelColor(10, 10);
}

TEST_F(TodHeatmapWindowTest, ASingleGainFillsItsCellAtFullGainAndEmptyShowsNoGrid)
{
    {
        TodHeatmapWindow empty;
        empty.resize(1000, 520);
        empty.grab();
        // With no trades no grid is laid out, and an empty rectangle is how callers can tell.
        EXPECT_TRUE(empty.cellRect(0, 0).isEmpty());
    }
    closeTrade(1, QDateTime(QDate(2026, 12, 22), QTime(10, 15)), 50);
    TodHeatmapWindow window;
    // Monday 03:00 shares neither row nor column with the two cells sampled below.
    window.setClock([] { return QDateTime(QDate(2026, 12, 28), QTime(3, 0)); });
    window.resize(1000, 520);
    const QImage image = window.grab().toImage();
    const QRect cell = window.cellRect(1, 10);
    ASSERT_FALSE(cell.isEmpty());
    // A corner of the cell, clear of its number.
    EXPECT_EQ(image.pixelColor(cell.left() + 1, cell.top() + 1), heatColour(1.0));
    const QRect quiet = window.cellRect(4, 20);
    EXPECT_EQ(image.pixelColor(quiet.left() + 1, quiet.top() + 1), heatColour(0.5));
    EXPECT_NE(heatColour(1.0), heatColour(0.5));

    // Too small for the grid: header and section band only.
    TodHeatmapWindow cramped;
    // resize() does not go below a widget's minimum size, so that limit has to be lifted first.
    // The trade is still in the store, so the missing grid is due to the size alone.
    cramped.setMinimumSize(0, 0);
    cramped.resize(200, 120);
    cramped.grab();
    EXPECT_TRUE(cramped.cellRect(0, 0).isEmpty());
}

} // namespace
} // namespace veltrane
