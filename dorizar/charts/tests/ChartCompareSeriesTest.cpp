// The compare symbol: its closes table, the build with its token, what stale and empty
// builds leave behind, the spread pane's room, the painting and the context menu.
#include "ChartOwnerFixture.h"

#include "charts/ChartCanvasV3.h"
#include "charts/CompareSeriesData.h"
#include "ui/Translate.h"
#include "ui/Typefaces.h"

#include "PaintedTextCheck.h"

#include <QAction>
#include <QMenu>
#include <QScopeGuard>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace veltrane {
namespace {

using testing_support::BarSeries;
using testing_support::ChartOwnerFixture;

// Both fields are JSON values rather than doubles, so that a test can also write a string or a
// null. A default QJsonValue() is null and is written as null; just an undefined one leaves its
// key out of the row.
struct CompareRow {
    QJsonValue time;
    QJsonValue close;
};

// Writes the rows in the given order under "ohlc", which lets a test decide which of two rows with
// one time comes later. Compact output of equal rows gives equal bytes, and the tests on
// pendingBytes, bytes and rebuilds compare exactly those.
QByteArray rowsBody(const std::vector<CompareRow>& rows)
{
    QJsonArray ohlc;
    for (const CompareRow& row : rows) {
        QJsonObject bar;
        if (!row.time.isUndefined())
            bar.insert(QStringLiteral("time"), row.time);
        if (!row.close.isUndefined())
            bar.insert(QStringLiteral("close"), row.close);
        ohlc.append(bar);
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("ohlc"), ohlc}}).toJson(QJsonDocument::Compact);
}

// A compare close for every bar of `series` (times in seconds, as the chart's own):
// `early` before bar `stepAt`, `late` from it on.
QByteArray compareBodyFor(const BarSeries& series, double early, double late, int stepAt)
{
    std::vector<CompareRow> rows;
    // Whole seconds go into the body although the table is keyed in ms, so each test that uses it
    // also passes through the conversion. With stepAt 0 no bar is before the step and `late` is
    // used throughout.
    for (int i = 0; i < series.count; ++i)
        rows.push_back({double(series.timeMsOf(i) / 1000), i < stepAt ? early : late});
    return rowsBody(rows);
}

TEST(CompareSeriesJob, RowsBecomeClosesByTimeInMs)
{
    struct Case {
        const char* name;
        QByteArray body;
        QHash<qint64, double> closes;
    };
    // Both units have to end at one key: 1772700000 s becomes 1772700000000 ms, while
    // 1772700060000 is already in ms and stays. This is why the second case is a duplicate at all,
    // and its 12.0 replaces the 10.0. In the fourth case seven of eight rows fall away, for a time
    // or a close that is zero, negative, null or not a number, and the 13.0 alone remains.
    const std::vector<Case> cases = {
        {"seconds and ms mixed give one table in ms",
         rowsBody({{1772700000.0, 10.0}, {1772700060000.0, 11.0}}),
         {{1772700000000, 10.0}, {1772700060000, 11.0}}},
        {"the later of two rows with one time stays",
         rowsBody({{1772700000.0, 10.0}, {1772700000000.0, 12.0}}), {{1772700000000, 12.0}}},
        {"a numeric string time works", rowsBody({{QStringLiteral("1772700000"), 10.0}}), {{1772700000000, 10.0}}},
        {"rows without a positive time or close are left out",
         rowsBody({{0.0, 10.0}, {-5.0, 10.0}, {QStringLiteral("soon"), 10.0}, {1772700000.0, 0.0},
                   {1772700060.0, -1.0}, {1772700120.0, QJsonValue()}, {QJsonValue(), 10.0},
                   {1772700180.0, 13.0}}),
         {{1772700180000, 13.0}}},
        {"a body that does not parse is empty", QByteArray("{\"ohlc\": ["), {}},
        {"a body without rows is empty", QByteArray("{\"bars\": []}"), {}},
        {"a body that is no object is empty", QByteArray("[1, 2]"), {}},
    };
    for (const Case& k : cases) {
        const std::shared_ptr<CompareSeriesData> data = buildCompareSeries(k.body);
        // Even a body that cannot be parsed gives a table, an empty one, so the caller tells
        // failure by the missing closes and not by a null pointer.
        ASSERT_NE(data, nullptr) << k.name;
        EXPECT_EQ(data->closes, k.closes) << k.name;
    }
}

TEST(CompareSeriesJob, NonObjectRowsAreSkipped)
{
    // A number, a string and a null stand where a row is expected; they must not end the loop, as
    // the one good row comes last.
    const QByteArray body = R"({"ohlc": [7, "x", null, {"time": 1772700000, "close": 9.5}]})";
    const std::shared_ptr<CompareSeriesData> data = buildCompareSeries(body);
    EXPECT_EQ(data->closes, (QHash<qint64, double>{{1772700000000, 9.5}}));
}

class ChartCompareTest : public ChartOwnerFixture {
protected:
    // Stores the compare symbol's body at the chart's timeframe; queued results wait.
    void storeCompare(const QString& symbol, const QByteArray& body)
    {
        // The timeframe is read from the chart at the time of the call. A chart has to exist
        // before this is used, and after setTimeframe the same call stores under the new
        // timeframe.
        SnapshotStore::instance().ingestHistory(symbol, storeTimeframeKey(chart->parts().identity.timeframe), body);
    }

    // A chart with the default 50 bars and NQ set as compare over a stored body.
    ChartCanvasV3& chartComparedWith(const QByteArray& body)
    {
        ChartCanvasV3& c = makeChart();
        loadBars(series);
        storeCompare(QStringLiteral("NQ"), body);
        // The body is in the store before the compare symbol is set, so setting the symbol starts
        // the one build and the second settle installs it. Tests that go on from here count builds
        // from 1.
        settle();
        c.setCompareSymbol(QStringLiteral("NQ"));
        settle();
        return c;
    }

    // Shared by the chart's own bars and the compare bodies, which is what makes their times
    // match. A test that wants other closes has to change it before loadBars.
    BarSeries series;
};

TEST_F(ChartCompareTest, StoredHistoryIsBuiltAndInstalled)
{
    ChartCanvasV3& c = makeChart();
    loadBars(series);
    const QByteArray body = compareBodyFor(series, 100.0, 100.0, 0);
    storeCompare(QStringLiteral("NQ"), body);
    settle();
    EXPECT_EQ(c.parts().compare.buildsSubmitted(), 0) << "no compare symbol, no build";

    // The spy is attached before the symbol is set because the request goes out inside
    // setCompareSymbol. It is sent even though a stored body is there to build from at once, and
    // it carries the trimmed, upper-case symbol.
    QSignalSpy requests(&c, &ChartCanvasV3::historyRequested);
    c.setCompareSymbol(QStringLiteral(" nq "));
    ASSERT_EQ(requests.count(), 1);
    EXPECT_EQ(requests.at(0).at(0).toString(), QStringLiteral("NQ"));
    EXPECT_EQ(requests.at(0).at(1).toString(), c.parts().identity.timeframe);
    EXPECT_EQ(c.parts().compare.buildsSubmitted(), 1);
    // Until the next settle the state is that of a running build: a token other than 0, the body
    // held as pending, and no table yet. Installing turns all three round: the pending body
    // becomes bytes(), the token returns to 0 and the table is there.
    EXPECT_NE(c.parts().compare.token(), 0u) << "the build is in flight";
    EXPECT_EQ(c.parts().compare.pendingBytes(), body);
    EXPECT_EQ(c.parts().compare.data(), nullptr);
    // Taken while the build is in flight, so the later comparison shows that the install itself
    // raises the generation and not just the change of symbol.
    const uint64_t generation = c.parts().compare.generation();

    settle();
    ASSERT_NE(c.parts().compare.data(), nullptr);
    EXPECT_EQ(c.parts().compare.data()->closes.size(), series.count);
    EXPECT_EQ(c.parts().compare.data()->closes.value(series.timeMsOf(7)), 100.0);
    EXPECT_EQ(c.parts().compare.bytes(), body);
    EXPECT_TRUE(c.parts().compare.pendingBytes().isEmpty());
    EXPECT_EQ(c.parts().compare.token(), 0u);
    EXPECT_GT(c.parts().compare.generation(), generation);
}

TEST_F(ChartCompareTest, CompareHistoryArrivingLaterIsBuiltOnItsIngest)
{
    ChartCanvasV3& c = makeChart();
    loadBars(series);
    c.setCompareSymbol(QStringLiteral("NQ"));
    settle();
    EXPECT_EQ(c.parts().compare.buildsSubmitted(), 0) << "nothing stored yet";
    EXPECT_EQ(c.parts().compare.data(), nullptr);

    // Stored in lower case although the chart holds "NQ". No setter is called after this, so the
    // ingest alone has to start the build.
    storeCompare(QStringLiteral("nq"), compareBodyFor(series, 100.0, 100.0, 0));
    settle();
    ASSERT_NE(c.parts().compare.data(), nullptr) << "the ingest is matched ignoring case";

    const int builds = c.parts().compare.buildsSubmitted();
    // Same symbol, other timeframe: the ingest has to match the chart in both before it may start
    // a build. Its closes of 90 would otherwise replace the 100 already installed.
    SnapshotStore::instance().ingestHistory(QStringLiteral("NQ"), QStringLiteral("5m"),
                                            compareBodyFor(series, 90.0, 90.0, 0));
    settle();
    EXPECT_EQ(c.parts().compare.buildsSubmitted(), builds) << "another timeframe's history is not the chart's";
}

TEST_F(ChartCompareTest, IdenticalBytesAreNotRebuiltAndOneBuildAtATime)
{
    const QByteArray first = compareBodyFor(series, 100.0, 100.0, 0);
    ChartCanvasV3& c = chartComparedWith(first);
    ASSERT_EQ(c.parts().compare.buildsSubmitted(), 1);

    // The body equals the installed bytes, so the ingest is answered without a new build.
    storeCompare(QStringLiteral("NQ"), first);
    settle();
    EXPECT_EQ(c.parts().compare.buildsSubmitted(), 1) << "the same bytes again";

    const QByteArray second = compareBodyFor(series, 101.0, 101.0, 0);
    const QByteArray third = compareBodyFor(series, 102.0, 102.0, 0);
    // Two ingests without a settle between them: the first starts build 2, the second finds it
    // still in flight and starts nothing. The body with 102 is not queued either, so after the
    // settle the table holds 101.
    storeCompare(QStringLiteral("NQ"), second);
    storeCompare(QStringLiteral("NQ"), third);
    EXPECT_EQ(c.parts().compare.buildsSubmitted(), 2) << "one build in flight, no follow-up";
    EXPECT_EQ(c.parts().compare.pendingBytes(), second);
    settle();
    EXPECT_EQ(c.parts().compare.bytes(), second);
    EXPECT_EQ(c.parts().compare.data()->closes.value(series.timeMsOf(0)), 101.0);

    // The build with 101 has been installed by now and the token is back at 0, so this ingest may
    // start build 3. It reads the body stored last, with 103; the 102 never reached the table.
    storeCompare(QStringLiteral("NQ"), compareBodyFor(series, 103.0, 103.0, 0));
    settle();
    EXPECT_EQ(c.parts().compare.buildsSubmitted(), 3) << "the next ingest picks the newer body up";
    EXPECT_EQ(c.parts().compare.data()->closes.value(series.timeMsOf(0)), 103.0);
}

TEST_F(ChartCompareTest, ABodyWithoutUsableRowsLeavesTheTableInPlace)
{
    const QByteArray good = compareBodyFor(series, 100.0, 100.0, 0);
    ChartCanvasV3& c = chartComparedWith(good);
    // Holding the pointer lets the loop check for the very same table object, not just for one
    // with equal closes.
    const std::shared_ptr<const CompareSeriesData> installed = c.parts().compare.data();
    ASSERT_NE(installed, nullptr);

    // Bodies the store keeps but that hold no usable row.
    for (const QByteArray& bad : {rowsBody({{1772700000.0, 0.0}}), rowsBody({{QStringLiteral("soon"), 99.0}})}) {
        // Generation and build count are read anew for each body, since each one does start a
        // build; it is the result that is thrown away.
        const uint64_t generation = c.parts().compare.generation();
        const int builds = c.parts().compare.buildsSubmitted();
        storeCompare(QStringLiteral("NQ"), bad);
        EXPECT_EQ(c.parts().compare.buildsSubmitted(), builds + 1);
        settle();
        EXPECT_EQ(c.parts().compare.data(), installed) << bad.constData();
        // bytes() stays with the body the installed table came from, while the pending body and
        // the token are cleared. If the token stayed, the chart would look busy and later ingests
        // would start no build.
        EXPECT_EQ(c.parts().compare.bytes(), good) << bad.constData();
        EXPECT_TRUE(c.parts().compare.pendingBytes().isEmpty());
        EXPECT_EQ(c.parts().compare.token(), 0u);
        EXPECT_EQ(c.parts().compare.generation(), generation) << "nothing new to paint";
    }
}

TEST_F(ChartCompareTest, ABuildOvertakenByAChangeIsDropped)
{
    struct Case {
        const char* name;
        std::function<void(ChartCanvasV3&)> change;
        bool installed; // something is installed once everything arrived
    };
    // Each change is made while the NQ build is in flight. The first two leave no compare symbol,
    // since a chart is not compared with itself. The third keeps NQ but moves to 5m, for which
    // nothing was stored. The last one finds YM's stored body and starts a build of its own.
    const std::vector<Case> cases = {
        {"compare cleared", [](ChartCanvasV3& c) { c.setCompareSymbol(QString()); }, false},
        {"chart switched to the compare symbol", [](ChartCanvasV3& c) { c.setSymbol(QStringLiteral("NQ")); },
         false},
        {"timeframe changed", [](ChartCanvasV3& c) { c.setTimeframe(QStringLiteral("5m")); }, false},
        {"compare switched to YM", [](ChartCanvasV3& c) { c.setCompareSymbol(QStringLiteral("YM")); }, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ChartCanvasV3& c = makeChart();
        owner->answerHistory = false;
        loadBars(series);
        storeCompare(QStringLiteral("NQ"), compareBodyFor(series, 100.0, 100.0, 0));
        storeCompare(QStringLiteral("YM"), compareBodyFor(series, 40.0, 40.0, 0));
        settle();
        c.setCompareSymbol(QStringLiteral("NQ"));
        ASSERT_NE(c.parts().compare.token(), 0u);
        // The token names the NQ build. After the change it must be different, either 0 or that of
        // the YM build, for this is how the late NQ result is told from a wanted one.
        const qulonglong nqToken = c.parts().compare.token();

        k.change(c);
        EXPECT_NE(c.parts().compare.token(), nqToken);
        EXPECT_EQ(c.parts().compare.data(), nullptr);
        // The NQ result still arrives here. In the YM case both results come in, and the 40.0
        // below shows that the one with the current token was taken.
        settle();
        if (k.installed) {
            ASSERT_NE(c.parts().compare.data(), nullptr);
            EXPECT_EQ(c.parts().compare.data()->closes.value(series.timeMsOf(0)), 40.0) << "YM's, not NQ's";
        } else {
            EXPECT_EQ(c.parts().compare.data(), nullptr) << "the NQ result is ignored";
            EXPECT_TRUE(c.parts().compare.bytes().isEmpty());
        }
        EXPECT_EQ(c.parts().compare.token(), 0u);
        // The store is shared by the whole process. Without clearing it the next case would begin
        // with the bodies of this one, and the chart made next would not start from an empty
        // state.
        chart.reset();
        owner.reset();
        SnapshotStore::instance().clear();
    }
}

TEST_F(ChartCompareTest, SymbolTextIsNormalisedAndTheChartsOwnSymbolIsNone)
{
    ChartCanvasV3& c = chartComparedWith(compareBodyFor(series, 100.0, 100.0, 0));
    ASSERT_NE(c.parts().compare.data(), nullptr);
    QSignalSpy requests(&c, &ChartCanvasV3::historyRequested);
    const uint64_t generation = c.parts().compare.generation();

    // Upper-casing "nQ" gives the current symbol, so the call returns with no request, no new
    // generation and the table still in place. A rebuild here would make the overlay vanish for a
    // moment.
    c.setCompareSymbol(QStringLiteral("nQ"));
    EXPECT_EQ(requests.count(), 0) << "the current compare symbol in other letters";
    EXPECT_EQ(c.parts().compare.generation(), generation);
    EXPECT_NE(c.parts().compare.data(), nullptr);

    // Trimmed and upper-cased this is ES, the chart's own symbol. It counts as no compare symbol,
    // which clears the old one together with its table and bytes instead of being ignored.
    c.setCompareSymbol(QStringLiteral(" es "));
    EXPECT_TRUE(c.parts().compare.symbol().isEmpty()) << "a chart is never compared with itself";
    EXPECT_EQ(c.parts().compare.data(), nullptr);
    EXPECT_TRUE(c.parts().compare.bytes().isEmpty());
    EXPECT_EQ(requests.count(), 0);
}

TEST_F(ChartCompareTest, TimeframeChangeDropsTheTableAndBuildsTheNewOne)
{
    ChartCanvasV3& c = chartComparedWith(compareBodyFor(series, 100.0, 100.0, 0));
    ASSERT_NE(c.parts().compare.data(), nullptr);
    owner->answerHistory = false;
    c.setTimeframe(QStringLiteral("5m"));
    // Checked before any settle: closes of the old timeframe must not be painted over bars of the
    // new one, not even for one frame.
    EXPECT_EQ(c.parts().compare.data(), nullptr) << "the overlay goes at once";
    EXPECT_TRUE(c.parts().compare.bytes().isEmpty());
    settle();
    EXPECT_EQ(c.parts().compare.data(), nullptr);

    // The helper now stores under 5m, the chart's present timeframe. The compare symbol was not
    // set again, so it has to have survived the change for this body to be built.
    storeCompare(QStringLiteral("NQ"), compareBodyFor(series, 55.0, 55.0, 0));
    settle();
    ASSERT_NE(c.parts().compare.data(), nullptr);
    EXPECT_EQ(c.parts().compare.data()->closes.value(series.timeMsOf(3)), 55.0);
}

TEST_F(ChartCompareTest, SpreadSwitchIsStoredButThePaneNeedsACompareSymbol)
{
    ChartCanvasV3& c = makeChart();
    c.resize(800, 600);
    loadBars(series);
    const uint64_t generation = c.parts().compare.generation();
    c.setCompareSpread(true);
    EXPECT_TRUE(c.parts().compare.isSpread());
    EXPECT_GT(c.parts().compare.generation(), generation);
    c.setCompareSpread(true);
    // Exactly one more than before the first call: switching on counts once and the repeated call
    // does not count.
    EXPECT_EQ(c.parts().compare.generation(), generation + 1) << "an unchanged switch changes nothing";
    c.layoutFrame();
    EXPECT_EQ(c.parts().frameLayout.spreadPaneHeight, 0.0f) << "hidden without a compare symbol";

    c.setCompareSymbol(QStringLiteral("NQ"));
    c.layoutFrame();
    // 528 * 0.18 = 95.04 px, and with the pane's lower edge at 600 - 22 = 578 it begins at 482.96.
    // No compare history is stored here, so the symbol and the switch alone make the room.
    EXPECT_FLOAT_EQ(c.parts().frameLayout.spreadPaneHeight, 528.0f * 0.18f);
    EXPECT_FLOAT_EQ(c.parts().frameLayout.spreadPaneTop + c.parts().frameLayout.spreadPaneHeight, 600.0f - 22.0f);
}

class ChartComparePaintTest : public ChartCompareTest {
protected:
    // 50 bars closing 5000 to 5012.25 on a shown raster chart; NQ at 100, then at 100.1
    // from bar 25, so its rebased line runs at 5000 and then at 5005.
    ChartCanvasV3& shownCompared(bool spread)
    {
        // The order matters: bars and compare body are in place before the symbol is set, settle
        // installs the table, and settleFrames then brings the surface up to date. The pixel
        // helpers read that surface, so without the last step they would see an older frame.
        ChartCanvasV3& c = makeShownRasterChart(QSize(800, 600));
        loadBars(series);
        storeCompare(QStringLiteral("NQ"), compareBodyFor(series, 100.0, 100.1, 25));
        settle();
        c.setCompareSymbol(QStringLiteral("NQ"));
        c.setCompareSpread(spread);
        settle();
        settleFrames(c);
        return c;
    }

    // The compare pink, also where antialiasing or a notice's alpha mixed it with the
    // background; no candle, grid or text colour of the theme passes.
    static bool nearCompareColour(QRgb pixel)
    {
        // Red leads green by 0x99 and blue leads it by 0x57 in 0xE0479E. Over a grey background
        // both leads shrink with the coverage: at 60 % they are about 92 and 52, still over 64 and
        // 48, while at 50 % blue's 43 is too small. Both differences are needed, as a plain red
        // would pass the first one alone.
        return qRed(pixel) - qGreen(pixel) >= 0x40 && qBlue(pixel) - qGreen(pixel) >= 0x30;
    }

    // Whether the compare colour is within 2 px of (x, y) on the surface.
    static bool compareColourAt(const ChartCanvasV3& c, float x, float y)
    {
        const QImage& surface = c.parts().rasterSurface.image;
        const qreal dpr = surface.devicePixelRatio();
        // The offsets are added after scaling by the pixel ratio, so they are device pixels: 2 up
        // and down, 1 to each side. The point has to lie at least that far inside the surface.
        for (int dy = -2; dy <= 2; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                if (nearCompareColour(surface.pixel(int(x * dpr) + dx, int(y * dpr) + dy)))
                    return true;
            }
        }
        return false;
    }

    static int compareColouredPixels(const ChartCanvasV3& c, const QRectF& area)
    {
        const QImage& surface = c.parts().rasterSurface.image;
        const qreal dpr = surface.devicePixelRatio();
        int found = 0;
        // The area is given in logical pixels and scanned in device pixels, right and bottom edge
        // excluded. Counts grow with the pixel ratio, so the tests compare them with 0 or with a
        // low bound.
        for (int y = int(area.top() * dpr); y < int(area.bottom() * dpr); ++y) {
            for (int x = int(area.left() * dpr); x < int(area.right() * dpr); ++x)
                found += nearCompareColour(surface.pixel(x, y)) ? 1 : 0;
        }
        return found;
    }
};

TEST_F(ChartComparePaintTest, RebasedLineMeetsTheChartAtTheFirstSharedBar)
{
    ChartCanvasV3& c = shownCompared(false);
    ASSERT_NE(c.parts().compare.data(), nullptr);
    // The expected prices take bar 0 with its close of 5000 as the anchor: 5000 * 100.1 / 100 =
    // 5005. Were the view to start later, the anchor and both prices would be others.
    ASSERT_EQ(c.parts().frameLayout.firstVisibleBar, 0u);
    const ChartViewport vp
        = c.viewport(c.parts().timeScale.view(), c.parts().priceScale.displayLow(), c.parts().priceScale.displayHigh());
    EXPECT_TRUE(compareColourAt(c, vp.barToX(10), vp.priceToY(5000.0))) << "at the chart's close of the anchor";
    EXPECT_TRUE(compareColourAt(c, vp.barToX(40), vp.priceToY(5005.0))) << "0.1 % above it from bar 25";
    // The two probes at bar 40 belong together: a line drawn flat at the anchor's price would fail
    // here, and one drawn at both heights would too.
    EXPECT_FALSE(compareColourAt(c, vp.barToX(40), vp.priceToY(5000.0))) << "the line left 5000";

    c.setCompareSymbol(QString());
    settleFrames(c);
    EXPECT_FALSE(compareColourAt(c, vp.barToX(10), vp.priceToY(5000.0))) << "gone with the compare symbol";
}

TEST_F(ChartComparePaintTest, WaitingNoticeShowsUntilTheCompareHistoryIsBuilt)
{
    ChartCanvasV3& c = makeShownRasterChart(QSize(800, 600));
    loadBars(series);
    settleFrames(c);
    const ChartPlotGeometry& plot = c.parts().plotGeometry;
    // The notice sits in the plot's lower left corner, its box starting 21 px above the bottom
    // edge. The count of 0 taken first shows that nothing else in the rectangle has the compare
    // colour.
    const QRectF notice(plot.left + 6, plot.top + plot.height - 21, 200, 15);
    ASSERT_EQ(compareColouredPixels(c, notice), 0);

    c.setCompareSymbol(QStringLiteral("NQ"));
    settleFrames(c);
    EXPECT_GT(compareColouredPixels(c, notice), 0) << "\"COMPARE: waiting for NQ\"";

    storeCompare(QStringLiteral("NQ"), compareBodyFor(series, 100.0, 100.0, 0));
    settle();
    settleFrames(c);
    // A count of 0 also demands that the new line keeps out of this corner.
    EXPECT_EQ(compareColouredPixels(c, notice), 0) << "the line replaces the notice";
}

TEST_F(ChartComparePaintTest, CompareBarsAtOtherTimesShowOnlyTheNotices)
{
    ChartCanvasV3& c = makeShownRasterChart(QSize(800, 600));
    loadBars(series);
    std::vector<CompareRow> rows;
    for (int i = 0; i < series.count; ++i)
        rows.push_back({double(series.timeMsOf(i) / 1000 + 30), 100.0});
    storeCompare(QStringLiteral("NQ"), rowsBody(rows));
    settle();
    c.setCompareSymbol(QStringLiteral("NQ"));
    c.setCompareSpread(true);
    settle();
    settleFrames(c);
    ASSERT_NE(c.parts().compare.data(), nullptr) << "the table is built, it only shares no bar";
    const ChartPlotGeometry& plot = c.parts().plotGeometry;
    const float bottom = plot.top + plot.height;
    const QRectF notice(plot.left + 6, bottom - 21, 300, 15);
    EXPECT_GT(compareColouredPixels(c, notice), 0) << "\"COMPARE NQ: no shared bars in view\"";
    // Ends 24 px above the bottom edge, just over the notice box, which begins at 21; the notice's
    // own pixels would otherwise count as a line.
    const QRectF restOfPlot(plot.left, plot.top, plot.width, plot.height - 24);
    EXPECT_EQ(compareColouredPixels(c, restOfPlot), 0) << "no line";
    // The title at the pane's top is in the compare colour and has to be left out; the pane's
    // notice uses the dimmed text colour and does not count.
    const QRectF paneBelowTitle(plot.left, c.parts().frameLayout.spreadPaneTop + 14, plot.width,
                                c.parts().frameLayout.spreadPaneHeight - 14);
    EXPECT_EQ(compareColouredPixels(c, paneBelowTitle), 0) << "the pane's notice is dimmed, and there is no line";
}

TEST_F(ChartComparePaintTest, SpreadPaneDrawsTheSpreadUnderThePricePane)
{
    ChartCanvasV3& c = shownCompared(true);
    ASSERT_GT(c.parts().frameLayout.spreadPaneHeight, 0.0f);
    const ChartPlotGeometry& plot = c.parts().plotGeometry;
    // Starts below the title, so the count comes from the line alone. The spread climbs from 5000
    // - 100 = 4900 at bar 0 to 5012.25 - 100.1 = 4912.15 at bar 49, and half the plot's width in
    // pixels is asked for.
    const QRectF pane(plot.left, c.parts().frameLayout.spreadPaneTop + 14, plot.width,
                      c.parts().frameLayout.spreadPaneHeight - 14);
    EXPECT_GT(compareColouredPixels(c, pane), int(plot.width / 2)) << "a line across the pane";
    const QRectF title(plot.left, c.parts().frameLayout.spreadPaneTop, 200, 13);
    EXPECT_GT(compareColouredPixels(c, title), 0) << "ES-NQ SPREAD";

    c.setCompareSpread(false);
    settleFrames(c);
    EXPECT_EQ(c.parts().frameLayout.spreadPaneHeight, 0.0f);
}

// The painter alone over the chart's background, and the 8-point compare font.
QImage paintCompareAlone(ChartCanvasV3& c, void (ChartCanvasV3::*painter)(QPainter&))
{
    // The image has the widget's logical size and no pixel ratio, so positions from the plot
    // geometry can be used as they are. The painter works from the chart's current layout, which
    // is why the tests call settleFrames before this.
    QImage shot(c.size(), QImage::Format_ARGB32_Premultiplied);
    shot.fill(QColor::fromRgba(c.parts().look.theme.bg));
    QPainter on(&shot);
    (c.*painter)(on);
    return shot;
}

// Has to agree with the font the compare painters use: the text matches depend on the glyphs, and
// the label's position is worked out from the width this font gives.
SkFont compareTestFont()
{
    SkFont font;
    font.typeface = monoTypeface();
    font.size = 8.0f;
    return font;
}

// Opaque, for the line, its label and the axis value. The notice and the pane's title use the same
// three colour bytes with a lower alpha put in.
constexpr QRgb kCompareTestColour = 0xFFE0479Eu;

TEST_F(ChartComparePaintTest, LabelGivesTheChangeSinceTheAnchorBesideTheLastPoint)
{
    ChartCanvasV3& c = shownCompared(false);
    const QImage shot = paintCompareAlone(c, &ChartCanvasV3::drawCompareOverlay);
    const ChartViewport vp
        = c.viewport(c.parts().timeScale.view(), c.parts().priceScale.displayLow(), c.parts().priceScale.displayHigh());
    const QString label = QStringLiteral("NQ +0.10%");
    const float width = testing_support::paintedTextWidth(compareTestFont(), label);
    const ChartPlotGeometry& plot = c.parts().plotGeometry;
    // The label goes 6 px to the right of the last bar, number 49, unless it would then run out of
    // the plot; in that case it ends 4 px before the right edge. Its baseline is 5 px above the
    // line's last point at 5005.
    const float x = std::min(plot.left + plot.width - width - 4, vp.barToX(49) + 6);
    EXPECT_TRUE(testing_support::matchPaintedText(shot, label, x, vp.priceToY(5005.0) - 5, compareTestFont(),
                                                  QColor::fromRgba(kCompareTestColour),
                                                  QColor::fromRgba(c.parts().look.theme.bg))
                    .found())
        << "100.1 over the anchor's 100";
}

// The notices and the pane's title carry the symbols inside one translated text each.
TEST_F(ChartComparePaintTest, TheNoticesAndThePaneTitleReadInTheLanguageShown)
{
    // The language holds for the whole process. The guard puts English back even when an ASSERT
    // leaves the test early; tests that look for English texts, such as the one for the menu,
    // would fail otherwise.
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    // The symbols stand where each language puts them, as in "SPREAD ES-NQ" and "ES-NQ スプレッド"; a
    // fixed prefix with the symbols appended would not match all of these.
    const struct {
        const char* language;
        const char* waiting;
        const char* paneWaiting;
        const char* title;
        const char* noShared;
        const char* paneNoShared;
    } cases[] = {
        {"de", "VERGLEICH: warte auf NQ", "warte auf NQ", "SPREAD ES-NQ",
         "VERGLEICH NQ: keine gemeinsamen Bars im sichtbaren Bereich", "keine gemeinsamen Bars im sichtbaren Bereich"},
        {"ja", "比較: NQ 待ち", "NQ 待ち", "ES-NQ スプレッド", "比較 NQ: 表示範囲に共通の足がありません",
         "表示範囲に共通の足がありません"},
        {"ar", "مقارنة: بانتظار NQ", "بانتظار NQ", "فارق ES-NQ", "مقارنة NQ: لا شموع مشتركة في العرض",
         "لا شموع مشتركة في العرض"},
    };
    const SkFont font = compareTestFont();
    for (const auto& k : cases) {
        SCOPED_TRACE(k.language);
        setLanguage(QString::fromLatin1(k.language));
        ChartCanvasV3& c = makeShownRasterChart(QSize(800, 600));
        loadBars(series);
        c.setCompareSymbol(QStringLiteral("NQ"));
        c.setCompareSpread(true);
        settleFrames(c);
        ASSERT_GT(c.parts().frameLayout.spreadPaneHeight, 0.0f);
        const ChartPlotGeometry& plot = c.parts().plotGeometry;
        const float noticeBaseline = plot.top + plot.height - 10.5f;
        const float paneMiddle = c.parts().frameLayout.spreadPaneTop + c.parts().frameLayout.spreadPaneHeight / 2 + 3;
        // The alpha byte is cut out and replaced: 0xE6 is 230 of 255, about 90 %, for the
        // overlay's notice, and 0xC8 is 200, about 78 %, for the two texts in the pane.
        const QColor notice = QColor::fromRgba((kCompareTestColour & 0x00FFFFFFu) | 0xE6000000u);
        const QColor paneNotice = QColor::fromRgba((c.parts().look.theme.fgDimmed & 0x00FFFFFFu) | 0xC8000000u);
        const QColor title = QColor::fromRgba((kCompareTestColour & 0x00FFFFFFu) | 0xC8000000u);
        const QColor bg = QColor::fromRgba(c.parts().look.theme.bg);
        const auto showsNotice = [&](const char* text) {
            const QImage shot = paintCompareAlone(c, &ChartCanvasV3::drawCompareOverlay);
            // The notice is drawn on a box of its own, so the text has to be matched against the
            // box colour and not the chart's background. The sample is taken 3 px left of the
            // first letter, inside the box but clear of the text.
            const QColor box = shot.pixelColor(int(plot.left + 9), int(noticeBaseline - 3));
            return testing_support::matchPaintedText(shot, QString::fromUtf8(text), plot.left + 12, noticeBaseline,
                                                     font, notice, box)
                .found();
        };
        // In the pane the texts stand directly on the background, so bg can be used for the match.
        // The baseline is passed in because the title and the notice sit at different heights.
        const auto paneShows = [&](const char* text, float baseline, const QColor& colour) {
            const QImage shot = paintCompareAlone(c, &ChartCanvasV3::drawSpreadPane);
            return testing_support::matchPaintedText(shot, QString::fromUtf8(text), plot.left + 6, baseline, font,
                                                     colour, bg)
                .found();
        };
        // The waiting texts are checked while the store still has no NQ body; storing the shifted
        // rows below turns the same chart to the other pair of notices.
        EXPECT_TRUE(showsNotice(k.waiting)) << "no compare history yet";
        EXPECT_TRUE(paneShows(k.paneWaiting, paneMiddle, paneNotice));
        EXPECT_TRUE(paneShows(k.title, c.parts().frameLayout.spreadPaneTop + 10, title));

        std::vector<CompareRow> rows;
        for (int i = 0; i < series.count; ++i)
            rows.push_back({double(series.timeMsOf(i) / 1000 + 30), 100.0});
        storeCompare(QStringLiteral("NQ"), rowsBody(rows));
        settle();
        settleFrames(c);
        ASSERT_NE(c.parts().compare.data(), nullptr);
        EXPECT_TRUE(showsNotice(k.noShared)) << "compare bars at other times";
        EXPECT_TRUE(paneShows(k.paneNoShared, paneMiddle, paneNotice));
        owner.reset();
        chart.reset();
        settle();
        // The next language begins with the waiting notice again. An NQ body left in the store
        // would be built as soon as the symbol is set, and the notice would change to the one
        // about shared bars.
        SnapshotStore::instance().clear();
    }
}

TEST_F(ChartComparePaintTest, AConstantSpreadRunsThroughThePanesMiddleWithoutAZeroLine)
{
    ChartCanvasV3& c = makeShownRasterChart(QSize(800, 600));
    loadBars(series);
    // The compare close runs 4000 under the chart's own, bar by bar.
    std::vector<CompareRow> rows;
    // Bar i closes at 5000 + 0.25 * i here and 4000 less in the compare, so both rise but their
    // difference is 4000.00 at each bar. The range has no height of its own and would leave
    // nothing to divide by without the widening to 3999 and 4001.
    for (int i = 0; i < series.count; ++i)
        rows.push_back({double(series.timeMsOf(i) / 1000), series.firstClose + 0.25 * i - 4000});
    storeCompare(QStringLiteral("NQ"), rowsBody(rows));
    settle();
    c.setCompareSymbol(QStringLiteral("NQ"));
    c.setCompareSpread(true);
    settle();
    settleFrames(c);
    ASSERT_GT(c.parts().frameLayout.spreadPaneHeight, 0.0f);
    const QImage shot = paintCompareAlone(c, &ChartCanvasV3::drawSpreadPane);
    const float middle = c.parts().frameLayout.spreadPaneTop + c.parts().frameLayout.spreadPaneHeight / 2;
    // The strip for the axis values is 64 px wide at the widget's right edge, and its texts begin
    // 6 px inside it: 800 - 64 + 6 = 742.
    const float axisX = float(c.width() - 64 + 6);
    EXPECT_TRUE(testing_support::matchPaintedText(shot, QStringLiteral("+4000.00"), axisX, middle + 3,
                                                  compareTestFont(), QColor::fromRgba(kCompareTestColour),
                                                  QColor::fromRgba(c.parts().look.theme.bg))
                    .found())
        << "widened by one on each side, the line sits half way down";
    const ChartPlotGeometry& plot = c.parts().plotGeometry;
    // An exact colour match on one pixel, without the tolerance of the other helpers: the line has
    // to cover this row fully. The masks drop the alpha byte on both sides.
    EXPECT_EQ(QColor(shot.pixel(int(plot.left + plot.width / 2), int(middle))).rgb() & 0xFFFFFFu,
              kCompareTestColour & 0xFFFFFFu);
    EXPECT_FALSE(testing_support::matchPaintedText(shot, QStringLiteral("0"), axisX, middle + 3, compareTestFont(),
                                                   QColor::fromRgba(c.parts().look.theme.fgDimmed),
                                                   QColor::fromRgba(c.parts().look.theme.bg))
                     .found())
        << "a spread above 0 has no zero line";
}

// Own closes 6 to 18.25, so a compare close that doubles from the anchor stays in view.
TEST_F(ChartComparePaintTest, ADoubledCompareCloseSitsAtTwiceTheAnchorOnEitherScale)
{
    struct Case {
        const char* name;
        int scaleMode;
    };
    const Case cases[] = {{"linear", 0}, {"logarithmic", 1}};
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        ChartCanvasV3& c = makeShownRasterChart(QSize(800, 600));
        // Set before loadBars, as the chart's bars are made from it. With 6 as the anchor's close
        // the doubled line lies at 6 * 100 / 50 = 12, between the lowest close of 6 and the
        // highest of 18.25.
        series.firstClose = 6.0;
        loadBars(series);
        storeCompare(QStringLiteral("NQ"), compareBodyFor(series, 50.0, 100.0, 25));
        settle();
        c.setCompareSymbol(QStringLiteral("NQ"));
        c.setScaleMode(tc.scaleMode);
        settle();
        settleFrames(c);
        ASSERT_EQ(c.parts().frameLayout.firstVisibleBar, 0u);
        const ChartViewport vp = c.viewport(c.parts().timeScale.view(), c.parts().priceScale.displayLow(),
                                            c.parts().priceScale.displayHigh());
        // On both scales the rebased price is 12 and only its row differs. Rebasing rows instead
        // of prices would pass on one scale and fail on the other.
        EXPECT_TRUE(compareColourAt(c, vp.barToX(40), vp.priceToY(12.0))) << "twice the anchor's 6";
        EXPECT_FALSE(compareColourAt(c, vp.barToX(40), vp.priceToY(6.0)));

        const QImage shot = paintCompareAlone(c, &ChartCanvasV3::drawCompareOverlay);
        // The percentage comes from the compare closes, 100 / 50 - 1, and so reads the same on
        // both scales.
        const QString label = QStringLiteral("NQ +100.00%");
        const float width = testing_support::paintedTextWidth(compareTestFont(), label);
        const ChartPlotGeometry& plot = c.parts().plotGeometry;
        const float x = std::min(plot.left + plot.width - width - 4, vp.barToX(49) + 6);
        EXPECT_TRUE(testing_support::matchPaintedText(shot, label, x, vp.priceToY(12.0) - 5, compareTestFont(),
                                                      QColor::fromRgba(kCompareTestColour),
                                                      QColor::fromRgba(c.parts().look.theme.bg))
                        .found());
        owner.reset();
        chart.reset();
        settle();
        // The second case starts with a new chart and stores its body again; clearing the store
        // keeps the first case's history from being found by it.
        SnapshotStore::instance().clear();
    }
}

// The compare symbol trades fewer hours: no close before bar 10 nor for bars 30 to 34.
TEST_F(ChartComparePaintTest, MissingCompareBarsMoveTheAnchorAndBreakTheLine)
{
    ChartCanvasV3& c = makeShownRasterChart(QSize(800, 600));
    loadBars(series);
    std::vector<CompareRow> rows;
    for (int i = 10; i < series.count; ++i) {
        // Bars 10 to 29 and 35 to 49 get a close, 35 rows in all. The closes are all 100, so the
        // rebased line is flat and its height depends on the anchor alone.
        if (i < 30 || i > 34)
            rows.push_back({double(series.timeMsOf(i) / 1000), 100.0});
    }
    storeCompare(QStringLiteral("NQ"), rowsBody(rows));
    settle();
    c.setCompareSymbol(QStringLiteral("NQ"));
    settle();
    settleFrames(c);
    ASSERT_EQ(c.parts().frameLayout.firstVisibleBar, 0u);
    const ChartViewport vp
        = c.viewport(c.parts().timeScale.view(), c.parts().priceScale.displayLow(), c.parts().priceScale.displayHigh());
    // 5000 + 2.5 = 5002.5, the chart's close at bar 10. An anchor wrongly left at bar 0 would put
    // the line at 5000. The same height at bar 40 shows that the anchor is kept after the gap.
    const double anchorClose = series.firstClose + 0.25 * 10;
    EXPECT_TRUE(compareColourAt(c, vp.barToX(12), vp.priceToY(anchorClose))) << "flat at bar 10's own close";
    EXPECT_TRUE(compareColourAt(c, vp.barToX(40), vp.priceToY(anchorClose)));
    const ChartPlotGeometry& plot = c.parts().plotGeometry;
    // A strip 4 px wide over almost the full height, so a line is found at whatever price it
    // crosses the bar; the lowest 24 px, where a notice would be, are left out.
    const auto column = [&](int bar) {
        return QRectF(vp.barToX(uint64_t(bar)) - 2, plot.top, 4, plot.height - 24);
    };
    EXPECT_EQ(compareColouredPixels(c, column(5)), 0) << "nothing before the anchor";
    // Bar 32 is the middle of the five missing ones. A line joined from bar 29 to bar 35 would run
    // through this strip.
    EXPECT_EQ(compareColouredPixels(c, column(32)), 0) << "the gap breaks the line";
}

TEST_F(ChartComparePaintTest, ASpreadAcrossZeroGetsTheDashedZeroLine)
{
    ChartCanvasV3& c = makeShownRasterChart(QSize(800, 600));
    loadBars(series);
    // The compare close runs from 5 over the chart's own to 5 under it: the spread climbs
    // from -5 to +5.
    std::vector<CompareRow> rows;
    // The spread is own close less compare close, -5 + 10 * i / 49: -5 at bar 0 and +5 at bar 49.
    // It passes 0 between bars 24 and 25, half way across the plot.
    for (int i = 0; i < series.count; ++i)
        rows.push_back({double(series.timeMsOf(i) / 1000), series.firstClose + 0.25 * i + 5 - 10.0 * i / 49});
    storeCompare(QStringLiteral("NQ"), rowsBody(rows));
    settle();
    c.setCompareSymbol(QStringLiteral("NQ"));
    c.setCompareSpread(true);
    settle();
    settleFrames(c);
    ASSERT_GT(c.parts().frameLayout.spreadPaneHeight, 0.0f);
    const QImage shot = paintCompareAlone(c, &ChartCanvasV3::drawSpreadPane);
    // -5 to +5 padded by 1 each side: 0 lies half way down the pane.
    const float zeroY = c.parts().frameLayout.spreadPaneTop + c.parts().frameLayout.spreadPaneHeight / 2;
    const float axisX = float(c.width() - 64 + 6);
    EXPECT_TRUE(testing_support::matchPaintedText(shot, QStringLiteral("0"), axisX, zeroY + 3, compareTestFont(),
                                                  QColor::fromRgba(c.parts().look.theme.fgDimmed),
                                                  QColor::fromRgba(c.parts().look.theme.bg))
                    .found());
    const ChartPlotGeometry& plot = c.parts().plotGeometry;
    const int row = int(std::round(zeroY));
    int dashed = 0;
    int gaps = 0;
    // Just the first quarter of the row is read, where the spread is still well below 0 and its
    // line is far from this row. A pixel equal to the background counts as a gap, any other colour
    // as part of a dash. Both counts must pass 20: a solid line would have no gaps and a missing
    // one no dashes.
    for (int x = int(plot.left) + 4; x < int(plot.left + plot.width / 4); ++x) {
        const QRgb pixel = shot.pixel(x, row);
        if (nearCompareColour(pixel))
            continue;
        (pixel == QColor::fromRgba(c.parts().look.theme.bg).rgb() ? gaps : dashed) += 1;
    }
    EXPECT_GT(dashed, 20) << "the dashes";
    EXPECT_GT(gaps, 20) << "between the dashes";
    // With the padding the scale runs from +6 down to -6, a span of 12, so +5 lies (6 - 5) / 12 of
    // the pane's height below its top. The 3 px move the baseline down to centre the text on that
    // row.
    EXPECT_TRUE(testing_support::matchPaintedText(
                    shot, QStringLiteral("+5.00"), axisX,
                    c.parts().frameLayout.spreadPaneTop + c.parts().frameLayout.spreadPaneHeight / 12 + 3,
                    compareTestFont(), QColor::fromRgba(kCompareTestColour), QColor::fromRgba(c.parts().look.theme.bg))
                    .found())
        << "the last spread at its height";
}

TEST_F(ChartCompareTest, CompareMenuOffersPickClearAndSpread)
{
    ChartCanvasV3& c = makeChart();
    // Separators are written as "--", so one list comparison covers the entries, their order and
    // the dividing line.
    const auto texts = [](QMenu* menu) {
        QStringList out;
        for (QAction* action : menu->actions())
            out << (action->isSeparator() ? QStringLiteral("--") : action->text());
        return out;
    };
    // The chart menu's "Compare" submenu.
    const auto compareMenu = [&c](QMenu& root) -> QMenu* {
        // Fills the caller's root menu and returns the submenu inside it, so root has to outlive
        // the pointer. The result is null when no entry has a submenu with this title, and callers
        // check for that before they go on.
        c.buildContextMenu(root, QPoint(-5, -5));
        for (QAction* action : root.actions())
            if (action->menu() != nullptr && action->menu()->title() == QStringLiteral("Compare"))
                return action->menu();
        return nullptr;
    };
    {
        // A menu shows the state at the time it was built. This one ends with its block, and a
        // second is built after the symbol is set.
        QMenu root;
        QMenu* menu = compareMenu(root);
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(texts(menu), (QStringList{"Compare With…", "--", "Spread Pane (A-B)"}));
        EXPECT_FALSE(menu->actions().last()->isEnabled()) << "no spread without a compare symbol";
    }
    c.setCompareSymbol(QStringLiteral("NQ"));
    QMenu root;
    QMenu* menu = compareMenu(root);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(texts(menu), (QStringList{"Compare With… (NQ)", "Clear Compare (NQ)", "--", "Spread Pane (A-B)"}));
    // The first entry is ticked when a compare symbol is set, and the entry for clearing exists
    // only then, which moves the spread entry from third to fourth place; it is therefore fetched
    // with last().
    EXPECT_TRUE(menu->actions().at(0)->isChecked());
    QAction* spread = menu->actions().last();
    EXPECT_TRUE(spread->isEnabled());
    EXPECT_FALSE(spread->isChecked());
    spread->trigger();
    EXPECT_TRUE(c.parts().compare.isSpread());
    // Index 1 is "Clear Compare (NQ)" in this menu. The menu was built before the spread was
    // switched on, and its actions still work on the chart as it is now.
    menu->actions().at(1)->trigger();
    EXPECT_TRUE(c.parts().compare.symbol().isEmpty());
}

} // namespace
} // namespace veltrane
