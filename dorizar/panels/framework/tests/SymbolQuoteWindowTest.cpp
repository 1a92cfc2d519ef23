/*
 * Checks the quote tile: the wording and thresholds of its feed status, and the texts, colours and
 * positions it paints from the engine's daily bars and from a bid, ask and quote time set by the
 * test. Most tests ingest bars under a symbol, build a tile on it, render it to an image and look
 * for an expected text at its exact place. The depth clock is held at one moment, so a quote's age
 * is simply that moment less its quoteMs. Tests use symbols of their own where they ingest bars,
 * because the engine stores bars by symbol.
 */
#include "panels/framework/SymbolQuoteWindow.h"

#include "engine/EngineHandle.h"
#include "marketdata/DepthBook.h"
#include "marketdata/InstrumentCatalogue.h"
#include "ui/Fnv1a64.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "zorevav/DataFreshness.h"

#include "FrameworkTestSupport.h"
#include "PaintedTextCheck.h"

#include <QScopeGuard>

#include <gtest/gtest.h>

#include <vector>

namespace veltrane {
namespace {

using testing_support::matchPaintedText;
using testing_support::monoFontAt;
using testing_support::paintedTextWidth;
using testing_support::pixelsOtherThan;
using testing_support::renderPanel;

// The fixed present in milliseconds, while bar times and kQuoteTestDay are in seconds. Conversions
// between the two appear wherever a bar meets the clock.
constexpr int64_t kQuoteTestNowMs = 1'790'000'000'000;
constexpr int64_t kQuoteTestDay = 86400;
// The painted positions below are worked out for this size: right-aligned text ends 10 pixels
// before the right edge, and the volume line sits 8 pixels above the bottom.
constexpr int kQuoteTestWidth = 360;
constexpr int kQuoteTestHeight = 260;
const QColor kQuoteTestBackground{0x0a, 0x0a, 0x0e};

// Daily bars, oldest first, each closing where the next opens.
std::vector<EngineBar> quoteTestBars(const std::vector<double>& closes, double firstOpen)
{
    std::vector<EngineBar> bars;
    // Integer division drops the time of day, so the last bar starts at midnight of the day the
    // clock stands in.
    const int64_t lastDay = kQuoteTestNowMs / 1000 / kQuoteTestDay;
    double open = firstOpen;
    for (std::size_t i = 0; i < closes.size(); ++i) {
        EngineBar bar{};
        // Counts back from the last day: three closes land on lastDay - 2, lastDay - 1 and
        // lastDay. The subtraction is done unsigned but can't go below zero, as i stays under
        // closes.size().
        bar.time = (lastDay - int64_t(closes.size() - 1 - i)) * kQuoteTestDay;
        bar.open = open;
        bar.close = closes[i];
        // High and low just enclose open and close, so the range follows from the closes; a test
        // that needs another range overwrites them afterwards.
        bar.high = std::max(open, closes[i]);
        bar.low = std::min(open, closes[i]);
        bar.volume = 10.0;
        bars.push_back(bar);
        open = closes[i];
    }
    return bars;
}

QColor withAlphaOf(QColor colour, double alpha)
{
    // Adding 0.5 before the cast rounds to the nearest step: 0.55 * 255 = 140.25 gives 140.
    colour.setAlpha(int(alpha * 255.0 + 0.5));
    return colour;
}

// Holds the theme and the depth clock steady for each test. The engine is a member, so tiles built
// on its address must be gone before the fixture is; the tests keep them as locals.
class SymbolQuoteWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The application comes first, since the tests build widgets. The theme must be dark for
        // kQuoteTestBackground to match the painted background.
        testing_support::frameworkTestApp();
        setThemeMode(0);
        setDepthClockMs(kQuoteTestNowMs);
    }
    // The depth clock isn't a member of the fixture and would keep its value after the test, so it
    // is set back to 0 here.
    void TearDown() override { setDepthClockMs(0); }

    // A tile on its own symbol, holding bars in the engine.
    std::unique_ptr<SymbolQuoteWindow> tileWithBars(const QString& symbol, const std::vector<EngineBar>& bars)
    {
        // An empty list leaves the engine untouched, which is how a test gets a tile whose symbol
        // has no bars. The series id is the symbol's hash, the same one setSymbol gives the tile.
        if (!bars.empty())
            engine.ingestBars(fnv1aHashUtf8(symbol), bars);
        auto tile = std::make_unique<SymbolQuoteWindow>(&engine);
        tile->setSymbol(symbol);
        tile->resize(kQuoteTestWidth, kQuoteTestHeight);
        return tile;
    }

    EngineHandle engine;
};

TEST_F(SymbolQuoteWindowTest, FeedStatusWordsAgesAndLinesFollowTheirTables)
{
    // Each pair of neighbours stands on both sides of a unit change, and the age is cut down, not
    // rounded: 59'999 ms is still "59s". 200'000'000 ms is 2.3 days and reads "2d". A negative age
    // means none is known.
    const struct {
        int64_t ageMs;
        const char* text;
    } ages[] = {
        {-1, "\xe2\x80\x94"}, {0, "0s"},      {59'999, "59s"},     {60'000, "1m"},      {3'599'999, "59m"},
        {3'600'000, "1h"},    {86'399'999, "23h"}, {86'400'000, "1d"}, {200'000'000, "2d"},
    };
    for (const auto& c : ages)
        EXPECT_EQ(ageText(c.ageMs), QString::fromUtf8(c.text)) << c.ageMs;

    // A line is state, age and source. NoData drops the other two even when the status carries
    // them, and a source outside the known values is written as a dash.
    const struct {
        FeedStatus status;
        const char* line;
    } lines[] = {
        {{FeedState::NoData, 5000, FeedSource::Book}, "NO DATA"},
        {{FeedState::Live, 0, FeedSource::Stream}, "LIVE \xc2\xb7 0s \xc2\xb7 STREAM"},
        {{FeedState::Degraded, 6000, FeedSource::Book}, "DEGRADED \xc2\xb7 6s \xc2\xb7 BOOK"},
        {{FeedState::Fallback, 180'000, FeedSource::Snapshot}, "FALLBACK \xc2\xb7 3m \xc2\xb7 SNAPSHOT"},
        {{FeedState::Stale, 12'000, FeedSource::Bar}, "STALE \xc2\xb7 12s \xc2\xb7 BAR"},
        {{FeedState::Stale, 12'000, FeedSource(9)}, "STALE \xc2\xb7 12s \xc2\xb7 \xe2\x80\x94"},
    };
    for (const auto& c : lines)
        EXPECT_EQ(feedStatusText(c.status), QString::fromUtf8(c.line));
    EXPECT_EQ(dotSeparator(), QString::fromUtf8(" \xc2\xb7 "));
}

// The tile's status line is in the language shown: no "LIVE · 0s" on a German screen.
TEST_F(SymbolQuoteWindowTest, FeedStatusLineIsInTheLanguageShown)
{
    // The short line is the full one without its source. For NoData the two are equal, as there is
    // no source to drop.
    const struct {
        const char* language;
        FeedStatus status;
        const char* line;
        const char* shortLine;
    } cases[] = {
        {"de", {FeedState::Live, 0, FeedSource::Stream}, "LIVE · 0 s · STREAM", "LIVE · 0 s"},
        {"ja", {FeedState::Stale, 200'000'000, FeedSource::Bar}, "更新停止 · 2日 · 足", "更新停止 · 2日"},
        {"es", {FeedState::Degraded, 180'000, FeedSource::Book}, "DEGRADADO · 3 min · LIBRO", "DEGRADADO · 3 min"},
        {"zh", {FeedState::NoData, 5000, FeedSource::Book}, "无数据", "无数据"},
    };
    // Set up before the first language change, so English returns for the tests that follow
    // however this one ends.
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    for (const auto& c : cases) {
        setLanguage(QLatin1String(c.language));
        EXPECT_EQ(feedStatusText(c.status), QString::fromUtf8(c.line)) << c.language;
        EXPECT_EQ(feedStatusShortText(c.status), QString::fromUtf8(c.shortLine)) << c.language;
    }
}

TEST_F(SymbolQuoteWindowTest, FeedStateFollowsTheAgeOfTheLastBook)
{
    // A quoteMs of 0 means no book has come. Up to 2 s old is live, 3 to 10 s degraded and 12 s
    // stale. A stamp 1 s ahead of the clock is tolerated and its age held at 0, but one 3 s ahead
    // is treated like no book.
    const struct {
        const char* name;
        int64_t quoteMs;
        FeedState state;
        int64_t ageMs;
    } cases[] = {
        {"no book", 0, FeedState::NoData, -1},
        {"1.5 s old", kQuoteTestNowMs - 1500, FeedState::Live, 1500},
        {"2 s old", kQuoteTestNowMs - 2000, FeedState::Live, 2000},
        {"3 s old", kQuoteTestNowMs - 3000, FeedState::Degraded, 3000},
        {"10 s old", kQuoteTestNowMs - 10'000, FeedState::Degraded, 10'000},
        {"12 s old", kQuoteTestNowMs - 12'000, FeedState::Stale, 12'000},
        {"1 s ahead of the clock", kQuoteTestNowMs + 1000, FeedState::Live, 0},
        {"3 s ahead of the clock", kQuoteTestNowMs + 3000, FeedState::NoData, -1},
    };
    // No engine is needed: the status depends only on quoteMs and the time passed in.
    SymbolQuoteWindow tile(nullptr);
    for (const auto& c : cases) {
        tile.quoteMs = c.quoteMs;
        const FeedStatus status = tile.feedStatusAt(kQuoteTestNowMs);
        EXPECT_EQ(status.state, c.state) << c.name;
        EXPECT_EQ(status.ageMs, c.ageMs) << c.name;
        EXPECT_EQ(status.source, FeedSource::Book) << c.name;
    }
}

TEST_F(SymbolQuoteWindowTest, RenderShowsTheStatusOfAnAgeingBookInItsColour)
{
    const UiPalette& palette = uiPalette();
    // The status isn't drawn for each state that has a name: at 3 s the book is already degraded,
    // but nothing shows until it is older than 4 s. Stale and missing books also dim both prices
    // to 0.55.
    const struct {
        const char* name;
        int64_t ageMs;           // of the book; ahead of the clock when negative
        const char* status;      // "" when no status is drawn
        QColor colour;
        double quoteAlpha;
    } cases[] = {
        {"live", 1500, "", {}, 1.0},
        {"degraded within 4 s", 3000, "", {}, 1.0},
        {"degraded", 6000, "DEGRADED \xc2\xb7 6s \xc2\xb7 BOOK", palette.statusWarn, 1.0},
        {"stale", 12'000, "STALE \xc2\xb7 12s \xc2\xb7 BOOK", palette.statusError, 0.55},
        {"stale for minutes", 120'000, "STALE \xc2\xb7 2m \xc2\xb7 BOOK", palette.statusError, 0.55},
        {"stamped far ahead", -3000, "NO DATA", palette.textDim, 0.55},
    };
    auto tile = tileWithBars(QStringLiteral("ZQST"), quoteTestBars({100.0, 102.0, 104.0}, 99.0));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tile->bid = 103.5;
        tile->ask = 103.75;
        // Subtracting the age turns the negative one into a stamp ahead of the clock: an age of
        // -3000 gives now + 3000.
        tile->quoteMs = kQuoteTestNowMs - c.ageMs;
        const QImage shot = renderPanel(*tile);

        // Bid and ask start at fixed columns, 34 and 124, on one line. The faded colour is matched
        // over the background, so a price painted at full strength in the stale cases would not be
        // found.
        const SkFont quoteFont = monoFontAt(13.0f);
        EXPECT_TRUE(matchPaintedText(shot, QStringLiteral("103.50"), 34.0f, 106.0f, quoteFont,
                                     withAlphaOf(palette.positive, c.quoteAlpha), kQuoteTestBackground)
                        .found());
        EXPECT_TRUE(matchPaintedText(shot, QStringLiteral("103.75"), 124.0f, 106.0f, quoteFont,
                                     withAlphaOf(palette.negative, c.quoteAlpha), kQuoteTestBackground)
                        .found());

        // The status may use the space from 8 pixels after the ask to 10 pixels before the right
        // edge. The area starts and ends a pixel inside that, so the ask's own edge isn't counted.
        const float statusLeft = 124.0f + paintedTextWidth(quoteFont, QStringLiteral("103.75")) + 8.0f;
        const QRect statusArea(int(statusLeft) + 1, 96, kQuoteTestWidth - 10 - int(statusLeft) - 1, 14);
        // An empty expected status means the area must hold nothing but background, which also
        // catches a text with the wrong wording.
        if (!*c.status) {
            EXPECT_EQ(pixelsOtherThan(shot, statusArea, kQuoteTestBackground), 0) << "no status text";
            continue;
        }
        const QString status = QString::fromUtf8(c.status);
        const SkFont small = monoFontAt(9.0f);
        // The status is right-aligned, so its left end depends on its width; a longer text starts
        // further left.
        const float x = float(kQuoteTestWidth) - 10.0f - paintedTextWidth(small, status);
        EXPECT_TRUE(matchPaintedText(shot, status, x, 106.0f, small, c.colour, kQuoteTestBackground).found());
    }
}

TEST_F(SymbolQuoteWindowTest, ANarrowTileDropsTheSourceAndThenTheWholeStatus)
{
    auto tile = tileWithBars(QStringLiteral("ZQNR"), quoteTestBars({50.0, 51.0}, 50.0));
    tile->bid = 50.5;
    tile->ask = 50.75;
    tile->quoteMs = kQuoteTestNowMs - 12'000;
    const SkFont small = monoFontAt(9.0f);
    // Where the ask ends on the line. What remains to its right, less the gap and the margin,
    // decides which form of the status fits.
    const float askEnd = 124.0f + paintedTextWidth(monoFontAt(13.0f), QStringLiteral("50.75"));
    const QString full = QString::fromUtf8("STALE \xc2\xb7 12s \xc2\xb7 BOOK");
    const QString shortLine = QString::fromUtf8("STALE \xc2\xb7 12s");
    const QColor red = uiPalette().statusError;

    // Room for the short line only.
    const int width = int(askEnd + 8.0f + 10.0f + paintedTextWidth(small, shortLine)) + 2;
    ASSERT_LT(paintedTextWidth(small, shortLine), paintedTextWidth(small, full));
    tile->resize(width, kQuoteTestHeight);
    QImage shot = renderPanel(*tile);
    EXPECT_TRUE(matchPaintedText(shot, shortLine, float(width) - 10.0f - paintedTextWidth(small, shortLine), 106.0f,
                                 small, red, kQuoteTestBackground)
                    .found());

    // No room at all: the status goes.
    tile->resize(int(askEnd) + 20, kQuoteTestHeight);
    shot = renderPanel(*tile);
    // Measured with the tile's actual width, since its minimum width could keep it wider than the
    // size asked for.
    const QRect afterAsk(int(askEnd) + 1, 96, tile->width() - int(askEnd) - 1, 14);
    EXPECT_EQ(pixelsOtherThan(shot, afterAsk, kQuoteTestBackground), 0);
}

TEST_F(SymbolQuoteWindowTest, RenderShowsLastPriceAndChangeInTheTrendColour)
{
    const UiPalette& palette = uiPalette();
    // The change runs from the first bar's open to the last close: 105 - 100 is +5.00 and +5.00 %.
    // No change counts as positive in sign and colour. With a first open of 0 the difference still
    // shows, but the percentage reads 0 instead of dividing by zero.
    const struct {
        const char* name;
        const char* symbol;
        std::vector<double> closes;
        double firstOpen;
        const char* last;
        const char* change;
        QColor trend;
    } cases[] = {
        {"rising", "ZQUP", {101.0, 103.0, 105.0}, 100.0, "105.00", "+5.00  (+5.00%)", palette.positive},
        {"falling", "ZQDN", {98.0, 96.0, 95.0}, 100.0, "95.00", "-5.00  (-5.00%)", palette.negative},
        {"unchanged", "ZQEV", {101.0, 100.0}, 100.0, "100.00", "+0.00  (+0.00%)", palette.positive},
        {"first open 0", "ZQZO", {4.0, 5.0}, 0.0, "5.00", "+5.00  (+0.00%)", palette.positive},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString symbol = QString::fromLatin1(c.symbol);
        auto tile = tileWithBars(symbol, quoteTestBars(c.closes, c.firstOpen));
        const QImage shot = renderPanel(*tile);
        EXPECT_TRUE(matchPaintedText(shot, symbol, 10.0f, 32.0f, monoFontAt(18.0f, false, true), palette.textPrimary,
                                     kQuoteTestBackground)
                        .found());
        EXPECT_TRUE(matchPaintedText(shot, QString::fromLatin1(c.last), 10.0f, 66.0f, monoFontAt(28.0f),
                                     palette.textPrimary, kQuoteTestBackground)
                        .found());
        EXPECT_TRUE(matchPaintedText(shot, QString::fromLatin1(c.change), 10.0f, 87.0f, monoFontAt(13.0f), c.trend,
                                     kQuoteTestBackground)
                        .found());
        // Without a book: dashes in the muted colour, and no status.
        const QString dash = QString::fromUtf8("\xe2\x80\x94");
        EXPECT_TRUE(matchPaintedText(shot, dash, 34.0f, 106.0f, monoFontAt(13.0f), palette.textMuted,
                                     kQuoteTestBackground)
                        .found());
        EXPECT_TRUE(matchPaintedText(shot, dash, 124.0f, 106.0f, monoFontAt(13.0f), palette.textMuted,
                                     kQuoteTestBackground)
                        .found());
        // Each bar carries a volume of 10, so three bars read "Vol 30  -  3 bars": the volume is
        // the sum over the bars, not that of the last one.
        EXPECT_TRUE(matchPaintedText(shot, QStringLiteral("Vol %1  -  %2 bars").arg(10 * c.closes.size()).arg(c.closes.size()),
                                     10.0f, float(kQuoteTestHeight) - 8.0f, monoFontAt(9.0f), palette.textDim,
                                     kQuoteTestBackground)
                        .found());
    }
}

TEST_F(SymbolQuoteWindowTest, RangeMarkerSitsAtTheLastPricesPlaceAndClampsAtTheEnds)
{
    const UiPalette& palette = uiPalette();
    // The track starts at x = 38 and is 360 - 48 = 312 pixels long. A close of 105 in a range of
    // 100 to 110 is halfway, at 38 + 156 = 194. Closes of 130 and 70 lie outside and are held at
    // the ends, 350 and 38. The track is probed 8 pixels away, toward the inside at either end.
    const struct {
        const char* name;
        const char* symbol;
        double lastClose;
        int markerX;  // a column inside the 3-px marker
        int trackX;   // a column of the track beside it
    } cases[] = {
        {"in the middle", "ZQRM", 105.0, 38 + (kQuoteTestWidth - 48) / 2, 38 + (kQuoteTestWidth - 48) / 2 + 8},
        {"above the high", "ZQRH", 130.0, 38 + (kQuoteTestWidth - 48), 38 + (kQuoteTestWidth - 48) - 8},
        {"below the low", "ZQRL", 70.0, 38, 46},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Highs and lows span 100..110 whatever the last close, so it can lie outside them.
        std::vector<EngineBar> bars = quoteTestBars({100.0, 110.0, c.lastClose}, 100.0);
        for (EngineBar& bar : bars) {
            bar.high = 110.0;
            bar.low = 100.0;
        }
        auto tile = tileWithBars(QString::fromLatin1(c.symbol), bars);
        const QImage shot = renderPanel(*tile);
        // The first bar opens at 100, so the marker's colour follows from comparing the last close
        // with that.
        const QColor trend = c.lastClose >= 100.0 ? palette.positive : palette.negative;
        // Row 117 is above the track, where only the marker reaches; row 121 is in the track
        // itself.
        EXPECT_EQ(QColor(shot.pixel(c.markerX, 117)), trend) << "the marker rises above the track";
        EXPECT_EQ(QColor(shot.pixel(c.trackX, 121)), palette.border) << "the track beside it";
    }
}

TEST_F(SymbolQuoteWindowTest, WithoutEngineOrBarsTheTileWaits)
{
    const QString waiting = QString::fromUtf8("Waiting\xe2\x80\xa6");
    SymbolQuoteWindow bare(nullptr);
    bare.resize(kQuoteTestWidth, kQuoteTestHeight);
    auto empty = tileWithBars(QStringLiteral("ZQNB"), {});
    for (SymbolQuoteWindow* tile : {&bare, empty.get()}) {
        // A fresh quote is set on purpose: without bars it must not bring up prices or a status.
        tile->bid = 5.0;
        tile->quoteMs = kQuoteTestNowMs;
        const QImage shot = renderPanel(*tile);
        EXPECT_TRUE(matchPaintedText(shot, waiting, 10.0f, float(kQuoteTestHeight) / 2.0f, monoFontAt(12.0f),
                                     uiPalette().textDim, kQuoteTestBackground)
                        .found());
        // The band stops 14 pixels above the middle to leave room for the waiting line, whose text
        // rises from there.
        EXPECT_EQ(pixelsOtherThan(shot, QRect(0, 0, kQuoteTestWidth, kQuoteTestHeight / 2 - 14), kQuoteTestBackground),
                  0)
            << "nothing but the waiting line";
    }
}

TEST_F(SymbolQuoteWindowTest, APaintRecordsTheBarsAsTheSymbolsFreshness)
{
    const std::vector<EngineBar> bars = quoteTestBars({10.0, 11.0, 12.0}, 10.0);
    auto tile = tileWithBars(QStringLiteral("ZQFR"), bars);
    // The paint itself makes the entry, so it has to happen before the entry is read.
    renderPanel(*tile);
    const FreshnessEntry entry = symbolFreshness().entry(QStringLiteral("ZQFR"));
    EXPECT_EQ(entry.kind, FreshnessKind::EngineBars);
    EXPECT_EQ(entry.lastUpdateMs, bars.back().time * 1000) << "bar seconds read as milliseconds";
    // Daily bars are 86'400 s apart, so the cadence is 86'400'000 ms.
    EXPECT_EQ(entry.cadenceMs, kQuoteTestDay * 1000) << "the span of the last two bars";
}

TEST_F(SymbolQuoteWindowTest, TheLightThemeClearsToTheLightChartBackground)
{
    auto tile = tileWithBars(QStringLiteral("ZQLT"), quoteTestBars({1.0, 2.0}, 1.0));
    // The theme changes after the tile is built, so the new background shows that the palette is
    // read when painting. Dark mode returns before the check, so a failure can't carry the light
    // theme into later tests.
    setThemeMode(1);
    const QImage shot = renderPanel(*tile);
    setThemeMode(0);
    // A point near the top right corner, clear of the symbol at the left.
    EXPECT_EQ(QColor(shot.pixel(kQuoteTestWidth - 3, 3)), QColor(Qt::white));
}

TEST_F(SymbolQuoteWindowTest, ANewSymbolClearsTheQuoteAndTheSameOneKeepsIt)
{
    SymbolQuoteWindow tile(nullptr);
    EXPECT_EQ(tile.windowTitle(), QStringLiteral("Quote"));
    EXPECT_EQ(tile.minimumSize(), QSize(180, 200));
    // A new tile starts on ES, which is why setting ES below counts as the same symbol and leaves
    // the quote alone.
    EXPECT_EQ(tile.seriesId, fnv1aHashUtf8(QStringLiteral("ES")));
    tile.bid = 1.0;
    tile.ask = 2.0;
    tile.quoteMs = 3;
    tile.setSymbol(QStringLiteral("ES"));
    EXPECT_EQ(tile.quoteMs, 3);
    tile.setSymbol(QStringLiteral("NQ"));
    EXPECT_EQ(tile.seriesId, fnv1aHashUtf8(QStringLiteral("NQ")));
    // The old prices belong to another instrument. A quoteMs of 0 puts the tile back to having no
    // book, so they can't appear under the new name.
    EXPECT_EQ(tile.bid, 0.0);
    EXPECT_EQ(tile.ask, 0.0);
    EXPECT_EQ(tile.quoteMs, 0);
}

// The last reads with every decimal the instrument's format gives it, before any book and
// while an unlisted instrument's contract details are still on their way.
TEST_F(SymbolQuoteWindowTest, TheLastReadsInItsInstrumentsFormatBeforeAnyBook)
{
    InstrumentCatalogue& catalogue = InstrumentCatalogue::instance();
    // The catalogue is shared by the whole process and its requester refers to the local list
    // asked, so the requester must not stay installed after the test. Forgetting also removes the
    // tick noted here.
    const auto restore = qScopeGuard([&catalogue] {
        catalogue.setRecordRequester({});
        catalogue.forget();
    });
    // Starts without records from earlier tests; a pair already known would not be asked for
    // again.
    catalogue.forget();
    QStringList asked;
    catalogue.setRecordRequester([&asked](const QString& symbol) { asked.append(symbol); });
    // 110.515625 is 110 and 16.5 thirty-seconds, written 110'16+ with the plus for the half. The
    // pair with a tick of 0.0001 still shows its fifth decimal, so the close isn't cut to the
    // tick.
    const struct {
        const char* name;
        const char* symbol;
        double recordTick; // 0: no record lands
        double close;
        const char* last;
    } cases[] = {
        {"an unlisted pair while its record is on its way", "EURUSD", 0, 1.08455, "1.08455"},
        {"an unlisted pair once its record gave its tick", "GBPUSD", 0.0001, 1.26455, "1.26455"},
        {"a listed currency future", "6E", 0, 1.08765, "1.08765"},
        {"a 32nds future", "ZN", 0, 110.515625, "110'16+"},
        {"a stock", "AAPL", 0, 187.5, "187.50"},
    };
    const UiPalette& palette = uiPalette();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString symbol = QString::fromLatin1(c.symbol);
        // Asks for the record before the tile exists. Where recordTick is 0 no answer follows, so
        // the tile has to format the price without one.
        catalogue.want(symbol);
        if (c.recordTick > 0)
            catalogue.noteMasterRecord(symbol, c.recordTick);
        auto tile = tileWithBars(symbol, quoteTestBars({c.close - 0.002, c.close}, c.close - 0.004));
        const QImage shot = renderPanel(*tile);
        EXPECT_TRUE(matchPaintedText(shot, QString::fromUtf8(c.last), 10.0f, 66.0f, monoFontAt(28.0f),
                                     palette.textPrimary, kQuoteTestBackground)
                        .found());
    }
    EXPECT_TRUE(asked.contains(QStringLiteral("EURUSD"))) << "its record is asked for, not guessed";
}

} // namespace
} // namespace veltrane
