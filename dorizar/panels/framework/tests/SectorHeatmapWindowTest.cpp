/*
 * Checks how a sector's recent bars become a percentage change and how the heatmap window shows
 * those changes as ordered, coloured, clickable tiles. The plain test hands bars straight to
 * sectorChangeOf; the fixture tests put bars into an engine under a sector's proxy symbol, let
 * refreshTiles read them, then inspect the tile list, painted texts, pixels or the symbol bus. The
 * window's clock and bar reader are replaceable, so the tests drive ages, flashes and failed reads
 * themselves. Tile rectangles are read after a paint, and a tile's index is looked up by sector
 * because the list is ordered by size of move.
 */
#include "panels/framework/SectorHeatmapWindow.h"

#include "engine/EngineError.h"
#include "engine/EngineHandle.h"
#include "marketdata/SymbolBus.h"
#include "panels/framework/SectorProxySymbols.h"
#include "ui/Fnv1a64.h"
#include "ui/PaintedTexts.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include "FrameworkTestSupport.h"
#include "PaintRecording.h"

#include <QImage>
#include <QScopeGuard>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace veltrane {
namespace {

using testing_support::paintedTexts;

// Day 20'000 after the epoch is a Friday, so one day later is a Saturday and two days later a
// Sunday. The weekend cases of the change test rest on this; another day number would change what
// they check.
constexpr int64_t kHeatmapTestDay = 20'000;
constexpr int64_t kHeatmapTestDayS = kHeatmapTestDay * 86'400;
// One hour after the start of the test day. Bars stamped at the start of that day are therefore
// 3600 s old, which is the age the header texts expect.
constexpr int64_t kHeatmapTestNowMs = (kHeatmapTestDayS + 3600) * 1000;
constexpr double kHeatmapNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kHeatmapInf = std::numeric_limits<double>::infinity();

// A flat bar: all four prices equal the close, so a test's outcome can only come from the close
// and the time. The time is passed through unscaled, which lets the cases give seconds or
// milliseconds.
EngineBar heatmapBar(int64_t time, double close)
{
    return {.time = time, .open = close, .high = close, .low = close, .close = close, .volume = 1.0, .aux1 = 0.0,
            .aux2 = 0.0};
}

// Yesterday's close, then today's close at the start of the day.
std::vector<EngineBar> twoDays(double yesterday, double today)
{
    // The change these two bars stand for is (today - yesterday) / yesterday in percent:
    // twoDays(1.0, 0.875) is -12.5 %. Bars go oldest first.
    return {heatmapBar(kHeatmapTestDayS - 86'400, yesterday), heatmapBar(kHeatmapTestDayS, today)};
}

// The dark theme's three heat stops, channels truncated as the scale does.
QColor expectedHeat(double t)
{
    // Position 0 is the largest fall, 0.5 no change and 1 the largest rise. With a spread of 25 %,
    // a change of -12.5 % sits at 0.25 and +12.5 % at 0.75.
    const QColor low(90, 24, 26);
    const QColor middle(18, 18, 22);
    const QColor high(22, 50, 94);
    const auto mix = [](const QColor& a, const QColor& b, double f) {
        // The cast cuts the fraction off instead of rounding. The tile test compares colours
        // exactly, so rounding here could put a channel off by one.
        const auto channel = [f](int x, int y) { return static_cast<int>(x + (y - x) * f); };
        return QColor(channel(a.red(), b.red()), channel(a.green(), b.green()), channel(a.blue(), b.blue()));
    };
    // Each half is stretched to its own 0..1 range. For t = 0.25 the red channel is 90 + (18 - 90)
    // * 0.5 = 54; at t = 0.5 the second branch returns the middle stop unchanged.
    return t < 0.5 ? mix(low, middle, 2 * t) : mix(middle, high, 2 * (t - 0.5));
}

// Gives each test an engine whose proxy series start empty, a bus with no symbol and a clock that
// stands still until the test moves nowMs. Members are built before the constructor body and
// destroyed after the destructor body, so clearProxies can use the engine in both.
class SectorHeatmapWindowTest : public ::testing::Test {
protected:
    SectorHeatmapWindowTest()
    {
        // The application must exist before a test builds a widget. Theme mode 0 is the dark
        // theme, whose colours expectedHeat and the surface constants spell out.
        testing_support::frameworkTestApp();
        setThemeMode(0);
        clearProxies();
    }
    ~SectorHeatmapWindowTest() override { clearProxies(); }

    // Replaces the bars of every proxy symbol with none. It runs before and after each test, so a
    // sector that a test doesn't ingest shows an invalid tile whatever ran earlier.
    void clearProxies() const
    {
        for (const QString& symbol : sectorProxySymbols())
            engine.ingestBars(fnv1a64(symbol), {});
    }

    void ingest(const char* sector, const std::vector<EngineBar>& bars) const
    {
        // The tag leads to the proxy symbol, and the symbol's hash is the series id: "Tech" stands
        // for NQ, for example. A tag the map lacks would give an empty symbol, so the tags must be
        // spelled as the window lists them.
        engine.ingestBars(fnv1a64(sectorProxySymbols().value(QLatin1String(sector))), bars);
    }

    // Builds a window that has read its tiles twice: once in its constructor and once here, after
    // the test clock is in place. The second read sees the same bars, so it starts no flash.
    std::unique_ptr<SectorHeatmapWindow> makeWindow(int width = 600, int height = 420)
    {
        auto window = std::make_unique<SectorHeatmapWindow>(&engine, &bus);
        // The clock reads nowMs through the fixture, so a test can age a window that already
        // exists by adding to nowMs. The window must not outlive the fixture.
        window->clock = [this] { return nowMs; };
        window->resize(width, height);
        window->refreshTiles();
        return window;
    }

    static QImage render(SectorHeatmapWindow& window)
    {
        QImage image(window.size(), QImage::Format_ARGB32);
        // White occurs in none of the expected dark colours, so a spot the window left unpainted
        // would fail a colour check.
        image.fill(Qt::white);
        window.render(&image);
        return image;
    }

    // A point of the tile's fill clear of its texts and border.
    static QColor tileFill(const QImage& image, const QRect& cell)
    {
        return image.pixelColor(cell.right() - 6, cell.top() + cell.height() / 2);
    }

    // Finds a sector's place in the ordered list; the same index selects its rectangle in
    // tileRects. The place can change with a refresh, so look it up after the last one. Returns -1
    // for a sector that isn't listed.
    static int indexOf(const SectorHeatmapWindow& window, const char* sector)
    {
        const std::vector<SectorTile>& tiles = window.tileList();
        for (size_t i = 0; i < tiles.size(); ++i) {
            if (tiles[i].sector == QLatin1String(sector))
                return static_cast<int>(i);
        }
        return -1;
    }

    EngineHandle engine;
    SymbolBus bus;
    int64_t nowMs = kHeatmapTestNowMs;
};

// Needs neither application nor engine, since sectorChangeOf works on the bars alone. No value at
// all means the sector can't be shown, while 0.0 is a valid, flat result.
TEST(SectorChangeTest, ComparesTheLastBarWithTheLastCloseOfAnEarlierDay)
{
    struct Case {
        const char* name;
        std::vector<EngineBar> bars;
        std::optional<double> change;
        // Compared only when a change is expected; the cases without one carry 0 as filler.
        int64_t asOfMs;
        bool tradesEveryDay = false;
    };
    const int64_t day = kHeatmapTestDayS;
    // Tuesday 2024-12-24 and Wednesday the 25th, a holiday.
    const int64_t christmasEve = 20'081 * int64_t(86'400);
    // Closes are mostly binary fractions such as 1.25 and 0.875, which keeps the percentages
    // exact. In "last close of the earlier day" the reference is the 1.0 at day - 100, not the
    // older 9.0, so 1.5 gives +50 %. The holiday case folds the 25th into the 24th and compares
    // 2.5 with the 23rd's 1.0, giving +150 % rather than +25 %. The last case cuts the smallest
    // int64_t to whole seconds toward zero; multiplying it by 1000 would overflow.
    const Case cases[] = {
        {"no bars", {}, std::nullopt, 0},
        {"two days", {heatmapBar(day - 86'400, 1.0), heatmapBar(day + 60, 1.25)}, 25.0, (day + 60) * 1000},
        {"last close of the earlier day",
         {heatmapBar(day - 90'000, 9.0), heatmapBar(day - 100, 1.0), heatmapBar(day + 10, 2.0),
          heatmapBar(day + 20, 1.5)},
         50.0, (day + 20) * 1000},
        {"one day compares with its first bar",
         {heatmapBar(day, 2.0), heatmapBar(day + 10, 9.0), heatmapBar(day + 20, 2.5)}, 25.0, (day + 20) * 1000},
        {"23:59:59 then midnight", {heatmapBar(day - 1, 1.0), heatmapBar(day, 0.75)}, -25.0, day * 1000},
        {"ms times, as-of in whole seconds",
         {heatmapBar((day - 86'400) * 1000 + 5, 1.0), heatmapBar(day * 1000 + 999, 1.125)}, 12.5, day * 1000},
        {"1e12 itself is seconds", {heatmapBar(1'000'000'000'000, 1.0)}, 0.0, int64_t(1'000'000'000'000) * 1000},
        {"reference of zero gives no change", {heatmapBar(day - 86'400, 0.0), heatmapBar(day, 5.0)}, 0.0, day * 1000},
        {"negative reference gives no change", {heatmapBar(day - 86'400, -3.0), heatmapBar(day, 5.0)}, 0.0,
         day * 1000},
        {"NaN last close", {heatmapBar(day - 86'400, 1.0), heatmapBar(day, kHeatmapNaN)}, std::nullopt, 0},
        {"infinite reference", {heatmapBar(day - 86'400, kHeatmapInf), heatmapBar(day, 1.0)}, std::nullopt, 0},
        {"infinite last close", {heatmapBar(day - 86'400, 1.0), heatmapBar(day, kHeatmapInf)}, std::nullopt, 0},
        {"overflowing change", {heatmapBar(day - 86'400, 1e-300), heatmapBar(day, 1e300)}, std::nullopt, 0},
        // Friday's session against Thursday's close: the tape's Saturday bar belongs to Friday.
        {"a Saturday bar counts toward Friday",
         {heatmapBar(day - 86'400, 1.0), heatmapBar(day, 1.25), heatmapBar(day + 86'400, 1.5)}, 50.0,
         (day + 86'400) * 1000},
        {"a Sunday bar too", {heatmapBar(day - 86'400, 1.0), heatmapBar(day + 2 * 86'400, 0.5)}, -50.0,
         (day + 2 * 86'400) * 1000},
        {"a holiday's bar counts toward the day before",
         {heatmapBar(christmasEve - 86'400, 1.0), heatmapBar(christmasEve, 2.0), heatmapBar(christmasEve + 86'400, 2.5)},
         150.0, (christmasEve + 86'400) * 1000},
        {"a market trading every day keeps its Saturday",
         {heatmapBar(day - 86'400, 1.0), heatmapBar(day, 1.25), heatmapBar(day + 86'400, 1.5)}, 20.0,
         (day + 86'400) * 1000, true},
        {"time far below the epoch", {heatmapBar(std::numeric_limits<int64_t>::min(), 1.0)}, 0.0,
         std::numeric_limits<int64_t>::max() / 1000 * -1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<SectorChange> change = sectorChangeOf(c.bars, c.tradesEveryDay);
        // Fatal on a mismatch, because the lines below dereference both optionals. When both are
        // empty there is nothing more to compare.
        ASSERT_EQ(change.has_value(), c.change.has_value());
        if (!change)
            continue;
        EXPECT_DOUBLE_EQ(change->changePct, *c.change);
        EXPECT_EQ(change->asOfMs, c.asOfMs);
    }
}

TEST_F(SectorHeatmapWindowTest, TilesTakeTheHeatColourOfTheirChange)
{
    struct Case {
        const char* sector;
        std::vector<EngineBar> bars;
        QColor fill;  // the heat colour, or the surface colour of an invalid tile
        bool valid;
    };
    const QColor surface(0x0a, 0x0a, 0x0c);
    // The same two days in milliseconds. Times above 1e12 are taken as milliseconds, so this
    // series must colour its tile like the one in seconds.
    const std::vector<EngineBar> msBars = {heatmapBar((kHeatmapTestDayS - 86'400) * 1000, 1.0),
                                           heatmapBar(kHeatmapTestDayS * 1000, 1.25)};
    // One case for each of the eleven sectors. The largest move is 25 %, so +25 % and -25 % reach
    // the two ends of the scale. Rates starts from a reference of zero: it counts as no change and
    // stays valid in the middle colour, unlike the NaN and infinite closes, which make a tile
    // invalid.
    const Case cases[] = {
        {"Index", twoDays(1.0, 1.25), expectedHeat(1.0), true},
        {"Tech", twoDays(1.0, 0.875), expectedHeat(0.25), true},
        {"Vol", twoDays(1.0, 1.125), expectedHeat(0.75), true},
        {"Auto", twoDays(1.0, 1.0), expectedHeat(0.5), true},
        {"Media", twoDays(1.0, 0.75), expectedHeat(0.0), true},
        {"Crypto", {}, surface, false},
        {"Energy", twoDays(1.0, kHeatmapNaN), surface, false},
        {"Metal", twoDays(kHeatmapInf, 1.0), surface, false},
        {"Rates", twoDays(0.0, 4.0), expectedHeat(0.5), true},
        {"FX", msBars, expectedHeat(1.0), true},
        {"Grains", {heatmapBar(kHeatmapTestDayS, 1.0), heatmapBar(kHeatmapTestDayS + 60, 1.125)}, expectedHeat(0.75),
         true},
    };
    for (const Case& c : cases)
        ingest(c.sector, c.bars);
    auto window = makeWindow();
    const QImage image = render(*window);
    ASSERT_EQ(window->tileRects().size(), 11u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sector);
        const int index = indexOf(*window, c.sector);
        ASSERT_GE(index, 0);
        EXPECT_EQ(window->tileList()[size_t(index)].valid, c.valid);
        EXPECT_EQ(tileFill(image, window->tileRects()[size_t(index)]), c.fill);
    }
    // Missing or unusable bars make a tile invalid without counting as a failed feed; only a read
    // that throws leaves a note.
    EXPECT_TRUE(window->feedNoteText().isEmpty());
}

TEST_F(SectorHeatmapWindowTest, LargestMovesComeFirstAndTheHeaderSumsThemUp)
{
    ingest("Index", twoDays(1.0, 1.125));
    ingest("Tech", twoDays(1.0, 0.875));
    ingest("Vol", twoDays(1.0, 1.25));
    ingest("Auto", twoDays(1.0, 1.0005));  // +0.05 exactly counts as flat
    ingest("Rates", twoDays(1.0, 1.0));
    auto window = makeWindow(1000, 500);
    // A question mark marks an invalid tile, so one list comparison checks both order and
    // validity.
    QStringList order;
    for (const SectorTile& tile : window->tileList())
        order << tile.sector + (tile.valid ? QString() : QStringLiteral("?"));
    // Ties keep the tags' order: Index before Tech, then Auto, Rates; invalid tiles last.
    EXPECT_EQ(order, QStringList({"Vol", "Index", "Tech", "Auto", "Rates", "Crypto?", "Energy?", "FX?", "Grains?",
                                  "Media?", "Metal?"}));
    // The average is (25 + 12.5 - 12.5 + 0.05 + 0) / 5 = 5.01 %. Vol and Index count as up and
    // Tech as down; Auto and Rates are flat, so they enter the average but neither count.
    const QStringList texts = paintedTexts(*window);
    for (const char* expected : {"SECTOR HEATMAP", "LIVE · 3600s", "MARKET BREADTH", "Avg 5 sectors",
                                 "+5.01%   2 up / 1 down", "Vol", "+25.00%", "VIX", "-12.50%", "+0.05%", "+0.00%", "-",
                                 "gain", "loss", "daily change% heat (per-day spread +-25.0%) - click a tile to chart it"}) {
        EXPECT_TRUE(texts.contains(QString::fromUtf8(expected))) << expected << "\n"
                                                                   << texts.join(" | ").toStdString();
    }
    // The list counts whole texts, so the minus sign in "-12.50%" isn't taken for a dash. Eleven
    // sectors less the five ingested leave six.
    EXPECT_EQ(texts.count(QStringLiteral("-")), 6) << "one dash per invalid tile";
}

// The summary's up and down counts read in the language shown.
TEST_F(SectorHeatmapWindowTest, TheSummaryReadsInTheLanguageShown)
{
    // The language is global, so it goes back to English on every way out of the test, a failed
    // assertion included.
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    const std::pair<const char*, const char*> cases[] = {
        {"de", "+5.01%   2 steigend / 1 fallend"}, {"ja", "+5.01%   上昇 2 / 下落 1"}, {"ar", "+5.01%   2 صاعدة / 1 هابطة"}};
    ingest("Index", twoDays(1.0, 1.125));
    ingest("Tech", twoDays(1.0, 0.875));
    ingest("Vol", twoDays(1.0, 1.25));
    ingest("Auto", twoDays(1.0, 1.0005));
    ingest("Rates", twoDays(1.0, 1.0));
    for (const auto& [code, summary] : cases) {
        SCOPED_TRACE(code);
        // Set before the window is built, so that both its construction and its painting run in
        // the language under test.
        setLanguage(QString::fromLatin1(code));
        auto window = makeWindow(1000, 500);
        const QStringList texts = paintedTexts(*window);
        // A text may be painted in runs of one script each, right to left in visual order: each
        // word of it is painted.
        const QString painted = texts.join(QString());
        for (const QString& word : QString::fromUtf8(summary).split(u' ', Qt::SkipEmptyParts))
            EXPECT_TRUE(painted.contains(word)) << word.toStdString();
        // Word checks alone wouldn't show that the English summary is gone, since the number and
        // the counts are common to these languages.
        EXPECT_FALSE(texts.contains(QStringLiteral("+5.01%   2 up / 1 down")));
    }
}

// The Arabic summary reads right to left as painted: its signed change, first in the
// sentence, stands at the right end with its sign beside its number, and the counts of
// rising and falling sectors read leftwards from it.
TEST_F(SectorHeatmapWindowTest, TheArabicSummaryReadsRightToLeftWithItsSignedChangeWhole)
{
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    ingest("Index", twoDays(1.0, 1.125));
    ingest("Tech", twoDays(1.0, 0.875));
    ingest("Vol", twoDays(1.0, 1.25));
    ingest("Auto", twoDays(1.0, 1.0005));
    ingest("Rates", twoDays(1.0, 1.0));
    setLanguage(QStringLiteral("ar"));
    auto window = makeWindow(1000, 500);
    // Records where each text lands as well as what it says, since the order on screen can't be
    // told from the texts alone.
    TextPlacingDevice device(window->size());
    window->render(&device);
    const std::vector<PlacedText>& placed = device.placed();
    // Gives the first placed text that contains the part, or end() when none does. The three
    // assertions below must therefore come before the iterators are dereferenced.
    const auto holding = [&](const QString& part) {
        return std::find_if(placed.begin(), placed.end(), [&](const PlacedText& t) { return t.text.contains(part); });
    };
    const auto change = holding(QStringLiteral("+5.01%"));
    const auto rising = holding(QStringLiteral("صاعدة"));
    const auto falling = holding(QStringLiteral("هابطة"));
    ASSERT_NE(change, placed.end()) << "the sign painted with its number and percent";
    ASSERT_NE(rising, placed.end());
    ASSERT_NE(falling, placed.end());
    EXPECT_LT(rising->rect.right(), change->rect.left()) << "the rising count left of the change";
    EXPECT_LT(falling->rect.right(), rising->rect.left()) << "the falling count left of the rising one";
}

TEST_F(SectorHeatmapWindowTest, NothingToReadShowsNoData)
{
    for (const bool withEngine : {false, true}) {
        SCOPED_TRACE(withEngine ? "no bars" : "no engine");
        // Built directly rather than through makeWindow, so the tiles seen are those of the
        // constructor's own read. Without an engine the eleven sectors are still listed, just with
        // no values.
        SectorHeatmapWindow window(withEngine ? &engine : nullptr, &bus);
        window.clock = [this] { return nowMs; };
        window.resize(600, 420);
        EXPECT_EQ(window.tileList().size(), 11u) << "read once at construction";
        const QStringList texts = paintedTexts(window);
        EXPECT_TRUE(texts.contains(QStringLiteral("NO DATA"))) << texts.join(" | ").toStdString();
        EXPECT_TRUE(texts.contains(QStringLiteral("Awaiting sector data...")));
        EXPECT_TRUE(window.tileRects().empty());
        // With no tiles there is nothing to hit, so a click in the body must leave the bus without
        // a symbol.
        QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(100, 100));
        EXPECT_TRUE(bus.symbol().isEmpty());
        // The background is the palette's, the empty body has no tiles.
        EXPECT_EQ(render(window).pixelColor(300, 300), QColor(0x02, 0x02, 0x02));
    }
}

TEST_F(SectorHeatmapWindowTest, AFailedReadShowsItsTileInvalidAndTheHeaderStale)
{
    ingest("Index", twoDays(1.0, 1.25));
    ingest("Tech", twoDays(1.0, 1.125));
    auto window = makeWindow();
    const uint64_t failing = fnv1a64(QStringLiteral("NQ"));
    // Replaces the read for one series and passes the others on to the engine. NQ is Tech's proxy,
    // so one of eleven feeds fails while Index keeps its value.
    window->barsRead = [failing](const EngineHandle& handle, size_t count, uint64_t seriesId) {
        if (seriesId == failing)
            throw EngineError(3, QStringLiteral("getRecentBars: refused"));
        return handle.getRecentBars(count, seriesId);
    };
    window->refreshTiles();
    EXPECT_EQ(window->feedNoteText(), QStringLiteral("1/11 sector feeds unavailable"));
    EXPECT_FALSE(window->tileList()[size_t(indexOf(*window, "Tech"))].valid);
    EXPECT_TRUE(window->tileList()[size_t(indexOf(*window, "Index"))].valid);
    QStringList texts = paintedTexts(*window);
    EXPECT_TRUE(texts.contains(QStringLiteral("STALE"))) << texts.join(" | ").toStdString();

    // Every read failing keeps the last note and time; the body waits for data.
    window->barsRead = [](const EngineHandle&, size_t, uint64_t) -> std::vector<EngineBar> {
        // The lambda names its return type because its body only throws; otherwise the type would
        // be deduced as void and not fit the reader.
        throw EngineError(3, QStringLiteral("getRecentBars: refused"));
    };
    window->refreshTiles();
    EXPECT_EQ(window->feedNoteText(), QStringLiteral("1/11 sector feeds unavailable"));
    EXPECT_EQ(window->asOfTime(), kHeatmapTestDayS * 1000);
    texts = paintedTexts(*window);
    EXPECT_TRUE(texts.contains(QStringLiteral("NO DATA")));

    window->barsRead = [](const EngineHandle& handle, size_t count, uint64_t seriesId) {
        return handle.getRecentBars(count, seriesId);
    };
    // One refresh without failures clears the note, and the header goes from stale back to live.
    window->refreshTiles();
    EXPECT_TRUE(window->feedNoteText().isEmpty());
    EXPECT_TRUE(paintedTexts(*window).contains(QStringLiteral("LIVE · 3600s")));
}

TEST_F(SectorHeatmapWindowTest, ColumnsFollowTheWidth)
{
    for (const auto& [sector, close] : {std::pair{"Index", 1.25}, {"Tech", 1.1}, {"Vol", 0.9}})
        ingest(sector, twoDays(1.0, close));
    struct Case {
        int width;
        int columns;
    };
    // The step lies between 559 and 560 pixels, so both sides of it are tested along with a
    // clearly narrower and a clearly wider window.
    for (const Case c : {Case{420, 3}, Case{559, 3}, Case{560, 4}, Case{900, 4}}) {
        SCOPED_TRACE(c.width);
        auto window = makeWindow(c.width, 420);
        render(*window);
        const std::vector<QRect>& rects = window->tileRects();
        ASSERT_EQ(rects.size(), 11u);
        int columns = 0;
        // Tiles of the first row share the top of tile 0, so the count stops at the first tile of
        // the second row.
        while (columns < int(rects.size()) && rects[size_t(columns)].top() == rects[0].top())
            ++columns;
        EXPECT_EQ(columns, c.columns);
        // QRect::right() is the last pixel inside the rectangle, so a gap of 5 pixels shows as a
        // difference of 6.
        EXPECT_EQ(rects[1].left() - rects[0].right(), 6) << "5-px gaps";
    }
}

TEST_F(SectorHeatmapWindowTest, AChangedValueFlashesInItsDirection)
{
    ingest("Index", twoDays(1.0, 1.25));
    ingest("Tech", twoDays(1.0, 0.75));
    auto window = makeWindow();
    EXPECT_FALSE(window->flashTimerRunning()) << "a first sight never flashes";

    ingest("Index", twoDays(1.0, 1.25 + 1e-9));  // 1e-7 percent: not a change
    window->refreshTiles();
    EXPECT_FALSE(window->flashTimerRunning());

    // Tech goes from -25 % to -50 %, a fall, so the flash takes the negative colour. The test
    // clock hasn't moved, so the next paint shows the flash at its start.
    ingest("Tech", twoDays(1.0, 0.5));
    window->refreshTiles();
    EXPECT_TRUE(window->flashTimerRunning());
    const int tech = indexOf(*window, "Tech");
    QImage image = render(*window);
    const QRect cell = window->tileRects()[size_t(tech)];
    // Tech at -50 % is the low end; the negative red lies over it at alpha 0.09.
    const QColor low = expectedHeat(0.0);
    const QColor red(0xef, 0x44, 0x44);
    const QColor flashed = tileFill(image, cell);
    // Red should be near 90 + (239 - 90) * 0.09 = 103.4. The tolerance allows for the rounding of
    // alpha and of the blended channel.
    EXPECT_NEAR(flashed.red(), low.red() + (red.red() - low.red()) * 0.09, 1.5);
    EXPECT_NEAR(flashed.green(), low.green() + (red.green() - low.green()) * 0.09, 1.5);

    // Moves the test clock just past the end of the flash instead of waiting for it. No refresh
    // happens in between, so the rectangle taken earlier still belongs to Tech.
    nowMs += SectorHeatmapWindow::kFlashMs + 1;
    image = render(*window);
    EXPECT_EQ(tileFill(image, cell), low) << "the flash is over";
    // The timer runs on the event loop, not on the test clock, so events must be processed before
    // it can notice that the flash has ended.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->flashTimerRunning(); }, 2000)) << "the timer stops itself";
}

TEST_F(SectorHeatmapWindowTest, ALeftClickOnATileMakesItsProxyTheActiveSymbol)
{
    ingest("Index", twoDays(1.0, 1.25));
    ingest("Vol", twoDays(1.0, 0.9));
    auto window = makeWindow();
    render(*window);
    // Index moved 25 % and Vol 10 %, so Index (ES) is the first tile and Vol (VIX) the second.
    const QRect first = window->tileRects()[0];
    const QRect second = window->tileRects()[1];
    // The clicks that must do nothing come first, while the bus is still empty; after a successful
    // click they couldn't be told from one that published the same symbol.
    QTest::mouseClick(window.get(), Qt::RightButton, {}, first.center());
    EXPECT_TRUE(bus.symbol().isEmpty()) << "right clicks do nothing";
    // The gap covers right() + 1 to right() + 5, so + 3 is its middle.
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, QPoint(first.right() + 3, first.center().y()));
    EXPECT_TRUE(bus.symbol().isEmpty()) << "the gap between tiles does nothing";
    // The corner pixels belong to the tile: bottomRight() and topLeft() are the outermost points
    // that still count as a hit.
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, second.bottomRight());
    EXPECT_EQ(bus.symbol(), QStringLiteral("VIX"));
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, first.topLeft());
    EXPECT_EQ(bus.symbol(), QStringLiteral("ES"));
}

} // namespace
} // namespace veltrane
