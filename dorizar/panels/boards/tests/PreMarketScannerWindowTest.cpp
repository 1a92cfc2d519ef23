// The premarket scanner against the backend stand-in: parsing, tags, the gap order, the
// filters and header stats, what a row paints, and which presses set the workspace symbol.
#include "panels/boards/PreMarketScannerWindow.h"

#include "marketdata/SymbolBus.h"
#include "ui/UiPalette.h"

#include "panels/news/tests/NewsTestSupport.h"
#include "PaintRecording.h"

#include <QComboBox>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

using testing_support::PaintRecord;
using testing_support::recordPaint;

const QString kPremarketMoversPath = QStringLiteral("/api/panels/market-movers");

class PreMarketScannerTest : public testing_support::StandinPanelFixture {
protected:
    void SetUp() override
    {
        StandinPanelFixture::SetUp();
        setSessionTokenSource([] { return QString(); });
    }

    // The window is destroyed before the base fixture is torn down, and while the bus it was given
    // by pointer still exists.
    void TearDown() override
    {
        window.reset();
        StandinPanelFixture::TearDown();
    }

    // Builds a fresh panel and sizes it without showing it. The reference lasts until the next
    // make() or TearDown(), since either one destroys the window behind it.
    PreMarketScannerWindow& make(QSize size = {760, 460})
    {
        window = std::make_unique<PreMarketScannerWindow>(&bus);
        window->resize(size);
        return *window;
    }

    // Calls paintContent() directly at the window's size, so a hidden panel can be inspected. The
    // tests call it before they read visibleRows() or drawnRows().
    PaintRecord paint()
    {
        return recordPaint(window->size(), [&](QPainter& p, const QRect& r) { window->paintContent(p, r); });
    }

    // sendEvent() delivers the press before it returns, so a test can check the bus on the very
    // next line. Only y varies, because the tests pick rows by height.
    void press(int y, Qt::MouseButton button = Qt::LeftButton)
    {
        QMouseEvent event(QEvent::MouseButtonPress, QPointF(300, y), QPointF(300, y), button, button, Qt::NoModifier);
        QCoreApplication::sendEvent(window.get(), &event);
    }

    // Declared before the window, so it is destroyed after it; the window is constructed with its
    // address.
    SymbolBus bus;
    std::unique_ptr<PreMarketScannerWindow> window;
};

TEST_F(PreMarketScannerTest, StandinMoversArriveSortedByGapSizeWithTheirFields)
{
    PreMarketScannerWindow& panel = make();
    // qWaitFor() runs the event loop, which lets the reply arrive, and gives up after five
    // seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel.statusText() != QStringLiteral("Loading…"); }, 5000));
    EXPECT_EQ(panel.statusText(), QStringLiteral("LIVE"));
    // The order loop below starts at index 1 and would pass on an empty list, so the test stops
    // here if nothing came.
    ASSERT_FALSE(panel.rows().empty());
    for (size_t i = 1; i < panel.rows().size(); ++i)
        EXPECT_GE(std::abs(panel.rows()[i - 1].gap), std::abs(panel.rows()[i].gap));
    bool anyRvol = false;
    for (const MoverRow& row : panel.rows())
        anyRvol = anyRvol || row.rvol > 0;
    EXPECT_TRUE(anyRvol) << "the stand-in sends rvol";
}

TEST_F(PreMarketScannerTest, TagsFollowTheFirstRuleThatHolds)
{
    struct Case {
        const char* name;
        MoverRow row;
        const char* tag;
    };
    // The values are fractions, not percent: a gap of 0.02 means 2%.
    const auto mover = [](double gap, double change, double rvol, bool hi, bool lo) {
        MoverRow row;
        row.symbol = QStringLiteral("X");
        row.gap = gap;
        row.change = change;
        row.rvol = rvol;
        row.at52wHigh = hi;
        row.at52wLow = lo;
        return row;
    };
    // Several rows satisfy more than one rule, which pins the order as well as the limits. "gap
    // exactly up" also has rvol 9 and a falling change, yet must be "Gap Up". "falling" has rvol
    // 2.99, just short of the 3 that gives "Unusual", so it drops through to the sign of the
    // change, where zero counts as a gain.
    const Case cases[] = {
        {"high and low", mover(0, 0, 0, true, true), "52W Hi"},
        {"high over gap", mover(0.05, 0, 0, true, false), "52W Hi"},
        {"low", mover(0.05, 0, 0, false, true), "52W Lo"},
        {"gap exactly up", mover(0.02, -1, 9, false, false), "Gap Up"},
        {"gap exactly down", mover(-0.02, 1, 9, false, false), "Gap Dn"},
        {"gap just under", mover(0.0199, 0, 3, false, false), "Unusual"},
        {"flat change", mover(0, 0, 0, false, false), "Gainer"},
        {"falling", mover(0, -0.01, 2.99, false, false), "Loser"},
    };
    for (const Case& row : cases)
        EXPECT_EQ(moverTag(row.row), QLatin1String(row.tag)) << row.name;
    // The second argument is the index used by the filter box: 1 gap up, 2 gap down, 3 unusual
    // volume, 4 the 52-week high. The gap and volume limits are inclusive, so 0.02 passes and
    // 0.0199 does not.
    EXPECT_TRUE(moverPassesFilter(mover(0.02, 0, 0, false, false), 1));
    EXPECT_FALSE(moverPassesFilter(mover(0.0199, 0, 0, false, false), 1));
    EXPECT_TRUE(moverPassesFilter(mover(-0.02, 0, 0, false, false), 2));
    EXPECT_TRUE(moverPassesFilter(mover(0, 0, 3, false, false), 3));
    EXPECT_TRUE(moverPassesFilter(mover(-0.05, 0, 0, true, false), 4)) << "highs ignore the tag";
}

TEST_F(PreMarketScannerTest, FilterNarrowsRowsAndStatsWithoutAFetch)
{
    PreMarketScannerWindow& panel = make();
    // Waiting for the first request gives the count at the end a fixed starting point of one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return targets(kPremarketMoversPath).size() == 1; }, 5000));
    panel.onFetched(R"({"rows":[{"symbol":"AAA","gap_pct":0.03,"change_pct":0.04},
                                {"symbol":"BBB","gap_pct":-0.09,"change_pct":-0.05,"rvol":3},
                                {"symbol":"CCC","gap_pct":0.05,"change_pct":0.04,"hit_52w_hi":true},
                                {"symbol":""},{"gap_pct":0.5}]})");
    ASSERT_EQ(panel.rows().size(), 3u);
    EXPECT_EQ(panel.rows()[0].symbol, QStringLiteral("BBB"));
    EXPECT_EQ(panel.rows()[1].symbol, QStringLiteral("CCC"));
    EXPECT_EQ(panel.rows()[2].symbol, QStringLiteral("AAA"));

    PaintRecord record = paint();
    EXPECT_TRUE(record.has(QStringLiteral("3")));
    // AAA came first in the body with the same 4% change, but CCC precedes it once the rows are
    // sorted by gap.
    EXPECT_TRUE(record.has(QStringLiteral("CCC +4.00%"))) << "the first of two equal changes";
    EXPECT_EQ(record.find(QStringLiteral("BBB -5.00%"))->pen, uiPalette().negative);
    EXPECT_EQ(record.find(QStringLiteral("3.00x"))->pen, uiPalette().accent);
    EXPECT_TRUE(record.find(QStringLiteral("3.00x"))->font.bold());
    EXPECT_EQ(record.find(QStringLiteral("52W Hi"))->pen, uiPalette().positive);

    // visibleRows() holds indexes into rows(), not symbols. Filter 4 keeps index 1, which is CCC,
    // and filter 3 keeps index 0, BBB with rvol 3.
    panel.filterBox()->setCurrentIndex(4);
    record = paint();
    EXPECT_EQ(panel.visibleRows(), std::vector<int>{1});
    EXPECT_TRUE(record.has(QStringLiteral("CCC +4.00%")));
    EXPECT_FALSE(record.has(QStringLiteral("AAA")));
    panel.filterBox()->setCurrentIndex(3);
    paint();
    EXPECT_EQ(panel.visibleRows(), std::vector<int>{0});
    // A stray request would need the event loop to go out, so it gets a moment before the count is
    // checked.
    QTest::qWait(50);
    EXPECT_EQ(targets(kPremarketMoversPath).size(), 1) << "filtering fetches nothing";
}

TEST_F(PreMarketScannerTest, StatusAndBodyAfterFailuresAndEmptyReplies)
{
    PreMarketScannerWindow& panel = make();
    // No reply has succeeded yet, so the failure reads OFFLINE. After a good reply, as further
    // down, a failure reads STALE instead.
    panel.onFetchFailed(QStringLiteral("timeout"));
    EXPECT_EQ(paint().count(QStringLiteral("OFFLINE — timeout")), 2) << "status and body";
    panel.onFetched(R"({"rows":[]})");
    EXPECT_EQ(panel.statusText(), QStringLiteral("NO MOVERS"));
    EXPECT_TRUE(paint().has(QStringLiteral("Awaiting market movers...")));
    panel.onFetched(R"({"rows":[{"symbol":"AAA"}]})");
    EXPECT_TRUE(panel.isLive());
    // This is valid JSON but not an object, so it counts as a bad body. The earlier AAA row must
    // survive it, and its absent fields read as zero: "+0.00%" in the positive colour, tagged
    // "Gainer".
    panel.onFetched("[1]");
    EXPECT_EQ(panel.statusText(), QStringLiteral("STALE — bad json"));
    EXPECT_FALSE(panel.isLive());
    const PaintRecord record = paint();
    EXPECT_TRUE(record.has(QStringLiteral("AAA")));
    EXPECT_EQ(record.find(QStringLiteral("+0.00%"))->pen, uiPalette().positive);
    EXPECT_TRUE(record.has(QStringLiteral("Gainer")));
}

// A press under the last drawn row, over the footer, used to pick a row never shown.
TEST_F(PreMarketScannerTest, APressPicksOnlyADrawnRow)
{
    PreMarketScannerWindow& panel = make({760, 460});
    QString body = QStringLiteral(R"({"rows":[)");
    // The gaps fall from 0.50 to 0.11, so sorting keeps the order of creation and row n is always
    // symbol Sn.
    for (int i = 0; i < 40; ++i)
        body += QStringLiteral(R"(%1{"symbol":"S%2","gap_pct":%3})").arg(i ? "," : "").arg(i).arg(0.5 - i * 0.01);
    panel.onFetched((body + QStringLiteral("]}")).toUtf8());
    paint();
    // Some rows must be drawn and some must not, or there would be no undrawn row to press below.
    ASSERT_GT(panel.drawnRows(), 0);
    ASSERT_LT(panel.drawnRows(), 40);
    const int top = panel.firstRowTop();
    // Rows are 18 pixels high, so 21 pixels below the first row's top lies three pixels inside row
    // 1.
    press(top + 18 + 3);
    EXPECT_EQ(bus.symbol(), QStringLiteral("S1"));
    press(top + 18 + 3, Qt::RightButton);
    press(top - 2);
    EXPECT_EQ(bus.symbol(), QStringLiteral("S1"));
    press(top + 18 * panel.drawnRows() + 3);
    EXPECT_EQ(bus.symbol(), QStringLiteral("S1")) << "the footer's row was never drawn";
    // The last drawn row is the other side of that limit: it must still respond.
    press(top + 18 * (panel.drawnRows() - 1) + 3);
    EXPECT_EQ(bus.symbol(), QStringLiteral("S%1").arg(panel.drawnRows() - 1));
}

TEST_F(PreMarketScannerTest, ThirtiethSecondFetchesOnlyWhileShown)
{
    PreMarketScannerWindow& panel = make();
    ASSERT_TRUE(QTest::qWaitFor([&] { return targets(kPremarketMoversPath).size() == 1; }, 5000));
    EXPECT_EQ(panel.refreshTimer()->interval(), PreMarketScannerWindow::kRefreshSeconds * 1000);
    // The panel is still hidden, so this tick should send nothing; the second request is expected
    // from show().
    testing_support::fireTimer(panel.refreshTimer());
    panel.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return targets(kPremarketMoversPath).size() == 2; }, 5000)) << "the show fetches";
    testing_support::fireTimer(panel.refreshTimer());
    EXPECT_TRUE(QTest::qWaitFor([&] { return targets(kPremarketMoversPath).size() == 3; }, 5000));
}

} // namespace
} // namespace veltrane
