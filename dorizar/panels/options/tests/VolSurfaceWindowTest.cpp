// The vol-surface panels against the backend stand-in: the proxy of a futures symbol, the
// encoded request, the answer's parse and failure states, the heat grid and the 3-D field.
#include "panels/options/VolSurface3DWindow.h"
#include "panels/options/VolSurfaceWindow.h"

#include "marketdata/DepthBook.h"
#include "marketdata/SymbolBus.h"
#include "services/BackendAddress.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseFormats.h"

#include "BackendStandin.h"
#include "IsolatedHomeFixture.h"
#include "PaintRecording.h"
#include "TranslationMissRun.h"
#include "StandinPanelFixture.h"

#include <QApplication>
#include <QDateTime>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace veltrane {
namespace {

using testing_support::ScopedEnv;

// Tests two panels that show implied volatility by strike and expiry, one as a flat grid and one
// as a turning 3-D field. A symbol from the bus is mapped to a proxy, the proxy goes into a
// request, and the answer reaches onFetched, which updates the grid or the error text. Some tests
// let the test backend answer and wait for it; others call onFetched by hand to control the exact
// body and order. The fixture supplies the bus, the backend's request log and a fixed theme.
constexpr int kSurfaceWaitMs = 8000;
const char* const kSurfacePath = "/api/panels/vol-surface";

TEST(OptionsProxyTest, FuturesRootsMapToTheirEtfAndEverythingElseToItself)
{
    // A futures root may be followed by a month letter and one or two year digits, in any case and
    // with outer spaces. ESX has no digit and ESZ2025 has four, so both stay as they are. Text
    // from the first dot on is cut, which turns NQ.c.0 into NQ and AAPL.US into AAPL, but .ES has
    // nothing before its dot and is kept whole.
    const std::pair<const char*, const char*> cases[] = {
        {"ES", "SPY"},      {"ESZ5", "SPY"},   {"esz25", "SPY"}, {"MESH26", "SPY"}, {"NQ.c.0", "QQQ"},
        {" mnqz5 ", "QQQ"}, {"YMM6", "DIA"},   {"M2KU5", "IWM"}, {"RTY", "IWM"},    {"ESX", "ESX"},
        {"ESZ2025", "ESZ2025"}, {"ESZA", "ESZA"}, {"AAPL.US", "AAPL"}, {".ES", ".ES"}, {"SPY", "SPY"},
    };
    for (const auto& [symbol, proxy] : cases)
        EXPECT_EQ(optionsProxyFor(QString::fromUtf8(symbol)), QString::fromUtf8(proxy)) << symbol;
}

// The expiry lists go in one by one: a braced list of one QJsonArray would copy it instead.
QByteArray surfaceBody(double spot, const QJsonArray& strikes, const QJsonArray& dtes, const QList<QJsonArray>& expiries)
{
    QJsonArray grid;
    // The number of inner lists and their lengths are not matched against dtes and strikes, so a
    // test can build an uneven body on purpose.
    for (const QJsonArray& expiry : expiries)
        grid.append(expiry);
    return QJsonDocument(QJsonObject{{"spot", spot}, {"strikes", strikes}, {"dtes", dtes}, {"iv_grid", grid}})
        .toJson(QJsonDocument::Compact);
}

class VolSurfaceTest : public testing_support::StandinPanelFixture {
protected:
    // The constructor runs before SetUp, so the reset is already in effect when the base fixture
    // starts up.
    VolSurfaceTest() { sessionToken.reset(); }

    void SetUp() override
    {
        StandinPanelFixture::SetUp();
        // Pixel colours are compared below, so the theme is fixed instead of taken from whatever
        // ran before.
        setThemeMode(0);
    }

    void TearDown() override
    {
        // One test pins this clock; setting it back to 0 keeps that time from reaching the next
        // test.
        setDepthClockMs(0);
        StandinPanelFixture::TearDown();
    }

    QList<standin::HttpRequest> requests() const { return backend->recorder().requests(QLatin1String(kSurfacePath)); }

    template <class W>
    std::unique_ptr<W> shown(const char* symbol)
    {
        // The symbol is set before the window exists, so the window starts on it and its first
        // request is already for the wanted proxy. The fixed size matters too, since tests read
        // pixels at set positions.
        bus.setSymbol(QString::fromUtf8(symbol));
        auto window = std::make_unique<W>(nullptr, &bus);
        window->resize(760, 520);
        window->show();
        return window;
    }

    // Windows hold on to the bus by pointer. As a fixture member it outlives the windows created
    // inside a test body.
    SymbolBus bus;
};

TEST_F(VolSurfaceTest, AFuturesSymbolFetchesItsProxyAndTheGridIsPainted)
{
    auto window = shown<VolSurfaceWindow>("MNQZ5");
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->grid.drawable(); }, kSurfaceWaitMs));
    // Exactly one request shows that creating and showing the window does not fetch twice.
    ASSERT_EQ(requests().size(), 1);
    EXPECT_EQ(requests().first().target, QByteArray("/api/panels/vol-surface?symbol=QQQ"));
    EXPECT_EQ(window->proxy, QStringLiteral("QQQ"));
    EXPECT_GT(window->grid.spot, 0);
    EXPECT_TRUE(window->frame().errorText.isEmpty());
    EXPECT_EQ(window->dataState(), PanelDataState::Live) << "the census hears what the panel draws";

    // Every cell of the stand-in's grid is quoted: the top-left cell is a heat colour.
    const QImage image = window->grab().toImage();
    // The point (90, 43) lies inside the first cell at this window size; a change to the margins
    // or the header height moves it.
    const QColor cell = image.pixelColor(90, 22 + 2 + 15 + 4);
    EXPECT_NE(cell, uiPalette().appBackground) << "the first cell is filled";

    // NQH6 has the same proxy: the grid stays and nothing is fetched again.
    bus.setSymbol(QStringLiteral("NQH6"));
    EXPECT_EQ(window->symbol, QStringLiteral("NQH6"));
    EXPECT_TRUE(window->grid.drawable());
    // The short wait runs the event loop, so an unwanted second request would have time to show up
    // in the log.
    QTest::qWait(50);
    EXPECT_EQ(requests().size(), 1);
}

TEST_F(VolSurfaceTest, TheProxyIsEncodedAndAControlByteIsNeverSent)
{
    auto window = shown<VolSurfaceWindow>("SPY");
    ASSERT_TRUE(QTest::qWaitFor([&] { return requests().size() == 1; }, kSurfaceWaitMs));

    // Sent raw, the ampersand would end the symbol at A and start a second parameter named B. The
    // first request is awaited above so that the count of two can only mean this one.
    window->onSymbolChanged(QStringLiteral("A&B=C"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return requests().size() == 2; }, kSurfaceWaitMs));
    EXPECT_EQ(requests().last().target, QByteArray("/api/panels/vol-surface?symbol=A%26B%3DC"));

    // The escape ends after 01 because Y is not a hex digit, so the name holds a single control
    // byte. The error must be there at once, without waiting for an answer.
    window->onSymbolChanged(QStringLiteral("SP\x01Y"));
    EXPECT_EQ(window->frame().errorText, QString::fromLatin1(kControlCharInSymbol));
    QTest::qWait(50);
    EXPECT_EQ(requests().size(), 2) << "nothing is asked for";
}

TEST_F(VolSurfaceTest, AnswersFailuresAndErrorsKeepTheGridUnderTheRightWord)
{
    auto window = shown<VolSurfaceWindow>("SPY");
    // The status pill takes the current time as an argument, so a pinned clock keeps its word
    // independent of when the test runs.
    setDepthClockMs(QDateTime(QDate(2026, 12, 15), QTime(15, 0), Qt::UTC).toMSecsSinceEpoch());
    window->onFetched(QByteArray(R"({"error":"upstream down"})"));
    EXPECT_EQ(window->frame().errorText, QStringLiteral("upstream down"));
    EXPECT_EQ(panelStatusPill(window->frame().lastOkMs, false, window->frame().errorText, depthClockMs()).text,
              QStringLiteral("OFFLINE"));

    // This good answer separates the two pill checks. The error text is the same before and after
    // it, but once an answer has succeeded the word changes from OFFLINE to STALE.
    window->onFetched(surfaceBody(100, {90, 100, 110}, {7, 30}, {QJsonArray{20, 18, 19}, QJsonArray{21, 19}}));
    ASSERT_TRUE(window->grid.drawable());
    EXPECT_EQ(window->grid.iv(1, 2), 0.0) << "a shorter inner list leaves no quote";
    // Strike 100 equals the spot, and it is at index 1.
    EXPECT_EQ(window->grid.atmIndex(), 1);

    window->onFetched(QByteArray(R"({"error":"upstream down"})"));
    EXPECT_TRUE(window->grid.drawable()) << "an error answer keeps the grid";
    EXPECT_EQ(panelStatusPill(window->frame().lastOkMs, false, window->frame().errorText, depthClockMs()).text,
              QStringLiteral("STALE"));

    // The body is valid JSON but an array, not an object. It counts as a failure and must leave
    // the earlier grid alone.
    window->onFetched(QByteArray("[1,2]"));
    EXPECT_EQ(window->frame().errorText, QStringLiteral("bad json"));
    EXPECT_TRUE(window->grid.drawable());

    // Two expiries are named and one list is given. Unlike an error, this is an accepted answer:
    // it replaces the old grid with one that cannot be drawn, and no error text remains.
    window->onFetched(surfaceBody(100, {90, 100}, {7, 30}, {QJsonArray{20, 18}}));
    EXPECT_FALSE(window->grid.drawable()) << "one expiry list fewer than dtes";
    EXPECT_TRUE(window->frame().errorText.isEmpty());
}

// In German the notice without a surface is the translated template with the proxy filled
// in, drawn as it is: the filled-in text is never looked up again.
TEST_F(VolSurfaceTest, AGermanNoticeIsTheTranslatedTemplateWithTheProxy)
{
    // The language is switched before the windows are built and stays on until the end of the
    // test, so lookups made during construction are recorded as well.
    const testing_support::TranslationMissRun german("de");
    auto flat = shown<VolSurfaceWindow>("SPY");
    auto solid = shown<VolSurface3DWindow>("SPY");
    struct Case {
        const char* name;
        VolSurfacePanel* window;
    };
    const Case cases[] = {{"grid", flat.get()}, {"3d", solid.get()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A failed answer with no earlier grid leaves the panel with nothing to draw but the
        // notice.
        c.window->onFetched(QByteArray("[1,2]"));
        testing_support::RecordingDevice drawn(c.window->size());
        testing_support::recordPaint(drawn, [&](QPainter& painter) { c.window->render(&painter); });
        EXPECT_TRUE(drawn.has(QString::fromUtf8("Noch kein Chain-Snapshot für SPY")));
    }
    // Looking up the finished sentence would record a miss containing SPY, because the tables hold
    // the template and not the filled-in text.
    for (const QString& miss : german.misses())
        EXPECT_FALSE(miss.contains(QStringLiteral("SPY"))) << miss.toStdString();
}

TEST(SurfaceStrikeSelectionTest, AtMostFifteenByAStepThatKeepsTheMoney)
{
    VolSurfaceGrid grid;
    QList<double> ivs;
    for (int k = 0; k < 40; ++k) {
        grid.strikes.append(100 + k);
        ivs.append(20);
    }
    grid.dtes = {7};
    grid.ivGrid = {ivs};
    // The nearest strike is 117, at index 17. Forty strikes need a step of 3 to stay within
    // fifteen, as a step of 2 would give 20. Starting at index 2 gives 2, 5 and so on up to 38,
    // which is 13 strikes and includes 17; starting at 0 would skip it.
    grid.spot = 117.2;
    const QList<qsizetype> selected = selectSurfaceStrikes(grid);
    EXPECT_TRUE(selected.size() == 13 || selected.size() == 14) << selected.size();
    EXPECT_TRUE(selected.contains(17)) << "the strike nearest to spot";
    EXPECT_EQ(selected[1] - selected[0], 3);

    // Strikes without a quote in any expiry are left out before thinning, so the one quoted strike
    // remains even though it is not the nearest to spot.
    grid.ivGrid = {QList<double>(40, 0.0)};
    grid.ivGrid[0][5] = 22;
    EXPECT_EQ(selectSurfaceStrikes(grid), (QList<qsizetype>{5}));
}

TEST_F(VolSurfaceTest, TheFieldRisesOnceAndTurnsAndItsColumnsArePainted)
{
    auto window = shown<VolSurface3DWindow>("ES");
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->grid.drawable(); }, kSurfaceWaitMs));
    EXPECT_EQ(requests().first().target, QByteArray("/api/panels/vol-surface?symbol=SPY"));
    EXPECT_TRUE(window->animTimer->isActive());
    EXPECT_LT(window->growth, 1.0) << "the first grid rises";

    // The rise is finished by hand so that the next tick shows the turn alone. No event loop runs
    // between reading yaw and checking it, so the timer cannot add a tick of its own.
    window->growth = 1.0;
    const double yaw = window->yaw;
    window->advanceAnimation();
    EXPECT_NEAR(window->yaw, yaw + 0.004319689898685966, 1e-12) << "one step per tick";

    window->onFetched(surfaceBody(100, {90, 100, 110}, {7, 30}, {QJsonArray{20, 18, 19}, QJsonArray{21, 19, 22}}));
    EXPECT_EQ(window->growth, 1.0) << "a later answer for the same proxy does not replay the rise";

    const QImage image = window->grab().toImage();
    bool columnInk = false;
    // Sampling every second pixel is enough to find a column top, and both loops stop at the first
    // hit. The top 60 and bottom 20 rows are skipped so that ink there cannot pass for a column.
    for (int y = 60; y < image.height() - 20 && !columnInk; y += 2)
        for (int x = 0; x < image.width() && !columnInk; x += 2) {
            const QColor c = image.pixelColor(x, y);
            columnInk = c.blue() > 150 && c.red() < 120; // a high-IV column top
        }
    EXPECT_TRUE(columnInk);

    // The old field must vanish at once, before the new answer arrives, or QQQ would briefly be
    // shown with the surface of SPY.
    bus.setSymbol(QStringLiteral("NQ"));
    EXPECT_TRUE(window->grid.ivGrid.isEmpty()) << "a new proxy clears the field";
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->grid.drawable(); }, kSurfaceWaitMs));
    EXPECT_LT(window->growth, 1.0) << "and the rise replays";
}

TEST_F(VolSurfaceTest, UnderTheScreenshotHarnessTheFirstGridStandsStill)
{
    // The variable is set before the window is built and removed after it is destroyed, so it
    // holds for the window's whole life.
    ScopedEnv shot("VELTRANE_PANELSHOT", "/tmp/unused.png");
    VolSurface3DWindow window(nullptr, nullptr);
    window.onFetched(surfaceBody(100, {90, 100, 110}, {7}, {QJsonArray{20, 20, 20}}));
    // Full height, the starting angle and a stopped timer together mean that a picture taken at
    // any moment looks the same.
    EXPECT_EQ(window.growth, 1.0);
    EXPECT_DOUBLE_EQ(window.yaw, 0.62);
    EXPECT_FALSE(window.animTimer->isActive());
}

} // namespace
} // namespace veltrane
