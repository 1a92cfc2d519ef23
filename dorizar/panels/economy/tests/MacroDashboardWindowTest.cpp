// The global macro monitor: its batched quotes from the stand-in, the rows it fills, the
// flashes, the stale marker, the row click on the symbol bus and its smallest size.
#include "panels/economy/MacroDashboardWindow.h"

#include "marketdata/PanelDataFetcher.h"
#include "marketdata/SymbolBus.h"
#include "ui/UiPalette.h"

#include "BackendStandin.h"
#include "StandinOnLoopback.h"
#include "LogTestSupport.h"
#include "PaintRecording.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

using testing_support::PaintRecord;
using testing_support::ScopedEnv;

// Wraps the quotes in an object under "quotes", the shape these tests hand to onFetched. An empty
// array still gives valid JSON, so it stands for a good reply with nothing in it, not for a broken
// one.
QByteArray quotesBody(const QJsonArray& quotes)
{
    return QJsonDocument(QJsonObject{{"quotes", quotes}}).toJson(QJsonDocument::Compact);
}

// Only last varies. The change stays at +0.25 and the range at 103.9 to 104.5 whatever price is
// passed, so a test can tell what follows from the price and what is copied from the reply.
QJsonObject dxy(double last)
{
    return {{"symbol", "DXY"}, {"last", last},  {"prev_close", 104.0}, {"change", 0.25},
            {"change_pct", 0.24}, {"open", 104.0}, {"high", 104.5},      {"low", 103.9}};
}

// Gives the marker's index in the table, which is also its index in panel.rows(). An unknown
// symbol yields size(), one past the end, so callers must pass a symbol the table holds before
// they index with the result.
std::size_t rowOf(const char* symbol)
{
    for (std::size_t i = 0; i < kMacroMonitorEntries.size(); ++i) {
        // Compares the characters, as two equal literals need not share an address.
        if (qstrcmp(kMacroMonitorEntries[i].symbol, symbol) == 0)
            return i;
    }
    return kMacroMonitorEntries.size();
}

class MacroDashboardWindowTest : public ::testing::Test {
protected:
    // Qt needs an application object before the first widget, so it is set up here, ahead of each
    // test body that builds a panel.
    MacroDashboardWindowTest() { testing_support::panelTestApp(); }
};

TEST_F(MacroDashboardWindowTest, AsksForTheSeventeenMarkersInTableOrder)
{
    // The whole path is compared, so adding, dropping or moving a marker in the table has to be
    // matched here.
    EXPECT_EQ(MacroDashboardWindow::quotesPath(),
              QStringLiteral("/api/panels/batch-quote?symbols=DXY,EUR,JPY,GBP,5Y,10Y,30Y,SPX,NDX,RUT,VIX,GC,SI,HG,"
                             "WTI,BTC,ETH"));
}

// Over a real socket: every marker gets a quote at its own scale, so a yield reads as one.
TEST_F(MacroDashboardWindowTest, FillsEveryRowFromTheStandInAtRealScales)
{
    testing_support::StandinOnLoopback backend;
    ASSERT_TRUE(backend.startStandin());
    MacroDashboardWindow panel(nullptr);
    auto* fetcher = panel.findChild<PanelDataFetcher*>();
    // The spy is attached before the wait below turns the event loop, so the first answer is
    // counted.
    QSignalSpy answers(fetcher, &PanelDataFetcher::fetched);
    // Returns as soon as one answer is in and gives up after 5 seconds. Everything below reads
    // rows which that answer filled.
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers.size() > 0; }, 5000));
    EXPECT_TRUE(panel.frame().errorText.isEmpty());
    EXPECT_EQ(panel.dataState(), PanelDataState::Live) << "the census hears what the panel draws";
    for (std::size_t i = 0; i < panel.rows().size(); ++i)
        EXPECT_TRUE(panel.rows()[i].hasQuote) << kMacroMonitorEntries[i].symbol;
    // The bounds test the scale and not the price: a 10-year yield of 4.2 passes, while the same
    // yield sent as 42 fails. EUR and SPX are bounded in the same way.
    EXPECT_LT(panel.rows()[rowOf("10Y")].last, 10.0);
    EXPECT_LT(panel.rows()[rowOf("EUR")].last, 2.0);
    EXPECT_GT(panel.rows()[rowOf("SPX")].last, 3000.0);
    const PaintRecord record = testing_support::paintOf(panel, QSize(560, 489));
    EXPECT_TRUE(record.has("GLOBAL MACRO MONITOR"));
    EXPECT_TRUE(record.has("UST 10-Year"));
    // A dash in any cell would mean a value was missing, though every marker was answered.
    EXPECT_FALSE(record.has("—"));
}

TEST_F(MacroDashboardWindowTest, RowShowsPriceChangeRangeAndPosition)
{
    const UiPalette& palette = uiPalette();
    MacroDashboardWindow panel(nullptr);
    // Three kinds of quote in one reply: DXY is complete, EUR has its high below its low, and GC
    // has a last of 0. The other markers are not answered at all.
    panel.onFetched(quotesBody({dxy(104.25), QJsonObject{{"symbol", "EUR"},     {"last", 1.0812}, {"prev_close", 1.0862},
                                                        {"change", -0.5},      {"change_pct", -0.46},
                                                        {"high", 1.0800},      {"low", 1.0900}},
                               QJsonObject{{"symbol", "GC"}, {"last", 0}}}));
    const PaintRecord record = testing_support::paintOf(panel, QSize(560, 489));
    EXPECT_TRUE(record.has("104.25"));
    EXPECT_EQ(record.find("+0.25")->pen, palette.positive);
    EXPECT_TRUE(record.has("+0.24%"));
    EXPECT_TRUE(record.has("103.90"));
    EXPECT_TRUE(record.has("104.50"));
    // The place in the day's range in percent: (104.25 - 103.9) / (104.5 - 103.9) = 0.35 / 0.6,
    // which is 58 when rounded.
    EXPECT_EQ(record.find("58")->pen, palette.textDim);
    // EUR shows four decimals where DXY shows two, and the sign is the true minus U+2212, so a
    // search for an ASCII hyphen would not find it.
    EXPECT_EQ(record.find(QStringLiteral("\u22120.5000"))->pen, palette.negative);
    EXPECT_FALSE(record.has("1.0800")) << "a high not above the low hides the range";
    EXPECT_FALSE(panel.rows()[rowOf("GC")].hasQuote) << "a last of 0 is no quote";
    EXPECT_EQ(panel.rows()[rowOf("DXY")].flash, 0.0) << "the first quote does not flash";
}

TEST_F(MacroDashboardWindowTest, AChangedPriceFlashesAndFades)
{
    MacroDashboardWindow panel(nullptr);
    panel.onFetched(quotesBody({dxy(104.25)}));
    // 104.10 is below the 104.25 before it, so the flash points down although the reply still says
    // change +0.25. The direction comes from the two prices in turn, not from the change field.
    panel.onFetched(quotesBody({dxy(104.10)}));
    // A reference into the panel's rows, so the loop below sees each tick's fade.
    const MacroQuoteRow& row = panel.rows()[rowOf("DXY")];
    EXPECT_EQ(row.flash, 1.0);
    EXPECT_EQ(row.flashDirection, -1);
    int ticks = 0;
    // The bound of 20 ends the loop if the flash never reaches 0; the count is then checked to be
    // exactly 9.
    while (row.flash > 0 && ticks < 20) {
        panel.onTick();
        ++ticks;
    }
    EXPECT_EQ(row.flash, 0.0);
    EXPECT_EQ(ticks, 9);
    // Fading is driven by onTick and must leave the refresh timer at the request interval, or a
    // flash would change how often quotes are asked for.
    EXPECT_EQ(panel.refreshTimer()->interval(), MacroDashboardWindow::kRequestMs) << "the quotes, not the fades";
}

TEST_F(MacroDashboardWindowTest, FailuresShowTheStaleMarkerAndKeepTheRows)
{
    MacroDashboardWindow panel(nullptr);
    panel.onFetched(quotesBody({dxy(104.25)}));
    // A failure marks the quotes as old without clearing them: the price from the reply before it
    // is still painted, and the reason is kept off the panel.
    panel.onFetchFailed(QStringLiteral("timeout"));
    PaintRecord record = testing_support::paintOf(panel, QSize(560, 489));
    EXPECT_TRUE(record.has("· STALE"));
    EXPECT_FALSE(record.hasContaining("timeout"));
    EXPECT_TRUE(record.has("104.25"));
    // A body that can't be parsed sets the error text, just as a failed request counts as trouble.
    panel.onFetched("not json");
    EXPECT_EQ(panel.frame().errorText, QStringLiteral("bad json"));
    // A readable reply without quotes clears the error and leaves the DXY row as it was: a marker
    // missing from a reply keeps its last quote.
    panel.onFetched(quotesBody({}));
    EXPECT_TRUE(panel.frame().errorText.isEmpty());
    EXPECT_TRUE(panel.rows()[rowOf("DXY")].hasQuote);
}

// At its smallest the panel still shows the last crypto row whole.
TEST_F(MacroDashboardWindowTest, SmallestSizeShowsEveryRowAndAClickSetsTheSymbol)
{
    // Declared before the panel, so it is destroyed after it and the panel's pointer stays good
    // for the panel's whole life.
    SymbolBus bus;
    MacroDashboardWindow panel(&bus);
    const QSize smallest = panel.minimumSize();
    EXPECT_EQ(smallest, QSize(560, 353));
    // Painted at the smallest size first, so that the hit rectangles read below belong to that
    // layout.
    testing_support::paintOf(panel, smallest);
    const QRect ethRow = panel.rows()[rowOf("ETH")].hitRect;
    EXPECT_EQ(ethRow.height(), 14);
    // QRect::bottom() is the last pixel row inside the rectangle, so in a panel 353 px high it may
    // be 352 at most.
    EXPECT_LE(ethRow.bottom(), smallest.height() - 1);

    QMouseEvent press(QEvent::MouseButtonPress, QPointF(ethRow.center()), QPointF(ethRow.center()), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&panel, &press);
    // sendEvent delivers at once, so the bus can be read right away. Only the start is compared,
    // which leaves room for a longer form of the symbol on the bus.
    const QString eth = bus.symbol();
    EXPECT_TRUE(eth.startsWith(QStringLiteral("ETH"))) << eth.toStdString();
    const QRect tenYear = panel.rows()[rowOf("10Y")].hitRect;
    // Aimed at another row than before: if the right button counted, the bus would leave ETH and
    // the check would notice.
    QMouseEvent right(QEvent::MouseButtonPress, QPointF(tenYear.center()), QPointF(tenYear.center()), Qt::RightButton,
                      Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(&panel, &right);
    EXPECT_EQ(bus.symbol(), eth) << "only the left button counts";
    // At y 5 the press falls on the header, where there is no row to pick.
    QMouseEvent header(QEvent::MouseButtonPress, QPointF(100, 5), QPointF(100, 5), Qt::LeftButton, Qt::LeftButton,
                       Qt::NoModifier);
    QApplication::sendEvent(&panel, &header);
    EXPECT_EQ(bus.symbol(), eth);
}

} // namespace
} // namespace veltrane
