// The sector table against the backend stand-in over a real socket: it asks at construction,
// paints the band, labels and rows, flashes moved rows, keeps its table on failures and
// makes a clicked fund the active symbol.
#include "panels/sectors/SectorTreemapWindow.h"

#include "marketdata/PanelDataFetcher.h"
#include "marketdata/SymbolBus.h"
#include "ui/UiPalette.h"

#include "PaintRecording.h"
#include "SectorsTestSupport.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace veltrane {
namespace {

using testing_support::PaintRecord;
using testing_support::RecordingDevice;

// Replies are queued and requests counted under this one route, so both refer to the same
// endpoint.
const QString kSectorRoute = QStringLiteral("/api/panels/sector-rotation");

// Only XLK follows the argument. The others fall by 0.2 from XLF at 0.8 to XLRE at -1.0, so XLK
// ranks first at 2.0 or 1.99 and last at -5.0.
QJsonObject sectorAnswer(double xlkChange, const char* state = "live")
{
    QJsonArray funds;
    const char* tickers[] = {"XLK", "XLF", "XLV", "XLY", "XLC", "XLI", "XLP", "XLE", "XLU", "XLB", "XLRE"};
    for (int i = 0; i < 11; ++i) {
        const double change = i == 0 ? xlkChange : 1.0 - 0.2 * i;
        funds.append(QJsonObject{{"ticker", tickers[i]}, {"name", "Fund"}, {"price", 50.0 + i}, {"cyclical", i < 6},
                                 {"change_1d_pct", change}, {"change_5d_pct", change * 2}, {"change_1mo_pct", change * 3},
                                 {"change_3mo_pct", change}, {"change_6mo_pct", change}, {"rs_1mo_vs_spy", change},
                                 {"rs_3mo_vs_spy", change}});
    }
    return {{"sectors", funds}, {"regime", "RISK-ON"}, {"data_state", state}, {"spy_change_1mo_pct", 1.2},
            {"spy_change_3mo_pct", -0.4}};
}

class SectorTableTest : public testing_support::StandinPanelFixture {
protected:
    // Serves one further reply and returns once the fetcher has reported either outcome, so it
    // suits error replies too. A failed ASSERT here leaves only this helper, and the calling test
    // runs on.
    void answer(SectorTreemapWindow& panel, const standin::HttpReply& reply)
    {
        auto* fetcher = panel.findChild<PanelDataFetcher*>();
        ASSERT_NE(fetcher, nullptr);
        QSignalSpy answers(fetcher, &PanelDataFetcher::fetched);
        QSignalSpy failures(fetcher, &PanelDataFetcher::failed);
        // The reply has to be queued before refresh() sends the request that consumes it.
        backend->queueReply(kSectorRoute, reply);
        panel.refresh();
        ASSERT_TRUE(QTest::qWaitFor([&] { return answers.size() + failures.size() > 0; }, 5000));
    }

    // Renders into a recording device of the panel's own size, which also works while the panel is
    // hidden. The record lets tests look up a text's position and pen.
    static PaintRecord paintOf(SectorTreemapWindow& panel)
    {
        RecordingDevice device(panel.size());
        panel.render(&device);
        return device.record();
    }
};

TEST_F(SectorTableTest, PaintsTheCapWeightedTableAndFollowsClicks)
{
    SymbolBus bus;
    backend->queueReply(kSectorRoute, standin::HttpReply::json(200, sectorAnswer(2.0)));
    SectorTreemapWindow panel(&bus);
    panel.resize(900, 330);
    ASSERT_TRUE(waitForRequests(kSectorRoute, 1));  // asks at construction, hidden
    // A request that has arrived says nothing about its answer having been read, hence this second
    // wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel.statusText() == QStringLiteral("LIVE"); }, 5000));
    EXPECT_EQ(panel.animationMode(), 1);
    // Setting the animation value by hand keeps the recorded positions from depending on elapsed
    // time.
    panel.setAnimT(1.0);

    const PaintRecord record = paintOf(panel);
    EXPECT_TRUE(record.has(QStringLiteral("REGIME: RISK-ON")));
    EXPECT_TRUE(record.has(QStringLiteral("RS3M")));
    EXPECT_TRUE(record.hasContaining(QStringLiteral("SPY 1M +1.2% / 3M -0.4%")));
    const auto* xlk = record.find(QStringLiteral("XLK"));
    const auto* xlre = record.find(QStringLiteral("XLRE"));
    // Both pointers are dereferenced below, so a missing text must stop the test here.
    ASSERT_TRUE(xlk && xlre);
    EXPECT_LT(xlk->at.y(), xlre->at.y());  // sorted by the 1-day change
    EXPECT_EQ(record.find(QStringLiteral("+2.00%"))->pen, uiPalette().positive);
    EXPECT_EQ(record.find(QStringLiteral("30.0"))->pen, uiPalette().textMuted);

    // The click needs an exposed window, and grab() paints at once, so the table has been laid out
    // before the mouse event.
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    panel.grab();
    // The right click comes first, while the bus is still empty; after a left click it could no
    // longer show that nothing was set. The offset moves 2 px right and 4 px up from the recorded
    // text point.
    QTest::mouseClick(&panel, Qt::RightButton, {}, xlk->at.toPoint() + QPoint(2, -4));
    EXPECT_TRUE(bus.symbol().isEmpty());
    QTest::mouseClick(&panel, Qt::LeftButton, {}, xlk->at.toPoint() + QPoint(2, -4));
    EXPECT_EQ(bus.symbol(), QStringLiteral("XLK"));
}

TEST_F(SectorTableTest, MovedRowsFlashAndFailuresKeepTheTable)
{
    backend->queueReply(kSectorRoute, standin::HttpReply::json(200, sectorAnswer(2.0)));
    SectorTreemapWindow panel(nullptr);
    panel.resize(900, 330);
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel.statusText() == QStringLiteral("LIVE"); }, 5000));
    EXPECT_EQ(panel.flashEndMs("XLK"), 0);

    // The tiny move is tried before any flash has run, because only then does an end time of 0
    // prove that it was ignored. The next answer drops by about 0.01 and does flash.
    answer(panel, standin::HttpReply::json(200, sectorAnswer(2.0 + 1e-10)));
    EXPECT_EQ(panel.flashEndMs("XLK"), 0);
    answer(panel, standin::HttpReply::json(200, sectorAnswer(1.99)));
    EXPECT_GT(panel.flashEndMs("XLK"), 0);
    EXPECT_EQ(panel.flashDirection("XLK"), -1);
    EXPECT_EQ(panel.animationMode(), 1);  // the rank did not change: no reorder

    // The "delayed" state changes the status, yet the funds are still read: XLK drops from first
    // to last, below XLRE at -1.0, which gives the reorder mode.
    answer(panel, standin::HttpReply::json(200, sectorAnswer(-5.0, "delayed")));
    EXPECT_EQ(panel.statusText(), QStringLiteral("NO DATA"));
    EXPECT_EQ(panel.animationMode(), 2);
    panel.setAnimT(1.0);
    EXPECT_TRUE(paintOf(panel).has(QStringLiteral("XLK")));

    // Rows from earlier answers are held, so a failure reads STALE. With nothing held, as in the
    // next test, it reads OFFLINE.
    answer(panel, standin::HttpReply::error(404, QStringLiteral("gone")));
    EXPECT_TRUE(panel.statusText().startsWith(QStringLiteral("STALE - ")));
    EXPECT_FALSE(panel.isLive());
    const PaintRecord record = paintOf(panel);
    EXPECT_TRUE(record.has(QStringLiteral("XLK")));
    EXPECT_TRUE(record.hasContaining(QStringLiteral("STALE - ")));
}

TEST_F(SectorTableTest, WithoutDataItSaysWhy)
{
    backend->queueReply(kSectorRoute, testing_support::rawJsonReply("oops"));
    SectorTreemapWindow panel(nullptr);
    panel.resize(700, 300);
    // Waits for any status other than the loading text, so a wrong outcome shows up in the
    // comparison below instead of as a timeout.
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel.statusText() != QStringLiteral("Loading..."); }, 5000));
    EXPECT_EQ(panel.statusText(), QStringLiteral("OFFLINE - bad json"));
    EXPECT_TRUE(paintOf(panel).hasContaining(QStringLiteral("OFFLINE - bad json")));
}

TEST_F(SectorTableTest, SectorShotNeverFetches)
{
    // The switch must be set before the panel is constructed, since construction would otherwise
    // ask. The pointer allows it to be ended midway through the test.
    auto shot = std::make_unique<ScopedEnv>("VELTRANE_SECTORSHOT", std::string("1"));
    SectorTreemapWindow panel(nullptr);
    panel.resize(700, 300);
    panel.show();
    EXPECT_EQ(panel.statusText(), QStringLiteral("Loading..."));
    EXPECT_TRUE(paintOf(panel).has(QStringLiteral("Awaiting sector data...")));
    // Without the switch the next refresh asks; had the earlier ones asked, there would be more.
    shot.reset();
    panel.refresh();
    ASSERT_TRUE(waitForRequests(kSectorRoute, 1));
    // Lets pending events run, so a surplus request that is already waiting gets counted.
    QTest::qWait(0);
    EXPECT_EQ(requestCount(kSectorRoute), 1);
}

} // namespace
} // namespace veltrane
