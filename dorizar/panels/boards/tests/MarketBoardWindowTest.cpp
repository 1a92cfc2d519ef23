// The market board against the backend stand-in: the catalogue and board requests, the
// preset choice, replies and failures, change flashes, what the two views paint, and the
// mouse, menu and keys that follow a name or edit MY LIST.
#include "panels/boards/MarketBoardWindow.h"

#include "panels/boards/BoardTextCache.h"
#include "ui/PaintedText.h"

#include "marketdata/PanelDataFetcher.h"
#include "services/SettingsBehind.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include "panels/news/tests/NewsTestSupport.h"
#include "PaintRecording.h"
#include "PointerMoves.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "ScopedSettingsStore.h"
#include "TranslationMissRun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace veltrane {
namespace {

using testing_support::PaintRecord;
using testing_support::recordPaint;

// An upper limit, not a delay: the waits return as soon as their condition holds.
constexpr int kBoardWaitMs = 5000;
const QString kBoardPath = QStringLiteral("/api/panels/board");
// One preset in each of three regions. Their order gives the region indexes the tests expect: Mine
// 0, Americas 1, Europe 2.
constexpr char kCatalogue[] =
    R"({"presets":[{"id":"my-list","label":"MY LIST","region":"Mine"},{"id":"us-live","label":"US","region":"Americas"},)"
    R"({"id":"eu-ams","label":"Amsterdam","region":"Europe"}]})";
constexpr char kOneRow[] = R"({"rows":[{"ticker":"AAPL","name":"Apple","last":10,"chg_pct":1.5}]})";

class MarketBoardWindowTest : public testing_support::StandinPanelFixture {
protected:
    void SetUp() override
    {
        StandinPanelFixture::SetUp();
        // A value set in the environment overrides the preset choice, so one left by the shell or
        // by another test would change which board is requested.
        qunsetenv("VELTRANE_BOARD_PRESET");
    }

    void TearDown() override
    {
        window.reset();
        qunsetenv("VELTRANE_BOARD_PRESET");
        StandinPanelFixture::TearDown();
    }

    // Built as the shell builds it; its catalogue request is under way.
    MarketBoardWindow& make()
    {
        window = std::make_unique<MarketBoardWindow>();
        window->setClock([this] { return clockMs; });
        window->resize(MarketBoardWindow::kMinimumWidth, 600);
        return *window;
    }

    // Waits until the stand-in has seen `count` board requests and returns their targets.
    QStringList waitForRequests(qsizetype count)
    {
        // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot stand in a
        // function that returns one. The full list comes back, earlier requests included, so
        // callers pick theirs by position.
        EXPECT_TRUE(QTest::qWaitFor([&] { return targets(kBoardPath).size() >= count; }, kBoardWaitMs));
        return targets(kBoardPath);
    }

    PaintRecord paint(QSize size = {MarketBoardWindow::kMinimumWidth, 600})
    {
        // The widget and the recording share one size, so the rectangles stored by the paint can
        // be used for clicks on the window afterwards.
        window->resize(size);
        return recordPaint(size, [&](QPainter& p, const QRect& r) { window->paintContent(p, r); });
    }

    // A board of `count` rows named T0, T1, ...
    static QByteArray rowsBody(int count, const QString& extra = {})
    {
        // The text in extra goes in after the closing bracket of the rows, so it has to start with
        // a comma.
        QString body = QStringLiteral(R"({"rows":[)");
        for (int i = 0; i < count; ++i)
            body += QStringLiteral(R"(%1{"ticker":"T%2","name":"Name %2","last":%3,"chg_pct":0.5})")
                        .arg(i ? QStringLiteral(",") : QString())
                        .arg(i)
                        .arg(10 + i);
        // Joined with +, not filled in through arg, so a "%1" inside extra reaches the board
        // unchanged.
        return (body + QStringLiteral("]") + extra + QStringLiteral("}")).toUtf8();
    }

    std::int64_t clockMs = 1'700'000'000'000;
    // The last member is destroyed first, so clockMs, which the window's clock reads, outlives it.
    std::unique_ptr<MarketBoardWindow> window;
};

// The status while the chosen preset's board loads reads in the language shown, the preset's
// name filled into the translated template.
TEST_F(MarketBoardWindowTest, LoadingStatusReadsInTheLanguageShown)
{
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    const std::pair<const char*, const char*> cases[] = {
        {"de", "US wird geladen…"}, {"ja", "US を読込中…"}, {"ar", "جارٍ تحميل US…"}};
    for (const auto& [code, loading] : cases) {
        SCOPED_TRACE(code);
        setLanguage(QString::fromLatin1(code));
        // Both replies are queued before the window exists, because building it already sends the
        // catalogue request. They are handed out in order, the catalogue first and then the board.
        queueJson(kBoardPath, kCatalogue);
        queueJson(kBoardPath, kOneRow);
        make();
        auto* fetcher = window->findChild<PanelDataFetcher*>();
        QSignalSpy answers(fetcher, &PanelDataFetcher::fetched);
        ASSERT_TRUE(QTest::qWaitFor([&] { return answers.size() >= 1; }, kBoardWaitMs));
        EXPECT_EQ(window->status(), QString::fromUtf8(loading));
        ASSERT_TRUE(QTest::qWaitFor([&] { return answers.size() >= 2; }, kBoardWaitMs));
        // The old window is gone before the next language is set and the next replies are queued,
        // so none of its requests can take a reply meant for its successor.
        window.reset();
    }
}

// The wait for a preset's prices and the region tabs read in the language shown: the wait is
// filled with the chosen preset's name and never handed to translate again.
TEST_F(MarketBoardWindowTest, TheWaitForPricesAndTheRegionsReadInTheLanguageShown)
{
    const struct {
        const char* code;
        const char* mine;
    } cases[] = {{"de", "Eigene"}, {"ja", "マイリスト"}, {"ar", "قوائمي"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        const testing_support::TranslationMissRun run(c.code);
        queueJson(kBoardPath, kCatalogue);
        // A board without rows, which makes the window paint the sentence about waiting for
        // prices.
        queueJson(kBoardPath, R"({"rows":[]})");
        make();
        auto* fetcher = window->findChild<PanelDataFetcher*>();
        QSignalSpy answers(fetcher, &PanelDataFetcher::fetched);
        ASSERT_TRUE(QTest::qWaitFor([&] { return answers.size() >= 2; }, kBoardWaitMs));
        const PaintRecord painted = paint();
        QStringList shown;
        for (const auto& item : painted.texts)
            shown << item.text;
        // A line of another script is painted in runs: each of its words shows.
        const QString wait = translate(QStringLiteral("No prices for %1 yet")).arg(translateOrKeep(QStringLiteral("US")));
        // The words are searched for in the joined text of the runs, because a sentence that mixes
        // scripts is split where the script changes and does not appear whole.
        for (const QString& word : wait.split(u' ', Qt::SkipEmptyParts))
            EXPECT_TRUE(shown.join(QString()).contains(word)) << word.toStdString() << " in " << shown.join(u'|').toStdString();
        EXPECT_NE(painted.find(QString::fromUtf8(c.mine)), nullptr) << shown.join(u'|').toStdString();
        // A miss here means that a sentence with the name already filled in was looked up. Such a
        // text matches no template and would show untranslated.
        const QStringList filled = testing_support::filledMisses(run.misses());
        EXPECT_TRUE(filled.isEmpty()) << filled.join(u'|').toStdString();
        window.reset();
    }
}

TEST_F(MarketBoardWindowTest, CatalogueFirstThenTheChosenPresetsBoard)
{
    queueJson(kBoardPath, kCatalogue);
    queueJson(kBoardPath, kOneRow);
    make();
    // Read before the event loop has run, so no reply can have arrived: this is the state right
    // after construction.
    EXPECT_EQ(window->status(), QStringLiteral("Loading…"));
    auto* fetcher = window->findChild<PanelDataFetcher*>();
    QSignalSpy answers(fetcher, &PanelDataFetcher::fetched);
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers.size() >= 1; }, kBoardWaitMs));
    EXPECT_EQ(window->status(), QStringLiteral("Loading US…"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers.size() >= 2; }, kBoardWaitMs));
    EXPECT_EQ(targets(kBoardPath),
              (QStringList{QStringLiteral("/api/panels/board?list=1"), QStringLiteral("/api/panels/board?preset=us-live")}));
    EXPECT_EQ(window->status(), QStringLiteral("LIVE"));
    EXPECT_EQ(window->regions(), (QStringList{QStringLiteral("Mine"), QStringLiteral("Americas"), QStringLiteral("Europe")}));
    // With nothing stored for MY LIST the board passes over the first preset and starts on
    // us-live, in the second region.
    EXPECT_EQ(window->regionIndex(), 1);
    // The board reply carries no poll_ms, so the default of 20 seconds applies.
    EXPECT_EQ(window->refreshTimer()->interval(), 20000);
    EXPECT_TRUE(window->refreshTimer()->isActive());
}

// Each case sets up to four sources of the choice and checks the request that results. The
// environment beats a pending id, a pending id beats what the settings say, and a stored list
// beats a stored region. With none of them usable the choice falls to us-live.
TEST_F(MarketBoardWindowTest, PresetChoiceBySettingsPendingIdAndEnvironment)
{
    const struct {
        const char* name;
        const char* watchlist;
        const char* region;
        const char* pending;
        const char* environment;
        const char* target;
        int regionIndex;
    } cases[] = {
        {"empty list skips my-list", "", "", "", "", "/api/panels/board?preset=us-live", 1},
        {"stored list starts on it", "AAPL,MSFT", "", "", "", "/api/panels/board?preset=my-list&codes=AAPL,MSFT", 0},
        {"empty parts dropped", ",AAPL,,MSFT,", "", "", "", "/api/panels/board?preset=my-list&codes=AAPL,MSFT", 0},
        {"region in any case", "", "europe", "", "", "/api/panels/board?preset=eu-ams", 2},
        {"stored list ignores the region", "AAPL", "europe", "", "", "/api/panels/board?preset=my-list&codes=AAPL", 0},
        {"pending id in capitals", "", "", "EU-AMS", "", "/api/panels/board?preset=eu-ams", 2},
        {"environment wins", "", "", "EU-AMS", "us-live", "/api/panels/board?preset=us-live", 1},
        {"unknown pending id", "", "", "cn-main", "", "/api/panels/board?preset=us-live", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::TestSettings().setValue(QLatin1String(kBoardWatchlistKey), QLatin1String(c.watchlist));
        testing_support::TestSettings().setValue(QLatin1String(kBoardRegionKey), QLatin1String(c.region));
        // Unset in the other branch as well, because the value of the case before would otherwise
        // still be in force.
        if (*c.environment)
            qputenv("VELTRANE_BOARD_PRESET", c.environment);
        else
            qunsetenv("VELTRANE_BOARD_PRESET");
        // Requests of earlier cases are forgotten, so the two awaited below are the catalogue and
        // the board of this window.
        backend->recorder().clear();
        make();
        // Called before the catalogue is known, so the id is kept as pending and settled when the
        // catalogue arrives. An empty string leaves nothing pending.
        window->selectPreset(QLatin1String(c.pending));
        window->onFetched(kCatalogue);
        const QStringList sent = waitForRequests(2);
        EXPECT_EQ(sent.value(sent.size() - 1), QLatin1String(c.target));
        EXPECT_EQ(window->regionIndex(), c.regionIndex);
        EXPECT_EQ(window->selectedPreset(), window->presetId());  // the pending id is used up
        window.reset();
    }
}

TEST_F(MarketBoardWindowTest, AfterTheCatalogueSelectPresetSwitchesAndAnUnknownIdDoesNothing)
{
    make();
    window->onFetched(kCatalogue);
    window->onFetched(kOneRow);
    // Ids match whatever their case: the request is in capitals and the id taken is the
    // catalogue's own eu-ams.
    window->selectPreset(QStringLiteral("EU-AMS"));
    EXPECT_EQ(window->presetId(), QStringLiteral("eu-ams"));
    EXPECT_EQ(window->status(), QStringLiteral("Loading Amsterdam…"));
    // The rows go at the moment of the switch, before the new board arrives, so the prices of the
    // US board do not stand under another name.
    EXPECT_TRUE(window->rows().empty());
    EXPECT_EQ(window->regionIndex(), 2);
    window->selectPreset(QStringLiteral("cn-main"));
    EXPECT_EQ(window->presetId(), QStringLiteral("eu-ams"));
    EXPECT_EQ(window->status(), QStringLiteral("Loading Amsterdam…"));
}

TEST_F(MarketBoardWindowTest, AnEmptyCatalogueIsOfflineAndAskedForAgainAtTheNextPoll)
{
    make();
    // The first catalogue request has to be on record, so that the one made by the poll below is
    // the second.
    waitForRequests(1);
    // None of the three entries can be used: one has no id, one has an empty id, and one is not an
    // object. The catalogue therefore counts as empty, not as loaded.
    window->onFetched(R"({"presets":[{"label":"no id"},{"id":""},7]})");
    EXPECT_FALSE(window->catalogueLoaded());
    EXPECT_EQ(window->status(), QStringLiteral("OFFLINE — empty preset catalogue"));
    // Fires the poll at once instead of waiting out its interval. As no catalogue is held, the
    // poll must ask for the list again and not for a board.
    testing_support::fireTimer(window->refreshTimer());
    EXPECT_EQ(waitForRequests(2).value(1), QStringLiteral("/api/panels/board?list=1"));
}

// Each code travels encoded on its own, the "," between them literal; the backend reads
// "codes" back as the codes joined by ",".
TEST_F(MarketBoardWindowTest, OutsideTextsAreEncodedOnTheirOwnAndControlBytesRefused)
{
    testing_support::TestSettings().setValue(QLatin1String(kStockStyleKey), QStringLiteral("retail&x=1"));
    // Two of the codes hold control bytes, 0x01 and 0x7f. They are left out of the request on
    // their own, and their good neighbours M&M and AAPL still go. A hex escape takes in as many
    // hex digits as follow it, so the "L" after \x7f ends it.
    testing_support::TestSettings().setValue(QLatin1String(kBoardWatchlistKey), QStringLiteral("M&M,BAD\x01,DE\x7fL,AAPL"));
    make();
    EXPECT_EQ(waitForRequests(1).value(0), QStringLiteral("/api/panels/board?list=1&profile=retail%26x%3D1"));
    window->onFetched(R"({"presets":[{"id":"my-list","label":"MY LIST"}]})");
    const QStringList sent = waitForRequests(2);
    EXPECT_EQ(sent.value(1), QStringLiteral("/api/panels/board?preset=my-list&codes=M%26M,AAPL"));
    // Looks at the same request as the backend decodes it: the encoded "&" has stayed inside the
    // code and has not started a new parameter.
    const standin::HttpRequest request = backend->recorder().requests(kBoardPath).value(1);
    EXPECT_EQ(request.queryItem(QStringLiteral("codes")), QStringLiteral("M&M,AAPL"));

    testing_support::TestSettings().setValue(QLatin1String(kStockStyleKey), QStringLiteral("retail\n"));
    window->onFetched(QByteArray(R"({"presets":[{"id":"bad\u0007id","label":"Bad"}]})"));
    EXPECT_EQ(window->status(), QStringLiteral("OFFLINE — invalid preset id"));
    // Time for a request that should not have been sent to arrive, before the count is taken.
    QTest::qWait(50);
    EXPECT_EQ(targets(kBoardPath).size(), 2);
}

// The interval is held between 500 and 60000 ms. A value that is not a whole JSON number, such as
// 1500.5, "1500" or null, gives the default of 20000. 1e300 fits no integer type and still has to
// end at the upper limit, so the limit must be applied before any conversion to int.
TEST_F(MarketBoardWindowTest, PollIntervalFromTheReplyIsClampedOrDefaulted)
{
    const struct {
        const char* pollMs;
        int interval;
    } cases[] = {{"100", 500},  {"600000", 60000}, {"1500.5", 20000}, {"\"1500\"", 20000},
                 {"null", 20000}, {"1500", 1500},  {"1e300", 60000}};
    make();
    window->onFetched(kCatalogue);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pollMs);
        window->onFetched(QStringLiteral(R"({"rows":[],"poll_ms":%1})").arg(QLatin1String(c.pollMs)).toUtf8());
        EXPECT_EQ(window->refreshTimer()->interval(), c.interval);
    }
    // The case before left the timer at 60000. A reply without poll_ms must return it to the
    // default and not keep the last value.
    window->onFetched(R"({"rows":[]})");
    EXPECT_EQ(window->refreshTimer()->interval(), 20000);
}

TEST_F(MarketBoardWindowTest, StatusWordsOfRepliesAndFailures)
{
    make();
    window->onFetched(kCatalogue);
    // The steps run on one window and build on each other. An error while no rows are held reads
    // OFFLINE; the same error once a board is held reads STALE, and the rows stay.
    const struct {
        const char* name;
        const char* body;
        const char* status;
        size_t rows;
    } steps[] = {
        {"error before rows", R"({"error":"x"})", "OFFLINE — x", 0},
        {"no rows key", R"({"breadth":{"advancing":2.5,"declining":"3"},"total":1.5})", "NO DATA", 0},
        {"degraded false", R"({"rows":[{"ticker":"AAPL","last":10}],"degraded":false})", "STALE", 1},
        {"error with rows is a board", R"({"rows":[{"ticker":"AAPL"},{"ticker":""},{"name":"none"}],"error":"x"})", "LIVE", 1},
        {"error while rows are held", R"({"error":"x"})", "STALE — x", 1},
        {"not json", "[1]", "STALE — bad json", 1},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        window->onFetched(s.body);
        EXPECT_EQ(window->status(), QString::fromUtf8(s.status));
        EXPECT_EQ(window->rows().size(), s.rows);
    }
    // Counts are taken from whole numbers: 2.5, "3" and 1.5 are read as 0, while the plain 4 is
    // kept.
    window->onFetched(R"({"rows":[{"ticker":"A"}],"breadth":{"advancing":2.5,"declining":"3","no_price":4},"total":1.5})");
    EXPECT_EQ(window->advancing(), 0);
    EXPECT_EQ(window->declining(), 0);
    EXPECT_EQ(window->noPrice(), 4);
    EXPECT_EQ(window->total(), 0);
    EXPECT_EQ(window->noPriceLabel(), QStringLiteral("NO PRINT"));
}

TEST_F(MarketBoardWindowTest, APriceMoveFlashesUntilTheFlashIsOver)
{
    make();
    window->onFetched(kCatalogue);
    // The first board has nothing to be compared with, so it starts no flash. The third row gives
    // its price as a string, which does not count as a price.
    window->onFetched(R"({"rows":[{"ticker":"AAPL","last":10},{"ticker":"MSFT","last":10},{"ticker":"TXT","last":"10"}]})");
    EXPECT_FALSE(window->flashTimer()->isActive());
    EXPECT_FALSE(window->rows()[2].hasLast);
    // AAPL rises by 0.01 and flashes. MSFT differs by 1e-10, which is rounding noise and not a
    // move, so its row stays unmarked.
    window->onFetched(R"({"rows":[{"ticker":"AAPL","last":10.01},{"ticker":"MSFT","last":10.0000000001}]})");
    EXPECT_EQ(window->rows()[0].direction, 1);
    EXPECT_EQ(window->rows()[0].changedAtMs, clockMs);
    EXPECT_EQ(window->rows()[1].direction, 0);
    EXPECT_EQ(window->rows()[1].changedAtMs, 0);
    EXPECT_TRUE(window->flashTimer()->isActive());
    EXPECT_EQ(window->flashTimer()->interval(), 33);

    // A flash lasts 900 ms. At 899 the timer must go on running, and at 900 the next tick has to
    // stop it, so an idle board does not keep repainting.
    clockMs += 899;
    testing_support::fireTimer(window->flashTimer());
    EXPECT_TRUE(window->flashTimer()->isActive());
    clockMs += 1;
    testing_support::fireTimer(window->flashTimer());
    EXPECT_FALSE(window->flashTimer()->isActive());

    // From 10.01 down to 9, which gives the downward direction.
    window->onFetched(R"({"rows":[{"ticker":"AAPL","last":9}]})");
    EXPECT_EQ(window->rows()[0].direction, -1);
}

// The number of decimals follows the size of the price: 1234.56 gets one, 12.5 two and 1.2 three.
// The sign plays no part, so -1000 is treated like 1000. A percentage above zero has a plus, zero
// has no sign.
TEST_F(MarketBoardWindowTest, ValueFormats)
{
    const struct {
        double value;
        const char* price;
        const char* percent;
    } cases[] = {{1234.56, "1234.6", "+1234.56%"}, {12.5, "12.50", "+12.50%"}, {1.2, "1.200", "+1.20%"},
                 {0, "0.000", "0.00%"},           {-3, "-3.000", "-3.00%"},   {-1000, "-1000.0", "-1000.00%"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(formatBoardPrice(c.value), QLatin1String(c.price));
        EXPECT_EQ(formatBoardPercent(c.value), QLatin1String(c.percent));
    }
    // Values that are not finite must show as a dash, not as "nan" or "inf".
    EXPECT_EQ(formatBoardPrice(std::numeric_limits<double>::quiet_NaN()), QStringLiteral("—"));
    EXPECT_EQ(formatBoardPrice(std::numeric_limits<double>::infinity()), QStringLiteral("—"));
}

// Tiles share the width less 8 pixels on each side, with gaps of 6. At 820 wide, 5 * 156 + 4 * 6 =
// 804 fills it exactly. At 1000, (984 - 36) / 7 is 135.4, which is cut to 135.
TEST_F(MarketBoardWindowTest, TileColumnsFollowTheWidth)
{
    const struct {
        int width;
        int columns;
        int tileWidth;
    } cases[] = {{820, 5, 156}, {1000, 7, 135}};
    make();
    window->onFetched(kCatalogue);
    window->onFetched(rowsBody(10));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        // Painting is what fills the hit areas, so it has to come before they are read.
        paint({c.width, 600});
        const std::vector<BoardHitArea>& tiles = window->hitAreas();
        ASSERT_GT(int(tiles.size()), c.columns);
        EXPECT_EQ(tiles[0].rect, QRect(8, 37 + 42, c.tileWidth, 54));
        EXPECT_EQ(tiles[size_t(c.columns - 1)].rect.top(), tiles[0].rect.top());
        // A tile height of 54 plus the gap of 6 puts the next line of tiles 60 lower.
        EXPECT_EQ(tiles[size_t(c.columns)].rect.top(), tiles[0].rect.top() + 60);
        EXPECT_EQ(tiles[1].rect.left(), 8 + c.tileWidth + 6);
    }
}

TEST_F(MarketBoardWindowTest, AtMostEightTabsAndFourteenChips)
{
    QString catalogue = QStringLiteral(R"({"presets":[)");
    // Region R0 alone gets 15 presets, one more than the chips shown, and the loop below adds
    // eight regions for a total of nine, one more than the tabs.
    for (int i = 0; i < 15; ++i)
        catalogue += QStringLiteral(R"({"id":"p%1","label":"P%1","region":"R0"},)").arg(i);
    for (int r = 1; r < 9; ++r)
        catalogue += QStringLiteral(R"({"id":"q%1","label":"Q%1","region":"R%1"}%2)").arg(r).arg(r < 8 ? "," : "");
    catalogue += QStringLiteral("]}");
    make();
    window->onFetched(catalogue.toUtf8());
    ASSERT_EQ(window->regions().size(), 9);
    // Very wide on purpose, so that the limits of eight and fourteen cut the lists and not a lack
    // of room.
    const PaintRecord picture = paint({1600, 600});
    EXPECT_TRUE(picture.has(QStringLiteral("R7")));
    EXPECT_FALSE(picture.has(QStringLiteral("R8")));
    EXPECT_TRUE(picture.has(QStringLiteral("P13")));
    EXPECT_FALSE(picture.has(QStringLiteral("P14")));
    EXPECT_TRUE(window->tabRects()[7].isValid());
    EXPECT_TRUE(window->chipRects()[13].isValid());

    // A click on another chip and on another tab switches the board.
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // Brings the chip and tab rectangles up to date before they are clicked; repaint paints at
    // once, where update would wait for the event loop.
    window->repaint();
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, window->chipRects()[3].center());
    EXPECT_EQ(window->presetId(), QStringLiteral("p3"));
    window->repaint();
    // Tabs answer the right button too. The new region has a single preset, q2, which becomes the
    // board.
    QTest::mouseClick(window.get(), Qt::RightButton, {}, window->tabRects()[2].center());
    EXPECT_EQ(window->regionIndex(), 2);
    EXPECT_EQ(window->presetId(), QStringLiteral("q2"));
}

// The two views colour a change differently. Tiles dim a change at or close to zero, such as
// -0.04%, while the table paints 0.00% in the colour of a gain. DIP has no price and DROP has one
// as a string, so the tiles show two dashes.
TEST_F(MarketBoardWindowTest, ChangeColoursAndMissingPricesInBothViews)
{
    make();
    window->onFetched(kCatalogue);
    window->onFetched(
        R"({"rows":[{"ticker":"FLAT","chg_pct":0,"last":5},{"ticker":"DIP","chg_pct":-0.04},{"ticker":"DROP","chg_pct":-3,"last":"7"}]})");
    PaintRecord tiles = paint();
    ASSERT_TRUE(tiles.has(QStringLiteral("0.00%")));
    EXPECT_EQ(tiles.find(QStringLiteral("0.00%"))->pen, uiPalette().textDim);
    EXPECT_EQ(tiles.find(QStringLiteral("-0.04%"))->pen, uiPalette().textDim);
    EXPECT_EQ(tiles.find(QStringLiteral("-3.00%"))->pen, uiPalette().negative);
    EXPECT_EQ(tiles.count(QStringLiteral("—")), 2);

    QTest::keyClick(window.get(), Qt::Key_V);
    EXPECT_FALSE(window->tileView());
    PaintRecord table = paint();
    EXPECT_EQ(table.find(QStringLiteral("0.00%"))->pen, uiPalette().positive);
    EXPECT_EQ(table.find(QStringLiteral("-3.00%"))->pen, uiPalette().negative);
}

TEST_F(MarketBoardWindowTest, RowsViewFooterFilterAndCjkNames)
{
    make();
    window->onFetched(kCatalogue);
    QString body = QStringLiteral(R"({"rows":[{"ticker":"CN1","name":"贵州茅台"})");
    // With the Chinese row this makes 40 rows, of which AB0 and AB1 are the two that the filter
    // "AB" finds.
    for (int i = 0; i < 39; ++i)
        body += QStringLiteral(R"(,{"ticker":"%1%2","name":"x"})").arg(i < 2 ? "AB" : "ZZ").arg(i);
    body += QStringLiteral(R"(],"missing":["QQQQ"]})");
    window->onFetched(body.toUtf8());
    QTest::keyClick(window.get(), Qt::Key_V);
    PaintRecord table = paint({1000, 600});
    const testing_support::PaintedText* name = table.find(QStringLiteral("贵州茅台"));
    ASSERT_NE(name, nullptr);
    // A Chinese name gets a font list of its own, with families that have the glyphs, so that it
    // does not rest on the substitution of the table's font.
    EXPECT_EQ(name->font.families().value(0), QStringLiteral("Microsoft YaHei"));
    EXPECT_TRUE(name->font.families().contains(QStringLiteral("Noto Sans CJK SC")));

    for (const auto key : {Qt::Key_A, Qt::Key_B})
        QTest::keyClick(window.get(), key);
    QTest::keyClick(window.get(), Qt::Key_Period, Qt::NoModifier);
    // The period key has left the filter as it was.
    EXPECT_EQ(window->filter(), QStringLiteral("AB"));
    table = paint({1000, 600});
    bool footer = false;
    for (const auto& text : table.texts)
        footer = footer || text.text.startsWith(QStringLiteral("filter \"AB\" — showing 2 of 40 · Esc clears  ·  not found: QQQQ"));
    EXPECT_TRUE(footer);
}

// A "%N" in the board's label or sort name from the backend stays as it came.
TEST_F(MarketBoardWindowTest, FootersKeepPercentSignsOfOutsideTexts)
{
    // Were the footer built with chained arg calls, the "%1" and "%2" in the label would be taken
    // for places to fill, and the counts would land inside the name.
    make();
    window->onFetched(kCatalogue);
    window->onFetched(rowsBody(3, QStringLiteral(R"(,"label":"US %1%2","sorted_by":"gain %1")")));
    // The footer may be painted in more than one run.
    const auto painted = [](const PaintRecord& record) {
        QString all;
        for (const auto& text : record.texts)
            all += text.text;
        return all;
    };
    EXPECT_TRUE(painted(paint()).contains(QStringLiteral("US %1%2 · 3 of 3 shown · click a name")));
    QTest::keyClick(window.get(), Qt::Key_V);
    EXPECT_TRUE(painted(paint({1000, 600})).contains(QStringLiteral("US %1%2 · sorted by gain %1 · 3 shown of 3 · click")));
}

// Cell texts are kept shaped between repaints: after a reply changes names, prices and
// changes, an on-screen render must match a fresh board given only the new reply, in both
// views and with a long name elided.
TEST_F(MarketBoardWindowTest, RepaintsAfterNewValuesMatchAFreshBoard)
{
    // MSFT gets twice the price passed in, so one call changes the prices of two rows while its
    // change stays at -0.7.
    const auto body = [](const char* name, double last, double chg) {
        return QStringLiteral(R"({"rows":[{"ticker":"AAPL","name":"%1","last":%2,"chg_pct":%3,"turnover":2500000},)"
                              R"({"ticker":"MSFT","name":"Microsoft","last":%4,"chg_pct":-0.7},{"ticker":"CN1","name":"贵州茅台"}]})")
            .arg(QLatin1String(name))
            .arg(last)
            .arg(chg)
            .arg(last * 2)
            .toUtf8();
    };
    const QByteArray before = body("Apple", 10, 1.5);
    const QByteArray after = body("Apple Incorporated Common Stock Class A Ordinary Shares", 12.345, -3.25);
    const auto render = [](MarketBoardWindow& board) {
        // The pixels of a new QImage are undefined, so the comparisons below rest on paintContent
        // covering the whole rectangle.
        QImage image(1000, 600, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        board.paintContent(painter, image.rect());
        return image;
    };
    for (const bool rowsView : {false, true}) {
        SCOPED_TRACE(rowsView ? "rows" : "tiles");
        make();
        window->resize(1000, 600);
        window->onFetched(kCatalogue);
        window->onFetched(before);
        if (rowsView)
            QTest::keyClick(window.get(), Qt::Key_V);
        const QImage first = render(*window);
        window->onFetched(after);
        clockMs += 2 * MarketBoardWindow::kFlashMs;  // the flashes are over
        const QImage second = render(*window);
        // Without this check the test could pass on a board that goes on painting the old values
        // in both renders.
        EXPECT_NE(first, second);

        // This board has seen a single reply, so it holds no layouts from earlier values and has
        // no price to flash against. It shows what the other one has to look like.
        MarketBoardWindow fresh;
        fresh.setClock([this] { return clockMs; });
        fresh.resize(1000, 600);
        fresh.onFetched(kCatalogue);
        fresh.onFetched(after);
        if (rowsView)
            QTest::keyClick(&fresh, Qt::Key_V);
        EXPECT_EQ(second, render(fresh));
        // A further render of the same values goes through the kept texts again and must not
        // change a pixel.
        EXPECT_EQ(render(*window), second);
    }
}

// A screen paint draws the cells from kept layouts, any other device lays them out afresh
// through the drawText form at the same baseline: both paint alike, an Arabic name right to
// left with its Latin word at its left end and its figure whole.
TEST_F(MarketBoardWindowTest, KeptCellTextsPaintAsTextsLaidOutAfresh)
{
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    const QRect cell(6, 4, 220, 18);
    const struct {
        const char* language;
        const char* name;
        Qt::Alignment align;
    } cases[] = {{"en", "Apple Inc", Qt::AlignLeft},
                 {"ar", "الراجحي REIT", Qt::AlignLeft},
                 {"ar", "ارتفع +4.00% اليوم", Qt::AlignRight}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setLanguage(QString::fromLatin1(c.language));
        const QString name = QString::fromUtf8(c.name);
        const QFont font = QApplication::font();
        // Both ways of painting go through this lambda, so ground, pen, font and pixel format are
        // equal and a difference can come only from the text.
        const auto image = [&](const std::function<void(QPainter&)>& paint) {
            QImage out(240, 26, QImage::Format_ARGB32_Premultiplied);
            out.fill(Qt::black);
            QPainter painter(&out);
            painter.setPen(Qt::white);
            painter.setFont(font);
            paint(painter);
            return out;
        };
        BoardTextCache cache;
        const QImage kept = image([&](QPainter& p) { cache.forFont(p, font).draw(p, cell, c.align, name); });
        const QImage afresh = image([&](QPainter& p) {
            const QFontMetrics metrics(font, p.device());
            // QRect::right() is the last pixel inside the cell, so the right edge of the text is
            // at right() + 1.
            const int x = (c.align & Qt::AlignRight) ? cell.right() + 1 - metrics.horizontalAdvance(name) : cell.left();
            // The line is centred in the cell by the font's height, and the ascent then leads from
            // its top to the baseline, which is where drawText places the text.
            drawText(p, QPoint(x, cell.top() + (cell.height() - metrics.height()) / 2 + metrics.ascent()), name);
        });
        EXPECT_EQ(kept, afresh);
    }
}

TEST_F(MarketBoardWindowTest, TypingFiltersAndPlusMinusEditMyList)
{
    make();
    window->onFetched(kCatalogue);
    window->onFetched(kOneRow);
    for (const auto key : {Qt::Key_A, Qt::Key_A, Qt::Key_P, Qt::Key_L})
        QTest::keyClick(window.get(), key);
    QTest::keyClick(window.get(), Qt::Key_Period);
    EXPECT_EQ(window->filter(), QStringLiteral("AAPL"));

    // A removal that finds nothing keeps the filter, so what was typed is not lost.
    QTest::keyClick(window.get(), Qt::Key_Minus);  // not on the list
    EXPECT_EQ(window->filter(), QStringLiteral("AAPL"));
    // A removal not on the list hands nothing to the writer: once it is idle the file has no list.
    waitForSettingsBehind();
    EXPECT_FALSE(testing_support::TestSettings().contains(QLatin1String(kBoardWatchlistKey)));

    // The list already holds AAPL in second place: adding it again must move it to the front and
    // not store it twice.
    testing_support::TestSettings().setValue(QLatin1String(kBoardWatchlistKey), QStringLiteral("MSFT,AAPL"));
    QTest::keyClick(window.get(), Qt::Key_Plus);
    EXPECT_EQ(boardWatchlist(), (QStringList{QStringLiteral("AAPL"), QStringLiteral("MSFT")}));
    // A successful edit clears the filter, so the next name can be typed from the start.
    EXPECT_TRUE(window->filter().isEmpty());
    EXPECT_EQ(window->status(), QStringLiteral("Added to MY LIST"));
    QTest::keyClick(window.get(), Qt::Key_Plus);  // empty filter: nothing
    EXPECT_EQ(boardWatchlist().size(), 2);

    for (const auto key : {Qt::Key_M, Qt::Key_S, Qt::Key_F, Qt::Key_T})
        QTest::keyClick(window.get(), key);
    QTest::keyClick(window.get(), Qt::Key_Minus);
    EXPECT_EQ(boardWatchlist(), QStringList{QStringLiteral("AAPL")});
    EXPECT_EQ(window->status(), QStringLiteral("Removed from MY LIST"));

    // V switches the view when the filter is empty, so the filter is filled and emptied again
    // first. The key must then toggle the view and leave no "V" behind.
    QTest::keyClick(window.get(), Qt::Key_X);
    QTest::keyClick(window.get(), Qt::Key_Backspace);
    EXPECT_TRUE(window->filter().isEmpty());
    QTest::keyClick(window.get(), Qt::Key_V);
    EXPECT_FALSE(window->tileView());
    EXPECT_TRUE(window->filter().isEmpty());
}

TEST_F(MarketBoardWindowTest, OnMyListAnEditFetchesTheBoardAgain)
{
    // A stored list makes the board start on MY LIST, the one preset whose request carries the
    // codes.
    testing_support::TestSettings().setValue(QLatin1String(kBoardWatchlistKey), QStringLiteral("MSFT"));
    make();
    window->onFetched(kCatalogue);
    const qsizetype before = waitForRequests(2).size();
    for (const auto key : {Qt::Key_M, Qt::Key_M})
        QTest::keyClick(window.get(), key);
    // Insert adds like the plus key. The shown board depends on the list, so the edit must send a
    // new request at once, with the new code in front.
    QTest::keyClick(window.get(), Qt::Key_Insert);
    EXPECT_EQ(waitForRequests(before + 1).value(before), QStringLiteral("/api/panels/board?preset=my-list&codes=MM,MSFT"));
}

TEST_F(MarketBoardWindowTest, ALeftClickOnATileFollowsItsTicker)
{
    make();
    window->onFetched(kCatalogue);
    window->onFetched(kOneRow);
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // The hit areas belong to the last paint. Without one there is no rectangle to click.
    window->repaint();
    ASSERT_EQ(window->hitAreas().size(), 1u);
    QSignalSpy follows(window.get(), &MarketBoardWindow::symbolActivated);
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, window->hitAreas()[0].rect.center());
    ASSERT_EQ(follows.size(), 1);
    EXPECT_EQ(follows.at(0).at(0).toString(), QStringLiteral("AAPL"));
    EXPECT_EQ(window->status(), QStringLiteral("Following AAPL"));
    // The middle button on the same tile must not follow, so the count stays at 1.
    QTest::mouseClick(window.get(), Qt::MiddleButton, {}, window->hitAreas()[0].rect.center());
    EXPECT_EQ(follows.size(), 1);
}

TEST_F(MarketBoardWindowTest, HoverOutlinesTheTileUnderThePointerUntilItLeaves)
{
    make();
    window->onFetched(kCatalogue);
    window->onFetched(kOneRow);
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    window->repaint();
    const QRect tile = window->hitAreas().at(0).rect;
    // The test reads the cursor as the sign of hovering: a hand over a tile and an arrow
    // elsewhere.
    testing_support::movePointerOnto(window.get(), tile.center());
    EXPECT_EQ(window->cursor().shape(), Qt::PointingHandCursor);
    // One tile stands on the board, so 40 pixels past its right edge is empty ground.
    QTest::mouseMove(window.get(), QPoint(tile.right() + 40, tile.center().y()));
    EXPECT_EQ(window->cursor().shape(), Qt::ArrowCursor);
    QTest::mouseMove(window.get(), tile.center());
    // Sent by hand, since no move event follows once the pointer is outside the window. The leave
    // event alone has to end the hovering.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(window.get(), &leave);
    EXPECT_EQ(window->cursor().shape(), Qt::ArrowCursor);
}

// Opens the board's menu on the first tile, reads its entries and triggers the one named.
QStringList openMenuAndChoose(MarketBoardWindow& board, const QString& choice)
{
    QStringList entries;
    // An open menu runs its own event loop inside the sendEvent call below. The timer is set
    // beforehand so that it fires within that loop, and the locals it captures by reference are
    // still alive then.
    QTimer::singleShot(0, &board, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        for (QAction* action : menu->actions()) {
            entries << (action->isSeparator() ? QStringLiteral("|") : action->text());
            if (action->text() == choice)
                menu->setActiveAction(action);
        }
        // Return triggers the entry made active. If the choice is not in the menu, the menu has to
        // be closed, or sendEvent would not come back and the test would hang.
        if (menu->activeAction())
            QTest::keyClick(menu, Qt::Key_Return);
        else
            menu->close();
    });
    // The board must have been painted with at least one row, since front() needs a hit area.
    const QPoint at = board.hitAreas().front().rect.center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, board.mapToGlobal(at));
    QApplication::sendEvent(&board, &event);
    return entries;
}

TEST_F(MarketBoardWindowTest, TheMenuFollowsCopiesAndEditsMyList)
{
    make();
    window->onFetched(kCatalogue);
    window->onFetched(kOneRow);
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    window->repaint();
    EXPECT_EQ(openMenuAndChoose(*window, QStringLiteral("Copy ticker")),
              (QStringList{QStringLiteral("Follow AAPL"), QStringLiteral("|"), QStringLiteral("Add AAPL to MY LIST"),
                           QStringLiteral("Copy ticker")}));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("AAPL"));
    EXPECT_EQ(window->status(), QStringLiteral("Copied AAPL"));

    // Changes the list through the menu, and the next menu has to reflect it: the entry that
    // offered to add AAPL now offers to remove it.
    openMenuAndChoose(*window, QStringLiteral("Add AAPL to MY LIST"));
    EXPECT_EQ(boardWatchlist(), QStringList{QStringLiteral("AAPL")});
    EXPECT_EQ(window->status(), QStringLiteral("Added to MY LIST"));
    window->repaint();
    QSignalSpy follows(window.get(), &MarketBoardWindow::symbolActivated);
    // The third entry, after Follow and the separator. Choosing Follow in the same call emits the
    // signal once.
    EXPECT_EQ(openMenuAndChoose(*window, QStringLiteral("Follow AAPL")).value(2),
              QStringLiteral("Remove AAPL from MY LIST"));
    EXPECT_EQ(follows.size(), 1);
}

// The list is stored and sent joined by ",": a ticker holding one would come back as two.
TEST_F(MarketBoardWindowTest, ATickerHoldingACommaStaysOffMyList)
{
    testing_support::TestSettings().setValue(QLatin1String(kBoardWatchlistKey), QStringLiteral("MSFT"));
    make();
    window->onFetched(kCatalogue);
    window->onFetched(R"({"rows":[{"ticker":"A,B","name":"Odd","last":10,"chg_pct":1.5}]})");
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    window->repaint();
    // The entry is offered for this ticker as for others; the refusal comes when it is chosen, and
    // the stored list stays at MSFT while the status gives the reason.
    openMenuAndChoose(*window, QStringLiteral("Add A,B to MY LIST"));
    EXPECT_EQ(boardWatchlist(), QStringList{QStringLiteral("MSFT")});
    EXPECT_EQ(window->status(), QStringLiteral("A MY LIST code cannot hold \",\""));
}

} // namespace
} // namespace veltrane
