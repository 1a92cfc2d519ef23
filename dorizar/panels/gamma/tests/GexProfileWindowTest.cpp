// The gamma profile panel: its state under the feeds, its own fetch paths and answers, the
// wheel and chip input, and what an offscreen paint shows.
#include "panels/gamma/GexProfileWindow.h"

#include "dom/DomHeaderStrip.h"
#include "marketdata/DepthBook.h"

#include "panels/gamma/GexProfileKit.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include "GammaTestApp.h"
#include "services/SettingsBehind.h"
#include "GuiThreadWorkRecorder.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QImage>
#include <QTimeZone>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include "ui/PaintedTexts.h"

#include "ScopedSettingsStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <string>
#include <tuple>

namespace veltrane {
namespace {

// 2026-03-02 15:00 UTC, 10:00 in New York.
constexpr int64_t kGammaWindowNowMs = 1'772'463'600'000;

// Every test starts with empty settings and a fixed clock, and leaves both that way. Settings are
// written behind the caller, so the fixture waits for pending writes before it clears the store.
class GexProfileWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing_support::gammaTestApp();
        // A default QSettings finds its store by these two names, so they are set before the store
        // is touched.
        QCoreApplication::setOrganizationName(QStringLiteral("veltrane-tests"));
        QCoreApplication::setApplicationName(QStringLiteral("gex-profile-window-test"));
        // A switch an earlier test wrote behind lands before the slate is wiped.
        waitForSettingsBehind();
        testing_support::TestSettings().clear();
        setDepthClockMs(kGammaWindowNowMs);
    }
    void TearDown() override
    {
        // Waiting comes first: a write still on its way would otherwise land after the clearing
        // and be found by the next test.
        waitForSettingsBehind();
        testing_support::TestSettings().clear();
        setDepthClockMs(0);
    }
};

// Only the strike price is given; every leg keeps its default, which is enough where just the
// spacing matters.
QList<GexStrike> ladderOf(std::initializer_list<double> prices)
{
    QList<GexStrike> rows;
    for (double price : prices)
        rows.append(GexStrike{price});
    return rows;
}

// The smallest grid that is accepted. The net values hold one row per horizon and in it one value
// per spot price; flip, contracts and expired share hold one value per horizon. Both basis texts
// must be filled. Tests spoil one part at a time to get a refusal.
GexProjection wellFormedProjection()
{
    GexProjection p;
    p.present = true;
    p.spotAxis = {4990.0, 5010.0};
    p.horizonsMin = {0};
    p.netGex = {{1.0, 2.0}};
    p.flip = {5000.0};
    p.liveContracts = {10};
    p.expiredOiShare = {0.0};
    p.ivSource = QStringLiteral("chain_iv_held_constant");
    p.oiBasis = QStringLiteral("frozen_at_cycle");
    return p;
}

TEST_F(GexProfileWindowTest, TheStoredViewIsTakenOnlyInsideTheTable)
{
    for (const auto& [stored, expected] : {std::pair{12, int(Spot)}, {8, int(Charm)}, {-1, int(Spot)}, {4, int(Delta)}}) {
        // The view is read when the window is built, so the setting must be in place before that
        // and each case needs a window of its own.
        testing_support::TestSettings().setValue(QStringLiteral("gamma/view"), stored);
        GexProfileWindow window;
        EXPECT_EQ(window.viewMode, expected) << stored;
    }
}

TEST_F(GexProfileWindowTest, TheStrikeStepIsTheMedianGapNotTheSmallest)
{
    GexProfileWindow window;
    // For SPX the step in use is the measured one. NQ below has a fixed step, so it could not show
    // what was measured.
    window.onSymbolChanged(QStringLiteral("SPX"));
    struct Case {
        // Sorting comes before measuring: the second ladder becomes 6500, 6501, 6511, 6521 with
        // gaps 1, 10, 10, and the median is 10 where the smallest would be 1. A single strike, or
        // the same strike twice, leaves no gap to measure and gives 0.
        QList<GexStrike> rows;
        double measured;
    } cases[] = {{ladderOf({6500, 6505, 6510, 6520}), 5.0},
                 {ladderOf({6521, 6500, 6511, 6501}), 10.0},  // gaps 1, 10, 10 in any order
                 {ladderOf({6500}), 0.0},
                 {ladderOf({6500, 6500}), 0.0}};
    for (const Case& c : cases) {
        window.setStrikes(c.rows, {}, QString());
        EXPECT_EQ(window.measuredStrikeStep, c.measured);
    }
    // The last case left a step of 0, so a ladder with a known gap is set again.
    window.setStrikes(ladderOf({6521, 6500, 6511, 6501}), {}, QString());
    EXPECT_EQ(window.strikeStep(), 10.0);
    window.onSymbolChanged(QStringLiteral("NQ"));
    // These rows are 1 apart, so a result of 25 can only be the symbol's own step.
    window.setStrikes(ladderOf({100, 101, 102}), {}, QString());
    EXPECT_EQ(window.strikeStep(), 25.0) << "NQ's step whatever was measured";
}

TEST_F(GexProfileWindowTest, ARefusedProjectionSaysWhyAndReplacesTheLastOne)
{
    GexProfileWindow window;
    window.setProjection(wellFormedProjection());
    ASSERT_TRUE(window.projection.present);
    EXPECT_TRUE(window.projectionStatus().isEmpty());

    GexProjection ragged = wellFormedProjection();
    // One value in the row against two spot prices on the axis: the shape no longer fits.
    ragged.netGex = {{1.0}};
    GexProjection noBasis = wellFormedProjection();
    noBasis.oiBasis.clear();
    GexProjection noIv = wellFormedProjection();
    noIv.ivSource.clear();
    struct Case {
        GexProjection in;
        const char* says;
    } cases[] = {{ragged, "malformed"}, {noBasis, "IV / OI basis"}, {noIv, "IV / OI basis"}};
    for (const Case& c : cases) {
        // A good grid goes in before each bad one, so the checks show that a refusal clears the
        // grid on display and does not merely leave an empty one empty.
        window.setProjection(wellFormedProjection());
        window.setProjection(c.in);
        EXPECT_FALSE(window.projection.present) << c.says;
        EXPECT_TRUE(window.projectionStatus().contains(QLatin1String(c.says))) << window.projectionStatus().toStdString();
    }
    // The last case left a refusal behind. A projection that is simply not present must clear that
    // text as well.
    GexProjection absent;
    window.setProjection(absent);
    EXPECT_TRUE(window.projectionStatus().isEmpty()) << "an absent projection is no refusal";
}

TEST_F(GexProfileWindowTest, ASymbolChangeResetsTheMarketButTheSameOrAnEmptyOneChangesNothing)
{
    GexProfileWindow window;
    window.setStrikes(ladderOf({5000, 5005}), {}, QStringLiteral("GEX offline"));
    // The window starts on ES, and the contract name is reduced to that root before it is
    // compared.
    window.onSpotPrice(QStringLiteral("ESZ5"), 5001.0);
    ASSERT_EQ(window.liveSpot, 5001.0) << "a contract's print reaches its root";
    // A price of 0 and a price of another market are both ignored: neither replaces the spot nor
    // adds a tick to the trail.
    window.onSpotPrice(QStringLiteral("ES"), 0.0);
    window.onSpotPrice(QStringLiteral("NQ"), 18000.0);
    EXPECT_EQ(window.liveSpot, 5001.0);
    EXPECT_EQ(window.spotTicks.size(), 1);

    // Naming the market already shown, or none, must not throw away the data on display, the
    // offline text included.
    window.onSymbolChanged(QStringLiteral("ES"));
    window.onSymbolChanged(QString());
    EXPECT_EQ(window.statusText, QStringLiteral("GEX offline"));
    EXPECT_EQ(window.strikes.size(), 2);

    // Zoom is a choice of the user and not data of a market, so it is the one value checked here
    // that outlasts the change.
    window.zoom = 0.5;
    window.onSymbolChanged(QStringLiteral("NQ"));
    EXPECT_EQ(window.statusText, QStringLiteral("Loading…"));
    EXPECT_TRUE(window.strikes.isEmpty());
    EXPECT_TRUE(window.spotTicks.isEmpty());
    EXPECT_EQ(window.liveSpot, 0.0);
    EXPECT_EQ(window.zoom, 0.5) << "the zoom survives";
}

TEST_F(GexProfileWindowTest, TheVolatilityReadingNeedsEnoughSamplesOverEnoughTime)
{
    GexProfileWindow window;
    // Samples are stamped by the depth clock, so the clock is moved before each push. One second
    // apart, 119 samples fall just one short of the count needed.
    for (int i = 0; i < 119; ++i) {
        setDepthClockMs(kGammaWindowNowMs + i * 1000);
        window.pushSpot(5000.0 + i % 3);
    }
    window.updateGammaVolReading();
    EXPECT_EQ(window.gammaVol.note, QStringLiteral("119 of 120 price samples in 15m"));

    // A second window begins with an empty tape, so the samples above do not count here.
    GexProfileWindow spread;
    for (int i = 0; i < 120; ++i) {
        // The count of 120 is met this time, and the last sample falls at 119 x 540000 / 119 ms,
        // exactly nine minutes after the first. Only the time covered can now fail. Multiplying
        // before dividing keeps the spacing even.
        setDepthClockMs(kGammaWindowNowMs + int64_t(i) * 540000 / 119);
        spread.pushSpot(5000.0 + i % 3);
    }
    spread.updateGammaVolReading();
    EXPECT_EQ(spread.gammaVol.note, QStringLiteral("tape covered 9.0m of the 15m window"));
    EXPECT_FALSE(spread.gammaVol.valid);
}

TEST_F(GexProfileWindowTest, FetchPathsEncodeTheSymbolAndRefuseControlCharacters)
{
    // A plus sign must be encoded too, since a query commonly reads a bare one as a space. A
    // control character anywhere in the symbol gives an empty path.
    struct Case {
        QString symbol;
        QString path;
    } cases[] = {
        {QStringLiteral("ES"), QStringLiteral("/api/gex/history?symbol=ES&at_ms=60000")},
        {QStringLiteral("A&B+C"), QStringLiteral("/api/gex/history?symbol=A%26B%2BC&at_ms=60000")},
        {QStringLiteral("ES\nX"), QString()},
        {QStringLiteral("ES\x01"), QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(gexPanelPath("/api/gex/history", c.symbol, {{QStringLiteral("at_ms"), QStringLiteral("60000")}}), c.path)
            << c.symbol.toStdString();
}

TEST_F(GexProfileWindowTest, AStatisticsAnswerNamingAnotherMarketCountsAsTheFetch)
{
    GexProfileWindow window;
    window.viewMode = Full;
    // Whether to ask depends on the view and on how old the last answer is; this call only sets
    // the request going, and the answer is then handed in by the test.
    window.maybeFetchPositioningStats();
    ASSERT_TRUE(window.posStatsInFlight);
    window.onPosHistFetched(R"({"symbol":"NQ","found":true,"horizons":[{"horizonMin":5,"n":40}]})");
    // An answer for NQ ends the request and stamps the time, but its figures are thrown away.
    // Without the stamp the panel would ask again on every tick.
    EXPECT_FALSE(window.posStatsInFlight);
    EXPECT_TRUE(window.posStats.horizons.isEmpty()) << "nothing recorded";
    EXPECT_EQ(window.posStatsFetchedMs, kGammaWindowNowMs);
    setDepthClockMs(kGammaWindowNowMs + 1000);
    window.maybeFetchPositioningStats();
    EXPECT_FALSE(window.posStatsInFlight) << "not asked again on the next tick";

    // One millisecond past five minutes after the last answer, a new request is due.
    setDepthClockMs(kGammaWindowNowMs + 300001);
    window.maybeFetchPositioningStats();
    ASSERT_TRUE(window.posStatsInFlight);
    // The answer names a contract, which counts as its root ES, so it is accepted here while NQ
    // was not.
    window.onPosHistFetched(R"({"symbol":"ESZ5","found":true,"lookbackDays":60,"horizons":[
        {"horizonMin":5,"n":40,"episodes":9,"enough":true,"medianMove":1.5},{"horizonMin":0,"n":1}]})");
    ASSERT_EQ(window.posStats.horizons.size(), 1) << "a horizon of 0 minutes is dropped";
    EXPECT_EQ(window.posStats.horizons.first().medianMove, 1.5);
    EXPECT_EQ(window.posStats.lookbackDays, 60);
}

// A body handed in answers the positioning request of the window's current symbol, whether
// or not one was out; one naming another market still counts as the fetch.
TEST_F(GexProfileWindowTest, APositioningBodyHandedInAnswersTheCurrentSymbolsRequest)
{
    GexProfileWindow window;
    ASSERT_FALSE(window.posStatsInFlight);
    window.onPosHistBody(R"({"symbol":"ES","found":true,"lookbackDays":30,"horizons":[{"horizonMin":15,"n":12}]})");
    ASSERT_EQ(window.posStats.horizons.size(), 1);
    EXPECT_EQ(window.posStats.horizons.first().horizonMin, 15);
    EXPECT_EQ(window.posStats.lookbackDays, 30);
    EXPECT_EQ(window.posStatsFetchedMs, kGammaWindowNowMs);

    // The earlier ES figures stay as they were: a body for another market neither replaces nor
    // clears them.
    window.onPosHistBody(R"({"symbol":"NQ","found":true,"horizons":[{"horizonMin":5,"n":40}]})");
    ASSERT_EQ(window.posStats.horizons.size(), 1) << "another market's body changes nothing";
    EXPECT_EQ(window.posStats.horizons.first().horizonMin, 15);
}

TEST_F(GexProfileWindowTest, DraggingTheScrubWhileARequestIsOutAsksForTheFirstAndTheLastMinuteOnly)
{
    GexProfileWindow window;
    // The scrub bar spans 08:00 to now, two hours or 7,200,000 ms, so a position of 0.5 stands for
    // 09:00.
    const int64_t start = window.scrubWindowStart();
    ASSERT_EQ(start, kGammaWindowNowMs - 7200000) << "08:00 New York";
    // These steps cover 0.02 of two hours, a little over two minutes, so many of them fall in a
    // minute already asked for. The first goes out at once; while it is out, later minutes
    // overwrite a single waiting place instead of forming a queue.
    for (double pos = 0.50; pos < 0.52; pos += 0.001) {
        window.scrubPos = pos;
        window.scrubTo();
    }
    EXPECT_EQ(window.scrubRequests, 1);
    EXPECT_GT(window.scrubQueuedMs, window.scrubRequestedMs);
    // Any answer, even one with an empty ladder, frees the way for the minute that waits, which is
    // why the count rises to 2 here.
    window.onScrubFetched(R"({"symbol":"ES","found":true,"computedMs":1772460000000,"strikes":[]})");
    EXPECT_EQ(window.scrubRequests, 2) << "the last minute reached";
    EXPECT_EQ(window.scrubNote, QStringLiteral("No stored ladder at this time"));
    // The row with a strike of 0 is dropped, as it has no place on the price axis.
    window.onScrubFetched(R"({"symbol":"ES","found":true,"computedMs":1772460000000,"strikes":[{"strike":5000,"call_oi":7},{"strike":0}]})");
    ASSERT_EQ(window.scrubStrikes.size(), 1);
    EXPECT_EQ(window.scrubStrikes.first().callOi, 7.0);
    // So close to the right end the bar means now: 0.996 of two hours is about half a minute
    // before the present. Scrubbing ends and the stored ladder is let go, so the live one is shown
    // again.
    window.scrubPos = 0.996;
    window.scrubTo();
    EXPECT_FALSE(window.scrubbing);
    EXPECT_TRUE(window.scrubStrikes.isEmpty());
}

// A painted window with a ladder around 5000, so the plot and its chips exist.
class PaintedGammaWindow : public GexProfileWindowTest {
protected:
    void SetUp() override
    {
        // The base part must run first, because building the window needs the application and
        // reads the settings and the clock.
        GexProfileWindowTest::SetUp();
        window = std::make_unique<GexProfileWindow>();
        window->resize(800, 500);
        QList<GexStrike> rows;
        // 21 strikes from 4950 to 5050, so index 10 is the strike at 5000; tests reach rows by
        // that index. The call leg is four times the put leg, which lets the two be told apart by
        // their length.
        for (int i = -10; i <= 10; ++i) {
            GexStrike row{5000.0 + 5 * i};
            row.callGex = 4.0e8;
            row.putGex = -1.0e8;
            row.netGex = 3.0e8;
            rows.append(row);
        }
        window->setStrikes(rows, {}, QString());
        window->spot = 5000.0;
    }
    // Painting also works out the plot rectangle, its price range and the chip positions. A test
    // that reads or clicks any of these has to render first, and again after a change that may
    // move them.
    QImage render() { return window->grab().toImage(); }
    void wheel(int dy, int dx = 0)
    {
        const QPointF at = QRectF(window->plotRect).center();
        // The pixel delta is empty and only the angle delta is set, as a mouse wheel reports it.
        // The event is delivered directly, so its effect is there when the call returns.
        QWheelEvent event(at, window->mapToGlobal(at), QPoint(), QPoint(dx, dy), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(window.get(), &event);
    }
    std::unique_ptr<GexProfileWindow> window;
};

TEST_F(PaintedGammaWindow, TheWheelStepsOncePerNotchAndAddsFineDeltasUpToANotch)
{
    render();
    ASSERT_FALSE(window->plotRect.isEmpty());
    wheel(120);
    // One notch divides the visible range by 1.18.
    EXPECT_NEAR(window->zoom, 1 / 1.18, 1e-12);
    wheel(360);
    EXPECT_NEAR(window->zoom, 1 / (1.18 * 1.18), 1e-12) << "a notched event is one step, whatever its size";
    window->zoom = 1.0;
    // Two deltas of 40 make 80, short of the 120 of a notch, so the zoom must stay exactly where
    // it was.
    wheel(40);
    wheel(40);
    EXPECT_EQ(window->zoom, 1.0);
    wheel(40);
    EXPECT_NEAR(window->zoom, 1 / 1.18, 1e-12) << "three fine deltas make one notch";
    window->zoom = 1.0;
    wheel(0, 120);
    EXPECT_EQ(window->zoom, 1.0) << "a horizontal wheel does nothing";
    // Twenty free notches would reach about 0.037, so the zoom must be stopped at its lower limit,
    // and exactly there.
    for (int i = 0; i < 20; ++i)
        wheel(120);
    EXPECT_EQ(window->zoom, GexProfileWindow::kZoomMin);
    EXPECT_TRUE(window->viewAdjusted);
}

TEST_F(PaintedGammaWindow, TheSpotViewDrawsCallBarsFromTheLeftAndTheFullViewAroundTheCentre)
{
    QImage image = render();
    const QRect plot = window->plotRect;
    // Uses the price range of the last paint, so the row is right whatever range the panel chose.
    const auto rowOf = [this, &plot](double strike) {
        return int(std::round(plot.top() + (window->plotMaxPrice - strike) / (window->plotMaxPrice - window->plotMinPrice) * plot.height()));
    };
    // Ten points above the spot, so that the spot line does not cross the probed row.
    int y = rowOf(5010.0);
    const auto isBlue = [](QColor c) { return c.blue() > 100 && c.red() < 80; };
    const auto isRed = [](QColor c) { return c.red() > 100 && c.blue() < 90; };
    EXPECT_TRUE(isBlue(image.pixelColor(plot.left() + plot.width() / 2, y))) << "the call bar runs from the left edge";
    EXPECT_TRUE(isRed(image.pixelColor(plot.left() + 10, y))) << "the put bar, a quarter as long, lies on top";
    // A third of the width is beyond the put bar, which is at most a quarter of it, so the call
    // bar shows again.
    EXPECT_FALSE(isRed(image.pixelColor(plot.left() + plot.width() / 3, y)));

    window->setViewMode(Full);
    image = render();
    // The new paint may set another price range, so the row is worked out again.
    y = rowOf(5010.0);
    const int centre = plot.left() + plot.width() / 2;
    EXPECT_TRUE(isBlue(image.pixelColor(centre + 20, y)));
    EXPECT_TRUE(isRed(image.pixelColor(centre - 5, y))) << "the put leg to the left of centre";
    EXPECT_FALSE(window->viewTabRects[0].isEmpty());
}

TEST_F(PaintedGammaWindow, ChipsSwitchTheViewAndAQuickChipOfTheShownSymbolPinsNothing)
{
    render();
    // Spies on the signal that goes out when a chip pins a symbol, so that a click without effect
    // can be told from one that switches.
    QSignalSpy pinned(window.get(), &GexProfileWindow::pinnedSymbolChanged);
    // Through the settings writer: the GUI thread makes no call on the settings file.
    EXPECT_EQ(testing_support::settingsFileCallsDuring(
                  [&] { QTest::mouseClick(window.get(), Qt::LeftButton, {}, window->viewTabRects[1].center()); }),
              0);
    EXPECT_EQ(window->viewMode, int(Full));
    // The new view is readable at once, even though the file itself is written later by another
    // thread.
    EXPECT_EQ(settingValue(QStringLiteral("gamma/view")).toInt(), int(Full));
    // The new view may lay out its chips differently, so they are painted again before the next
    // click uses their positions.
    render();
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, window->symbolChipRects[0].center());
    EXPECT_EQ(pinned.count(), 0) << "ES is already shown";
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, window->symbolChipRects[1].center());
    ASSERT_EQ(pinned.count(), 1);
    EXPECT_EQ(window->symbol(), QStringLiteral("NQ"));
}

// In every language each chip is as wide as its word in the chips' font, and the chips of a
// row stand side by side without covering one another.
TEST_F(PaintedGammaWindow, EveryChipHoldsItsWordInEachLanguage)
{
    // The panel paints into a picture of its own, whose painter starts from the application's font.
    QFont chipFont = QGuiApplication::font();
    chipFont.setPointSizeF(6.6);
    chipFont.setWeight(QFont::Bold);
    const QFontMetrics metrics(chipFont);
    // The slot is the index into the panel's own chip rectangles. A chip with a sense is looked up
    // by that longer key, because its short word alone does not say which meaning is to be
    // translated.
    struct Chip {
        const char* english;
        std::size_t slot;
        const char* sense = nullptr;
    };
    const Chip tabs[] = {{"SPOT", 0}, {"FULL", 1}, {"LEVELS", 2}, {"POS", 3, "POS (dealer positioning)"}};
    for (const char* code : {"en", "es", "zh", "ko", "de", "fr", "ja", "pt", "it", "ar"}) {
        SCOPED_TRACE(code);
        testing_support::TestSettings().setValue(QLatin1String(kLanguageSettingKey), QString::fromLatin1(code));
        // The translation state is cached, so a changed setting has no effect until the state is
        // reset. The panel's picture is kept as well, and must be marked as out of date or the
        // next grab would show the previous language.
        detail::resetTranslationStateForTesting();
        window->markContentDirty();
        render();
        for (const Chip& tab : tabs) {
            const QString shown = tab.sense ? translateKeyed(QString::fromUtf8(tab.english), QString::fromUtf8(tab.sense))
                                            : translateUtf8(tab.english);
            EXPECT_LE(metrics.horizontalAdvance(shown), window->viewTabRects[tab.slot].width()) << shown.toStdString();
        }
        // Left to right: SPOT, FULL, the delta view, LEVELS, POS.
        const std::size_t order[] = {0, 1, 4, 2, 3};
        // Compares each chip with the next one only; since every pair is strictly in order, no two
        // in the row can overlap.
        for (std::size_t i = 0; i + 1 < std::size(order); ++i)
            EXPECT_LT(window->viewTabRects[order[i]].right(), window->viewTabRects[order[i + 1]].left());
        const QString alerts = translate(QStringLiteral("ARM ALERTS"));
        EXPECT_LE(metrics.horizontalAdvance(alerts), window->alertsChipRect.width()) << alerts.toStdString();
        EXPECT_LE(window->alertsChipRect.right(), window->width()) << "the chip stays on the panel";
    }
    // The translation state outlives the test. The setting is removed before the reset, so that
    // the next lookup starts from the default language and not from the last code in the list.
    testing_support::TestSettings().remove(QLatin1String(kLanguageSettingKey));
    detail::resetTranslationStateForTesting();
}

// The unarmed chip offers to arm the alerts: in no language may it read as the armed state
// (German "ALARME SCHARF" said the alerts were armed while they were not). That the offer
// fits its chip in every language is checked with the other chips above.
TEST_F(PaintedGammaWindow, TheAlertsChipOffersToArmAndNeverReadsAsArmed)
{
    for (const char* code : {"en", "es", "zh", "ko", "de", "fr", "ja", "pt", "it", "ar"}) {
        SCOPED_TRACE(code);
        testing_support::TestSettings().setValue(QLatin1String(kLanguageSettingKey), QString::fromLatin1(code));
        detail::resetTranslationStateForTesting();
        // Only the words are compared here and nothing is painted, so a language in which the
        // offer equals either armed text fails by name.
        const QString offer = translate(QStringLiteral("ARM ALERTS"));
        EXPECT_NE(offer, translate(QStringLiteral("ALERTS ARMED"))) << offer.toStdString();
        EXPECT_NE(offer, translate(QStringLiteral("ARMED"))) << offer.toStdString();
    }
    testing_support::TestSettings().remove(QLatin1String(kLanguageSettingKey));
    detail::resetTranslationStateForTesting();
}

// The header painted through the panel's own painter, as the frame calls it.
class PaintingGammaWindow : public GexProfileWindow {
public:
    using GexProfileWindow::paintContent;
};

// The header's chips run onto a second line where the first is full: every level's price is
// painted in every language at a narrow panel, the put wall and max pain included.
TEST_F(PaintedGammaWindow, EveryLevelOfTheHeaderIsShownAtANarrowWidth)
{
    PaintingGammaWindow narrow;
    narrow.resize(250, 400);
    // The strikes are taken from the fixture's window; the three levels and the spot are the
    // values the header has to show.
    narrow.setStrikes(window->strikes, {DorizarGexLevel{5010.0, {}, DorizarGexLevel::CallWall},
                                        DorizarGexLevel{4990.0, {}, DorizarGexLevel::PutWall},
                                        DorizarGexLevel{4995.0, {}, DorizarGexLevel::MaxPain}},
                      QString());
    narrow.spot = 5000.0;
    for (const char* code : {"en", "ar", "de", "fr"}) {
        SCOPED_TRACE(code);
        testing_support::TestSettings().setValue(QLatin1String(kLanguageSettingKey), QString::fromLatin1(code));
        detail::resetTranslationStateForTesting();
        // The device keeps the strings drawn on it instead of pixels, so the test can ask for a
        // price by its text and does not depend on fonts or positions.
        TextKeepingDevice device(narrow.size());
        QPainter painter(&device);
        narrow.paintContent(painter, narrow.rect());
        painter.end();
        // Each chip is its label followed by its price.
        const QStringList texts = device.texts();
        const struct {
            const char* label;
            const char* value;
        } chips[] = {{"spot", "5,000.00"}, {"call", "5,010.00"}, {"put", "4,990.00"}, {"max pain", "4,995.00"}};
        for (const auto& chip : chips) {
            // The label is searched for in the language shown, and its price must be the very next
            // text drawn. A price found elsewhere, such as on the axis, does not count.
            const qsizetype at = texts.indexOf(translate(QString::fromLatin1(chip.label)));
            EXPECT_TRUE(at >= 0 && texts.value(at + 1) == QLatin1String(chip.value))
                << chip.label << " in " << texts.join(u'|').toStdString();
        }
    }
    testing_support::TestSettings().remove(QLatin1String(kLanguageSettingKey));
    detail::resetTranslationStateForTesting();
}

// The painted head names the panel in the language shown, as its dock title does; the European
// languages keep the name. The head is drawn into an image of its own, so the test lays out
// the head it expects and compares where the title (the symbol menu's target) lands.
TEST_F(PaintedGammaWindow, ThePaintedHeadReadsInTheLanguageShown)
{
    const std::pair<const char*, const char*> cases[] = {
        {"ja", "ガンマ・ストリーム"}, {"ar", "تدفق غاما"}, {"ko", "감마 스트림"}, {"de", "GAMMA STREAM"}};
    PaintingGammaWindow panel;
    panel.resize(900, 400);
    panel.setStrikes(window->strikes, {}, QString());
    panel.spot = 5000.0;
    // The header spec below holds only a pointer to these bytes, so they are kept in a variable
    // that lives as long as the lambda is used.
    const QByteArray symbol = panel.symbol().toUtf8();
    const auto titleRectFor = [&](const char* title) {
        PanelHeaderSpec spec;
        spec.title = title;
        spec.subtitle = symbol.constData();
        QImage scratch;
        // The width matches the panel's 900 px; with another width the two layouts could not be
        // compared.
        return renderPanelHeaderStripImage(scratch, 900.0f, spec).titleRect;
    };
    for (const auto& [code, title] : cases) {
        SCOPED_TRACE(code);
        testing_support::TestSettings().setValue(QLatin1String(kLanguageSettingKey), QString::fromLatin1(code));
        detail::resetTranslationStateForTesting();
        TextKeepingDevice device(panel.size());
        QPainter painter(&device);
        panel.paintContent(painter, panel.rect());
        painter.end();
        EXPECT_EQ(panel.symbolMenuRect, titleRectFor(title));
        // The equality above would also hold if both titles were laid out alike. This check proves
        // that the translated title really takes another space than the English one; German is
        // left out because it keeps the English name.
        if (QLatin1String(code) != QLatin1String("de"))
            EXPECT_NE(panel.symbolMenuRect, titleRectFor("GAMMA STREAM"));
    }
    testing_support::TestSettings().remove(QLatin1String(kLanguageSettingKey));
    detail::resetTranslationStateForTesting();
}

// An ES book as the opening desk shows it: nine levels, five of them within sixteen points
// below the spot, a session's spot trail for the time axis and 0DTE legs for the lens chips.
void stageCrowdedEsBook(GexProfileWindow& window, QSize size)
{
    window.resize(size);
    window.onSymbolChanged(QStringLiteral("ES"));
    QList<GexStrike> rows;
    // 31 strikes from 4300 to 4450 in steps of 5, all with the same legs, so the bars are regular
    // and the levels are what makes the dock crowded.
    for (double k = 4300.0; k <= 4450.0; k += 5.0) {
        GexStrike row{k};
        row.callGex = 3.0e8;
        row.putGex = -1.5e8;
        row.netGex = 1.5e8;
        row.zeroDteGex = 0.5e8;
        rows.append(row);
    }
    window.setStrikes(rows,
                      {DorizarGexLevel{4400.0, {}, DorizarGexLevel::CallWall}, DorizarGexLevel{4325.0, {}, DorizarGexLevel::PutWall},
                       DorizarGexLevel{4354.0, {}, DorizarGexLevel::GammaFlip}, DorizarGexLevel{4360.0, {}, DorizarGexLevel::MaxPain},
                       DorizarGexLevel{4344.0, {}, DorizarGexLevel::VolTrigger},
                       DorizarGexLevel{4408.5, {}, DorizarGexLevel::ExpectedMoveUp},
                       DorizarGexLevel{4338.5, {}, DorizarGexLevel::ExpectedMoveDown},
                       DorizarGexLevel{4390.0, {}, DorizarGexLevel::Vanna}, DorizarGexLevel{4350.0, {}, DorizarGexLevel::Charm}},
                      QString());
    QList<QPointF> trail;
    // 61 points, one every five minutes from five hours ago up to the fixed present. The price
    // goes through 4370, 4371 and 4372 in turn, so the trail is not a flat line.
    for (int minute = 0; minute <= 300; minute += 5)
        trail.append(QPointF(double(kGammaWindowNowMs - (300 - minute) * 60000LL), 4370.0 + (minute % 15) / 5.0));
    window.setSpotHistory(trail);
    // The spot is set directly on the window and lies between two strikes, so its tag carries a
    // text of its own, different from every level's.
    window.spot = 4373.5;
    window.setSummary(GexSummary{QStringLiteral("positive"), 41.0, 4373.5, QStringLiteral("2026-03-02T15:00:00Z"), 2.1e9, true});
}

// Every value a trader reads on the dock is shown whole: level labels whose prices lie close
// together are spread rather than stacked, no chip covers a label or the spot tag, and the
// spot tag and the time axis lie on the panel; at the desk's size, wider, and in the wide
// layout, in the languages with the longest chip words.
TEST_F(GexProfileWindowTest, EveryLevelSpotAndTimeLabelOfACrowdedDockIsShownWhole)
{
    testing_support::gammaTestApp();
    // The walls' words in the language shown, as the ladder names them, not the options or a
    // market's mood. Arabic draws a wall's price and word as two runs, right to left: the
    // price's run comes first.
    const std::map<std::string, std::pair<const char*, const char*>> walls{
        {"de", {"CALL 4,400.00", "PUT 4,325.00"}},
        {"ja", {"コール 4,400.00", "プット 4,325.00"}},
        {"ar", {"4,400.00جدار كول", "4,325.00جدار بوت"}}};
    // The first two entries are replaced for each language in the loop; the others are the same in
    // all three. Each text holds the word and the full price, so a label that was cut short would
    // not match.
    const char* labels[] = {"CALL 4,400.00", "PUT 4,325.00", "0Γ 4,354.00", "MP 4,360.00", "VT 4,344.00",
                            "EM+ 4,408.50", "EM− 4,338.50", "VAN 4,390.00", "CHM 4,350.00"};
    const QString spotText = QStringLiteral("4,373.50");
    const QRegularExpression clock(QStringLiteral("^\\d\\d:\\d\\d$"));
    // The language is global. A destructor puts it back even when a failed assertion leaves the
    // test early.
    struct LanguageReset {
        ~LanguageReset() { setLanguage(QStringLiteral("en")); }
    } reset;
    for (const QSize size : {QSize(390, 260), QSize(560, 320), QSize(900, 520)}) {
        for (const char* language : {"de", "ja", "ar"}) {
            const std::string where = std::string(language) + " at " + std::to_string(size.width()) + "x" +
                                      std::to_string(size.height());
            SCOPED_TRACE(where);
            setLanguage(QString::fromLatin1(language));
            // Assigns both wall texts in one step; a language without an entry in the map throws
            // instead of silently keeping the previous one.
            std::tie(labels[0], labels[1]) = walls.at(language);
            PaintingGammaWindow window;
            stageCrowdedEsBook(window, size);
            // A minimum size larger than the one asked for would stretch the window unnoticed, and
            // the checks would then be made for a size the dock does not have.
            ASSERT_EQ(std::pair(window.width(), window.height()), std::pair(size.width(), size.height()))
                << "the panel takes the dock's size, not one the dock would cut";
            TextPlacingDevice device(size);
            QPainter painter(&device);
            window.paintContent(painter, window.rect());
            painter.end();
            ASSERT_FALSE(window.plotRect.isEmpty());

            const QRectF panel(0, 0, size.width(), size.height());
            QList<QRectF> labelRects, timeRects;
            QRectF spotTag;
            // Runs drawn one against the next on a line are one text.
            std::vector<PlacedText> runs;
            for (const PlacedText& text : device.placed()) {
                // Same top and touching edges mean one line of text. Without joining them, the
                // Arabic walls would be found as a price and a word and match no label.
                if (!runs.empty() && std::abs(runs.back().rect.top() - text.rect.top()) < 0.5
                    && std::abs(runs.back().rect.right() - text.rect.left()) < 0.5) {
                    runs.back().text = (runs.back().text + text.text).trimmed();
                    runs.back().rect = runs.back().rect.united(text.rect);
                } else {
                    runs.push_back(text);
                }
            }
            for (const PlacedText& text : runs) {
                if (std::find_if(std::begin(labels), std::end(labels), [&](const char* l) { return text.text == QString::fromUtf8(l); }) !=
                    std::end(labels))
                    labelRects.append(text.rect);
                else if (text.text == spotText && text.rect.center().y() > window.plotRect.top())
                    spotTag = text.rect;
                else if (clock.match(text.text).hasMatch() && text.rect.top() > window.plotRect.bottom())
                    timeRects.append(text.rect);
            }
            // Exactly nine: fewer means that a label is gone or cut, more that one was drawn
            // twice.
            EXPECT_EQ(labelRects.size(), qsizetype(std::size(labels))) << "each level's label once";
            ASSERT_FALSE(spotTag.isEmpty()) << "the spot tag";
            EXPECT_GE(timeRects.size(), 3) << "the time axis";

            for (qsizetype i = 0; i < labelRects.size(); ++i) {
                EXPECT_TRUE(panel.contains(labelRects[i])) << "label " << i << " lies on the panel";
                for (qsizetype j = i + 1; j < labelRects.size(); ++j)
                    EXPECT_FALSE(labelRects[i].intersects(labelRects[j])) << "labels " << i << " and " << j << " are stacked";
                EXPECT_FALSE(labelRects[i].intersects(spotTag)) << "label " << i << " meets the spot tag";
            }
            // All rectangles that can be clicked are collected in one list: views, symbols, lens,
            // zoom, alerts and reset.
            QList<QRect> chips(window.viewTabRects.begin(), window.viewTabRects.end());
            chips.append(QList<QRect>(window.symbolChipRects.begin(), window.symbolChipRects.end()));
            chips << window.lensOffRect << window.lensOnRect << window.zoomOutRect << window.zoomInRect << window.alertsChipRect
                  << window.resetViewRect;
            EXPECT_FALSE(window.lensOnRect.isEmpty() || window.alertsChipRect.isEmpty()) << "the lens and alerts chips are drawn";
            for (const QRect& chip : std::as_const(chips)) {
                // An empty rectangle stands for a chip that is not drawn in this state and cannot
                // cover anything.
                if (chip.isEmpty())
                    continue;
                for (const QRectF& label : std::as_const(labelRects))
                    EXPECT_FALSE(QRectF(chip).intersects(label)) << "a chip covers a label";
                EXPECT_FALSE(QRectF(chip).intersects(spotTag)) << "a chip covers the spot tag";
            }
            EXPECT_TRUE(panel.contains(spotTag)) << "the spot tag lies on the panel";
            // Below 700 px the tag is drawn over the plot, so its box must stay inside it and
            // enclose the price. At 900 px only the check against the panel applies.
            if (size.width() < 700) {
                EXPECT_TRUE(QRectF(window.plotRect).contains(window.spotTagRect)) << "the spot tag lies on the plot";
                EXPECT_LE(window.spotTagRect.left(), spotTag.left()) << "the tag holds its price";
                EXPECT_GE(window.spotTagRect.right(), spotTag.right()) << "the tag holds its price";
            }
            for (qsizetype i = 0; i < timeRects.size(); ++i) {
                EXPECT_TRUE(panel.contains(timeRects[i])) << "time label " << i << " lies on the panel";
                // Labels come in drawing order, so comparing each with the one before is enough to
                // find a crowded axis.
                if (i > 0)
                    EXPECT_FALSE(timeRects[i].intersects(timeRects[i - 1])) << "time labels " << i - 1 << " and " << i;
            }
        }
    }
}

// Both menus are up when their handler returns: no nested loop runs behind the live plot.
// Each level label's tooltip names its level in the language shown, whatever the label's own
// word reads there (a Chinese wall is 认购墙, not CALL).
TEST_F(GexProfileWindowTest, EveryLevelsTooltipNamesItInTheLanguageShown)
{
    testing_support::gammaTestApp();
    struct LanguageReset {
        ~LanguageReset() { setLanguage(QStringLiteral("en")); }
    } reset;
    const QStringList codes{QStringLiteral("CALL"), QStringLiteral("PUT"), QStringLiteral("0Γ"),
                            QStringLiteral("MP"),   QStringLiteral("VT"),  QStringLiteral("EM+"),
                            QStringLiteral("EM−"),  QStringLiteral("VAN"), QStringLiteral("CHM")};
    // Collected before the first change of language, so these are the English texts that no
    // tooltip in the loop may repeat.
    QStringList english;
    for (const QString& code : codes)
        english << GexProfileWindow::glossaryText(code);
    for (const char* language : {"de", "zh", "ar"}) {
        SCOPED_TRACE(language);
        setLanguage(QString::fromLatin1(language));
        PaintingGammaWindow window;
        stageCrowdedEsBook(window, QSize(900, 520));
        TextPlacingDevice device(window.size());
        QPainter painter(&device);
        window.paintContent(painter, window.rect());
        painter.end();
        QStringList tipped;
        // Each zone pairs a rectangle with a term. The term stays the fixed code in every
        // language, and only the tooltip looked up by it changes, which is what lets the codes be
        // compared below.
        for (const auto& [zone, term] : std::as_const(window.glossaryZones)) {
            const QString tip = GexProfileWindow::glossaryText(term);
            EXPECT_FALSE(tip.isEmpty()) << term.toStdString() << " has no tooltip";
            EXPECT_FALSE(english.contains(tip)) << tip.toStdString();
            tipped << term;
        }
        // The loop over the zones would pass with no zones at all; this one makes sure that each
        // of the nine codes has a place to hover over.
        for (const QString& code : codes)
            EXPECT_TRUE(tipped.contains(code)) << code.toStdString() << " has no label to hover";
    }
}

TEST_F(PaintedGammaWindow, TheMenusOpenWithoutANestedLoopAndActOnTheirChoice)
{
    // The popups open from a visible window, so this test shows it instead of only grabbing it.
    window->show();
    render();
    bool handlerRunning = false;
    // Fires only inside a nested loop; it then closes the menu so the handler can return.
    QTimer::singleShot(0, window.get(), [&handlerRunning] {
        EXPECT_FALSE(handlerRunning) << "the menu ran its own loop";
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    });
    handlerRunning = true;
    // Sent directly to the window, so the handler runs within the call and the flag around it
    // marks exactly that time.
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(40, 40), window->mapToGlobal(QPoint(40, 40)));
    QApplication::sendEvent(window.get(), &event);
    handlerRunning = false;
    EXPECT_TRUE(event.isAccepted());
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr) << "the context menu is up as the handler returns";
    QStringList texts;
    QAction* full = nullptr;
    // The View entry opens a submenu, and its second action is the full view. An index out of
    // range gives a null pointer, which the assertion further down reports.
    for (QAction* action : menu->actions()) {
        texts << action->text();
        if (action->menu() && action->text() == QStringLiteral("View"))
            full = action->menu()->actions().value(1);
    }
    // The empty text is the separator before the symbol submenu.
    EXPECT_EQ(texts, (QStringList{QStringLiteral("View"), QStringLiteral("0DTE lens"), QStringLiteral("Arm gamma alerts"),
                                  QStringLiteral("Reset view"), QString(), QStringLiteral("Symbol")}));
    ASSERT_NE(full, nullptr);
    full->trigger();
    EXPECT_EQ(window->viewMode, int(Full));
    // The pointer clears itself when the menu is destroyed. No event loop runs in this test, so
    // the postponed deletion has to be carried out by hand before the pointer can be checked.
    const QPointer<QMenu> closed(menu);
    menu->hide();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(closed.isNull()) << "a closed menu is not kept";

    handlerRunning = true;
    window->openSymbolMenu(window->mapToGlobal(QPoint(10, 10)));
    handlerRunning = false;
    auto* symbols = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(symbols, nullptr);
    QSignalSpy pinned(window.get(), &GexProfileWindow::pinnedSymbolChanged);
    // The second entry is a symbol other than the ES on display, so choosing it sends the signal
    // once.
    symbols->actions().value(1)->trigger();
    EXPECT_EQ(pinned.count(), 1);
    symbols->hide();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Times on 2 March 2026, the day of the fixed clock, as doubles because the trails and axes hold
// them that way.
double newYorkMs(int hour, int minute)
{
    return double(QDateTime(QDate(2026, 3, 2), QTime(hour, minute), QTimeZone("America/New_York")).toMSecsSinceEpoch());
}

// The sum of the differences in the three channels, from 0 for equal colours to 765 between black
// and white.
int colourDistance(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

// Pixels of `box` that stand out from the background colour.
int inkedPixels(const QImage& image, const QRect& box, const QColor& bg)
{
    int n = 0;
    // The last row and column belong to the box, so a box of 16 x 9 counts up to 144 pixels.
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            n += colourDistance(image.pixelColor(x, y), bg) > 60;
    return n;
}

// The top edge of the wide plot carries five value ticks with their labels; the volume
// bars' own scale is captioned at its right only when they are drawn.
TEST_F(PaintedGammaWindow, TheTopAxisTicksTheValuesAndCaptionsTheVolumeScale)
{
    struct Case {
        const char* name;
        int view;
        bool volume;
        std::array<double, 5> fractions;  // of the half width (centred) or of 0.92 of the width
    };
    const Case cases[] = {
        {"spot with volume", Spot, true, {0.0, 0.25, 0.5, 0.75, 1.0}},
        {"spot without volume", Spot, false, {0.0, 0.25, 0.5, 0.75, 1.0}},
        {"full with volume", Full, true, {-1.0, -0.5, 0.0, 0.5, 1.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QList<GexStrike> rows = window->strikes;
        for (GexStrike& row : rows) {
            // The volume legs are set or cleared in every row, so each case starts from a known
            // state and not from what the case before left behind.
            row.callGexVol = c.volume ? 2.0e8 : 0.0;
            row.putGexVol = c.volume ? -0.5e8 : 0.0;
            row.netGexVol = c.volume ? 1.5e8 : 0.0;
        }
        window->setStrikes(rows, {}, QString());
        window->setViewMode(c.view);
        // A changed ladder or view must reach the kept picture, so it is marked as out of date
        // before the grab.
        window->markContentDirty();
        const QImage image = render();
        const QRect plot = window->plotRect;
        const int top = plot.top(), right = plot.left() + plot.width();
        const QColor bg = image.pixelColor(2, top - 10);
        const auto inked = [&](const QRect& box) { return inkedPixels(image, box, bg); };
        const QColor tick = QColor::fromRgba(window->theme.borderStrong);
        for (double fraction : c.fractions) {
            // The full view puts its values around the centre, 0.46 of the width to each side; the
            // spot view starts at the left edge and uses 0.92 of the width. The fraction 0.5 there
            // gives 0.46, the place of the middle label below.
            const double x = c.view == Full ? plot.left() + plot.width() / 2.0 + fraction * plot.width() * 0.46
                                            : plot.left() + plot.width() * fraction * 0.92;
            int strongest = 0;
            // The tick may fall between two columns, so three are tried and the strongest is kept.
            // A third of the full contrast is enough, since a softened line spreads its colour.
            for (int dx = -1; dx <= 1; ++dx) {
                const QColor shown = image.pixelColor(int(std::round(x)) + dx, top - 2);
                if (std::abs(shown.red() - shown.blue()) < 12)  // the grey of the tick, not a bar's colour
                    strongest = std::max(strongest, colourDistance(shown, bg));
            }
            EXPECT_GT(strongest, colourDistance(tick, bg) / 3) << "a tick at " << fraction;
        }
        const double middle = c.view == Full ? plot.left() + plot.width() / 2.0 : plot.left() + plot.width() * 0.46;
        EXPECT_GT(inked(QRect(int(middle) - 8, top - 14, 16, 9)), 4) << "the middle tick's label";
        // Compares two truths, so the check works both ways: the caption must be there with volume
        // and must be absent without it.
        EXPECT_EQ(inked(QRect(right - 30, top - 14, 25, 9)) > 4, c.volume) << "the VOL scale caption";
    }
}

// The scrub bar under the wide strike views: its label, the track, the handle and the LIVE
// chip where and in the colours that say whether a stored cycle is shown.
TEST_F(PaintedGammaWindow, TheScrubBarIsLabelledAndColouredByWhetherHistoryIsShown)
{
    struct Case {
        const char* name;
        bool history;
        double pos;
        QColor leftOfHandle, rightOfHandle, handle, liveChip;
    };
    const UiPalette& palette = uiPalette();
    const QColor accent = QColor::fromRgba(window->theme.accent);
    // The stretch that tells the state apart is the one right of the handle: it is the time
    // between the stored cycle and now, and is coloured only while history is shown. Handle and
    // LIVE chip change with it.
    const Case cases[] = {
        {"live", false, 0.5, palette.hairline, palette.hairline, palette.accentDeep, accent},
        {"a stored cycle", true, 0.5, palette.hairline, palette.accentDeep, accent, palette.raisedBackground},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The state is set directly, without a request. In the live case the position is still
        // 0.5, so it must not be the position alone that makes the bar look like history.
        window->scrubbing = c.history;
        window->scrubStrikes = c.history ? window->strikes : QList<GexStrike>();
        window->scrubPos = c.pos;
        window->markContentDirty();
        const QImage image = render();
        ASSERT_EQ(window->scrubShown, c.history);
        const QRect plot = window->plotRect;
        // Computed from the width, since the right() and bottom() of an integer rectangle lie one
        // pixel further in.
        const int left = plot.left(), right = plot.left() + plot.width(), bottom = plot.top() + plot.height();
        const int x0 = left + 40, x1 = right - 46;
        EXPECT_EQ(window->scrubTrackRect, QRect(x0, bottom + 35, x1 - x0, 4));
        // The area that takes the mouse reaches 4 px beyond the track at both ends and 6 px above
        // and below it, because the track itself is only 4 px high.
        EXPECT_EQ(window->scrubHitRect, QRect(left + 36, bottom + 29, x1 - x0 + 8, 16));
        EXPECT_EQ(window->scrubLiveRect, QRect(right - 38, bottom + 31, 38, 12));
        const QColor bg = image.pixelColor(left + 2, bottom + 24);
        EXPECT_GT(inkedPixels(image, QRect(left, bottom + 31, 34, 12), bg), 10) << "the SCRUB label";
        const int handle = x0 + int(std::lround((x1 - x0) * c.pos));
        EXPECT_LT(colourDistance(image.pixelColor(x0 + 10, bottom + 36), c.leftOfHandle), 12);
        EXPECT_LT(colourDistance(image.pixelColor(x1 - 10, bottom + 36), c.rightOfHandle), 12);
        // Probed 2 px above the track, where only the handle can have colour.
        EXPECT_LT(colourDistance(image.pixelColor(handle, bottom + 33), c.handle), 12);
        EXPECT_LT(colourDistance(image.pixelColor(right - 37, bottom + 32), c.liveChip), 12);
    }
}

// The regular session is washed lighter than the hours before it, along one row of the plot.
TEST_F(PaintedGammaWindow, TheRegularSessionIsShadedUnderTheSpotTrail)
{
    // Without strikes there are no bars, so the trail alone gives the plot its range and the
    // background can be read cleanly.
    window->setStrikes({}, {}, QString());
    for (double t = newYorkMs(8, 0); t <= newYorkMs(16, 30); t += 300000)
        window->spotTrail.append(QPointF(t, 5000.0));
    const QImage image = render();
    const QRect plot = window->plotRect;
    ASSERT_FALSE(plot.isEmpty());
    const double span = newYorkMs(16, 30) - newYorkMs(8, 0);
    // Assumes that the axis runs from the first to the last point of the trail, 8.5 hours: noon
    // falls at 4 / 8.5 of the width, close to the middle.
    const auto xAt = [&](double t) { return plot.left() + int((t - newYorkMs(8, 0)) / span * plot.width()); };
    // Near the bottom, away from the trail, which runs at one constant price.
    const int y = plot.bottom() - 6;
    const QColor before = image.pixelColor(xAt(newYorkMs(8, 40)), y);
    const QColor during = image.pixelColor(xAt(newYorkMs(12, 0)), y);
    const QColor after = image.pixelColor(xAt(newYorkMs(16, 20)), y);
    EXPECT_GT(during.red() + during.green() + during.blue(), before.red() + before.green() + before.blue() + 6);
    EXPECT_EQ(before, after) << "only 09:30 to 15:59 is shaded";
}

// A wall that jumps away every third cycle keeps one consensus line at its usual value.
TEST_F(PaintedGammaWindow, TheLevelHistoryDrawsTheConsensusWallAsOneLine)
{
    int i = 0;
    for (double t = newYorkMs(8, 0); t <= newYorkMs(14, 0); t += 300000, ++i) {
        GexWallTrailPoint point{t};
        // Two of every three cycles say 5010, so the mode over the trailing window stays there,
        // and the jumps to 5015 may appear as dots but not move the line.
        point.callWall = i % 3 == 2 ? 5015.0 : 5010.0;
        point.putWall = 4990.0;
        point.zeroGamma = 5000.0;
        window->wallTrail.append(point);
    }
    window->setViewMode(Levels);
    const QImage image = render();
    const QRect plot = window->plotRect;
    ASSERT_FALSE(plot.isEmpty());
    const double y = plot.top() + (window->plotMaxPrice - 5010.0) / (window->plotMaxPrice - window->plotMinPrice) * plot.height();
    int blueColumns = 0, columns = 0;
    // Stays 10 px off the left edge and 40 px off the right one, so marks drawn at the ends of the
    // plot do not count.
    for (int x = plot.left() + 10; x < plot.right() - 40; ++x, ++columns) {
        bool blue = false;
        // The line may fall between two rows of pixels, so one row on each side of the computed
        // height is accepted.
        for (int dy = -1; dy <= 1; ++dy) {
            const QColor c = image.pixelColor(x, int(std::round(y)) + dy);
            blue |= c.blue() > 150 && c.red() < 120;
        }
        blueColumns += blue;
    }
    ASSERT_GT(columns, 100);
    EXPECT_GT(blueColumns, columns * 9 / 10) << "a solid line at 5010, not a zigzag through the raw values";
}

TEST_F(PaintedGammaWindow, APositioningEstimateWithoutSignedVolumeSaysItIsPending)
{
    GexPositioning estimate;
    // Two strikes are present, but their volume fields keep their defaults; the estimate exists
    // and yet has nothing signed to draw.
    estimate.strikes = {GexPositioningStrike{5000.0}, GexPositioningStrike{5005.0}};
    window->positioning = estimate;
    window->setViewMode(Positioning);
    const QImage image = render();
    const QRect plot = window->plotRect;
    int notice = 0;
    for (int y = plot.center().y() - 14; y < plot.center().y() + 14; ++y)
        for (int x = plot.left(); x < plot.right(); ++x)
            notice += colourDistance(image.pixelColor(x, y), QColor(112, 118, 128)) < 40;
    // Looks for the notice by its grey in a strip of 28 px about the centre; with the bars drawn
    // instead, that colour would hardly appear there.
    EXPECT_GT(notice, 8) << "the grey two-line notice in the plot centre";
}

TEST_F(PaintedGammaWindow, TheProjectionDrawsItsCellsUnderTheMeasuredStatsBox)
{
    GexProjection grid;
    grid.present = true;
    grid.spotAxis = {4950.0, 5000.0, 5050.0};
    grid.horizonsMin = {0, 30};
    // All six values are equal, so each cell is at the top of the colour scale and any cell may be
    // probed.
    grid.netGex = {{5.0, 5.0, 5.0}, {5.0, 5.0, 5.0}};
    grid.flip = {0.0, 0.0};
    grid.liveContracts = {100, 90};
    grid.expiredOiShare = {0.0, 0.006};
    // Assigned directly, past the setter, which would refuse this grid because its two basis texts
    // are empty.
    window->projection = grid;
    window->setViewMode(Projection);
    const QImage image = render();
    const QRect plot = window->plotRect;
    // Both probes lie over the grid. Only the one in the top left corner is under the stats box,
    // so a dark pixel there shows that the box is opaque and painted after the cells.
    const QColor inBox = image.pixelColor(plot.left() + 12, plot.top() + 34);
    const QColor cell = image.pixelColor(plot.center().x() - 40, plot.center().y() + 60);
    EXPECT_GT(cell.blue(), 150) << "a full-strength positive cell";
    EXPECT_LT(inBox.blue(), 90) << "the stats box covers the grid at the top left";
}

TEST_F(PaintedGammaWindow, TheWideLayoutWritesTheFooterAndARefusedProjectionSaysWhy)
{
    GexProjection refused;
    // Not present and with a reason: this is the state a refused grid leaves behind, and the
    // reason must be painted in place of the cells.
    refused.refusal = QStringLiteral("no stated IV basis");
    window->projection = refused;
    window->setViewMode(Projection);
    EXPECT_EQ(window->titleLineText(0, 0.0), QStringLiteral("γ PROJECTION (MODEL) — nothing here this panel can state honestly"));
    const QImage image = render();
    const QRect plot = window->plotRect;
    const QColor bg = image.pixelColor(plot.left() + 2, plot.top() + 40);
    const auto inked = [&](const QRect& box) { return inkedPixels(image, box, bg); };
    // The three strips are the reason just below the middle of the plot, the footer below its
    // bottom edge and the title above its top edge.
    EXPECT_GT(inked(QRect(plot.left(), plot.top() + plot.height() / 2 + 14, plot.width(), 14)), 20) << "the reason";
    EXPECT_GT(inked(QRect(plot.left(), plot.bottom() + 20, 300, 12)), 20) << "the footer";
    EXPECT_GT(inked(QRect(plot.left(), plot.top() - 26, 300, 10)), 20) << "the title line";
}

TEST_F(GexProfileWindowTest, TitleAndFooterLinesFollowTheViewAndTheAsOfTime)
{
    GexProfileWindow window;
    window.setViewMode(Levels);
    // Four strikes are reported as out of view, and the text must not mention them; the spot view
    // below does name its three.
    EXPECT_EQ(window.titleLineText(4, 0.0),
              QStringLiteral("LEVEL HISTORY — today's session · raw cycles dotted · consensus majors · zero-γ median · vs price"))
        << "strikes beyond view count only in the strike views";
    window.setViewMode(Spot);
    EXPECT_EQ(window.titleLineText(3, 0.0),
              QStringLiteral("γ BY STRIKE — open interest · volume leg pending · relative units · 3 strikes beyond view"));
    window.setViewMode(Charm);
    // A time of 0 means that none is known, so the line carries no as-of part; any real time adds
    // it.
    EXPECT_EQ(window.footerLineText(0), QStringLiteral("Dealer charm by strike (relative), options-derived · Informational, not advice."));
    EXPECT_TRUE(window.footerLineText(int64_t(newYorkMs(10, 5))).contains(QStringLiteral("· as of ")));
    window.setViewMode(Projection);
    GexProjection grid = wellFormedProjection();
    grid.hasAssumptions = true;
    grid.riskFree = 0.0425;
    grid.dividendYield = 0.013;
    grid.stale = true;
    window.projection = grid;
    // The grid covers 4990 to 5010, so a spot of 5100 lies outside and the title has to say so.
    // The rates are stored as fractions and shown as percentages: 0.0425 becomes 4.25%.
    const QString title = window.titleLineText(0, 5100.0);
    EXPECT_TRUE(title.contains(QStringLiteral("r 4.25% · q 1.30%"))) << title.toStdString();
    EXPECT_TRUE(title.contains(QStringLiteral("is off this grid")));
    EXPECT_TRUE(title.endsWith(QStringLiteral("rate assumptions unreviewed · +γ blue · −γ red · amber = projected zero-γ")));
}

// Joins each label to its value, so that one lookup checks that the row exists and that it reads
// correctly.
QStringList cardLabels(const QList<GexCardRow>& rows)
{
    QStringList labels;
    for (const GexCardRow& row : rows)
        labels << row.label + QLatin1Char('=') + row.value;
    return labels;
}

TEST(GexHoverCardTextTest, MagnitudesTakeDecimalsByTheirSize)
{
    // Below 1 there are four decimals, below 1000 two, and from there none. The choice is made
    // before rounding, which is why 999.999 keeps its two decimals and reads 1,000.00. Zero takes
    // no sign, and without the flag the sign is left out altogether.
    const std::vector<std::tuple<double, bool, const char*>> cases = {
        {0.0, true, "0.0000"}, {-0.5, true, "−0.5000"}, {12.5, true, "+12.50"}, {-1234.4, false, "1,234"}, {999.999, false, "1,000.00"}};
    for (const auto& [value, withSign, text] : cases)
        EXPECT_EQ(gexMagnitudeText(value, withSign), QString::fromUtf8(text)) << value;
}

TEST_F(PaintedGammaWindow, TheStrikeCardReadsTheHoveredRowsLegsAndSaysWhatIsMissing)
{
    QList<GexStrike> rows = window->strikes;
    // Index 10 is the strike at 5000. With both legs at 0 but a net value present, the row must be
    // read as net only and not as a strike without gamma.
    rows[10].callGex = rows[10].putGex = 0.0;
    rows[10].netGex = -2.5e8;
    rows[11].callDex = rows[11].putDex = rows[11].netDex = 0.0;
    window->setStrikes(rows, {}, QString());
    window->liveSpot = 5000.0;
    render();
    // The hover is set on the fields directly, so the card's rows can be read without any mouse
    // event.
    window->hoverActive = true;
    window->hoverPos = QRectF(window->plotRect).center();
    window->hoveredStrike = 5000.0;
    QString title, footer;
    double crosshairY = 0;
    QStringList labels = cardLabels(window->hoverCardRows(title, footer, crosshairY));
    EXPECT_EQ(title, QStringLiteral("5,000.00")) << "ES prices carry two decimals";
    EXPECT_TRUE(labels.contains(QStringLiteral("net γ=−250,000,000")));
    EXPECT_TRUE(labels.contains(QStringLiteral("call/put OI=net only")));
    EXPECT_TRUE(labels.contains(QStringLiteral("γ vol=volume leg pending")));
    EXPECT_TRUE(labels.contains(QStringLiteral("vs spot=+0.00")));
    EXPECT_EQ(footer, QStringLiteral("relative units"));
    const QRect plot = window->plotRect;
    // The crosshair goes to the strike's own height and not to the pointer's, so it is computed
    // from the price range.
    EXPECT_NEAR(crosshairY, plot.top() + (window->plotMaxPrice - 5000.0) / (window->plotMaxPrice - window->plotMinPrice) * plot.height(), 1e-9);

    window->setViewMode(Delta);
    // Zero in every row is taken as the payload having no delta legs, so the card says that
    // instead of showing a net of 0, which would look like a measured value.
    for (GexStrike& row : rows)
        row.callDex = row.putDex = row.netDex = 0.0;
    window->setStrikes(rows, {}, QString());
    render();
    window->hoveredStrike = 5000.0;
    labels = cardLabels(window->hoverCardRows(title, footer, crosshairY));
    EXPECT_TRUE(labels.contains(QStringLiteral("Δ legs=not in this payload"))) << labels.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(labels.join(QLatin1Char('|')).contains(QStringLiteral("net Δ")));
    EXPECT_EQ(footer, QStringLiteral("Δ×OI×100 · index option book"));

    // The ladder steps by 5, so 4999 names no row; the card is looked up by the exact strike and
    // not by the nearest one.
    window->hoveredStrike = 4999.0;
    labels = cardLabels(window->hoverCardRows(title, footer, crosshairY));
    EXPECT_TRUE(labels.isEmpty()) << "no row at that strike, no card";
}

TEST_F(PaintedGammaWindow, TheLevelsCardShowsTheStoredCycleWithinFiveMinutes)
{
    const double t0 = newYorkMs(10, 0);
    GexWallTrailPoint cycle{t0 + 1800000.0};
    cycle.callWall = 5010.0;
    cycle.putWall = 4990.0;
    // Cycles at 10:00, 10:30 and 11:00, of which only the middle one has walls; the axis spans at
    // least these.
    window->wallTrail = {GexWallTrailPoint{t0}, cycle, GexWallTrailPoint{t0 + 3600000.0}};
    window->setViewMode(Levels);
    render();
    ASSERT_TRUE(window->timeAxisValid);
    const QRect plot = window->plotRect;
    const double span = window->timeAxisEndMs - window->timeAxisStartMs;
    // Turns a time back into a place on the axis of the last paint, so the pointer can be put at
    // an exact distance from a cycle.
    const auto pointerAt = [&](double t) { return plot.left() + (t - window->timeAxisStartMs) / span * plot.width(); };
    window->hoverActive = true;
    QString title, footer;
    double crosshairY = 0;
    // Five minutes after the 10:30 cycle it is still found; at six minutes it is not, and the next
    // one is 24 minutes away. The zero gamma was not set, which shows as a dash and not as a price
    // of 0.
    window->hoverPos = QPointF(pointerAt(cycle.t + 300000.0), plot.center().y());
    QStringList labels = cardLabels(window->hoverCardRows(title, footer, crosshairY));
    EXPECT_EQ(footer, QStringLiteral("stored cycle"));
    EXPECT_TRUE(labels.contains(QStringLiteral("call wall=5,010.00")));
    EXPECT_TRUE(labels.contains(QStringLiteral("zero γ=—")));
    window->hoverPos = QPointF(pointerAt(cycle.t + 360000.0), plot.center().y());
    labels = cardLabels(window->hoverCardRows(title, footer, crosshairY));
    EXPECT_EQ(footer, QStringLiteral("no stored cycle here"));
    EXPECT_FALSE(labels.join(QLatin1Char('|')).contains(QStringLiteral("call wall")));
}

// Near the right edge the card flips left of the pointer and stays inside the plot.
TEST_F(PaintedGammaWindow, TheCardIsPaintedOverThePictureInThePanelColour)
{
    window->show();
    render();
    const QRect plot = window->plotRect;
    window->hoverActive = true;
    window->hoveredStrike = 5000.0;
    // Only 6 px are left to the right of the pointer, far too few for the card.
    window->hoverPos = QPointF(plot.right() - 6, plot.center().y());
    const QImage image = window->grab().toImage();
    const QColor panel = QColor::fromRgba(window->theme.bgPanel);
    int cardPixels = 0, rightOfPointer = 0;
    for (int y = plot.top(); y < plot.bottom(); ++y)
        for (int x = plot.left(); x < plot.right(); ++x)
            if (colourDistance(image.pixelColor(x, y), panel) < 5) {
                ++cardPixels;
                // Counts panel-coloured pixels right of the pointer within 30 px of its height,
                // where a card that was cut off at the edge instead of flipped would show.
                rightOfPointer += x > plot.right() - 6 && std::abs(y - plot.center().y()) < 30;
            }
    EXPECT_GT(cardPixels, 60 * 40) << "an opaque card in the panel colour";
    EXPECT_EQ(rightOfPointer, 0);
}

TEST_F(PaintedGammaWindow, CardPricesTakeTheSymbolsPrecisionWhateverTheSpacing)
{
    struct Case {
        const char* symbol;
        double spacing;
        int decimals;
    };
    // ES and NQ keep their decimals at spacings that would suggest others. SPY does depend on the
    // spacing: half-point strikes need two decimals, while 2.5 or an unknown spacing of 0 give
    // one.
    const Case cases[] = {{"ES", 25, 2}, {"NQ", 0.5, 0}, {"SPY", 0.5, 2}, {"SPY", 0, 1}, {"SPY", 2.5, 1}, {"SPX", 5, 0}};
    for (const Case& c : cases) {
        // Written directly, because a regular symbol change would reset the market's data.
        window->symbol_ = QString::fromLatin1(c.symbol);
        window->measuredStrikeStep = c.spacing;
        EXPECT_EQ(window->cardPriceDecimals(), c.decimals) << c.symbol << " " << c.spacing;
    }
}

// A call wall and a top strike at the hovered strike name it; the wall colours the row.
TEST_F(PaintedGammaWindow, TheLevelRowNamesTheLevelsAtTheStrikeInTheWallsColour)
{
    // Strikes are 5 apart, so a level belongs to the hovered one when it is within 2.5. The call
    // wall is 1 away and counts; the put wall is 3 away and does not.
    window->setStrikes(window->strikes, {DorizarGexLevel{5001.0, {}, DorizarGexLevel::CallWall},
                                         DorizarGexLevel{5000.0, {}, DorizarGexLevel::MaxPain},
                                         DorizarGexLevel{5003.0, {}, DorizarGexLevel::PutWall}},
                       QString());
    // The top strike is added after the ladder is set and lies exactly at 5000, so three names are
    // due in the row.
    window->topStrikes = {QPointF(5000.0, 1.0)};
    render();
    window->hoverActive = true;
    window->hoverPos = QRectF(window->plotRect).center();
    window->hoveredStrike = 5000.0;
    struct LanguageReset {
        ~LanguageReset() { setLanguage(QStringLiteral("en")); }
    } reset;
    // The names are those of the language shown, in capitals where the script has them.
    const std::pair<const char*, const char*> cases[] = {
        {"en", "CALL WALL · MAX PAIN · TOP γ"},
        {"fr", "MUR DE CALLS · MAX PAIN · γ MAX"},
        {"ja", "コールウォール · マックスペイン · 最大γ"},
        {"de", "CALL WALL · MAX PAIN · HÖCHSTES γ"},
        {"ar", "جدار كول · أقصى ألم · أعلى γ"},
    };
    for (const auto& [language, expected] : cases) {
        setLanguage(QString::fromLatin1(language));
        QString title, footer;
        double crosshairY = 0;
        const QList<GexCardRow> rows = window->hoverCardRows(title, footer, crosshairY);
        // The row is found by its fixed English key in every language; only its value is
        // translated.
        const auto level =
            std::find_if(rows.begin(), rows.end(), [](const GexCardRow& r) { return r.label == QLatin1String("level"); });
        ASSERT_NE(level, rows.end()) << language;
        EXPECT_EQ(level->value, QString::fromUtf8(expected)) << language << ": the put wall lies beyond half a step";
        // The wall sets the colour even though two other levels share the row.
        EXPECT_EQ(level->colour, uiPalette().positive) << language;
    }
}

// The card needs a plot of at least 21 px each way and a price range.
TEST_F(PaintedGammaWindow, APlotUnderTwentyOnePixelsDrawsNoCardAndNoCrosshair)
{
    render();
    window->hoverActive = true;
    window->hoveredStrike = 5000.0;
    // Sets the plot's geometry by hand and calls only the readout, on a black image of its own.
    // Whatever is not black afterwards was drawn by the card or the crosshair. The pointer is kept
    // inside the plot in each case, so only the size or the range can be the reason for drawing
    // nothing.
    const auto inked = [this](const QRect& plot, double low, double high) {
        window->plotRect = plot;
        window->plotMinPrice = low;
        window->plotMaxPrice = high;
        window->hoverPos = QPointF(plot.left() + 5, plot.center().y());
        QImage image(400, 400, QImage::Format_ARGB32);
        image.fill(Qt::black);
        QPainter painter(&image);
        window->drawGexHoverReadout(painter);
        painter.end();
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += image.pixelColor(x, y) != QColor(Qt::black);
        return n;
    };
    EXPECT_EQ(inked(QRect(10, 10, 20, 300), 4950, 5050), 0) << "20 px wide";
    EXPECT_EQ(inked(QRect(10, 10, 300, 20), 4950, 5050), 0) << "20 px high";
    // Low equals high here, and a price could not be turned into a height without dividing by
    // zero.
    EXPECT_EQ(inked(QRect(10, 10, 300, 300), 5050, 5050), 0) << "an empty price range";
    // The counterpart with the same setup, without which the zeros above could come from a readout
    // that draws nothing at all.
    EXPECT_GT(inked(QRect(10, 10, 300, 300), 4950, 5050), 0) << "a real plot gets its card";
}

TEST_F(GexProfileWindowTest, AnEmptyPanelSaysItAwaitsGamma)
{
    GexProfileWindow window;
    window.resize(500, 400);
    const QImage image = window.grab().toImage();
    int amber = 0;
    // A strip about the middle of the 400 px high panel, searched for pixels in the amber of the
    // notice.
    for (int y = 150; y < 250; ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            amber += c.red() > 200 && c.green() > 120 && c.green() < 190 && c.blue() < 60;
        }
    EXPECT_GT(amber, 20) << "the amber \"AWAITING GAMMA\" notice";
    // With nothing to plot, no rectangle is laid out; code that uses it has to expect an empty
    // one.
    EXPECT_TRUE(window.plotRect.isEmpty());
}

} // namespace
} // namespace veltrane
