// The correlated-markets board against the backend stand-in and a real engine: the complex,
// the quote and history requests, prints and quotes meeting in the minute series, the
// engine's bars, correlations, VWAP and flow, and what the board paints.
#include "panels/boards/CorrelatedMarketsWindow.h"

#include "engine/EngineHandle.h"
#include "marketdata/SymbolBus.h"
#include "ui/Fnv1a64.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include "panels/news/tests/NewsTestSupport.h"
#include "PaintRecording.h"

#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

#include <QScopeGuard>

#include <gtest/gtest.h>

#include <cmath>

namespace veltrane {
namespace {

using testing_support::PaintRecord;
using testing_support::recordPaint;

// Start value of the fixture's clock, in milliseconds. Dividing by 60000 gives exactly 28333334,
// so the minute key the tests expect is 28333334 * 60 = 1'700'000'040 seconds.
constexpr std::int64_t kCorrNowMs = 1'700'000'040'000;  // 20 s into a minute

// Keeps the order of the rows, so comparing the result with a list checks the order the board
// shows as well as the members.
QStringList rowSymbols(const std::vector<CorrelatedMarketsWindow::MarketRow>& rows)
{
    QStringList symbols;
    for (const auto& row : rows)
        symbols << row.symbol;
    return symbols;
}

class CorrelatedMarketsTest : public testing_support::StandinPanelFixture {
protected:
    void SetUp() override
    {
        StandinPanelFixture::SetUp();
        setSessionTokenSource([] { return QString(); });
    }

    void TearDown() override
    {
        window.reset();
        StandinPanelFixture::TearDown();
    }

    // The symbol is on the bus before the window is built, so the board starts with it as its
    // anchor. A second call replaces the window, and a reference from an earlier call then
    // dangles.
    CorrelatedMarketsWindow& make(const QString& symbol, EngineHandle* handle = nullptr)
    {
        bus.setSymbol(symbol);
        window = std::make_unique<CorrelatedMarketsWindow>(handle, &bus);
        // The lambda reads clockMs at each call, so a later change of the member is seen by the
        // board at once.
        window->setClock([this] { return clockMs; });
        window->resize(640, 720);
        return *window;
    }

    PaintRecord paint(QSize size = {640, 720})
    {
        // The widget gets the same size as the recording, so the layout agrees whether it is taken
        // from the widget or from the rectangle passed in.
        window->resize(size);
        return recordPaint(size, [&](QPainter& p, const QRect& r) { window->paintContent(p, r); });
    }

    // One-minute bars ending at `endS`, `stepS` apart, closing on a gentle walk.
    static std::vector<EngineBar> bars(int count, std::int64_t endS, std::int64_t stepS, double base)
    {
        std::vector<EngineBar> out;
        for (int i = 0; i < count; ++i) {
            // The sine makes the one-minute returns differ from bar to bar. A correlation needs
            // that variation, since a flat series has no variance to divide by.
            const double close = base * (1.0 + 0.001 * std::sin(i * 0.7) + 0.0003 * i);
            // The last bar falls on endS and the first (count - 1) * stepS earlier. Volume is 100
            // + i, and the last two fields differ by 20 in each bar, which is the amount the flow
            // test counts on.
            out.push_back({endS - (count - 1 - i) * stepS, close, close, close, close, 100.0 + i, 60.0, 40.0});
        }
        return out;
    }

    std::int64_t clockMs = kCorrNowMs;
    SymbolBus bus;
    EngineHandle engine;
    // Declared after bus and engine, because members are destroyed in reverse order: the window
    // holds pointers to both and has to go first.
    std::unique_ptr<CorrelatedMarketsWindow> window;
};

// A dated contract such as ESZ5 or MNQH6 gets the complex of its root, while the anchor row keeps
// the symbol as it was set. The two cases with 10 sectors instead of 11 are those whose complex
// already holds a sector fund, XLK or XLE. SPY as the anchor gets the same list as AAPL, less
// itself.
TEST_F(CorrelatedMarketsTest, ComplexFollowsTheSeedRootOfTheActiveSymbol)
{
    struct Case {
        const char* symbol;
        QStringList complex;
        int sectors;
    };
    const Case cases[] = {
        {"ESZ5", {"SPY", "QQQ", "NQ", "YM", "RTY", "VIX"}, 11},
        {"MNQH6", {"QQQ", "XLK", "SPY", "NVDA", "AAPL", "MSFT"}, 10},
        {"BTC-PERP", {"ETH-PERP", "SOL-PERP", "NQ", "QQQ"}, 11},
        {"AAPL", {"SPY", "QQQ", "VIX", "NQ"}, 11},
        {"SPY", {"QQQ", "VIX", "NQ"}, 11},
        {"CL", {"XLE", "NG", "DXY", "6E", "SPY"}, 10},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.symbol);
        CorrelatedMarketsWindow& panel = make(QLatin1String(row.symbol));
        EXPECT_EQ(panel.anchorRow().symbol, QLatin1String(row.symbol));
        EXPECT_EQ(rowSymbols(panel.complexRows()), row.complex);
        EXPECT_EQ(int(panel.sectorRows().size()), row.sectors);
    }
    CorrelatedMarketsWindow& panel = make(QStringLiteral("ES"));
    QSignalSpy changed(&panel, &CorrelatedMarketsWindow::complexChanged);
    // The spy is read straight after this call with no event loop in between, so the change has to
    // pass from the bus through the board to complexChanged synchronously, and exactly once.
    bus.setSymbol(QStringLiteral("GC"));
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed[0][0].toStringList(), panel.complexSymbols());
    EXPECT_EQ(panel.complexSymbols().first(), QStringLiteral("SI"));
}

TEST_F(CorrelatedMarketsTest, ShownBoardQuotesItsComplexEndingWithTheDollarAndSeedsHistory)
{
    CorrelatedMarketsWindow& panel = make(QStringLiteral("ES"));
    // An empty function takes the place of the fixture's clock, so clockMs plays no part in this
    // test.
    window->setClock({});
    EXPECT_TRUE(targets(QStringLiteral("/api/panels/batch-quote")).isEmpty()) << "nothing while hidden";
    panel.show();
    // A time above zero marks that a quote reply has been taken in, so the rows checked below are
    // filled by then.
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel.lastQuotesMs() > 0; }, 5000));
    const QString target = targets(QStringLiteral("/api/panels/batch-quote")).value(0);
    const QStringList symbols = QUrlQuery(QUrl(target).query()).queryItemValue(QStringLiteral("symbols"), QUrl::FullyDecoded).split(u',');
    EXPECT_EQ(symbols.first(), QStringLiteral("ES"));
    EXPECT_EQ(symbols.last(), QStringLiteral("DXY"));
    // The anchor, six complex rows, eleven sectors and the dollar: 19 symbols in one request.
    EXPECT_EQ(symbols.size(), 1 + 6 + 11 + 1);
    EXPECT_GT(panel.anchorRow().last, 0);
    EXPECT_GT(panel.dollarRow().last, 0);
    EXPECT_GT(panel.complexRows().front().avgVolume, 0);

    // The road the board's own correlations take: every symbol's one-minute history.
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel.historyQueue().isEmpty() && panel.historyInFlight().isEmpty(); },
                                20000));
    // One chart request per symbol, 18 in all: the dollar is quoted but gets no history of its
    // own.
    EXPECT_EQ(targets(QStringLiteral("/api/chart")).size(), 1 + 6 + 11);
    EXPECT_EQ(panel.seriesStore().value(QStringLiteral("ES")).size(), CorrelatedMarketsWindow::kSeriesCap);
    // Index 2 because the complex of ES starts SPY, QQQ, NQ.
    const CorrelatedMarketsWindow::MarketRow& nq = panel.complexRows()[2];
    EXPECT_EQ(nq.symbol, QStringLiteral("NQ"));
    EXPECT_GE(nq.pairs2h, 30) << "ES and NQ correlate from seeded minutes alone";
    EXPECT_GE(nq.pairs30m, 24);

    panel.hide();
    panel.show();
    QTest::qWait(50);
    EXPECT_EQ(targets(QStringLiteral("/api/chart")).size(), 1 + 6 + 11) << "shown again within ten minutes";
}

// Left bare, this symbol would break the query apart: "symbol=A&B=C" reads as symbol A plus a
// parameter B. The "&" and "=" have to travel as %26 and %3D, while the commas that separate the
// symbols stay literal.
TEST_F(CorrelatedMarketsTest, RequestsEncodeTheSymbols)
{
    CorrelatedMarketsWindow& panel = make(QStringLiteral("A&B=C"));
    panel.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !targets(QStringLiteral("/api/chart")).isEmpty(); }, 5000));
    const QString quote = targets(QStringLiteral("/api/panels/batch-quote")).value(0);
    EXPECT_TRUE(quote.startsWith(QStringLiteral("/api/panels/batch-quote?symbols=A%26B%3DC,SPY,"))) << quote.toStdString();
    const QString chart = targets(QStringLiteral("/api/chart")).value(0);
    EXPECT_TRUE(chart.startsWith(QStringLiteral("/api/chart?symbol=A%26B%3DC&resolution=1m&days=2")))
        << chart.toStdString();
}

// A late quote used to overwrite the minute a print had written on a live row.
TEST_F(CorrelatedMarketsTest, SeedQuoteLandsOnADatedAnchor)
{
    CorrelatedMarketsWindow& panel = make(QStringLiteral("ESZ5"));
    // The quote names the root ES and the anchor is ESZ5. The price has to land on the dated row,
    // and its minute has to be stored under the row's symbol, not under the one in the quote.
    panel.onQuotes(R"({"quotes":[{"symbol":"ES","last":5000,"change_pct":0.2}]})");
    EXPECT_EQ(panel.anchorRow().symbol, QStringLiteral("ESZ5"));
    EXPECT_EQ(panel.anchorRow().last, 5000);
    EXPECT_EQ(panel.seriesStore().value(QStringLiteral("ESZ5")).size(), 1);
}

// Follows one row through the change from quoted to traded. Before the first print a quote sets
// the last price and the current minute; after it, the traded price stands, and quotes still
// supply the other fields and the minutes no print has written.
TEST_F(CorrelatedMarketsTest, OnALiveRowQuotesKeepTheTradedMinute)
{
    CorrelatedMarketsWindow& panel = make(QStringLiteral("ES"));
    // Series keys are minute starts in seconds: the integer division drops the part of a minute
    // before the result is scaled back up.
    const std::int64_t minute = kCorrNowMs / 60000 * 60;
    panel.onQuotes(R"({"quotes":[{"symbol":"nq","last":18000,"change_pct":0.5,"high":18100,"low":17900}]})");
    EXPECT_EQ(panel.seriesStore().value(QStringLiteral("NQ")).value(minute), 18000) << "case ignored";
    panel.onTrade(QStringLiteral("NQM6"), 18010);
    // The reference is held across the later calls, so quotes and prints must update this row in
    // place. Rebuilding the table on a reply would leave it dangling.
    const CorrelatedMarketsWindow::MarketRow& nq = panel.complexRows()[2];
    EXPECT_TRUE(nq.live);
    // The print at 18010 is compared with the quoted 18000, which gives an uptick.
    EXPECT_EQ(nq.tickDirection, 1);
    EXPECT_EQ(nq.flashUntilMs, kCorrNowMs + 120);
    panel.onQuotes(R"({"quotes":[{"symbol":"NQ","last":17990,"change_pct":0.4,"high":18200}]})");
    EXPECT_EQ(nq.last, 18010) << "a live row keeps its traded last";
    EXPECT_EQ(nq.high, 18200) << "other fields still follow quotes";
    EXPECT_EQ(panel.seriesStore().value(QStringLiteral("NQ")).value(minute), 18010);
    clockMs += 60'000;
    // This quote has no change_pct, and the row must then drop the change it held rather than go
    // on showing 0.4.
    panel.onQuotes(R"({"quotes":[{"symbol":"NQ","last":17995}]})");
    EXPECT_EQ(panel.seriesStore().value(QStringLiteral("NQ")).value(minute + 60), 17995) << "a minute no print wrote";
    EXPECT_FALSE(nq.hasChange);

    // A zero price must be ignored. Were it stored as the last price, the 18010 that follows would
    // count as a rise and start a new flash, ending 60 s later than the one checked here.
    panel.onTrade(QStringLiteral("NQ"), 0);
    panel.onTrade(QStringLiteral("NQ"), 18010);
    EXPECT_EQ(nq.flashUntilMs, kCorrNowMs + 120) << "an equal price starts no flash";
    // Valid JSON, but an array at the top instead of an object, which is reported as bad json.
    panel.onQuotes("[]");
    EXPECT_EQ(panel.errorText(), QStringLiteral("bad json"));
}

// Which rows a print's symbol matches is worked out once per symbol: a new anchor's rows
// must not get the old table's answer.
TEST_F(CorrelatedMarketsTest, PrintsReachTheRowsOfTheTableAsItIsNow)
{
    CorrelatedMarketsWindow& panel = make(QStringLiteral("ES"));
    // GC is not in the complex of ES, so this print matches no row. It is sent to have that answer
    // worked out for GCZ5 before the anchor changes.
    panel.onTrade(QStringLiteral("GCZ5"), 1990);
    panel.onTrade(QStringLiteral("ES"), 5000);
    EXPECT_EQ(panel.anchorRow().last, 5000);

    panel.onSymbolChanged(QStringLiteral("GC"));
    ASSERT_EQ(panel.anchorRow().symbol, QStringLiteral("GC"));
    // The same symbol as before the switch: an answer kept from the ES table would drop this
    // print, and the anchor would not go live.
    panel.onTrade(QStringLiteral("GCZ5"), 2010);
    EXPECT_TRUE(panel.anchorRow().live);
    EXPECT_EQ(panel.anchorRow().last, 2010);
    panel.onTrade(QStringLiteral("ESZ5"), 5001);
    EXPECT_EQ(panel.anchorRow().last, 2010) << "ES is no longer the anchor";
}

TEST_F(CorrelatedMarketsTest, HistoryFillsOnlyEmptyMinutesAndSeriesStayCapped)
{
    CorrelatedMarketsWindow& panel = make(QStringLiteral("ES"));
    panel.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel.historyInFlight() == QStringLiteral("ES"); }, 5000));
    const std::int64_t minute = kCorrNowMs / 60000 * 60;
    panel.onTrade(QStringLiteral("ES"), 5000);
    QString ohlc;
    // 400 bars a minute apart, more than the cap of 300. The last falls on the current minute with
    // a close of 4399, against the 5000 already printed there.
    for (int i = 0; i < 400; ++i)
        ohlc += QStringLiteral(R"(%1{"time":%2,"close":%3})").arg(i ? "," : "").arg(minute - (399 - i) * 60).arg(4000 + i);
    // Two bars that cannot be used follow the good ones: one with a negative time and one with a
    // close of zero.
    panel.onHistory(QStringLiteral(R"({"ohlc":[%1,{"time":-5,"close":1},{"time":%2,"close":0}]})")
                        .arg(ohlc)
                        .arg(minute - 30 * 60)
                        .toUtf8());
    const MinuteSeries series = panel.seriesStore().value(QStringLiteral("ES"));
    EXPECT_EQ(series.size(), CorrelatedMarketsWindow::kSeriesCap);
    EXPECT_EQ(series.value(minute), 5000) << "the print's minute wins over history";
    // With 300 minutes kept and the newest at minute, the oldest is 299 minutes earlier. The 100
    // oldest bars of the reply are the ones dropped.
    EXPECT_EQ(series.firstKey(), minute - 299 * 60);
    EXPECT_EQ(panel.historyInFlight(), QStringLiteral("SPY")) << "the queue moves on";
}

TEST_F(CorrelatedMarketsTest, EngineBarsServeOnlyWhenMinuteSpacedAndDriveVwapAndFlow)
{
    const std::int64_t nowS = kCorrNowMs / 1000;
    struct Case {
        const char* symbol;
        std::int64_t stepS;
        std::int64_t ageS;
        bool engineServes;
        bool vwapValid;
    };
    // A different symbol per case, because the engine lives through the whole loop and keeps the
    // bars of earlier cases.
    const Case cases[] = {
        {"GC", 60, 0, true, true},
        {"CL", 300, 0, false, false},
        {"NG", 86400, 0, false, false},  // daily bars never make a 4 h VWAP
        {"SI", 60, 5400, true, false},    // stale newest bar
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.symbol);
        const QString symbol = QLatin1String(row.symbol);
        ASSERT_EQ(engine.ingestBars(fnv1a64(symbol), bars(300, nowS - row.ageS, row.stepS, 100)), 0);
        CorrelatedMarketsWindow& panel = make(symbol, &engine);
        // Gives the panel's own series one minute, so a case the engine does not serve shows a
        // series of 1 and can be told from the engine's 300.
        panel.onTrade(symbol, 99);
        const MinuteSeries series = panel.minuteSeriesFor(symbol);
        EXPECT_EQ(series.size() == 300, row.engineServes);
        if (!row.engineServes) {
            EXPECT_EQ(series.size(), 1) << "the panel's own series";
        }
        panel.show();
        EXPECT_EQ(panel.vwapValid(), row.vwapValid);
        EXPECT_EQ(panel.flowValid(), row.vwapValid);
        if (row.vwapValid) {
            // Four hours are the last 240 of the 300 bars, i = 60 to 299. Each adds 60 - 40 = 20,
            // so the sum is 4800, over a volume of 160 + ... + 399 = 67080: about 7.16 percent.
            EXPECT_NEAR(panel.flow4h(), 20.0 * 240 / [&] {
                double volume = 0;
                for (int i = 60; i < 300; ++i)
                    volume += 100.0 + i;
                return volume;
            }() * 100, 1e-9);
            // The closes of those 240 bars lie between about 101.7 and 109.1, so a VWAP taken from
            // them is above the printed 99.
            EXPECT_GT(panel.vwap4h(), 99);
        }
    }
}

TEST_F(CorrelatedMarketsTest, MatrixCorrelatesTheComplexPairwiseFromEngineBars)
{
    const std::int64_t nowS = kCorrNowMs / 1000;
    // The four symbols get identical bars, so their returns are equal and each pair must correlate
    // at 1.
    for (const char* symbol : {"6B", "DXY", "6E", "ES"})
        ASSERT_EQ(engine.ingestBars(fnv1a64(QLatin1String(symbol)), bars(200, nowS, 60, 10)), 0);
    CorrelatedMarketsWindow& panel = make(QStringLiteral("6B"), &engine);
    panel.show();
    EXPECT_EQ(panel.matrixSymbols(), (QStringList{"6B", "DXY", "6E", "ES"}));
    ASSERT_EQ(panel.matrixCells().size(), 16u);
    // Cells are stored row by row, so row 1 and column 0 is DXY against 6B. Of the 200 bars fed,
    // the two-hour window leaves 120 pairs of returns.
    EXPECT_EQ(panel.matrixCells()[1 * 4 + 0].pairs, 120);
    EXPECT_NEAR(panel.matrixCells()[1 * 4 + 0].correlation, 1.0, 1e-9);
    EXPECT_EQ(panel.matrixCells()[0 * 4 + 1].pairs, 0) << "only the lower triangle";
    const PaintRecord record = paint();
    EXPECT_TRUE(record.has(QStringLiteral("CORRELATION MATRIX · 1m returns · 2h")));
    EXPECT_TRUE(record.has(QString::fromUtf8("+1.00")));
}

TEST_F(CorrelatedMarketsTest, BoardPaintsHeadlineChipsTableAndSections)
{
    CorrelatedMarketsWindow& panel = make(QStringLiteral("ES"));
    // The numbers are chosen for the texts below. The range position is (5000 - 4950) / (5010 -
    // 4950) = 83%, and the relative volume is 900000 / 300000 = 3.0. Of the three complex rows
    // with a change, SPY alone moves up with ES, hence 1/3.
    panel.onQuotes(R"({"quotes":[
        {"symbol":"ES","last":5000,"change_pct":1.0,"high":5010,"low":4950,"open":4990,"prev_close":4950,"volume":900000,"avg_volume":300000},
        {"symbol":"SPY","last":500,"change_pct":0.8},{"symbol":"QQQ","last":400,"change_pct":-0.3},
        {"symbol":"NQ","last":18000,"change_pct":-0.2},{"symbol":"XLK","last":200,"change_pct":1.5},
        {"symbol":"DXY","last":104.2,"change_pct":-0.1}]})");
    const PaintRecord record = paint();
    EXPECT_TRUE(record.has(QStringLiteral("CORRELATED MARKETS — ES")));
    EXPECT_TRUE(record.has(QStringLiteral("5000.00")));
    EXPECT_EQ(record.find(QString::fromUtf8("+1.00%"))->pen, uiPalette().positive);
    EXPECT_TRUE(record.has(QString::fromUtf8("4950.00–5010.00 · 83%")));
    EXPECT_EQ(record.find(QStringLiteral("900K · 3.0 rvol"))->pen, uiPalette().accent);
    EXPECT_TRUE(record.has(QString::fromUtf8("104.20 −0.10%")));
    EXPECT_TRUE(record.has(QString::fromUtf8("1↑ 0↓")));
    EXPECT_TRUE(record.has(QString::fromUtf8("XLK +1.50%")));
    EXPECT_FALSE(record.has(QStringLiteral("LAG"))) << "one sector change: a lead, no lag";
    EXPECT_EQ(record.find(QStringLiteral("1/3"))->pen, uiPalette().accent);
    EXPECT_TRUE(record.has(QStringLiteral("CORRELATED COMPLEX")));
    EXPECT_TRUE(record.has(QStringLiteral("S&P SECTORS · by day move")));
    EXPECT_TRUE(record.has(QStringLiteral("R%")));
    EXPECT_TRUE(record.has(QStringLiteral("VOL")));
    EXPECT_TRUE(record.hasContaining(QString::fromUtf8("prev close · REL vs ES")));
    EXPECT_TRUE(record.has(QString::fromUtf8("−0.20%")));

    // The content is 20 pixels narrower than the board, so 470 leaves 450, too little for the R%
    // and VOL columns.
    const PaintRecord narrow = paint({470, 720});
    EXPECT_FALSE(narrow.has(QStringLiteral("R%"))) << "cw 450 < 460";
    EXPECT_FALSE(narrow.has(QStringLiteral("VOL")));

    // A real image started in white: a point near the bottom that is no longer white shows that
    // the board paints its ground down there too.
    QImage image(640, 720, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    panel.paintContent(painter, QRect(0, 0, 640, 720));
    painter.end();
    EXPECT_EQ(QColor(image.pixel(300, 700)).rgb() == QColor(Qt::white).rgb(), false);
}

// The context line's chips read whole in the longest language at a narrow board: a chip that
// would pass the edge starts a line of its own, and the table moves down under it.
// The volume chip's relative volume reads in the language shown, the heavy colour kept. Japanese
// and Arabic are painted in runs of one script each: their own word is looked for.
TEST_F(CorrelatedMarketsTest, TheRelativeVolumeReadsInTheLanguageShown)
{
    // The language is shared by the whole process. The guard sets it back even when an assertion
    // leaves the test early, so later tests read English.
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    const struct {
        const char* code;
        const char* chip;
    } cases[] = {{"de", "900K · 3.0 RVol"}, {"ja", "相対出来高"}, {"ar", "الحجم"}};
    // Built and filled once, before the language changes: the words have to be looked up while
    // painting, not when the quote arrives.
    CorrelatedMarketsWindow& panel = make(QStringLiteral("ES"));
    panel.onQuotes(R"({"quotes":[{"symbol":"ES","last":5000,"change_pct":1.0,"volume":900000,"avg_volume":300000}]})");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        setLanguage(QString::fromLatin1(c.code));
        const PaintRecord record = paint();
        // The heavy chip is the one accent text holding the word (the table's head may hold it too).
        EXPECT_TRUE(std::any_of(record.texts.begin(), record.texts.end(), [&](const auto& text) {
            return text.text.contains(QString::fromUtf8(c.chip)) && text.pen == uiPalette().accent;
        }));
        // The search must respect case, since the German chip itself contains "RVol".
        EXPECT_FALSE(record.hasContaining(QStringLiteral("rvol")));
    }
}

TEST_F(CorrelatedMarketsTest, TheContextChipsWrapInsteadOfRunningPastTheEdge)
{
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    setLanguage(QStringLiteral("de"));
    CorrelatedMarketsWindow& panel = make(QStringLiteral("ES"));
    // Two sectors have a change here, XLK at +1.50% and XLE at -2.50%, so the context line carries
    // a laggard as well as a leader and grows longer than in the English painting test.
    panel.onQuotes(R"({"quotes":[
        {"symbol":"ES","last":5000,"change_pct":1.0,"high":5010,"low":4950,"open":4990,"prev_close":4950,"volume":900000,"avg_volume":300000},
        {"symbol":"SPY","last":500,"change_pct":0.8},{"symbol":"QQQ","last":400,"change_pct":-0.3},
        {"symbol":"NQ","last":18000,"change_pct":-0.2},{"symbol":"XLK","last":200,"change_pct":1.5},
        {"symbol":"XLE","last":90,"change_pct":-2.5},{"symbol":"DXY","last":104.2,"change_pct":-0.1}]})");
    const QSize size(420, 720);
    const PaintRecord record = paint(size);
    for (const char* value : {"1/3", "XLE -2.50%"}) {
        // The values are written with a plain hyphen, while the board paints the minus sign
        // U+2212, so the hyphen is swapped before the search.
        const auto* shown = record.find(QString::fromUtf8(value).replace(u'-', QChar(0x2212)));
        ASSERT_NE(shown, nullptr) << value;
        // The content ends 10 pixels inside the board, at 410 of 420.
        EXPECT_LE(shown->right, size.width() - 10) << value << " runs past the edge";
    }
}

} // namespace
} // namespace veltrane
