// The overview board: tiles laid out over the panel, each coloured by the change against
// the previous day's close, read from the engine's bars registry as the bar feed filled it
// from the backend stand-in; clicks, outlines and the freshness records of each paint.
#include "panels/framework/OverviewWindow.h"

#include "engine/EngineHandle.h"
#include "marketdata/BarFeed.h"
#include "marketdata/DepthBook.h"
#include "marketdata/SymbolBus.h"
#include "ui/Fnv1a64.h"
#include "ui/UiPalette.h"
#include "zorevav/DataFreshness.h"

#include "BackendStandin.h"
#include "StandinOnLoopback.h"
#include "FrameworkTestSupport.h"

#include <QImage>
#include <QMouseEvent>
#include <QSet>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace veltrane {
namespace {

// 2024-07-02 13:00:00 UTC.
constexpr int64_t kOverviewNowSec = 1'719'925'200;
// Bar times are mostly given in seconds while the clocks and freshness records use milliseconds,
// so both forms of the same instant are needed.
constexpr int64_t kOverviewNowMs = kOverviewNowSec * 1000;
constexpr int64_t kDaySec = 86'400;
// An antialiased line pixel is mostly its colour; the sparkline's fill is far fainter.
constexpr int kLineTolerance = 60;

// Holds just what the tests vary. High and low are derived in barsOf, and the volume has a default
// so that most cases can omit it.
struct BarSpec {
    int64_t time;
    double open;
    double close;
    double volume = 1000;
};

// High and low are the larger and smaller of open and close, so the bars have no wicks and their
// range follows from the two prices given.
std::vector<EngineBar> barsOf(const std::vector<BarSpec>& specs)
{
    std::vector<EngineBar> bars;
    for (const BarSpec& s : specs)
        bars.push_back({s.time, s.open, std::max(s.open, s.close), std::min(s.open, s.close), s.close, s.volume, 0, 0});
    return bars;
}

// Sixteen one-minute bars of one UTC day, closing from `first` by `step`, the last one
// opening at `lastOpen`.
std::vector<EngineBar> sameDayBars(double first, double step, double lastOpen)
{
    std::vector<BarSpec> specs;
    // The bars run from 12:44 to 12:59 UTC, well inside one day, so there is no earlier day's
    // close to compare with.
    const int64_t start = kOverviewNowSec - 16 * 60;
    for (int i = 0; i < 16; ++i) {
        const double close = first + step * i;
        // Each bar but the last opens at the previous close. With first 110, step -1 and lastOpen
        // 94, the closes fall from 110 to 95, yet the last bar itself rises from 94 to 95.
        specs.push_back({start + i * 60, i == 15 ? lastOpen : close - step, close});
    }
    return barsOf(specs);
}

// rgb() leaves out the alpha channel, so a colour read from an image compares equal to a palette
// colour with the same red, green and blue.
bool sameRgb(const QColor& a, const QColor& b)
{
    return a.rgb() == b.rgb();
}

// The tolerance applies to red, green and blue separately, not to their sum, so one channel that
// is far off is enough to reject a pixel.
bool nearColour(const QColor& a, const QColor& b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
           && std::abs(a.blue() - b.blue()) <= tolerance;
}

class OverviewWindowTest : public ::testing::Test {
protected:
    OverviewWindowTest()
    {
        testing_support::frameworkTestApp();
        clearSeries();
    }

    // Empties the series again and takes back the clock that the freshness test pins, so neither
    // carries over into a later test.
    ~OverviewWindowTest() override
    {
        clearSeries();
        setDepthClockMs(0);
    }

    void clearSeries()
    {
        // Ingesting an empty list under a symbol's hash is how the fixture removes that symbol's
        // bars.
        for (const QString& symbol : OverviewWindow::defaultSymbols())
            engine.ingestBars(fnv1a64(symbol), {});
    }

    // Series are keyed by the hash of the symbol, the same key getRecentBars is asked for. Tests
    // that put one symbol repeatedly rely on the new list replacing the old one.
    void put(const QString& symbol, const std::vector<EngineBar>& bars)
    {
        engine.ingestBars(fnv1a64(symbol), bars);
    }

    // grab() renders the widget without showing it. Tests call this before they read tileHits(),
    // so the rectangles belong to the size that was just painted.
    QImage paint(OverviewWindow& w, QSize size = {1000, 600})
    {
        w.resize(size);
        return w.grab().toImage();
    }

    const OverviewWindow::TileHit& tileOf(const OverviewWindow& w, const QString& symbol)
    {
        for (const OverviewWindow::TileHit& hit : w.tileHits())
            if (hit.symbol == symbol)
                return hit;
        // A reference has to be returned even when the symbol has no tile, so a static empty hit
        // stands behind the recorded failure.
        static const OverviewWindow::TileHit none;
        ADD_FAILURE() << "no tile " << symbol.toStdString();
        return none;
    }

    // The triangle's centre: fully inside it, up or down.
    static QColor triangleCentre(const QImage& image, const QRect& tile)
    {
        return image.pixelColor(tile.right() - 9, tile.top() + 11);
    }

    // Inside the upward triangle only: near its base, left of the centre.
    static QColor triangleBaseLeft(const QImage& image, const QRect& tile)
    {
        // A downward triangle is narrow at this height, so the point lies outside it and shows the
        // panel background. Together with the centre pixel this tells the two directions apart.
        return image.pixelColor(tile.right() - 12, tile.top() + 13);
    }

    // Pixels of the sparkline's rectangle close to `colour`.
    static int sparklinePixels(const QImage& image, const QRect& tile, const QColor& colour)
    {
        int count = 0;
        // The rows start 53 below the top and stop 14 short of the bottom. A tile 79 high gives
        // eleven rows, and one of 68 or less gives none, so the count is then 0.
        for (int y = tile.top() + 53; y < tile.bottom() - 14; ++y)
            for (int x = tile.left() + 8; x < tile.right() - 8; ++x)
                count += nearColour(image.pixelColor(x, y), colour, kLineTolerance) ? 1 : 0;
        return count;
    }

    static int colouredPixels(const QImage& image, const QRect& area, const QColor& colour)
    {
        int count = 0;
        // QRect's right and bottom are the last pixels inside the rectangle, hence the inclusive
        // comparisons.
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                count += nearColour(image.pixelColor(x, y), colour, kLineTolerance) ? 1 : 0;
        return count;
    }

    static void click(OverviewWindow& w, const QPoint& at, Qt::MouseButton button = Qt::LeftButton)
    {
        // A press alone is sent straight to the widget, with no release, so selection is expected
        // to happen on the press. This also works on a window that was not shown.
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), QPointF(w.mapToGlobal(at)), button, button,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(&w, &press);
    }

    // The windows under test hold raw pointers to these two. They are locals of the test bodies,
    // so they are gone before the fixture's members are destroyed.
    EngineHandle engine;
    SymbolBus bus;
};

TEST_F(OverviewWindowTest, TilesFromTheStandinShowTheirChangeColourAndSparkline)
{
    // The tapes trade for two hours before the panel looks, so today's bars have moved.
    int64_t clockMs = kOverviewNowMs - 2 * 3'600'000;
    standin::StandinOptions options;
    // The lambda reads clockMs by reference, so assigning the variable later moves the market's
    // time.
    options.clockMs = [&clockMs] { return clockMs; };
    testing_support::StandinOnLoopback backend;
    ASSERT_TRUE(backend.startStandinUnpointed(options));
    // A symbol without a tape would otherwise show up just as a timeout in the wait for bars
    // below.
    for (const QString& symbol : OverviewWindow::defaultSymbols())
        ASSERT_NE(backend.standin().market().tape(symbol), nullptr) << symbol.toStdString();
    // Moves the clock on two hours, then has the market catch up, so that prices have changed
    // before the feed asks for bars.
    clockMs = kOverviewNowMs;
    backend.standin().market().advance();
    BarFeed feed(&engine);
    // The address, token and clock are in place before refreshTick() starts the first requests.
    feed.setBaseUrlProvider([&] { return backend.standinAddress(); });
    feed.setTokenProvider([] { return QString(); });
    feed.setClock([] { return kOverviewNowMs; });
    feed.addSymbols(OverviewWindow::defaultSymbols());
    feed.refreshTick();
    // True once every default symbol has at least one bar. One missing series keeps the wait
    // going.
    const auto filled = [&] {
        for (const QString& symbol : OverviewWindow::defaultSymbols())
            if (engine.getRecentBars(1, fnv1a64(symbol)).empty())
                return false;
        return true;
    };
    // qWaitFor keeps the event loop running, which lets the replies be handled; it gives up after
    // ten seconds.
    ASSERT_TRUE(QTest::qWaitFor(filled, 10000));

    OverviewWindow w(&engine, &bus);
    const QImage image = paint(w);
    ASSERT_EQ(w.tileHits().size(), 20u);
    const UiPalette& p = uiPalette();
    QSet<bool> directions;
    for (const OverviewWindow::TileHit& hit : w.tileHits()) {
        SCOPED_TRACE(hit.symbol.toStdString());
        const std::vector<EngineBar> bars = engine.getRecentBars(16, fnv1a64(hit.symbol));
        // The line after next reads the bar before the last one, so two bars are a precondition.
        ASSERT_GE(bars.size(), 2u);
        // Daily bars: the reference is the day before's close.
        const bool up = bars.back().close >= bars[bars.size() - 2].close;
        // The set reaches size 2 only if at least one tile rose and one fell, so the colour checks
        // cannot pass on a single direction.
        directions.insert(up);
        const QColor tileColour = up ? p.positive : p.negative;
        EXPECT_TRUE(sameRgb(triangleCentre(image, hit.rect), tileColour));
        EXPECT_TRUE(sameRgb(triangleBaseLeft(image, hit.rect), up ? tileColour : p.panelBackground));
        EXPECT_GT(sparklinePixels(image, hit.rect, tileColour), 20) << "a sparkline in the tile's colour";
    }
    EXPECT_EQ(directions.size(), 2) << "the seeded tapes move both ways";
    EXPECT_EQ(w.tileHits()[0].symbol, QStringLiteral("ES"));
    EXPECT_EQ(w.tileHits()[19].symbol, QStringLiteral("AMZN"));
}

TEST_F(OverviewWindowTest, TheReferenceIsTheEarlierDaysCloseElseTheLastOpen)
{
    const UiPalette& p = uiPalette();
    struct Case {
        const char* name;
        std::vector<EngineBar> bars;
        bool up;
    };
    // Integer division drops the time of day: 1,719,925,200 / 86,400 gives 19,906 whole days,
    // which is 1,719,878,400, the start of 2 July.
    const int64_t midnight = kOverviewNowSec / kDaySec * kDaySec;
    // The midnight cases are chosen so that the last bar's own direction gives the wrong answer.
    // In the first it rises from 104 to 105 but is below yesterday's 110, so the tile is down. In
    // the milliseconds case it falls from 101 to 100.5 but is above 100, so the tile is up. No
    // change counts as up, and a reference of 0 must not upset a relative change.
    const Case cases[] = {
        // Falling all day, but the last bar closes above its own open.
        {"one UTC day: the last bar's open", sameDayBars(110, -1, 94), true},
        {"one UTC day, last bar down", sameDayBars(100, 1, 116), false},
        {"across midnight: yesterday's last close",
         barsOf({{midnight - 120, 100, 109}, {midnight - 60, 109, 110}, {midnight + 60, 100, 104}, {midnight + 120, 104, 105}}),
         false},
        {"across midnight in milliseconds",
         barsOf({{(midnight - 60) * 1000, 100, 100}, {(midnight + 60) * 1000, 100, 101}, {(midnight + 120) * 1000, 101, 100.5}}),
         true},
        {"a change of exactly 0", barsOf({{midnight - 60, 50, 50}, {midnight + 60, 49, 50}}), true},
        {"one bar, down from its open", barsOf({{midnight + 60, 10, 9}}), false},
        {"a reference of 0", barsOf({{midnight + 60, 0, 3}}), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        put(QStringLiteral("GC"), c.bars);
        OverviewWindow w(&engine, &bus);
        const QImage image = paint(w);
        const QRect tile = tileOf(w, QStringLiteral("GC")).rect;
        const QColor colour = c.up ? p.positive : p.negative;
        EXPECT_TRUE(sameRgb(triangleCentre(image, tile), colour));
        EXPECT_TRUE(sameRgb(triangleBaseLeft(image, tile), c.up ? colour : p.panelBackground)) << "the triangle's way";
        // A single bar gives no line to draw, so the sparkline is checked from two bars on.
        if (c.bars.size() >= 2) {
            EXPECT_GT(sparklinePixels(image, tile, colour), 20);
        }
        // A symbol without bars has no triangle.
        EXPECT_TRUE(sameRgb(triangleCentre(image, tileOf(w, QStringLiteral("SI")).rect), p.panelBackground));
    }
}

TEST_F(OverviewWindowTest, UnreadableBarsAreLeftOutAndNoEngineMeansNoData)
{
    const UiPalette& p = uiPalette();
    const double nan = std::nan("");
    // CL's newest bar has no usable close and is dropped, so the tile falls back to the older bar,
    // up from 70 to 72. HG's one bar has no usable open, which leaves that tile without data.
    put(QStringLiteral("CL"), barsOf({{kOverviewNowSec - kDaySec, 70, 72}, {kOverviewNowSec, 72, nan}}));
    put(QStringLiteral("HG"), barsOf({{kOverviewNowSec, nan, 4}}));
    OverviewWindow w(&engine, &bus);
    const QImage image = paint(w);
    EXPECT_TRUE(sameRgb(triangleCentre(image, tileOf(w, QStringLiteral("CL")).rect), p.positive))
        << "the day before's bar alone: up from its open";
    EXPECT_TRUE(sameRgb(triangleCentre(image, tileOf(w, QStringLiteral("HG")).rect), p.panelBackground));

    // ES has rising bars in the engine, so its blank tile in the second window comes from the
    // missing engine and not from missing data.
    put(QStringLiteral("ES"), sameDayBars(100, 1, 100));
    OverviewWindow blind(nullptr, &bus);
    const QImage dark = paint(blind);
    // The layout does not depend on data: all twenty tiles are there without an engine.
    ASSERT_EQ(blind.tileHits().size(), 20u);
    for (const OverviewWindow::TileHit& hit : blind.tileHits())
        EXPECT_TRUE(sameRgb(triangleCentre(dark, hit.rect), p.panelBackground)) << hit.symbol.toStdString();
}

TEST_F(OverviewWindowTest, TheGridFillsThePanelRowByRow)
{
    struct Case {
        const char* name;
        QSize size;
        int columns;
        int rows;
        std::vector<int> heights;
    };
    // Twenty tiles in 6 columns need 4 rows, and 600 less the 22 pixel header is 578, or 144.5 a
    // row. In 3 columns they need 7 rows, and 338 / 7 is about 48.3. Rows therefore differ by one
    // pixel.
    const Case cases[] = {
        {"1000 px wide", {1000, 600}, 6, 4, {144, 145}},
        {"the minimum size", {540, 360}, 3, 7, {48, 49}},
    };
    const UiPalette& p = uiPalette();
    // The last close is 2215, above its open of 2210, so RTY is drawn in the positive colour.
    put(QStringLiteral("RTY"), sameDayBars(2200, 1, 2210));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OverviewWindow w(&engine, &bus);
        const QImage image = paint(w, c.size);
        ASSERT_EQ(w.tileHits().size(), 20u);
        // Distinct left edges count the columns and distinct top edges count the rows, without
        // assuming any tile width.
        QSet<int> lefts;
        QSet<int> tops;
        for (const OverviewWindow::TileHit& hit : w.tileHits()) {
            lefts.insert(hit.rect.left());
            tops.insert(hit.rect.top());
            EXPECT_TRUE(std::find(c.heights.begin(), c.heights.end(), hit.rect.height()) != c.heights.end())
                << hit.rect.height();
        }
        EXPECT_EQ(lefts.size(), c.columns);
        EXPECT_EQ(tops.size(), c.rows);
        EXPECT_EQ(w.tileHits().front().rect.topLeft(), QPoint(0, 22)) << "below the header";
        // The uneven row heights have to add up to the full height, so the last row ends on the
        // panel's last pixel with no strip left over.
        EXPECT_EQ(w.tileHits().back().rect.bottom(), c.size.height() - 1);
        // RTY is the third tile: tiles this low have no room for its sparkline, which would
        // spill into the empty tile below.
        const QRect rty = w.tileHits()[2].rect;
        // Adding the number of columns to index 2 gives the tile directly under RTY. It has no
        // bars, so any positive colour found there was drawn by its neighbour.
        const QRect below = w.tileHits()[size_t(2 + c.columns)].rect;
        EXPECT_EQ(colouredPixels(image, below, p.positive), 0);
        if (rty.height() >= 79) {
            EXPECT_GT(sparklinePixels(image, rty, p.positive), 20);
        }
    }

    // The unfilled end of the last row stays background.
    OverviewWindow w(&engine, &bus);
    // The last row holds two tiles of six, so 200 pixels right of the second one is still inside
    // the panel but belongs to no tile.
    const QImage image = paint(w);
    const QRect last = w.tileHits().back().rect;
    EXPECT_TRUE(sameRgb(image.pixelColor(last.right() + 200, last.center().y()), p.appBackground));
}

TEST_F(OverviewWindowTest, AClickMakesTheTileActiveAndOutlinesIt)
{
    const UiPalette& p = uiPalette();
    OverviewWindow w(&engine, &bus);
    QImage image = paint(w);
    const QRect vix = tileOf(w, QStringLiteral("VIX")).rect;
    // A point halfway down the tile's left edge, where the outline runs and no text or sparkline
    // interferes.
    const QPoint edge(vix.left(), vix.center().y());
    EXPECT_FALSE(sameRgb(image.pixelColor(edge), p.magenta));

    // y = 10 lies in the 22 pixel header, above the first row of tiles.
    click(w, QPoint(300, 10));
    click(w, vix.center(), Qt::RightButton);
    EXPECT_TRUE(bus.symbol().isEmpty()) << "the header and another button select nothing";

    // Taken before the click, so the next grab must account for exactly one more regeneration.
    const int regenerations = w.regenCount();
    // bottomRight() is the last pixel inside the rectangle, so a hit test that excluded the far
    // edges would miss it.
    click(w, vix.bottomRight());
    EXPECT_EQ(bus.symbol(), QStringLiteral("VIX")) << "edges count";
    image = w.grab().toImage();
    EXPECT_EQ(w.regenCount(), regenerations + 1);
    EXPECT_TRUE(sameRgb(image.pixelColor(edge), p.magenta));
    const QRect es = tileOf(w, QStringLiteral("ES")).rect;
    EXPECT_FALSE(sameRgb(image.pixelColor(es.left(), es.center().y()), p.magenta));

    // The bus keeps BTC as its perpetual; the BTC tile is still the one outlined.
    const QRect btc = tileOf(w, QStringLiteral("BTC")).rect;
    click(w, btc.center());
    EXPECT_EQ(bus.symbol(), QStringLiteral("BTC-PERP"));
    image = w.grab().toImage();
    // Its left edge is the body's frame: the top edge shows the outline.
    EXPECT_TRUE(sameRgb(image.pixelColor(btc.center().x(), btc.top()), p.magenta));
    // ETH-PERP shares the suffix with the bus symbol BTC-PERP, so the outline has to be matched on
    // the base.
    const QRect eth = tileOf(w, QStringLiteral("ETH-PERP")).rect;
    EXPECT_FALSE(sameRgb(image.pixelColor(eth.center().x(), eth.top()), p.magenta)) << "another base";
    EXPECT_FALSE(sameRgb(image.pixelColor(edge), p.magenta)) << "the VIX tile lets go";

    // Without a bus a click only repaints.
    OverviewWindow alone(&engine, nullptr);
    image = paint(alone);
    click(alone, tileOf(alone, QStringLiteral("VIX")).rect.center());
    image = alone.grab().toImage();
    // One regeneration for the first paint and one for the grab after the click. The edge point is
    // reused because this window has the same size and layout.
    EXPECT_EQ(alone.regenCount(), 2);
    EXPECT_FALSE(sameRgb(image.pixelColor(edge), p.magenta));
}

TEST_F(OverviewWindowTest, EachPaintRecordsHowFreshTheBarsAre)
{
    // Pins the clock that the ages are measured against, so the limits in the cases do not depend
    // on when the test runs.
    setDepthClockMs(kOverviewNowMs);
    const QString key = QStringLiteral("NG");
    struct Case {
        const char* name;
        FreshnessEntry before;
        int64_t lastBarTime;
        FreshnessEntry after;
    };
    const int64_t nowMs = kOverviewNowMs;
    // An empty entry stands for no record. A bar 1 s ahead is accepted and one 3 s ahead is
    // ignored. A live print keeps its place at 5 s old and loses it at 11 s. In the last case the
    // bar is 1000 ms old and the record 100 ms, so the newer record stays.
    const Case cases[] = {
        {"3 s ahead of the clock", {}, kOverviewNowSec + 3, {}},
        {"1 s ahead", {}, kOverviewNowSec + 1, {nowMs + 1000, FreshnessKind::EngineBars, 60'000}},
        {"in milliseconds", {}, nowMs - 500, {nowMs - 500, FreshnessKind::EngineBars, 60'000}},
        {"a live print 5 s ago holds", {nowMs - 5000, FreshnessKind::LiveTick, 0}, kOverviewNowSec - 1,
         {nowMs - 5000, FreshnessKind::LiveTick, 0}},
        {"a live print 11 s ago gives way", {nowMs - 11'000, FreshnessKind::LiveTick, 0}, kOverviewNowSec - 1,
         {nowMs - 1000, FreshnessKind::EngineBars, 60'000}},
        {"an older bar changes nothing", {nowMs - 100, FreshnessKind::EngineBars, 1000}, kOverviewNowSec - 1,
         {nowMs - 100, FreshnessKind::EngineBars, 1000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The starting record is written into the shared table before the paint, which may then
        // replace it or leave it alone.
        freshnessEntryFor(symbolFreshness(), key) = c.before;
        // Present times are about 1.7 billion in seconds and 1.7 trillion in milliseconds, so a
        // limit of 100 billion separates them. The step keeps the bars one minute apart in either
        // unit.
        const bool ms = c.lastBarTime > 100'000'000'000;
        const int64_t step = ms ? 60'000 : 60;
        put(key, barsOf({{c.lastBarTime - step, 3, 3.1}, {c.lastBarTime, 3.1, 3.2}}));
        OverviewWindow w(&engine, &bus);
        // Painting is what updates the record, so the entry is read after this call.
        paint(w);
        const FreshnessEntry entry = symbolFreshness().entry(key);
        EXPECT_EQ(entry.lastUpdateMs, c.after.lastUpdateMs);
        EXPECT_EQ(entry.kind, c.after.kind);
        EXPECT_EQ(entry.cadenceMs, c.after.cadenceMs);
    }
    // The table is shared beyond this test, so the last case's record is removed.
    freshnessEntryFor(symbolFreshness(), key) = {};
}

TEST_F(OverviewWindowTest, ItTicksTwiceASecondOnlyWhileShown)
{
    OverviewWindow w(&engine, &bus);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Overview"));
    EXPECT_EQ(w.minimumSize(), QSize(540, 360));
    // With this attribute Qt does not clear the background first, so the widget's paint has to
    // cover every pixel, including the empty cells after the last tile.
    EXPECT_TRUE(w.testAttribute(Qt::WA_OpaquePaintEvent));
    // Constructing the window must not start the timer; showing it does, and hiding it stops it
    // again.
    EXPECT_FALSE(w.isTicking());
    w.show();
    EXPECT_TRUE(w.isTicking());
    EXPECT_EQ(w.findChild<QTimer*>()->interval(), 500);
    w.hide();
    EXPECT_FALSE(w.isTicking());
}

} // namespace
} // namespace veltrane
