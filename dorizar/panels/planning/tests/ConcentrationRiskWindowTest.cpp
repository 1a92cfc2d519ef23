/*
 * Checks both sides of the concentration panel: the figures it computes from a book of positions,
 * and the words and colours it paints from them. Tests hand rows to setPositions, or drive a
 * PositionsModel joined by connectConcentrationFeed, then read hhi(), gini() and positions() or
 * search a recorded 640 x 460 paint for text. Rows come back sorted by notional, largest first,
 * and the index checks depend on that order.
 */
#include "panels/planning/ConcentrationRiskWindow.h"

#include "ui/UiPalette.h"
#include "zorevav/PositionsModel.h"

#include "PaintRecording.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>

namespace veltrane {
namespace {

class ConcentrationRiskWindowTest : public ::testing::Test {
protected:
    ConcentrationRiskWindowTest() { testing_support::panelTestApp(); }
    // Gives n distinct symbols the same notional, so each weighs 1/n, the HHI is n x (1/n)^2 = 1/n
    // and the Gini is zero. Ten names give 0.1, or 1000 points.
    static std::vector<ConcentrationRow> equal(int n)
    {
        std::vector<ConcentrationRow> rows;
        for (int i = 0; i < n; ++i)
            rows.push_back({QStringLiteral("SYM%1").arg(i), QString(), 1000.0});
        return rows;
    }
    static testing_support::PaintRecord paint(ConcentrationRiskWindow& window)
    {
        return testing_support::paintOf(window, QSize(640, 460));
    }
};

TEST_F(ConcentrationRiskWindowTest, BooksAreGradedByTheirTopWeightAndHhi)
{
    struct Case {
        const char* name;
        int names;
        double hhiPoints;
        const char* status;
        const char* hhiText;
        const char* top5;
        const char* effectiveN;
    };
    // Four equal names land on exactly 2500 points and must still read as moderate, so the highest
    // grade starts above that figure. For ten names the top-5 share is 5 x 10 % and the effective
    // count is 1 / 0.1 = 10.
    const Case cases[] = {
        {"one name", 1, 10000, "HIGHLY CONCENTRATED", "10000", "100.0%", "1.0"},
        {"four equal names", 4, 2500, "MODERATELY CONCENTRATED", "2500", "100.0%", "4.0"},
        {"ten equal names", 10, 1000, "WELL DIVERSIFIED", "1000", "50.0%", "10.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConcentrationRiskWindow window;
        window.setPositions(equal(c.names));
        EXPECT_NEAR(window.hhi() * 10000, c.hhiPoints, 1e-6);
        EXPECT_NEAR(window.gini(), 0.0, 1e-12);
        const auto record = paint(window);
        // The header elides a long status to half its width.
        EXPECT_TRUE(record.hasContaining(QString::fromUtf8(c.status)));
        EXPECT_TRUE(record.has(QString::fromUtf8(c.hhiText)));
        EXPECT_TRUE(record.has(QString::fromUtf8(c.top5)));
        EXPECT_TRUE(record.has(QString::fromUtf8(c.effectiveN)));
    }
    ConcentrationRiskWindow ten;
    ten.setPositions(equal(10));
    const auto record = paint(ten);
    // 10 % is not above 10: the up colour; 50.0 % top-5 is not above 50 either.
    EXPECT_EQ(record.find(QStringLiteral("10.00%"))->pen, uiPalette().positive);
    EXPECT_EQ(record.find(QStringLiteral("50.0%"))->pen, uiPalette().positive);
}

TEST_F(ConcentrationRiskWindowTest, SectorsComeFromTheTableByExactSymbol)
{
    ConcentrationRiskWindow window;
    // Lower-case msft finds no sector in the table and falls to Other, while the sector given with
    // XYZ is kept. By notional the book reads MSFT 300, XYZ 200, msft 100, VERYLONGNAME 50, so
    // rows[2] is the lower-case one.
    window.setPositions({{QStringLiteral("msft"), QString(), 100},
                         {QStringLiteral("MSFT"), QString(), 300},
                         {QStringLiteral("XYZ"), QStringLiteral("Crypto"), 200},
                         {QStringLiteral("VERYLONGNAME"), QString(), 50}});
    const auto& rows = window.positions();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].symbol, QStringLiteral("MSFT"));
    EXPECT_EQ(rows[0].sector, QStringLiteral("Tech"));
    EXPECT_EQ(rows[1].sector, QStringLiteral("Crypto"));
    EXPECT_EQ(rows[2].sector, QStringLiteral("Other"));
    // Gini of shares 50/300/200/100 over 650 (ascending).
    const double x[] = {50 / 650.0, 100 / 650.0, 200 / 650.0, 300 / 650.0};
    // The rank-weighted sum is (50 + 200 + 600 + 1200) / 650 = 3.1538; twice that over 4, less
    // 1.25, gives about 0.3269.
    const double g = 2 * (1 * x[0] + 2 * x[1] + 3 * x[2] + 4 * x[3]) / 4 - 5.0 / 4;
    EXPECT_NEAR(window.gini(), g, 1e-12);
    const auto record = paint(window);
    EXPECT_TRUE(record.has(QStringLiteral("VERYLONG")));
    EXPECT_TRUE(record.hasContaining(QStringLiteral("TOP NAME  MSFT")));
}

TEST_F(ConcentrationRiskWindowTest, AnEmptyBookAwaitsPositions)
{
    ConcentrationRiskWindow window;
    const auto record = paint(window);
    EXPECT_TRUE(record.has(QStringLiteral("NO LIVE FEED · awaiting positions")));
    EXPECT_FALSE(record.has(QStringLiteral("HHI")));
    EXPECT_TRUE(record.joined().contains(QStringLiteral("No live feed — awaiting positions…")));
}

TEST_F(ConcentrationRiskWindowTest, RowsStopAboveTheFooter)
{
    ConcentrationRiskWindow window;
    window.setPositions(equal(60));
    const auto record = paint(window);
    // Sixty equal names weigh 1.67 % apiece, and that text marks where a row was painted. The
    // check above zero keeps the test from passing when no row was drawn at all.
    int lowest = 0;
    for (const auto& text : record.texts) {
        if (text.text == QStringLiteral("1.67%"))
            lowest = std::max(lowest, int(text.at.y()));
    }
    EXPECT_GT(lowest, 0);
    EXPECT_LE(lowest, 460 - 18);
}

// The feed is what makes the panel show anything: every change of the positions table
// replaces the book, with notional = |qty| x mark x multiplier.
TEST_F(ConcentrationRiskWindowTest, TheFeedFollowsEveryChangeOfThePositionsModel)
{
    PositionsModel model;
    ConcentrationRiskWindow window;
    connectConcentrationFeed(&window, &model);
    EXPECT_TRUE(window.positions().empty());

    model.applyFill(QStringLiteral("AAPL"), QStringLiteral("BUY"), 100, 200.0, 1.0);
    ASSERT_EQ(window.positions().size(), 1u);
    EXPECT_DOUBLE_EQ(window.positions()[0].notional, 20000.0);
    EXPECT_EQ(window.positions()[0].sector, QStringLiteral("Tech"));

    // The size is 2 x 5000 x 50 = 500000, which outranks AAPL and moves it to index 1, where its
    // new mark is looked up below.
    model.applyFill(QStringLiteral("ES"), QStringLiteral("SELL"), 2, 5000.0, 50.0);
    ASSERT_EQ(window.positions().size(), 2u);
    EXPECT_DOUBLE_EQ(window.positions()[0].notional, 500000.0) << "a short counts by its size";

    model.markRow(model.rowForSymbol(QStringLiteral("AAPL")), 210.0);
    EXPECT_DOUBLE_EQ(window.positions()[1].notional, 21000.0);

    // Buying back the two sold leaves ES flat, and a flat symbol must leave the book rather than
    // stay as a zero row.
    model.applyFill(QStringLiteral("ES"), QStringLiteral("BUY"), 2, 5000.0, 50.0);
    ASSERT_EQ(window.positions().size(), 1u);
    EXPECT_EQ(window.positions()[0].symbol, QStringLiteral("AAPL"));
}

} // namespace
} // namespace veltrane
