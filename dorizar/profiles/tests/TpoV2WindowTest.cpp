/*
 * Tests the TPO profile window from its statistics helpers to its painted pixels. In most tests a
 * history body goes into the shared SnapshotStore, the window starts a build under a token, and
 * processing events delivers the result, which installs if the token is still the awaited one.
 * Live prints are then laid over the installed workspace. Column, plot and title geometry comes
 * from painting, so tests take a frame before they read it or aim the mouse. The last fixture adds
 * a local backend, so that one test covers the path from the fetch to the picture.
 */
#include "profiles/TpoV2Window.h"

#include "marketdata/LiveChartFetcher.h"
#include "marketdata/SymbolSearchDialog.h"
#include "marketdata/Symbols.h"
#include "marketdata/WorkspaceBuildService.h"
#include "charts/ChartPaint.h"
#include "ui/PanelChromeColors.h"
#include "ui/SkiaText.h"

#include "BackendStandin.h"
#include "StandinOnLoopback.h"
#include "TpoTestSupport.h"
#include "services/SettingsBehind.h"
#include "GuiThreadWorkRecorder.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include "ScopedSettingsStore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace veltrane {
namespace {

using testing_support::tpoHistoryBody;

// The ground of the whole frame. Expected colours and text are painted over this same value, so it
// must equal the window's own ground exactly.
constexpr uint32_t kFrameDark = 0xFF181818;

// Helpers to install a history, paint a frame and send input. The usual order is install, paint,
// then read geometry or pixels.
class TpoV2WindowTest : public testing_support::ProfileFixture {
protected:
    // A window with its first fetch switched off, so that no request leaves the test.
    static std::unique_ptr<TpoV2Window> makeWindow(QSize size = QSize(900, 600))
    {
        auto window = std::make_unique<TpoV2Window>();
        window->setPollingEnabled(false);
        // Sized before a history arrives, because a build is made for the window's height and
        // records it.
        window->resize(size);
        return window;
    }

    // Runs queued deliveries of builds that already ran.
    static void deliverBuilds() { QCoreApplication::processEvents(); }

    // A shown window with `days` sessions installed.
    std::unique_ptr<TpoV2Window> installedWindow(int days = 5, int spreadTicks = 13, QSize size = QSize(900, 600))
    {
        auto window = makeWindow(size);
        window->show();
        // EXPECT rather than ASSERT, since ASSERT's bare return does not compile in a function
        // that returns a value. A failure is reported and the test goes on.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // Starts the build; the window has no data until the queued result is delivered on the
        // next line.
        storeHistory(QStringLiteral("ES"), tpoHistoryBody(days, spreadTicks));
        deliverBuilds();
        EXPECT_TRUE(window->hasData());
        return window;
    }

    static QImage frameOf(TpoV2Window& window)
    {
        // repaint() paints before it returns, where update() would only queue. The image then
        // shows the present state, and the geometry that painting sets is up to date.
        window.repaint();
        return window.shotSurfaceImage();
    }

    static const TpoV2Session& newest(const TpoV2Window& window)
    {
        // Sessions run from oldest to newest. The window must have data, and the reference must
        // not be kept across another install, which replaces the workspace it points into.
        return *window.workspace()->sessions().back().session;
    }

    // y of a price on the plot, as the paint maps it.
    static double yOfPrice(const TpoV2Window& window, double price)
    {
        const TpoV2Window::PriceRange range = window.visiblePriceRange();
        // Higher prices lie nearer the top. With a range of 5000 to 5010 between y 36 and 536, a
        // price of 5007.5 gives 36 + 2.5 / 10 * 500 = 161.
        return range.top + (range.hi - price) / (range.hi - range.lo) * (range.bottom - range.top);
    }

    // The colour `argb` gives when filled over `ground` through QPainter, as the paint does.
    static QRgb over(uint32_t ground, uint32_t argb)
    {
        // Painted rather than calculated, so that rounding matches the frame and exact comparison
        // works. For example 0x501870A0 has alpha 80 of 255, which over the dark ground gives
        // roughly (24, 52, 67).
        QImage pixel(1, 1, QImage::Format_ARGB32_Premultiplied);
        pixel.fill(QColor::fromRgba(ground));
        // The temporary painter is destroyed at the end of this statement, so painting has
        // finished when the pixel is read.
        QPainter(&pixel).fillRect(QRect(0, 0, 1, 1), QColor::fromRgba(argb));
        return pixel.pixel(0, 0);
    }

    static int countPixels(const QImage& image, QRgb colour, QRect area = {})
    {
        // A null area means the whole image. Other areas are cut to the image, which keeps pixel()
        // within bounds; one wholly outside counts 0.
        const QRect box = area.isNull() ? image.rect() : area.intersected(image.rect());
        int count = 0;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x)
                count += image.pixel(x, y) == colour;
        return count;
    }

    static SkFont mono(float size, bool bold = false)
    {
        SkFont font;
        font.typeface = monoTypeface();
        font.size = size;
        font.embolden = bold;
        return font;
    }

    // True when the area of the frame shows exactly `text` drawn on the dark ground at
    // (x, baseline): the text check of an offscreen render.
    static bool showsText(const QImage& frame, const QRect& area, const char* text, float x, float baseline,
                          const SkFont& font, uint32_t colour, bool plainRun)
    {
        // As large as the frame, so that the same coordinates apply to both images.
        QImage expected(frame.size(), QImage::Format_ARGB32_Premultiplied);
        expected.fill(QColor::fromRgba(kFrameDark));
        {
            // The inner block ends the painter before the pixels are compared.
            QPainter painter(&expected);
            // The window draws some texts through QPainter directly and others through drawSkText,
            // and the two may place glyphs differently. The caller has to name the route used for
            // the text it checks.
            if (plainRun) {
                painter.setFont(toQFont(font));
                painter.setPen(QColor::fromRgba(colour));
                painter.drawText(QPointF(x, baseline), QString::fromUtf8(text));
            } else {
                drawSkText(&painter, text, x, baseline, font, QColor::fromRgba(colour));
            }
        }
        int inked = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int px = area.left(); px <= area.right(); ++px) {
                // One differing pixel fails the check, so the area must hold nothing but ground
                // and this text.
                if (frame.pixel(px, y) != expected.pixel(px, y))
                    return false;
                inked += expected.pixel(px, y) != QColor::fromRgba(kFrameDark).rgba();
            }
        // Two blank areas would match as well; at least one inked pixel shows that the text really
        // falls within the area.
        return inked > 0;
    }

    // Opens the context menu at `at` and triggers the entry with this text (in the submenu
    // too); the texts of every entry seen go to `seen`.
    static bool chooseFromContextMenu(TpoV2Window& window, QPoint at, const QString& text, QStringList* seen = nullptr)
    {
        bool found = false;
        // Queued before the event is sent, because the menu blocks in its own event loop. If no
        // menu is open when this runs, found stays false.
        QTimer::singleShot(0, &window, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            // The list grows while it is walked, so the loop goes by index and asks for the size
            // each time. Submenu entries land at the end, which puts them after all top-level
            // entries in `seen`.
            QList<QAction*> actions = menu->actions();
            for (qsizetype i = 0; i < actions.size(); ++i) {
                if (QMenu* sub = actions[i]->menu())
                    actions << sub->actions();
                if (seen && !actions[i]->isSeparator())
                    seen->append(actions[i]->text());
                // Only the first match is triggered, and an empty text triggers nothing, which
                // lets a caller just list the menu.
                if (!text.isEmpty() && actions[i]->text() == text && !found) {
                    found = true;
                    actions[i]->trigger();
                }
            }
            // Without this the menu's loop would go on and sendEvent below would not return.
            menu->close();
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, window.mapToGlobal(at));
        QCoreApplication::sendEvent(&window, &event);
        return found;
    }

    static void press(TpoV2Window& window, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        QCoreApplication::sendEvent(&window, &event);
    }

    static void wheel(TpoV2Window& window, int delta)
    {
        // The pixel delta stays null, so the window has only the angle delta to go by. It is in
        // eighths of a degree: 120 is one notch of a common wheel.
        QWheelEvent event(QPointF(100, 200), window.mapToGlobal(QPointF(100, 200)), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&window, &event);
    }
};

// -- statistics --

TEST_F(TpoV2WindowTest, CompositeMergeAddsEqualKeysAndGrowsTheValueAreaBelowOnTies)
{
    // The expected fields are POC, upper edge, lower edge and total, in that order.
    struct Case {
        const char* name;
        std::vector<TpoKeyedVolume> rows;
        double fraction;
        TpoCompositeProfile expected;
    };
    // First case: equal keys add up to 10, 25, 60, 25, 5, a total of 125, so the area needs 87.5.
    // From 60 at 102 the tie goes to 101, making 85, then 103 beats 100 and makes 110: area 101 to
    // 103. In the third case the 30 at key 5 already exceeds 0.3 * 61 = 18.3, so the area is that
    // single row.
    const std::vector<Case> cases = {
        {"two sessions", {{100, 10}, {101, 20}, {102, 50}, {103, 25}, {104, 5}, {102, 10}, {101, 5}}, 0.7,
         {102, 103, 101, 125}},
        {"no rows", {}, 0.7, {0, 0, 0, 0}},
        {"equal largest volumes: the lower is the POC", {{5, 30}, {7, 30}, {6, 1}}, 0.3, {5, 5, 5, 61}},
        {"equal neighbours: the lower joins first", {{9, 10}, {10, 40}, {11, 10}}, 0.9, {10, 11, 9, 60}},
        {"all volumes zero", {{3, 0}, {4, 0}}, 0.7, {3, 3, 3, 0}},
    };
    for (const Case& c : cases) {
        const TpoCompositeProfile got = mergeCompositeProfile(c.rows, 1.0, c.fraction);
        EXPECT_EQ(got.poc, c.expected.poc) << c.name;
        EXPECT_EQ(got.vah, c.expected.vah) << c.name;
        EXPECT_EQ(got.val, c.expected.val) << c.name;
        EXPECT_EQ(got.total, c.expected.total) << c.name;
    }
    EXPECT_EQ(mergeCompositeProfile({{4, 10}}, 0, 0.7).total, 0u) << "no tick, nothing";
    // 8 * 0.25 = 2.0: rows go in as tick keys and come out as prices.
    EXPECT_EQ(mergeCompositeProfile({{8, 10}}, 0.25, 0.7).poc, 2.0) << "keys are scaled by the tick";
}

TEST_F(TpoV2WindowTest, SplitCountsARowAtTheSplitBelowAndKeepsTheFirstPocOnATie)
{
    const std::vector<TpoPricedVolume> rows = {{100, 30}, {101, 40}, {102, 60}, {103, 20}, {104, 10}};
    struct Case {
        const char* name;
        std::vector<TpoPricedVolume> rows;
        double split;
        TpoSplitProfile expected;
    };
    // Expected are volume above, volume below, POC above and POC below. Split at 101.5, the rows
    // 102 to 104 give 60 + 20 + 10 = 90 above, and 100 and 101 give 70 below. A side without rows
    // reports 0 for its volume and its POC.
    const std::vector<Case> cases = {
        {"between rows", rows, 101.5, {90, 70, 102, 101}},
        {"at a row", {{100, 30}, {101.5, 40}, {102, 60}}, 101.5, {60, 70, 102, 101.5}},
        {"above every row", rows, 200, {0, 160, 0, 102}},
        {"tie keeps the first", {{100, 50}, {101, 50}, {103, 9}, {104, 9}}, 102, {18, 100, 103, 100}},
    };
    for (const Case& c : cases) {
        const TpoSplitProfile got = splitProfileAt(c.rows, c.split);
        EXPECT_EQ(got.volumeAbove, c.expected.volumeAbove) << c.name;
        EXPECT_EQ(got.volumeBelow, c.expected.volumeBelow) << c.name;
        EXPECT_EQ(got.pocAbove, c.expected.pocAbove) << c.name;
        EXPECT_EQ(got.pocBelow, c.expected.pocBelow) << c.name;
    }
}

TEST_F(TpoV2WindowTest, DayLabelIsTheUtcDate)
{
    // The argument counts days from 1970-01-01. 2026-01-01 is day 20454, and 63 days later is 5
    // March.
    EXPECT_EQ(formatDayLabel(0), QStringLiteral("Jan 1"));
    EXPECT_EQ(formatDayLabel(20517), QStringLiteral("Mar 5")); // 2026-03-05
}

// -- settings --

TEST_F(TpoV2WindowTest, StoredSettingsAreTakenInRangeOnly)
{
    struct Case {
        QVariant mode;
        QVariant composite;
        int expectedMode;
        int expectedComposite;
    };
    // The two settings treat bad values differently. A mode outside 0 to 2 falls back to 0, so 3
    // does not become 2; a composite count is moved to the nearest end of 1 to 8, so 12 becomes 8.
    const std::vector<Case> cases = {
        {3, 0, 0, 1}, {-1, 12, 0, 8}, {2, 5, 2, 5}, {1, 1, 1, 1}, {QVariant(), QVariant(), 0, 1},
    };
    for (const Case& c : cases) {
        testing_support::TestSettings settings;
        // Both keys are removed for each case, so that the last one, which stores nothing, does
        // not read values left by the case before.
        settings.remove(QLatin1String(kTpoRenderModeKey));
        settings.remove(QLatin1String(kTpoCompositeSessionsKey));
        if (c.mode.isValid())
            settings.setValue(QLatin1String(kTpoRenderModeKey), c.mode);
        if (c.composite.isValid())
            settings.setValue(QLatin1String(kTpoCompositeSessionsKey), c.composite);
        // Made after the values are written, since the window takes them up when it is
        // constructed.
        auto window = makeWindow();
        EXPECT_EQ(window->renderMode(), c.expectedMode) << c.mode.toString().toStdString();
        EXPECT_EQ(window->compositeSessions(), c.expectedComposite) << c.composite.toString().toStdString();
    }
}

TEST_F(TpoV2WindowTest, CompositeCountIsClampedAndStoredOnAChangeOnly)
{
    auto window = makeWindow();
    // Through the settings writer: the GUI thread makes no call on the settings file.
    EXPECT_EQ(testing_support::settingsFileCallsDuring([&] { window->setCompositeSessions(9); }), 0);
    EXPECT_EQ(window->compositeSessions(), 8);
    EXPECT_EQ(settingValue(QLatin1String(kTpoCompositeSessionsKey)).toInt(), 8);
    window->setCompositeSessions(0);
    EXPECT_EQ(window->compositeSessions(), 1);
    // 42 is a marker put into the store behind the window's back. Setting the count the window
    // already has must leave it there; a needless write would replace it with 1.
    writeSettingBehind(QLatin1String(kTpoCompositeSessionsKey), 42);
    window->setCompositeSessions(1);
    EXPECT_EQ(settingValue(QLatin1String(kTpoCompositeSessionsKey)).toInt(), 42) << "same value, no write";
}

TEST_F(TpoV2WindowTest, KeysStepTheCompositeToggleLevelsAndCycleTheRenderMode)
{
    auto window = makeWindow();
    press(*window, Qt::Key_C, Qt::ShiftModifier);
    EXPECT_EQ(window->compositeSessions(), 1) << "Shift+C at 1 stays";
    press(*window, Qt::Key_C);
    EXPECT_EQ(window->compositeSessions(), 2);
    // Goes to the upper limit by call, so that the next key press tests the stop at 8.
    window->setCompositeSessions(8);
    press(*window, Qt::Key_C);
    EXPECT_EQ(window->compositeSessions(), 8) << "C at 8 stays";
    press(*window, Qt::Key_C, Qt::ShiftModifier);
    EXPECT_EQ(window->compositeSessions(), 7);

    std::vector<int> modes;
    for (int i = 0; i < 3; ++i) {
        press(*window, Qt::Key_R);
        modes.push_back(window->renderMode());
    }
    // Three presses from the default mode 0 go once round, and the last mode reached is the one
    // stored.
    EXPECT_EQ(modes, (std::vector<int>{1, 2, 0}));
    EXPECT_EQ(settingValue(QLatin1String(kTpoRenderModeKey)).toInt(), 0);

    // G flips the flag, so the second press brings the levels back.
    press(*window, Qt::Key_G);
    EXPECT_FALSE(window->showLevels);
    press(*window, Qt::Key_G);
    EXPECT_TRUE(window->showLevels);
}

// -- build and install --

TEST_F(TpoV2WindowTest, HistoryInstallsAtLeastFourSessionsOldestFirst)
{
    auto window = installedWindow(5);
    const auto& sessions = window->workspace()->sessions();
    // Five days are stored but four load: the build asks for the composite count or four sessions,
    // whichever is larger.
    ASSERT_EQ(sessions.size(), 4u) << "composite 1 still asks for four sessions";
    EXPECT_EQ(window->loadedSessions(), 4);
    EXPECT_TRUE(sessions.back().isLast);
    EXPECT_FALSE(sessions.front().isLast);
    EXPECT_LT(sessions.front().session->day, sessions.back().session->day);
    // The time comes from the fixture's clock, which makes an exact comparison possible.
    EXPECT_EQ(window->feedState().lastHeartbeatMs, testing_support::kProfileNowMs) << "an install is a heartbeat";
    EXPECT_EQ(window->builtHeight(), 600.0f);
    // On install the body moves from pending to installed. The window later compares new bodies
    // with the installed one to see whether a build is due.
    EXPECT_EQ(window->feedState().installedJson, tpoHistoryBody(5));
    EXPECT_TRUE(window->feedState().pendingJson.isEmpty());
}

TEST_F(TpoV2WindowTest, TwoBuildsInARowInstallOnlyTheSecond)
{
    auto window = makeWindow();
    storeHistory(QStringLiteral("ES"), tpoHistoryBody(2));
    // Kept to show that the second body gets a token of its own. The result of the first build
    // then arrives with a token the window no longer waits for and is dropped.
    const qulonglong first = window->feedState().pendingToken;
    storeHistory(QStringLiteral("ES"), tpoHistoryBody(5));
    EXPECT_NE(window->feedState().pendingToken, first);
    deliverBuilds();
    ASSERT_TRUE(window->hasData());
    // Four sessions tell the builds apart, since the two-day body could have given only two.
    EXPECT_EQ(window->workspace()->sessions().size(), 4u);
    EXPECT_EQ(window->feedState().installedJson, tpoHistoryBody(5));
    EXPECT_EQ(window->feedState().pendingToken, 0u);
}

TEST_F(TpoV2WindowTest, ForeignTokensAndEmptyResultsChangeNothing)
{
    auto window = installedWindow(5);
    const TpoV2Workspace* installed = window->workspace();
    // No build is pending here, so the pending token is 0 as well. A result that carries token 0
    // must still not count as a match.
    window->handleBuilt(0, std::make_shared<TpoV2Workspace>(TpoV2Workspace::computeFromJson(
                               QStringLiteral("ES"), tpoHistoryBody(2), 0.25, 4, 400, 8, 0)));
    window->handleBuilt(987654, nullptr);
    EXPECT_EQ(window->workspace(), installed);

    storeHistory(QStringLiteral("ES"), tpoHistoryBody(6));
    // The real token with no result stands for a failed build. It ends the wait, so the good
    // result of the same build, delivered below, finds no token to match.
    window->handleBuilt(window->feedState().pendingToken, nullptr);
    EXPECT_EQ(window->workspace(), installed) << "a failed build keeps the installed workspace";
    EXPECT_EQ(window->feedState().pendingToken, 0u);
    deliverBuilds();
    EXPECT_EQ(window->workspace(), installed) << "the build it no longer waits for is dropped";
}

TEST_F(TpoV2WindowTest, UnchangedBodyAtTheSameHeightBuildsNothing)
{
    auto window = installedWindow(5);
    // Body and height equal those of the installed build, so the call returns without asking for a
    // new one.
    window->rebuildWorkspace();
    EXPECT_EQ(window->feedState().pendingToken, 0u) << "nothing due";
    storeHistory(QStringLiteral("NQ"), tpoHistoryBody(3));
    // The window takes the five-minute history of its own symbol; a one-minute body for ES is as
    // foreign to it as NQ.
    SnapshotStore::instance().ingestHistory(QStringLiteral("ES"), QStringLiteral("1m"), tpoHistoryBody(3));
    EXPECT_EQ(window->feedState().pendingToken, 0u) << "other symbols and timeframes build nothing";
}

TEST_F(TpoV2WindowTest, CompositeChangesRebuildOnlyBeyondTheLoadedSessionsAndOnceAfterQuickSteps)
{
    auto window = installedWindow(8);
    ASSERT_EQ(window->loadedSessions(), 4);
    window->setCompositeSessions(2);
    window->setCompositeSessions(3);
    // Longer than the 120 ms delay, so a rebuild wrongly set off by the steps to 2 and 3 would
    // have shown by now.
    QTest::qWait(200);
    EXPECT_EQ(window->loadedSessions(), 4) << "up to four days need no build";
    EXPECT_EQ(settingValue(QLatin1String(kTpoCompositeSessionsKey)).toInt(), 3);

    // Taken before the quick steps, because the count includes the builds made so far.
    const int calls = window->rebuildCount();
    window->setCompositeSessions(5);
    window->setCompositeSessions(6);
    EXPECT_EQ(window->rebuildCount(), calls) << "the rebuild waits 120 ms";
    QTest::qWait(200);
    deliverBuilds();
    EXPECT_EQ(window->rebuildCount(), calls + 1) << "two quick steps, one rebuild";
    // The one rebuild uses the count in force when the delay ends, 6, not the 5 that started the
    // wait.
    EXPECT_EQ(window->loadedSessions(), 6);
    EXPECT_EQ(window->workspace()->sessions().size(), 6u);
}

TEST_F(TpoV2WindowTest, ResizeRebuildsOnlyBeyondAFifthOfTheBuiltHeight)
{
    struct Case {
        int height;
        bool rebuild;
    };
    // From a built height of 500, 560 is 12% away and keeps the build, while 620 is 24% away and
    // makes a rebuild pending.
    for (const Case c : {Case{560, false}, Case{620, true}, Case{400, true}}) {
        // Empties the store, so that each window starts without the history of the case before.
        SnapshotStore::instance().clear();
        auto window = installedWindow(5, 13, QSize(900, 500));
        ASSERT_EQ(window->height(), 500);
        ASSERT_EQ(window->builtHeight(), 500.0f);
        window->resize(900, c.height);
        deliverBuilds();
        EXPECT_EQ(window->rebuildPending(), c.rebuild) << c.height;
        if (!c.rebuild)
            continue;
        // The rebuild after a resize is delayed; this waits past the delay, and the next line
        // delivers the result.
        QTest::qWait(350);
        deliverBuilds();
        EXPECT_EQ(window->builtHeight(), float(c.height)) << c.height;
    }
}

// -- live prints --

TEST_F(TpoV2WindowTest, PrintsOfOtherSymbolsPriceZeroOrBeforeABuildOnlyMoveTheLastPrice)
{
    auto window = makeWindow();
    // Neither print moves the last price from 0: the first is for another symbol, the second has
    // no usable price.
    window->ingestTrade(QStringLiteral("NQ"), 18000, 1, true);
    window->ingestTrade(QStringLiteral("ES"), 0, 1, true);
    EXPECT_EQ(window->lastPrice(), 0);
    // The key of a live row depends on the row size of an installed build. Until there is one, a
    // print can move only the last price.
    window->ingestTrade(QStringLiteral("ES"), 5001, 2, true);
    EXPECT_EQ(window->lastPrice(), 5001);
    EXPECT_FALSE(window->hasLive()) << "no workspace, no live row";
    EXPECT_TRUE(window->liveBuy().isEmpty());
}

TEST_F(TpoV2WindowTest, LivePrintsKeyByTheMergedRowOfTheInstalledBuild)
{
    // A wide walk on a short window makes the engine merge ticks into rows.
    auto window = installedWindow(5, 400, QSize(600, 360));
    const uint32_t rowTicks = window->workspace()->result()->aggregation;
    // Checked first, because with one tick a row the keys below would not show whether merging is
    // respected.
    ASSERT_GE(rowTicks, 2u);
    for (const double price : {5000.30, 5001.00, 5049.80}) {
        // A contract name such as ESH6 is accepted by a window on ES.
        window->ingestTrade(QStringLiteral("ESH6"), price, 3, true);
        const int64_t ticks = std::llround(price / 0.25);
        // The price is rounded to whole ticks first, then floored to its row. 5000.30 / 0.25 =
        // 20001.2 gives tick 20001; at two ticks a row that is key 10000.
        const auto key = int64_t(std::floor(double(ticks) / double(rowTicks)));
        // At least 3, not exactly 3, because nearby prices may share a merged row and add up in
        // it.
        EXPECT_GE(window->liveBuy().value(key), 3.0) << price;
    }
    window->ingestTrade(QStringLiteral("ES"), 4990, 4, false);
    // Three buys of 3 and one sell of 4.
    EXPECT_EQ(window->liveVolume(), 13);
    EXPECT_EQ(window->liveLow(), 4990);
    EXPECT_EQ(window->liveHigh(), 5049.80);
    EXPECT_EQ(window->lastPrice(), 4990);
    EXPECT_FALSE(window->liveSell().isEmpty());
}

TEST_F(TpoV2WindowTest, ARelayoutOfTheSameBodyCarriesTheLivePrints)
{
    auto window = installedWindow(8);
    window->ingestTrade(QStringLiteral("ES"), 5001, 5, true);
    ASSERT_TRUE(window->hasLive());
    // Six is more than the four sessions loaded, so this makes a new build from the same stored
    // body.
    window->setCompositeSessions(6);
    QTest::qWait(200);
    deliverBuilds();
    ASSERT_EQ(window->loadedSessions(), 6);
    EXPECT_TRUE(window->hasLive()) << "same rows, prints restored";
    EXPECT_EQ(window->liveVolume(), 5);

    // Seven days instead of eight, so the body differs from the installed one and the prints laid
    // over the old one are dropped.
    storeHistory(QStringLiteral("ES"), tpoHistoryBody(7));
    deliverBuilds();
    EXPECT_FALSE(window->hasLive()) << "a new body starts without live prints";
}

TEST_F(TpoV2WindowTest, ARelayoutCarriesEachSidesRowsAndRangeAndNoOtherWindowsPrints)
{
    auto window = installedWindow(8);
    // A second window on the same symbol and the same store. Prints given to one window must not
    // turn up in the other.
    auto other = installedWindow(8);
    window->ingestTrade(QStringLiteral("ES"), 5001, 5, true);
    window->ingestTrade(QStringLiteral("ES"), 4999.75, 2, false);
    window->ingestTrade(QStringLiteral("ES"), 5002.5, 1, true);
    other->ingestTrade(QStringLiteral("ES"), 5000.5, 4, false);
    // Copies taken before the rebuild, so that the restored rows are compared with what was there
    // and not with themselves.
    const TpoV2Window::LiveVolumes buy = window->liveBuy();
    const TpoV2Window::LiveVolumes sell = window->liveSell();
    ASSERT_EQ(buy.size(), 2);
    ASSERT_EQ(sell.size(), 1);

    window->setCompositeSessions(6);
    // Runs the event loop until the rebuild's delay has passed and its result is installed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->loadedSessions() == 6; }));
    EXPECT_EQ(window->liveBuy(), buy);
    EXPECT_EQ(window->liveSell(), sell);
    // 5 + 2 + 1 over both sides. The low comes from the sell and the high from the last buy, so
    // the range has to be carried for the two sides together.
    EXPECT_EQ(window->liveVolume(), 8);
    EXPECT_EQ(window->liveLow(), 4999.75);
    EXPECT_EQ(window->liveHigh(), 5002.5);

    EXPECT_EQ(other->liveVolume(), 4);
    EXPECT_TRUE(other->liveBuy().isEmpty());
    EXPECT_EQ(other->liveSell().size(), 1);
    EXPECT_EQ(other->liveLow(), 5000.5);
    EXPECT_EQ(other->liveHigh(), 5000.5);
}

// -- view and input --

TEST_F(TpoV2WindowTest, WheelZoomsInClampedStepsAndDoubleClickResets)
{
    auto window = installedWindow(5);
    wheel(*window, 120);
    EXPECT_FLOAT_EQ(window->zoom(), 1.3f);
    wheel(*window, 240);
    EXPECT_FLOAT_EQ(window->zoom(), 1.3f * 1.3f) << "a notched event is one step";
    // Turns of less than a notch are saved up: 60 does nothing by itself, and the next 60
    // completes 120.
    wheel(*window, 60);
    EXPECT_FLOAT_EQ(window->zoom(), 1.3f * 1.3f) << "half a notch waits";
    wheel(*window, 60);
    EXPECT_FLOAT_EQ(window->zoom(), 1.3f * 1.3f * 1.3f);
    // Far more notches than needed. From 1.3 cubed, about 2.2, five more already pass 8, and the
    // rest check that the zoom stays there.
    for (int i = 0; i < 20; ++i)
        wheel(*window, 120);
    EXPECT_FLOAT_EQ(window->zoom(), 8.0f);
    wheel(*window, -120);
    // 8 * 0.7 = 5.6, so a notch back is not the inverse of a notch forward, and one of each does
    // not return to the same zoom.
    EXPECT_FLOAT_EQ(window->zoom(), 5.6f) << "a notch back multiplies by 0.7";
    for (int i = 0; i < 20; ++i)
        wheel(*window, -120);
    EXPECT_FLOAT_EQ(window->zoom(), 0.2f);
    QTest::mouseDClick(window.get(), Qt::LeftButton, Qt::NoModifier, QPoint(300, 300));
    EXPECT_FLOAT_EQ(window->zoom(), 1.0f);
    EXPECT_FLOAT_EQ(window->pan(), 0.0f);
}

TEST_F(TpoV2WindowTest, DragPansByThePlotHeightAndStopsAtTwo)
{
    // 36 px at the top and 62 px at the bottom lie outside the plot, so a height of 498 leaves 400
    // and gives round pan values.
    auto window = installedWindow(5, 13, QSize(900, 498));
    frameOf(*window);
    ASSERT_FLOAT_EQ(window->plotHeight(), 400.0f);
    QTest::mousePress(window.get(), Qt::LeftButton, Qt::NoModifier, QPoint(300, 200));
    QTest::mouseMove(window.get(), QPoint(300, 300));
    // 100 px of a 400 px plot.
    EXPECT_FLOAT_EQ(window->pan(), 0.25f);
    QTest::mouseRelease(window.get(), Qt::LeftButton, Qt::NoModifier, QPoint(300, 300));
    // Each drag is 400 px, one whole plot height. Starting at 0.25, four of them would reach 4.25
    // without the limit.
    for (int i = 0; i < 4; ++i) {
        QTest::mousePress(window.get(), Qt::LeftButton, Qt::NoModifier, QPoint(300, 50));
        QTest::mouseMove(window.get(), QPoint(300, 450));
        QTest::mouseRelease(window.get(), Qt::LeftButton, Qt::NoModifier, QPoint(300, 450));
    }
    EXPECT_FLOAT_EQ(window->pan(), 2.0f);
}

TEST_F(TpoV2WindowTest, HoverMovesFourPixelsSidewaysToRepaint)
{
    auto window = installedWindow(5);
    frameOf(*window);
    ASSERT_TRUE(window->columnsValid());
    const QPointF start(window->columnsLeft() + 20, 200);
    // The result tells whether the picture has to change. The pointer is 20 px inside the first
    // column.
    EXPECT_TRUE(window->updateHover(start));
    EXPECT_EQ(window->hoverColumn(), 0);
    EXPECT_FALSE(window->updateHover(start + QPointF(3, 0)));
    EXPECT_TRUE(window->updateHover(start + QPointF(7, 0))) << "4 px from the last point";
    // x = 5 lies left of the columns. The first move out has a readout to remove and asks for a
    // repaint; the same point again has nothing left to clear.
    EXPECT_TRUE(window->updateHover(QPointF(5, 200))) << "leaving the columns clears the hover";
    EXPECT_FALSE(window->hoverActive());
    EXPECT_FALSE(window->updateHover(QPointF(5, 200)));
}

TEST_F(TpoV2WindowTest, ContextMenuOffersSplitsByWhatIsKnown)
{
    auto bare = makeWindow();
    QStringList seen;
    // Lists the entries without choosing one. Without data or a live price, no split entries are
    // offered.
    chooseFromContextMenu(*bare, QPoint(200, 200), QString(), &seen);
    EXPECT_EQ(seen, (QStringList{"Composite profile", "Off (per session)", "Merge 2 days", "Merge 3 days",
                                 "Merge 5 days"}));

    auto window = installedWindow(5);
    const TpoV2Window::PriceRange range = window->visiblePriceRange();
    ASSERT_TRUE(range.ok);
    seen.clear();
    // y = 10 is above the plot, where the price is held at the top of the range. The entry shows
    // two decimals, while the split keeps the full value.
    const QString top = QStringLiteral("Split here (%1)").arg(range.hi, 0, 'f', 2);
    ASSERT_TRUE(chooseFromContextMenu(*window, QPoint(200, 10), top, &seen)) << seen.join('|').toStdString();
    EXPECT_EQ(window->splitPrice(), range.hi) << "the split is kept as computed";

    // Gives the window a last price, which the entry for a split at the live price needs.
    window->ingestTrade(QStringLiteral("ES"), 5001.25, 1, true);
    ASSERT_TRUE(chooseFromContextMenu(*window, QPoint(200, 200), QStringLiteral("Split at live price (5001.25)")));
    EXPECT_EQ(window->splitPrice(), 5001.25);
    ASSERT_TRUE(chooseFromContextMenu(*window, QPoint(200, 200), QStringLiteral("Clear split")));
    EXPECT_EQ(window->splitPrice(), 0);
    ASSERT_TRUE(chooseFromContextMenu(*window, QPoint(200, 200), QStringLiteral("Merge 3 days")));
    EXPECT_EQ(window->compositeSessions(), 3);
}

TEST_F(TpoV2WindowTest, SymbolChangeResetsSplitAndPriceButKeepsTheWorkspaceShown)
{
    auto window = installedWindow(5);
    window->ingestTrade(QStringLiteral("ES"), 5001, 1, true);
    chooseFromContextMenu(*window, QPoint(200, 200), QStringLiteral("Split at live price (5001.00)"));
    ASSERT_GT(window->splitPrice(), 0);
    const TpoV2Workspace* installed = window->workspace();
    // The store holds no NQ bars, so nothing can replace the ES workspace yet.
    window->setSymbol(QStringLiteral("NQ"));
    EXPECT_EQ(window->splitPrice(), 0);
    EXPECT_EQ(window->lastPrice(), 0);
    EXPECT_EQ(window->workspace(), installed);
    EXPECT_EQ(window->feedState().lastHeartbeatMs, 0);

    // The range is compared before and after the print: 18000 must not stretch the scale of the ES
    // profile still on show.
    const TpoV2Window::PriceRange before = window->visiblePriceRange();
    window->ingestTrade(QStringLiteral("NQ"), 18000, 2, true);
    EXPECT_EQ(window->lastPrice(), 18000);
    EXPECT_FALSE(window->hasLive()) << "no NQ prints in the ES profile still shown";
    EXPECT_EQ(window->visiblePriceRange().hi, before.hi);

    // Once a build made from NQ bars is installed, workspace and symbol agree again and live
    // prints are laid over it.
    storeHistory(QStringLiteral("NQ"), tpoHistoryBody(6));
    deliverBuilds();
    ASSERT_NE(window->workspace(), installed);
    window->ingestTrade(QStringLiteral("NQ"), 5001, 2, true);
    EXPECT_TRUE(window->hasLive()) << "its own profile takes them";
}

TEST_F(TpoV2WindowTest, ABuildOfTheLastSymbolNeverInstallsUnderASymbolWithoutBars)
{
    auto window = makeWindow();
    storeHistory(QStringLiteral("ES"), tpoHistoryBody(5));
    ASSERT_NE(window->feedState().pendingToken, 0u) << "the ES build is under way";
    // The symbol changes while the ES result is still queued. Its delivery on the next line must
    // be dropped, although no newer build has taken its place.
    window->setSymbol(QStringLiteral("ZZNODATA"));
    deliverBuilds();
    EXPECT_FALSE(window->hasData()) << "ES's profile would show under ZZNODATA's name";
    EXPECT_EQ(window->workspace(), nullptr);

    // Its own bars still build and install.
    storeHistory(QStringLiteral("ZZNODATA"), tpoHistoryBody(5));
    deliverBuilds();
    EXPECT_TRUE(window->hasData());
}

TEST_F(TpoV2WindowTest, TitleClickPicksASymbolThroughThePickOnlySearch)
{
    auto window = installedWindow(5);
    // The title's rectangle is set by painting, and the click below aims at its centre.
    frameOf(*window);
    bool pickOnly = false;
    // The hook runs in place of the modal dialog, which would otherwise wait for a user.
    SymbolSearchDialog::setExecHookForTests([&](SymbolSearchDialog& dialog) {
        pickOnly = dialog.pickOnly;
        // Lower case with spaces around it: the window has to trim and upper-case the pick to get
        // CL.
        dialog.pickedSymbol = QStringLiteral(" cl ");
        return int(QDialog::Accepted);
    });
    QSignalSpy picked(window.get(), &TpoV2Window::userPickedSymbol);
    QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, window->titleRect().center().toPoint());
    // The hook refers to a local variable of this test, so it must be removed before the test
    // returns.
    SymbolSearchDialog::setExecHookForTests({});
    EXPECT_TRUE(pickOnly);
    EXPECT_EQ(window->symbol(), QStringLiteral("CL"));
    ASSERT_EQ(picked.count(), 1);
    EXPECT_EQ(picked.at(0).at(0).toString(), QStringLiteral("CL"));
}

// -- rendering --

// Pixels within `tolerance` of the colour in every channel.
int countNear(const QImage& image, uint32_t argb, QRect area, int tolerance)
{
    // Meant for text and slanted edges, where smoothing mixes the colour with its ground. With
    // tolerance 10, a wanted red of 224 accepts 214 to 234, and green and blue must fit as well.
    const QColor want = QColor::fromRgba(argb);
    int count = 0;
    const QRect box = area.intersected(image.rect());
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) {
            const QColor got = image.pixelColor(x, y);
            count += std::abs(got.red() - want.red()) <= tolerance && std::abs(got.green() - want.green()) <= tolerance
                     && std::abs(got.blue() - want.blue()) <= tolerance;
        }
    return count;
}

QRect columnRect(const TpoV2Window& window, int column, int top, int bottom)
{
    // Rounded up to the first whole pixel inside the column, with the right end held short of the
    // next one. With the columns starting at 60 and 200 px wide, column 1 covers x 260 to 457,
    // both included.
    const int x0 = int(std::ceil(window.columnsLeft() + float(column) * window.columnWidth()));
    return QRect(QPoint(x0, top), QPoint(int(x0 + window.columnWidth() - 3), bottom));
}

TEST_F(TpoV2WindowTest, WithoutDataTheFrameShowsTheWaitingNoticeUnderTheHeader)
{
    auto window = makeWindow(QSize(600, 400));
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    const QImage frame = frameOf(*window);
    ASSERT_EQ(frame.size(), QSize(600, 400));
    SkFont font = mono(14);
    const char* notice = "AWAITING TICK DATA";
    const float width = measureSkText(font, notice, std::strlen(notice));
    // Centred in the 600 px width, with the baseline at half the height of 400.
    EXPECT_TRUE(showsText(frame, QRect(0, 180, 600, 26), notice, 300 - width / 2, 200, font, ChartTheme().fgDimmed,
                          false));
    EXPECT_EQ(frame.pixel(300, 300), kFrameDark) << "dark ground";
    EXPECT_EQ(frame.pixel(300, 10), over(kFrameDark, ChartTheme().bgPanel)) << "header strip";
    EXPECT_FALSE(window->columnsValid());
    EXPECT_GT(window->titleRect().width(), 19) << "the title pill holds the symbol";
}

TEST_F(TpoV2WindowTest, FrameShowsLettersValueAreaColoursPocAndFooterTexts)
{
    auto window = installedWindow(5);
    window->setRenderMode(0);
    const QImage letters = frameOf(*window);
    ASSERT_TRUE(window->columnsValid());
    ASSERT_EQ(window->columnCount(), 4);
    // The plot ends 62 px above the lower edge; the footer texts below are placed from this line.
    const int bottom = 600 - 62;
    const QRect newestColumn = columnRect(*window, 3, 36, bottom);
    const QRect oldestColumn = columnRect(*window, 0, 36, bottom);

    EXPECT_GT(countPixels(letters, 0xFFF87800, newestColumn), 20) << "the live POC bar and line are orange";
    EXPECT_EQ(countPixels(letters, 0xFFF87800, oldestColumn), 0) << "older sessions have no orange";
    EXPECT_GT(countNear(letters, 0xFFB4C0C8, oldestColumn, 40), 0) << "the older POC line";
    // The same two colours occur twice: opaque inside the value area, and with alpha 0x50 over the
    // dark ground outside it. Exact matching keeps the two apart.
    const int strong = countPixels(letters, 0xFF1870A0, oldestColumn) + countPixels(letters, 0xFFC83858, oldestColumn);
    const int faint = countPixels(letters, over(kFrameDark, 0x501870A0), oldestColumn)
                      + countPixels(letters, over(kFrameDark, 0x50C83858), oldestColumn);
    EXPECT_GT(strong, 0) << "value-area rows in the strong colours";
    EXPECT_GT(faint, 0) << "rows outside the value area faint";
    EXPECT_GT(countPixels(letters, over(kFrameDark, 0x8CB4C0C8), oldestColumn), 10) << "value-area dashes";
    EXPECT_GT(countPixels(letters, over(kFrameDark, 0x24F87800), newestColumn), 0) << "live letter-POC cells";

    // Footer and date texts of the columns.
    const TpoV2Session& oldest = *window->workspace()->sessions().front().session;
    const TpoV2Session& live = newest(*window);
    char text[40];
    std::snprintf(text, sizeof text, "POC %.2f", live.vpoc);
    // The strip runs from 7 px above the baseline to 2 px below. It has to be this narrow because
    // showsText fails on any other ink, such as the next footer line.
    EXPECT_TRUE(showsText(letters, columnRect(*window, 3, bottom + 30, bottom + 39), text,
                          window->columnsLeft() + 3 * window->columnWidth() + 4, bottom + 37, mono(10), 0xFFF87800,
                          true))
        << text;
    std::snprintf(text, sizeof text, "VA %.2f-%.2f", oldest.val, oldest.vah);
    EXPECT_TRUE(showsText(letters, columnRect(*window, 0, bottom + 41, bottom + 50), text, window->columnsLeft() + 4,
                          bottom + 48, mono(10), ChartTheme().fgMuted, true))
        << text;
    const QByteArray date = formatDayLabel(oldest.day).toUtf8();
    EXPECT_TRUE(showsText(letters, columnRect(*window, 0, 23, 35), date.constData(), window->columnsLeft() + 4, 33,
                          mono(10), ChartTheme().fgDimmed, false))
        << date.constData();

    // Mode 1 leaves the letters out; modes 0 and 2 are the same picture.
    window->setRenderMode(1);
    const QImage bars = frameOf(*window);
    EXPECT_EQ(countPixels(bars, over(kFrameDark, 0x24F87800), newestColumn), 0) << "no letter cells";
    // With the letters gone the column must look different, which shows that mode 0 drew them.
    EXPECT_NE(bars.copy(oldestColumn), letters.copy(oldestColumn));
    window->setRenderMode(2);
    EXPECT_EQ(frameOf(*window), letters);
}

TEST_F(TpoV2WindowTest, MergedRowsShowTheAggregationChipInTheAccent)
{
    auto plain = installedWindow(5);
    const QRect chipArea(450, 4, 400, 14);
    EXPECT_EQ(countNear(frameOf(*plain), panelChromeColors().accent, chipArea, 24), 0) << "one tick a row: no chip";
    // The first window and its history both go, so that the second starts from the wide-spread
    // history alone.
    plain.reset();
    SnapshotStore::instance().clear();
    auto merged = installedWindow(5, 400, QSize(600, 360));
    ASSERT_GE(merged->workspace()->result()->aggregation, 2u);
    EXPECT_GT(countNear(frameOf(*merged), panelChromeColors().accent, QRect(250, 4, 350, 14), 24), 3);
}

TEST_F(TpoV2WindowTest, LastPriceBoxAndGammaLevelsFollowTheirPrices)
{
    auto window = installedWindow(5);
    window->ingestTrade(QStringLiteral("ES"), 5001.0, 1, true);
    // Read after the print, because live prints can widen the visible range and so shift every y
    // worked out from it.
    const TpoV2Window::PriceRange range = window->visiblePriceRange();
    // One level within the range and one 50 points beyond each end. The outer two cannot be drawn
    // at their price and show as arrows at the edges.
    window->levelMarkers = {{5001.5, QStringLiteral("Call Wall"), DorizarGexLevel::CallWall},
                            {range.hi + 50, QStringLiteral("Put Wall"), DorizarGexLevel::PutWall},
                            {range.lo - 50, QStringLiteral("Flip"), DorizarGexLevel::GammaFlip}};
    QImage frame = frameOf(*window);
    const int lastY = int(std::round(yOfPrice(*window, 5001.0)));
    EXPECT_EQ(frame.pixel(899 - 8, lastY), 0xFFFFE64Du) << "the last-price box at the axis";
    const int levelY = int(std::floor(yOfPrice(*window, 5001.5)));
    // Just right of the fourth and last column, where no profile rows cover a line drawn across
    // the plot.
    const int gapX = int(window->columnsLeft() + 4 * window->columnWidth() + 3);
    // The strip is three pixels high to allow for rounding; a count of exactly 1 means the line is
    // one pixel thick.
    EXPECT_EQ(countPixels(frame, 0xFF4090E0, QRect(gapX, levelY - 1, 1, 3)), 1) << "the call wall line";
    EXPECT_GT(countNear(frame, 0xFFE04060, QRect(8, 38, 7, 7), 10), 3) << "arrow of the level above";
    // The lower arrow sits just above the end of the plot, which is 62 px from the bottom of the
    // frame.
    EXPECT_GT(countNear(frame, 0xFFE08820, QRect(8, 600 - 62 - 8, 7, 7), 10), 3) << "arrow of the level below";

    window->showLevels = false;
    frame = frameOf(*window);
    EXPECT_EQ(countPixels(frame, 0xFF4090E0, QRect(gapX, levelY - 1, 1, 3)), 0) << "levels off";
}

TEST_F(TpoV2WindowTest, CompositeDrawsItsPocAcrossThePlotAndSplitItsDashedLine)
{
    auto window = installedWindow(5);
    const QImage single = frameOf(*window);
    const int gapX = int(window->columnsLeft() + 4 * window->columnWidth() + 3);
    const auto& sessions = window->workspace()->sessions();
    // Gathers the rows of the three newest sessions, as the composite of 3 does, so that the
    // expected POC comes from the tested merge and not from a fixed price.
    std::vector<TpoKeyedVolume> rows;
    for (size_t i = sessions.size() - 3; i < sessions.size(); ++i)
        for (uint64_t j = 0; j < sessions[i].session->volume_row_count; ++j)
            rows.push_back({sessions[i].session->volume_rows[j].row, sessions[i].session->volume_rows[j].volume});
    const TpoCompositeProfile composite = mergeCompositeProfile(rows, sessions.back().session->tick_size, 0.7);
    const int pocY = int(std::round(yOfPrice(*window, composite.poc)));
    const QRect pocArea(gapX, pocY - 1, 1, 4);

    // With a composite of 1 no orange reaches this gap, so the orange found below must belong to
    // the composite line.
    EXPECT_EQ(countPixels(single, 0xFFF87800, pocArea), 0);
    window->setCompositeSessions(3);
    const QImage merged = frameOf(*window);
    EXPECT_GT(countPixels(merged, 0xFFF87800, pocArea), 0) << "composite POC line";
    EXPECT_NE(merged.pixel(9, 39), single.pixel(9, 39)) << "caption box";

    // Back to single sessions, so that the split texts are looked for in a frame without the
    // composite's caption.
    window->setCompositeSessions(1);
    // The entry's text holds the price under the pointer, so it is worked out from the same y of
    // 300 that the menu opens at.
    ASSERT_TRUE(chooseFromContextMenu(*window, QPoint(200, 300),
                                      QStringLiteral("Split here (%1)")
                                          .arg(window->priceAtY(window->visiblePriceRange(), 300), 0, 'f', 2)));
    const QImage split = frameOf(*window);
    EXPECT_GT(countPixels(split, 0xFFF8C850, QRect(0, 299, 900, 3)), 100) << "dashed split line";
    EXPECT_GT(countNear(split, 0xFFF8C850, QRect(6, 284, 300, 12), 30), 5) << "the ABOVE text";
    EXPECT_GT(countNear(split, 0xFFF8C850, QRect(6, 304, 300, 12), 30), 5) << "the BELOW text";
}

TEST_F(TpoV2WindowTest, HoverReadoutDescribesTheRowAndItsLivePrints)
{
    auto window = installedWindow(5);
    frameOf(*window);
    const TpoV2Session& live = newest(*window);
    const TpoV2VolumeRow& poc = live.volume_rows[live.vpoc_index];
    const float x = window->columnsLeft() + 3 * window->columnWidth() + 10;
    // Half a row up from the row's lower edge, so that rounding between price and pixel cannot
    // land in a neighbouring row.
    ASSERT_TRUE(window->updateHover(QPointF(x, yOfPrice(*window, (double(poc.row) + 0.5) * live.tick_size))));
    ASSERT_EQ(window->hoverColumn(), 3);
    ASSERT_EQ(window->hoverRowKey(), poc.row);

    std::string title;
    std::string footer;
    std::vector<ReadoutRow> rows = window->hoverReadoutRows(&title, &footer);
    ASSERT_GE(rows.size(), 6u);
    // The bid figure is the sell volume and the ask figure the buy volume: sellers trade at the
    // bid, buyers at the ask.
    EXPECT_EQ(rows[0].label, "bid");
    EXPECT_EQ(rows[0].value, std::to_string(poc.sell_volume));
    EXPECT_EQ(rows[1].label, "ask");
    EXPECT_EQ(rows[1].value, std::to_string(poc.buy_volume));
    EXPECT_EQ(rows[3].value, std::to_string(poc.volume));
    EXPECT_EQ(rows[4].label, "level");
    EXPECT_EQ(rows[4].value, "POC");
    EXPECT_EQ(rows[4].color, ChartTheme().accent);
    EXPECT_EQ(rows[5].label, "TPO");
    char price[24];
    std::snprintf(price, sizeof price, "%.2f", double(poc.row) * live.tick_size);
    EXPECT_EQ(title, price);
    EXPECT_EQ(footer, formatDayLabel(live.day).toStdString() + " - LIVE");

    const QImage frame = frameOf(*window);
    EXPECT_GT(countNear(frame, ChartTheme().bgPanel, QRect(int(x) + 14, 36, 200, 500), 3), 500) << "the box";

    // A price only live prints traded at: figures, no level.
    const double above = live.price_high + 4 * live.tick_size;
    window->ingestTrade(QStringLiteral("ES"), above, 7, true);
    // The print stretches the range, so the frame has to be painted again before prices are turned
    // into y positions.
    frameOf(*window);
    ASSERT_TRUE(window->updateHover(QPointF(x, yOfPrice(*window, above + 0.25 * live.tick_size))));
    rows = window->hoverReadoutRows();
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[1].value, "7");
    // Seven bought and nothing sold leave a difference of +7.
    EXPECT_EQ(rows[2].value, "+7");
    EXPECT_EQ(rows[2].color, skPositiveColor(255));
    for (const ReadoutRow& row : rows)
        EXPECT_NE(row.label, "level");
    EXPECT_EQ(rows.back().value, "--") << "no letters traded there";

    // An older session row without volume shows dashes.
    ASSERT_TRUE(window->updateHover(QPointF(window->columnsLeft() + 10, 40)));
    rows = window->hoverReadoutRows(nullptr, &footer);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0].value, "--");
    // Compares the last nine characters, so the check does not depend on the date in front.
    EXPECT_EQ(footer.substr(footer.size() - 9), "- session");
}

TEST_F(TpoV2WindowTest, PaintLogIsWrittenOnceInFortyFrames)
{
    auto window = installedWindow(5);
    const auto lines = [] {
        const std::string text = logText();
        int count = 0;
        for (size_t at = text.find("TpoV2Window::paintEvent w="); at != std::string::npos;
             at = text.find("TpoV2Window::paintEvent w=", at + 1))
            ++count;
        return count;
    };
    // Only the difference is checked, since the log may already hold lines from the frames painted
    // on showing.
    const int before = lines();
    for (int i = 0; i < 80; ++i)
        window->repaint();
    // The paint counter may stand anywhere by now, but 80 frames in a row pass a multiple of 40
    // exactly twice.
    EXPECT_EQ(lines() - before, 2);
    EXPECT_TRUE(logged("TpoV2Window::paintEvent w=900 h=600 sym=ES sessions=4"));
}

// -- against the backend stand-in --

class TpoV2WindowBackendTest : public TpoV2WindowTest, protected testing_support::StandinOnLoopback {
protected:
    void SetUp() override
    {
        TpoV2WindowTest::SetUp();
        standin::StandinOptions options;
        // Thursday 20:00 UTC: the New York session of the day is under way.
        options.clockMs = [] { return testing_support::kProfileNowMs + 5 * 3600 * 1000 + 1800 * 1000; };
        ASSERT_TRUE(startStandinUnpointed(options));
        LiveChartFetcher& fetcher = LiveChartFetcher::instance();
        fetcher.setBaseUrlProvider([this] { return backend->httpUrl(); });
        fetcher.setTokenProvider([] { return QString(); });
    }

    void TearDown() override
    {
        LiveChartFetcher::instance().setBaseUrlProvider({});
        stopStandin();
        TpoV2WindowTest::TearDown();
    }
};

TEST_F(TpoV2WindowBackendTest, FirstFetchBuildsTheProfileOfTheServedHistoryAndPaintsIt)
{
    // Built directly and not through makeWindow, which switches off the very fetch this test is
    // about.
    TpoV2Window window;
    window.resize(900, 600);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Runs the event loop through fetch, store and build. Ten seconds is the limit, and the wait
    // ends as soon as data is there.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.hasData(); }, 10000)) << "fetched, stored and built";
    const QList<standin::HttpRequest> requests = backend->recorder().requests(QStringLiteral("/api/chart"));
    ASSERT_FALSE(requests.isEmpty());
    EXPECT_EQ(requests.first().query().queryItemValue(QStringLiteral("bar")), QStringLiteral("volume"));
    EXPECT_GE(window.workspace()->sessions().size(), 1u);
    EXPECT_GT(window.feedState().lastHeartbeatMs, 0);

    const QImage frame = frameOf(window);
    ASSERT_TRUE(window.columnsValid());
    // The served prices are not fixed here, so the colours are looked for anywhere in the area and
    // not at a calculated y.
    EXPECT_GT(countPixels(frame, 0xFFF87800, QRect(0, 36, 900, 500)), 0) << "the live session's POC";
    EXPECT_GT(countPixels(frame, 0xFFFFE64D, QRect(0, 36, 900, 500)), 0) << "the last-price marker";
}

} // namespace
} // namespace veltrane
