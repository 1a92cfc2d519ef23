// The wall board: symbol matching and limits, prints and quotes in the symbol column,
// market status from the backend stand-in over a real socket, alert fires, the stream
// state in the header, and the ways it asks to be closed. Pictures are offscreen renders
// checked for the colours the board must show where it must show them.
#include "panels/framework/WallBoardWindow.h"

#include "marketdata/PanelDataFetcher.h"
#include "ui/UiPalette.h"

#include "BackendStandin.h"
#include "FrameworkTestSupport.h"
#include "IsolatedHomeFixture.h"
#include "StandinPanelFixture.h"

#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <optional>

namespace veltrane {
namespace {

using testing_support::ScopedEnv;

// Drives a WallBoardWindow that is not shown and checks it from several sides: the tile and flash
// lists it keeps, the pixels of its renders, the signals it sends, and the requests the backend
// recorded. makeBoard fixes size, clock and symbols, answered waits for one reply, and wallRender
// turns the state into an image. WallAreas then says where to look and wallPixels counts exact
// palette colours there. WallAreas repeats the board's proportions in its own arithmetic, so a
// layout change has to be made in both places.
constexpr int64_t kWallT0 = 1'790'000'000'000;
constexpr int kWallWaitMs = 5000;
// At this size u is 20 px, the margin 10 and the header 28; the worked figures below use it.
const QSize kWallSize(1920, 1080);

// The board's areas, by the layout rule, for a widget of `size`.
struct WallAreas {
    double u = 0;
    int margin = 0;
    QRect left;
    QRect status;
    QRect alerts;

    explicit WallAreas(QSize size)
    {
        // Worked for 1920x1080: the body is 1900x1032 at (10, 38) and the split is 1178 px into
        // it. The left column ends before x 1183 and the right one starts at 1193, because half a
        // margin on either side of the split makes a gap of one margin. Status takes 433 px of the
        // height and alerts the remaining 589 after another margin.
        u = size.height() / 54.0;
        margin = int(0.5 * u);
        const int header = int(1.4 * u);
        const QRect body(margin, header + margin, size.width() - 2 * margin, size.height() - 2 * margin - header);
        const int split = int(0.62 * body.width());
        left = QRect(body.left(), body.top(), split - margin / 2, body.height());
        const int rightX = body.left() + split + margin / 2;
        const QRect right(rightX, body.top(), body.left() + body.width() - rightX, body.height());
        status = QRect(right.left(), right.top(), right.width(), int(0.42 * right.height()));
        const int alertsTop = status.top() + status.height() + margin;
        alerts = QRect(right.left(), alertsTop, right.width(), right.top() + right.height() - alertsTop);
    }

    QRect tileLine(int count, int i) const
    {
        // Integer division, so up to count - 1 pixels are left under the last line. Four tiles in
        // 1032 px give lines of 258.
        const int row = left.height() / count;
        return QRect(left.left() + margin, left.top() + i * row, left.width() - 2 * margin, row);
    }
    static QRect priceCell(const QRect& line)
    {
        return QRect(line.center().x() - 180, line.top(), 360, line.height());
    }
    static QRect changeCell(const QRect& line)
    {
        // QRect::right() is the last pixel inside, hence 221 px to cover right - 220 through
        // right.
        return QRect(line.right() - 220, line.top(), 221, line.height());
    }
    QRect stateWord() const { return status.adjusted(margin, margin, -margin, -int(3.4 * u)); }
    QRect countdown() const
    {
        // At 1080p this covers y 399 up to 451, where the detail line starts, so a colour found in
        // one does not come from the other.
        return QRect(status.left(), status.top() + status.height() - int(3.6 * u), status.width(), int(2.6 * u));
    }
    QRect detailLine() const
    {
        return QRect(status.left(), status.top() + status.height() - int(u), status.width(), int(0.9 * u));
    }
    QRect firstFire() const
    {
        return QRect(alerts.left() + margin, alerts.top() + int(1.4 * u), alerts.width() - 2 * margin, int(1.1 * u));
    }
};

int wallPixels(const QImage& image, const QRect& area, const QColor& colour)
{
    // Counts exact matches, so blended pixels at glyph edges are left out and a result above zero
    // means that some pixel has the full colour. The area is clipped to the image; one outside it
    // gives 0.
    int count = 0;
    const QRect clipped = area & image.rect();
    for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
        for (int x = clipped.left(); x <= clipped.right(); ++x)
            count += image.pixelColor(x, y) == colour ? 1 : 0;
    }
    return count;
}

// Where the area differs from the panel fill: the shape of what was drawn, whatever its colour.
QImage wallInk(const QImage& image, const QRect& area)
{
    QImage mask(area.size(), QImage::Format_Mono);
    // Read from the palette in use now, so the image must have been rendered under the same theme.
    // The area is not clipped and has to lie inside the image.
    const QColor panel = uiPalette().panelBackground;
    for (int y = 0; y < area.height(); ++y) {
        for (int x = 0; x < area.width(); ++x)
            mask.setPixel(x, y, image.pixelColor(area.left() + x, area.top() + y) == panel ? 0 : 1);
    }
    return mask;
}

QImage wallRender(WallBoardWindow& board)
{
    QImage image(board.size(), QImage::Format_ARGB32);
    board.render(&image);
    return image;
}

TradeTick wallPrint(const char* symbol, double price)
{
    return TradeTick{QString::fromLatin1(symbol), price, 1, true, 0};
}

// With bookMetric 0 the fire text comes from op, level and fired price. The other values used
// here, 1 and 2, make a book rule, whose text comes from detail when there is one.
AlertEntry wallAlert(const char* symbol, int op, double level, int bookMetric = 0, const char* detail = "")
{
    AlertEntry entry;
    entry.symbol = QString::fromLatin1(symbol);
    entry.op = op;
    entry.threshold = level;
    entry.book_metric = bookMetric;
    entry.firedDetail = QString::fromUtf8(detail);
    return entry;
}

class WallBoardWindowTest : public testing_support::StandinPanelFixture {
protected:
    WallBoardWindowTest()
    {
        standinClock = [] { return kWallT0; };
        sessionToken.reset();
    }

    // A board the size of a 1080p wall monitor, on a clock the test moves.
    std::unique_ptr<WallBoardWindow> makeBoard(const QStringList& symbols)
    {
        auto board = std::make_unique<WallBoardWindow>();
        // Captures the fixture and reads nowMs at each call, so a later change to nowMs reaches a
        // board that already exists. The board must not outlive the fixture.
        board->clock = [this] { return nowMs; };
        board->resize(kWallSize);
        board->setSymbols(symbols);
        return board;
    }

    static PanelDataFetcher* fetcher(WallBoardWindow& board, int which)
    {
        // Tells the two fetchers apart by their order among the board's children, since they share
        // a type. A board with any other number of them gives null, and answered then returns
        // false instead of waiting on the wrong one.
        const QList<PanelDataFetcher*> fetchers = board.findChildren<PanelDataFetcher*>();
        return fetchers.size() == 2 ? fetchers[which] : nullptr;
    }

    // Waits for the board's next answer (0 quotes, 1 market status), good or failed.
    static bool answered(WallBoardWindow& board, int which, const std::function<void()>& ask)
    {
        PanelDataFetcher* source = fetcher(board, which);
        if (!source)
            return false;
        // Both spies exist before ask() runs, so a signal sent during the call is counted too.
        QSignalSpy fetched(source, &PanelDataFetcher::fetched);
        QSignalSpy failed(source, &PanelDataFetcher::failed);
        ask();
        // Runs the event loop until either signal arrives. True says that an answer came, not that
        // it was a good one; false here means that the time ran out.
        return QTest::qWaitFor([&] { return fetched.count() + failed.count() > 0; }, kWallWaitMs);
    }

    int64_t nowMs = kWallT0;
};

TEST_F(WallBoardWindowTest, DeliveredSymbolsMatchRootsAndPairs)
{
    struct Case {
        const char* tile;
        const char* delivered;
        bool matches;
    };
    // A root takes a contract with a month letter and one or two year digits, or two digits alone:
    // ESZ5, ESZ25 and ES25 match ES. A letter without a year, a four-digit year or a longer name
    // such as ESTX50 does not. Matching runs one way: ES takes ESZ5, but ESZ5 does not take ES. In
    // pairs the dash may be absent, and XBTUSD counts as BTC-USD.
    const Case cases[] = {
        {"ES", "es", true},
        {"ES", "ESZ5", true},
        {"ES", "ESZ25", true},
        {"ES", "ES25", true},
        {"ES", "ESZ", false},
        {"ES", "ESH2025", false},
        {"ES", "ESTX50", false},
        {"", "ES", false},
        {"NQ", "ES", false},
        {"ESZ5", "ES", false},
        {"ESZ5", "ESH6", false},
        // A crypto tile takes its own pair only: the same base with another quote is
        // another market, priced in another currency.
        {"BTC-PERP", "BTC", true},
        {"BTC-PERP", "btc-perp", true},
        {"BTC-PERP", "BTC-PERPETUAL", true},
        {"BTC-PERP", "BTCUSDT", false},
        {"BTC-PERP", "BTC-USD", false},
        {"BTC-PERP", "ETHUSDT", false},
        {"BTC-PERP", "ETH-PERP", false},
        {"BTC", "BTC-PERP", true},
        {"BTC", "BTC-USD", false},
        {"BTC-USD", "BTCUSD", true},
        {"BTC-USD", "XBTUSD", true},
        {"BTC-USD", "BTC-EUR", false},
        {"BTC-USD", "BTC-USDT", false},
        {"BTC-USD", "BTC", false},
        {"BTC-USD", "ETH-USD", false},
        {"BTCUSDT", "BTC-USDT", true},
        {"BTCUSDT", "BTC-USD", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tile) + " / " + c.delivered);
        EXPECT_EQ(WallBoardWindow::tileMatches(QString::fromLatin1(c.tile), QString::fromLatin1(c.delivered)),
                  c.matches);
    }
}

TEST_F(WallBoardWindowTest, KeepsTwelveSymbolsAndEightFires)
{
    WallBoardWindow board;
    // Two blank names come first, then thirteen padded ones. Blanks are dropped without using up a
    // place and the rest are trimmed, so S0 to S11 are kept and S12 falls out.
    QStringList symbols{QStringLiteral("  "), QString()};
    for (int i = 0; i < 13; ++i)
        symbols.append(QStringLiteral(" S%1 ").arg(i));
    board.setSymbols(symbols);
    ASSERT_EQ(board.tileList().size(), WallBoardWindow::kMaxTiles);
    EXPECT_EQ(board.tileList().first().symbol, QStringLiteral("S0"));
    EXPECT_EQ(board.tileList().last().symbol, QStringLiteral("S11"));

    const AlertEntry entry = wallAlert("ES", 0, 6000.0);
    // Fires are kept newest first: prices run from 6000 to 6008, the ninth pushes out 6000, and
    // the list goes from 6008 down to 6001.
    for (int i = 0; i < 9; ++i)
        board.onAlertFired(entry, 6000.0 + i);
    ASSERT_EQ(board.flashList().size(), WallBoardWindow::kMaxFlashes);
    EXPECT_DOUBLE_EQ(board.flashList().first().price, 6008.0);
    EXPECT_DOUBLE_EQ(board.flashList().last().price, 6001.0);
}

TEST_F(WallBoardWindowTest, PrintsUpdateMatchingTilesAndUnreadableOnesAreDropped)
{
    const auto board = makeBoard({QStringLiteral("ES"), QStringLiteral("NQ"), QStringLiteral("BTC-PERP")});
    // ESZ and BTCUSDT come after the prints that match ES and BTC-PERP, so a match that is too
    // loose would overwrite 6001.25 or 97000.5 and fail the check.
    board->onTrades({wallPrint("ESZ5", 6001.25), wallPrint("NQ", std::numeric_limits<double>::quiet_NaN()),
                     wallPrint("ESZ", 6100.0), wallPrint("BTC", 97000.5), wallPrint("BTCUSDT", 97100.0),
                     wallPrint("CL", 70.0)});
    EXPECT_DOUBLE_EQ(board->tileList()[0].tradePrice, 6001.25);
    EXPECT_EQ(board->tileList()[0].tradeAtMs, kWallT0);
    EXPECT_EQ(board->tileList()[1].tradeAtMs, 0);
    EXPECT_DOUBLE_EQ(board->tileList()[2].tradePrice, 97000.5);
}

TEST_F(WallBoardWindowTest, APrintIsBrightForFifteenSecondsThenDim)
{
    struct Case {
        const char* name;
        std::optional<int64_t> age;  // none: no print at all
        bool bright;
    };
    const Case cases[] = {
        {"just in", 0, true},
        {"14999 ms old", 14999, true},
        {"15000 ms old", 15000, false},
        {"never printed", std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Back to the start for each case, so the print below is stamped at kWallT0.
        nowMs = kWallT0;
        const auto board = makeBoard({QStringLiteral("ES")});
        if (c.age)
            board->onTrades({wallPrint("ES", 6001.25)});
        nowMs = kWallT0 + c.age.value_or(0);
        const QImage image = wallRender(*board);
        const QRect price = WallAreas::priceCell(WallAreas(kWallSize).tileLine(1, 0));
        // The limit belongs to the dim side: 14999 ms is bright, 15000 ms is dim. The two checks
        // together demand one colour and forbid the other, and a tile that had no print draws
        // something dim too.
        EXPECT_EQ(wallPixels(image, price, uiPalette().textPrimary) > 0, c.bright);
        EXPECT_EQ(wallPixels(image, price, uiPalette().textDim) > 0, !c.bright);
    }
}

TEST_F(WallBoardWindowTest, QuotesFillStaleTilesAndColourTheirChange)
{
    // ESZ5 must reach the ES tile through symbol matching, a prev_close of 0 gives no change to
    // show, CL falls from 71 to 70, ZZ has no tile, and GC is asked for but gets no quote.
    const QJsonArray quotes{
        QJsonObject{{"symbol", "ESZ5"}, {"last", 6000.0}, {"prev_close", 6000.0}},
        QJsonObject{{"symbol", "NQ"}, {"last", 21000.0}, {"prev_close", 0}},
        QJsonObject{{"symbol", "CL"}, {"last", 70.0}, {"prev_close", 71.0}},
        QJsonObject{{"symbol", "ZZ"}, {"last", 1.0}, {"prev_close", 1.0}},
    };
    queueJson(QStringLiteral("/api/panels/batch-quote"),
              QJsonDocument(QJsonObject{{"quotes", quotes}}).toJson(QJsonDocument::Compact));
    const QStringList symbols{QStringLiteral("ES"), QStringLiteral("NQ"), QStringLiteral("CL"), QStringLiteral("GC")};
    const auto board = makeBoard(symbols);
    ASSERT_TRUE(answered(*board, 0, [&] { board->fetchQuotes(); }));

    const QList<standin::HttpRequest> asked = backend->recorder().requests(QStringLiteral("/api/panels/batch-quote"));
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.first().queryItem(QStringLiteral("symbols")), QStringLiteral("ES,NQ,CL,GC"));
    EXPECT_DOUBLE_EQ(board->tileList()[0].last, 6000.0);
    EXPECT_DOUBLE_EQ(board->tileList()[3].last, 0.0);

    const QImage image = wallRender(*board);
    const WallAreas areas(kWallSize);
    const UiPalette& colors = uiPalette();
    struct Row {
        const char* name;
        bool positive;
        bool negative;
    };
    // An unchanged price, 6000 against 6000, counts as positive and shows +0.00%. Without a close
    // or a quote the cell is neither, and its text is dim.
    const Row rows[] = {{"ES +0.00%", true, false}, {"NQ without a close", false, false},
                        {"CL down", false, true},   {"GC without a quote", false, false}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(rows[i].name);
        const QRect change = WallAreas::changeCell(areas.tileLine(4, i));
        EXPECT_EQ(wallPixels(image, change, colors.positive) > 0, rows[i].positive);
        EXPECT_EQ(wallPixels(image, change, colors.negative) > 0, rows[i].negative);
        EXPECT_EQ(wallPixels(image, change, colors.textDim) > 0, !rows[i].positive && !rows[i].negative);
    }

    // The stale ES tile shows the quote's last: the same text a fresh print of it draws.
    const auto printed = makeBoard(symbols);
    printed->onTrades({wallPrint("ES", 6000.0)});
    const QRect esPrice = WallAreas::priceCell(areas.tileLine(4, 0));
    // One text is dim and the other bright, so the colours cannot be compared; the ink masks can.
    // Both boards have the same four tiles, which puts the text in the same place.
    EXPECT_EQ(wallInk(image, esPrice), wallInk(wallRender(*printed), esPrice));
    EXPECT_GT(wallPixels(image, esPrice, colors.textDim), 0);
}

TEST_F(WallBoardWindowTest, TheStandinsOwnQuotesReachTheTiles)
{
    const auto board = makeBoard({QStringLiteral("ES"), QStringLiteral("NQ")});
    ASSERT_TRUE(answered(*board, 0, [&] { board->fetchQuotes(); }));
    for (const WallTile& tile : board->tileList()) {
        SCOPED_TRACE(tile.symbol.toStdString());
        EXPECT_GT(tile.last, 0.0);
        EXPECT_GT(tile.prevClose, 0.0);
    }
}

TEST_F(WallBoardWindowTest, WithoutTilesNoQuoteIsAskedAndTheColumnSaysSo)
{
    const auto board = makeBoard({QStringLiteral("  ")});
    board->fetchQuotes();
    // A full round trip for market status comes between the call and the check, so a quote request
    // sent by mistake would have had time to reach the recorder.
    ASSERT_TRUE(answered(*board, 1, [&] { board->fetchMarketStatus(); }));
    EXPECT_TRUE(backend->recorder().requests(QStringLiteral("/api/panels/batch-quote")).isEmpty());
    const QImage image = wallRender(*board);
    EXPECT_GT(wallPixels(image, WallAreas(kWallSize).left, uiPalette().textDim), 0);
    EXPECT_EQ(wallPixels(image, WallAreas(kWallSize).left, uiPalette().textPrimary), 0);
}

TEST_F(WallBoardWindowTest, MarketStatusIsFreshThenStaleThenAwaiting)
{
    const auto board = makeBoard({QStringLiteral("ES")});
    const WallAreas areas(kWallSize);
    const UiPalette& colors = uiPalette();
    QImage image = wallRender(*board);
    EXPECT_EQ(wallPixels(image, areas.stateWord(), colors.accentDeep), 0);
    EXPECT_GT(wallPixels(image, areas.status, colors.textDim), 0);

    // The stand-in's market is open and live: the word in the live-state colour, the
    // countdown (no next change: a dash) in the open colour.
    ASSERT_TRUE(answered(*board, 1, [&] { board->fetchMarketStatus(); }));
    image = wallRender(*board);
    EXPECT_GT(wallPixels(image, areas.stateWord(), colors.accentDeep), 0);
    EXPECT_GT(wallPixels(image, areas.countdown(), colors.positive), 0);
    EXPECT_EQ(wallPixels(image, areas.detailLine(), colors.accent), 0);

    // A failed fetch keeps the state but marks it stale.
    backend->queueReply(QStringLiteral("/api/panels/market-status"),
                        standin::HttpReply::error(404, QStringLiteral("gone")));
    ASSERT_TRUE(answered(*board, 1, [&] { board->fetchMarketStatus(); }));
    image = wallRender(*board);
    // The word turns from the live colour to dim while the countdown stays positive; accent on the
    // detail line is what marks the state as stale.
    EXPECT_EQ(wallPixels(image, areas.stateWord(), colors.accentDeep), 0);
    EXPECT_GT(wallPixels(image, areas.stateWord(), colors.textDim), 0);
    EXPECT_GT(wallPixels(image, areas.countdown(), colors.positive), 0);
    EXPECT_GT(wallPixels(image, areas.detailLine(), colors.accent), 0);

    // An answer that is not an object empties the state.
    queueJson(QStringLiteral("/api/panels/market-status"), QByteArrayLiteral("[1,2]"));
    // [1,2] is valid JSON of the wrong shape. Unlike the 404, it does not keep the old state: the
    // countdown colour goes, and so does the stale mark.
    ASSERT_TRUE(answered(*board, 1, [&] { board->fetchMarketStatus(); }));
    image = wallRender(*board);
    EXPECT_EQ(wallPixels(image, areas.countdown(), colors.positive), 0);
    EXPECT_EQ(wallPixels(image, areas.detailLine(), colors.accent), 0);
    EXPECT_GT(wallPixels(image, areas.status, colors.textDim), 0);
}

TEST_F(WallBoardWindowTest, AFiredAlertIsListedWithItsTimeAndText)
{
    const auto board = makeBoard({QStringLiteral("ES")});
    const WallAreas areas(kWallSize);
    const UiPalette& colors = uiPalette();
    // Closed alerts panel, then no fires yet: dim messages only.
    for (const bool available : {false, true}) {
        // Both messages use the dim colour, so the loop tells them apart from a listed fire but
        // not from each other.
        board->setAlertsAvailable(available);
        const QImage image = wallRender(*board);
        EXPECT_GT(wallPixels(image, areas.alerts, colors.textDim), 0) << available;
        EXPECT_EQ(wallPixels(image, areas.alerts, colors.textPrimary), 0) << available;
    }
    board->onAlertFired(wallAlert("ES", 0, 6000.25), 6001.5);
    const QImage image = wallRender(*board);
    EXPECT_GT(wallPixels(image, areas.firstFire(), colors.accent), 0);
    EXPECT_GT(wallPixels(image, areas.firstFire(), colors.textPrimary), 0);
    // Checked over the whole alerts area: the dim message must be gone once there is a fire.
    EXPECT_EQ(wallPixels(image, areas.alerts, colors.textDim), 0);
}

TEST_F(WallBoardWindowTest, FireTextsByRuleKind)
{
    struct Case {
        const char* name;
        AlertEntry entry;
        double price;
        const char* text;
    };
    // 118.5 is 118 and 16/32, written 118'16, and 118.25 gives 118'08. A fired price of 0 shows as
    // a dash. The book rules show no price; their detail is trimmed and cut before the "(was"
    // tail, unless the tail comes first, where a cut would leave nothing. With no detail, the
    // rule's own description follows the symbol.
    const Case cases[] = {
        {"price rule", wallAlert("ES", 0, 6000.25), 6001.5, "ES >= 6000.25  @ 6001.50"},
        {"crossing in 32nds", wallAlert("ZB", 3, 118.5), 118.25, "ZB crosses ↓ 118'16  @ 118'08"},
        {"no fired price", wallAlert("NQ", 1, 21000.0), 0.0, "NQ <= 21000.00  @ —"},
        {"book fire cut before its tail", wallAlert("SPX", 0, 5.0, 2, " call wall 6050 → 6075  (was 6050) "), 0.0,
         "SPX  call wall 6050 → 6075"},
        {"a leading tail stays", wallAlert("SPX", 0, 5.0, 2, "  (was 6050)"), 0.0, "SPX  (was 6050)"},
        {"no label: the rule's description", wallAlert("SPX", 0, 5.0, 1), 0.0, "SPX  SPX net γ flips"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WallBoardWindow::fireText(c.entry, c.price).toStdString(), c.text) << c.name;
}

TEST_F(WallBoardWindowTest, CountdownTexts)
{
    // 3,725,000 ms is 1 h, 2 min and 5 s. Hours run on past a day, so 90,000,000 ms is 25:00:00.
    // Part seconds are cut off, which gives 0:00:00 for 999 ms, while zero and negative values
    // give a dash.
    const std::pair<int64_t, const char*> cases[] = {
        {3'725'000, "1:02:05"}, {90'000'000, "25:00:00"}, {999, "0:00:00"}, {0, "—"}, {-5'000, "—"},
    };
    for (const auto& [ms, text] : cases)
        EXPECT_EQ(formatCountdown(ms).toStdString(), text) << ms;
}

TEST_F(WallBoardWindowTest, HeaderShowsTheStreamStateInEitherTheme)
{
    struct Case {
        bool connected;
        bool flowing;
        QColor dot;
    };
    // Tall enough for a dot of several pixels: U = 40 px.
    const auto board = makeBoard({});
    board->resize(1920, 2160);
    // Samples a single pixel where the dot should be: at u = 40 that is x 1744, y 28.
    const auto dotColour = [&] {
        const QImage image = wallRender(*board);
        const double u = image.height() / 54.0;
        return image.pixelColor(image.width() - int(4.4 * u), int(1.4 * u) / 2);
    };
    for (const int theme : {0, 1}) {
        // Set before the palette is read, so that the expected colours belong to the same theme as
        // the render.
        setThemeMode(theme);
        const UiPalette& colors = uiPalette();
        // A lost connection outranks flowing data: the first case has flowing set and still
        // expects the error colour.
        const Case cases[] = {
            {false, true, colors.statusError}, {true, false, colors.statusWarn}, {true, true, colors.statusOk}};
        for (const Case& c : cases) {
            board->setStreamConnected(c.connected);
            board->setDataFlowing(c.flowing);
            EXPECT_EQ(dotColour(), c.dot) << theme << c.connected << c.flowing;
        }
        EXPECT_EQ(wallRender(*board).pixelColor(1, 1), colors.appBackground) << theme;
    }
    // The theme outlives the board, so it goes back to 0 for the tests that follow, and the next
    // line confirms it by that theme's background.
    setThemeMode(0);
    EXPECT_EQ(uiPalette().appBackground, QColor(0x02, 0x02, 0x02));
}

TEST_F(WallBoardWindowTest, AsksToLeaveOnEscapeClickAndALostScreen)
{
    WallBoardWindow board;
    QSignalSpy exit(&board, &WallBoardWindow::exitRequested);
    // Three inputs, two signals: Escape and the right button ask to leave, the A key does not. The
    // signal carries its reason as the first argument.
    QTest::keyClick(&board, Qt::Key_Escape);
    QTest::keyClick(&board, Qt::Key_A);
    QTest::mouseClick(&board, Qt::RightButton);
    ASSERT_EQ(exit.count(), 2);
    EXPECT_EQ(exit[0][0].toString(), QStringLiteral("esc"));
    EXPECT_EQ(exit[1][0].toString(), QStringLiteral("click"));

    // Without a target screen a move says nothing; with one, only another screen (or none) counts.
    QScreen* primary = QGuiApplication::primaryScreen();
    board.onScreenChanged(nullptr);
    EXPECT_EQ(exit.count(), 2);
    board.targetScreen = primary;
    board.onScreenChanged(primary);
    EXPECT_EQ(exit.count(), 2);
    // A null screen counts as lost once a target is set; the same null above, without a target,
    // was ignored.
    board.onScreenChanged(nullptr);
    ASSERT_EQ(exit.count(), 3);
    EXPECT_EQ(exit[2][0].toString(), QStringLiteral("screen lost"));
}

} // namespace
} // namespace veltrane
