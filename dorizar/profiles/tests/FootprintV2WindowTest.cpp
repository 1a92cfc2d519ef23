/*
 * Drives a footprint window through its slots and through Qt events and checks the state it ends
 * up in. A stored history starts a build under a token and the result comes back through the event
 * loop, so tests look at the pending state first and then run the queue to see what was installed.
 * Live prints add to tick maps on top of the installed bars. Settings go through a background
 * writer that has to be waited for before the file is read. Menus are worked from a timer and the
 * symbol search through a hook, so no popup waits for a user.
 */
#include "profiles/FootprintV2Window.h"

#include "marketdata/SymbolSearchDialog.h"
#include "marketdata/WorkspaceBuildService.h"
#include "services/SettingsBehind.h"
#include "ui/Translate.h"

#include "FootprintTestSupport.h"
#include "GuiThreadWorkRecorder.h"
#include "TestNumbers.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QSettings>
#include <QTimer>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include "ScopedSettingsStore.h"

#include <QScopeGuard>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace veltrane {
namespace {

using testing_support::profileHistoryBody;

// Stops before the bar count, so that counting this text finds installs of any size.
constexpr auto kInstallLine = "FootprintV2Window off-thread build — sym=ES bars=";

// Splits a rebuild into its two halves: storing a history starts it, deliverBuilds finishes it.
// Between the two a test can look at the pending token or hand in a result of its own.
class FootprintV2WindowTest : public testing_support::ProfileFixture {
protected:
    // A window with its first fetch switched off, so that no request leaves the test.
    static std::unique_ptr<FootprintV2Window> makeWindow()
    {
        auto window = std::make_unique<FootprintV2Window>();
        window->setPollingEnabled(false);
        return window;
    }

    // Runs queued deliveries of builds that already ran.
    static void deliverBuilds() { QCoreApplication::processEvents(); }

    // Gives 0 both without a workspace and for a workspace without a result, so a test can compare
    // bar counts without checking pointers first.
    static uint64_t barsOf(const FootprintV2Window& window)
    {
        return window.workspace() && window.workspace()->result() ? window.workspace()->result()->bar_count : 0;
    }

    // Computes the workspace on the spot and hides its type behind a void pointer, the form in
    // which the tests pass results to onWorkspaceBuilt. This lets a test deliver a complete result
    // under any token it likes.
    static std::shared_ptr<void> builtWorkspace(int bars)
    {
        return std::make_shared<FootprintV2Workspace>(
            FootprintV2Workspace::computeFromJson(QStringLiteral("ES"), profileHistoryBody(bars), 0.25));
    }

    static int occurrences(const std::string& line)
    {
        const std::string text = logText();
        int count = 0;
        // Resumes one character after each hit, which also ends the search once the last hit is
        // passed.
        for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
            ++count;
        return count;
    }
};

// -- build and install --

TEST_F(FootprintV2WindowTest, TwoRebuildsInARowInstallOnlyTheSecond)
{
    auto window = makeWindow();
    // Both histories are stored before the event loop runs, so the second build's token has
    // replaced the first one by the time results are delivered. The 3-bar result no longer matches
    // and is dropped, which is why the install line appears once.
    storeHistory(QStringLiteral("ES"), profileHistoryBody(3));
    storeHistory(QStringLiteral("ES"), profileHistoryBody(5));
    EXPECT_NE(window->feedState().pendingToken, 0u);
    deliverBuilds();

    EXPECT_EQ(barsOf(*window), 5u);
    EXPECT_EQ(window->feedState().pendingToken, 0u);
    EXPECT_TRUE(window->feedState().pendingJson.isEmpty());
    EXPECT_EQ(window->feedState().installedJson, profileHistoryBody(5));
    EXPECT_EQ(window->feedState().lastHeartbeatMs, testing_support::kProfileNowMs) << "an install is a heartbeat";
    EXPECT_EQ(occurrences(kInstallLine), 1);
    EXPECT_TRUE(logged("FootprintV2Window off-thread build — sym=ES bars=5"));
}

TEST_F(FootprintV2WindowTest, TokenZeroAndStaleTokensAreDropped)
{
    auto window = makeWindow();
    storeHistory(QStringLiteral("ES"), profileHistoryBody(3));
    const qulonglong pending = window->feedState().pendingToken;
    ASSERT_NE(pending, 0u);

    // Each call offers a complete 7-bar workspace, so a wrong install would show in the bar count.
    // Zero stands for "nothing pending" and must not pass as a token. A refusal has to leave the
    // pending token alone, or the real 3-bar build would be dropped as well.
    window->onWorkspaceBuilt(0, builtWorkspace(7));
    window->onWorkspaceBuilt(pending + 1, builtWorkspace(7));
    window->onWorkspaceBuilt(pending - 1, builtWorkspace(7));
    EXPECT_FALSE(window->hasData());
    EXPECT_EQ(window->feedState().pendingToken, pending) << "still waiting for its own build";

    deliverBuilds();
    EXPECT_EQ(barsOf(*window), 3u);
}

TEST_F(FootprintV2WindowTest, FailedBuildKeepsTheInstalledWorkspace)
{
    auto window = makeWindow();
    storeHistory(QStringLiteral("ES"), profileHistoryBody(3));
    deliverBuilds();
    ASSERT_EQ(barsOf(*window), 3u);

    storeHistory(QStringLiteral("ES"), profileHistoryBody(6));
    // The build in flight comes back empty, as a build that threw does.
    window->onWorkspaceBuilt(window->feedState().pendingToken, nullptr);
    // Now the real 6-bar result arrives too. The failure has already used up its token, so it is
    // dropped and the 3 bars stay.
    deliverBuilds();

    EXPECT_EQ(barsOf(*window), 3u);
    EXPECT_EQ(window->feedState().installedJson, profileHistoryBody(3));
    EXPECT_TRUE(window->feedState().pendingJson.isEmpty());
    EXPECT_TRUE(logged("FootprintV2Window off-thread build produced no workspace for ES"));
}

TEST_F(FootprintV2WindowTest, UnchangedBodyGivesUpTheBuildInFlightAndMissingBodyDropsTheBars)
{
    auto window = makeWindow();
    storeHistory(QStringLiteral("ES"), profileHistoryBody(3));
    deliverBuilds();
    ASSERT_TRUE(window->hasData());

    // The stored body is the one already installed, so no build is started and no token is left
    // pending.
    window->rebuildWorkspace(false);
    EXPECT_EQ(window->feedState().pendingToken, 0u) << "nothing to build";

    // No history is stored for NQ. The ES bars go nevertheless, or they would stand under the NQ
    // title, and installedJson is emptied with them because it describes the bars on show.
    window->setSymbol(QStringLiteral("NQ"));
    EXPECT_FALSE(window->hasData()) << "a new symbol drops the bars at once";
    EXPECT_TRUE(window->feedState().installedJson.isEmpty());
    EXPECT_EQ(window->feedState().pendingToken, 0u);
    EXPECT_TRUE(logged("FootprintV2Window::rebuildWorkspace — no cached JSON for NQ"));
}

TEST_F(FootprintV2WindowTest, HistoriesOfOtherSymbolsAndTimeframesBuildNothing)
{
    auto window = makeWindow();
    // First the window's own symbol in another timeframe, then another symbol. The token is still
    // 0 before the event loop has run, so both are turned away before a build starts and not when
    // its result comes in.
    ASSERT_TRUE(SnapshotStore::instance().ingestHistory(QStringLiteral("ES"), QStringLiteral("5m"),
                                                        profileHistoryBody(3)));
    storeHistory(QStringLiteral("NQ"), profileHistoryBody(3));
    EXPECT_EQ(window->feedState().pendingToken, 0u);
    deliverBuilds();
    EXPECT_FALSE(window->hasData());
}

TEST_F(FootprintV2WindowTest, PoolBuildInstallsOnTheGuiThread)
{
    // Declared before the window, so that the pool outlives it on every way out of the test, a
    // failed ASSERT included.
    WorkspaceBuildService pool(false);
    auto window = makeWindow();
    window->setBuildService(&pool);
    QSignalSpy built(&pool, &WorkspaceBuildService::built);
    storeHistory(QStringLiteral("ES"), profileHistoryBody(500));
    // Waits in an event loop of up to ten seconds, which the delivery to this thread needs. The
    // bars are checked straight afterwards without another processEvents.
    ASSERT_TRUE(built.wait(10000));
    EXPECT_EQ(barsOf(*window), 500u);
    window.reset();
}

// -- feed slots --

TEST_F(FootprintV2WindowTest, FailuresLogOnceAndOnlyAReplyForTheSymbolClearsThem)
{
    auto window = makeWindow();
    // A failure of another symbol leaves the flag alone. Symbols are compared without regard to
    // case, so "es" and "ES" both reach this window.
    window->onPollFailed(QStringLiteral("nq"), QStringLiteral("other"));
    EXPECT_FALSE(window->feedState().pollFailed);

    window->onPollFailed(QStringLiteral("es"), QStringLiteral("timeout"));
    window->onPollFailed(QStringLiteral("ES"), QStringLiteral("timeout again"));
    EXPECT_TRUE(window->feedState().pollFailed);
    // The second failure falls into the same outage and is not logged again; the line keeps the
    // first one's spelling and reason.
    EXPECT_EQ(occurrences("FootprintV2Window: (symbol,tpo) poll failed for "), 1);
    EXPECT_TRUE(logged("poll failed for es: timeout"));

    window->onPollHeartbeat(QStringLiteral("NQ"));
    EXPECT_TRUE(window->feedState().pollFailed);
    // The heartbeat for the window's symbol clears the flag and also stamps the time, here the
    // fixture's fixed clock.
    window->onPollHeartbeat(QStringLiteral("es"));
    EXPECT_FALSE(window->feedState().pollFailed);
    EXPECT_EQ(window->feedState().lastHeartbeatMs, testing_support::kProfileNowMs);
}

// -- live prints --

TEST_F(FootprintV2WindowTest, LivePrintsOfTheSymbolAndItsContractsFillTheTickMaps)
{
    auto window = makeWindow();
    storeHistory(QStringLiteral("ES"), profileHistoryBody(3));
    deliverBuilds();
    ASSERT_TRUE(window->hasData());
    const double nan = std::numeric_limits<double>::quiet_NaN();

    // The prints run in order on one window, so lastAfter and the number taken build on the rows
    // before. A print can move the last price without being taken, as the one of size 0 does.
    struct Print {
        const char* name;
        const char* symbol;
        double price;
        double size;
        bool isBuy;
        bool taken;     // reaches the tick maps
        double lastAfter;
    };
    // The root and its dated contract count as the same market, while ESX is refused although it
    // starts with ES. A bad price or a NaN size leaves even the last price where it was.
    const std::vector<Print> prints = {
        {"buy on the root", "ES", 5000.25, 3, true, true, 5000.25},
        {"dated contract of the root", "ESZ5", 5000.25, 2, false, true, 5000.25},
        {"other market", "NQ", 18000, 5, true, false, 5000.25},
        {"near-named market", "ESX", 5001, 5, true, false, 5000.25},
        {"price 0", "ES", 0, 5, true, false, 5000.25},
        {"negative price", "ES", -1, 5, true, false, 5000.25},
        {"NaN price", "ES", nan, 5, true, false, 5000.25},
        {"NaN size", "ES", 5003, nan, true, false, 5000.25},
        {"size 0 moves only the last price", "ES", 5002, 0, true, false, 5002},
        {"lower sell widens the range", "ES", 4999.75, 1, false, true, 4999.75},
    };
    int taken = 0;
    for (const Print& p : prints) {
        window->ingestTrade(QString::fromLatin1(p.symbol), p.price, p.size, p.isBuy);
        taken += p.taken ? 1 : 0;
        EXPECT_EQ(window->lastPrice(), p.lastAfter) << p.name;
        int counted = 0;
        // Adds up the trade counts of the ticks, so a print that landed in the map by mistake
        // shows at the row that caused it.
        for (int32_t n : window->liveTrades())
            counted += n;
        EXPECT_EQ(counted, taken) << p.name;
    }
    EXPECT_EQ(window->liveBuy().value(20001), 3);  // 5000.25 / 0.25
    EXPECT_EQ(window->liveSell().value(20001), 2);
    // 4999.75 / 0.25 = 19999.
    EXPECT_EQ(window->liveSell().value(19999), 1);
    EXPECT_EQ(window->liveTrades().value(20001), 2);
    // 3 bought against 2 + 1 sold leaves a delta of 0 and a volume of 6. The high stays at 5000.25
    // although the last price touched 5002, because the print of size 0 does not enter the range.
    EXPECT_EQ(window->liveDelta(), 0);
    EXPECT_EQ(window->liveVolume(), 6);
    EXPECT_EQ(window->liveHigh(), 5000.25);
    EXPECT_EQ(window->liveLow(), 4999.75);

    storeHistory(QStringLiteral("ES"), profileHistoryBody(4));
    deliverBuilds();
    EXPECT_FALSE(window->hasLive()) << "a new install starts the live bar afresh";
    EXPECT_TRUE(window->liveBuy().isEmpty());
    EXPECT_EQ(window->liveVolume(), 0);
}

TEST_F(FootprintV2WindowTest, PrintsBeforeAnyBarsOnlyMoveTheLastPrice)
{
    auto window = makeWindow();
    // Without an installed workspace there is no bar for the print to join, so only the price is
    // kept.
    window->ingestTrade(QStringLiteral("ES"), 5000, 4, true);
    EXPECT_EQ(window->lastPrice(), 5000);
    EXPECT_FALSE(window->hasLive());
    EXPECT_TRUE(window->liveTrades().isEmpty());
}

// -- settings --

TEST_F(FootprintV2WindowTest, StoredViewSettingsAreReadWithFallbacks)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        // An invalid QVariant means that the key is not written at all, which tests the default.
        QVariant cellView;
        QVariant ratio;
        QVariant minVolume;
        int expectedView;
        double expectedRatio;
        double expectedMinVolume;
    };
    // A value that makes no sense falls back to its default: view 0, ratio 3, minimum 50. That
    // covers negative, NaN and infinite values and a ratio of 0. A finite value above the range is
    // held at its top instead, so 250 becomes 100 and 2e8 becomes 1e8. Ratio 1 and minimum 0 are
    // valid and stay.
    const std::vector<Case> cases = {
        {"nothing stored", {}, {}, {}, 0, 3, 50},
        {"view 5", 5, {}, {}, 0, 3, 50},
        {"view 2", 2, {}, {}, 2, 3, 50},
        {"view -1", -1, {}, {}, 0, 3, 50},
        {"ratio 0 and minimum -5", 1, 0.0, -5.0, 1, 3, 50},
        {"ratio NaN", {}, nan, 0.0, 0, 3, 0},
        {"ratio exactly 1", {}, 1.0, 75.0, 0, 1, 75},
        {"stored ratio 2.5", {}, 2.5, 10.0, 0, 2.5, 10},
        {"infinite ratio and minimum", {}, kInf, kInf, 0, 3, 50},
        {"above the menu's ranges", {}, 250.0, 2e8, 0, 100, 1e8},
    };
    for (const Case& c : cases) {
        testing_support::TestSettings settings;
        // Removes what the case before has stored, since a key that this case leaves out must
        // really be absent.
        settings.clear();
        if (c.cellView.isValid())
            settings.setValue("footprint/cell_view", c.cellView);
        if (c.ratio.isValid())
            settings.setValue("footprint/imb_ratio/ES", c.ratio);
        if (c.minVolume.isValid())
            settings.setValue("footprint/imb_min_vol/ES", c.minVolume);
        // Written out before the window is made, because the settings are read at construction.
        settings.sync();
        auto window = makeWindow();
        EXPECT_EQ(window->cellView(), c.expectedView) << c.name;
        EXPECT_EQ(window->imbalanceRatio(), c.expectedRatio) << c.name;
        EXPECT_EQ(window->imbalanceMinVolume(), c.expectedMinVolume) << c.name;
    }
}

TEST_F(FootprintV2WindowTest, ImbalanceThresholdsArePerSymbolAndSurviveANewWindow)
{
    auto window = makeWindow();
    EXPECT_EQ(window->imbalanceRatio(), 3);
    EXPECT_EQ(window->imbalanceMinVolume(), 50);

    window->setImbalanceSettings(5, 200);
    // The setter hands the values to the settings writer and returns, so the file may not have
    // them until this wait is over.
    waitForSettingsBehind();
    EXPECT_EQ(testing_support::TestSettings().value("footprint/imb_ratio/ES").toDouble(), 5);
    EXPECT_EQ(testing_support::TestSettings().value("footprint/imb_min_vol/ES").toDouble(), 200);

    // NQ has nothing stored and shows the defaults, not the 5 and 200 just set for ES.
    window->setSymbol(QStringLiteral("NQ"));
    EXPECT_EQ(window->imbalanceRatio(), 3);
    EXPECT_EQ(window->imbalanceMinVolume(), 50);
    window->setSymbol(QStringLiteral("es"));
    EXPECT_EQ(window->imbalanceRatio(), 5) << "\"es\" and \"ES\" share thresholds";
    EXPECT_EQ(window->imbalanceMinVolume(), 200);

    auto another = makeWindow();
    EXPECT_EQ(another->imbalanceRatio(), 5);
    EXPECT_EQ(another->imbalanceMinVolume(), 200);

    // A ratio below 1 and a negative minimum become the defaults, and those are what is stored.
    // The rejected values do not reach the file.
    another->setImbalanceSettings(0.5, -1);
    EXPECT_EQ(another->imbalanceRatio(), 3);
    EXPECT_EQ(another->imbalanceMinVolume(), 50);
    waitForSettingsBehind();
    EXPECT_EQ(testing_support::TestSettings().value("footprint/imb_ratio/ES").toDouble(), 3);
    EXPECT_EQ(testing_support::TestSettings().value("footprint/imb_min_vol/ES").toDouble(), 50);
}

TEST_F(FootprintV2WindowTest, CellViewAndNumbersOnlyAreStoredOnAChange)
{
    auto window = makeWindow();
    // Through the settings writer: the GUI thread makes no call on the settings file.
    EXPECT_EQ(testing_support::settingsFileCallsDuring([&] {
        window->setCellView(2);
    }), 0);
    EXPECT_EQ(window->cellView(), 2);
    waitForSettingsBehind();
    EXPECT_EQ(testing_support::TestSettings().value("footprint/cell_view").toInt(), 2);
    // Setting an unknown view keeps the current one, whereas an unknown view found in the stored
    // settings is read as 0.
    window->setCellView(7);
    EXPECT_EQ(window->cellView(), 2) << "views are 0..2";

    // The key goes through the same background writer, so the wait comes before both the look at
    // the file and the new window that reads it.
    QTest::keyClick(window.get(), Qt::Key_N);
    EXPECT_TRUE(window->numbersOnly());
    waitForSettingsBehind();
    EXPECT_TRUE(testing_support::TestSettings().value("footprint/numbersOnly").toBool());
    EXPECT_TRUE(makeWindow()->numbersOnly()) << "read back at construction";

    // The levels start switched on, so the first press hides them and the second brings them back.
    QTest::keyClick(window.get(), Qt::Key_G);
    EXPECT_FALSE(window->showLevels);
    QTest::keyClick(window.get(), Qt::Key_G);
    EXPECT_TRUE(window->showLevels);
}

TEST(FootprintClusterTest, CellMatchesBySizeAndImbalance)
{
    struct Case {
        double a;
        double b;
        double minTotal;
        double minRatio;
        bool matches;
    };
    // Both thresholds have to be met. 60 and 50 reach a total of 100, 30 and 20 do not. The ratio
    // is the larger side over the smaller, whichever that is, and 30 to 10 is just enough for 3.
    // An empty side passes as long as the other has volume; 0 and 0 does not match.
    const std::vector<Case> cases = {
        {60, 50, 100, 1, true},   {30, 20, 100, 1, false}, {90, 10, 0, 3, true},    {55, 45, 0, 3, false},
        {80, 0, 0, 3, true},      {0, 0, 0, 3, false},     {120, 10, 100, 3, true}, {120, 60, 100, 3, false},
        {0, 80, 0, 3, true},      {30, 10, 0, 3, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FootprintV2Window::clusterCellMatches(c.a, c.b, c.minTotal, c.minRatio), c.matches)
            << c.a << " " << c.b << " " << c.minTotal << " " << c.minRatio;
}

// -- context menu --

// Opens the context menu and triggers the entry with this text (in a submenu too) unless
// only asked to find it; false when no open menu had it.
bool chooseFromContextMenu(FootprintV2Window& window, const QString& text, bool trigger = true)
{
    bool found = false;
    // Armed before the event is sent, because found is read as soon as sendEvent returns. The menu
    // therefore has to be searched and closed while the window is still handling the event.
    QTimer::singleShot(0, &window, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        QList<QAction*> actions = menu->actions();
        // The list grows during the loop as entries of submenus are appended, so the size is read
        // again each time and elements are reached by index. Iterators would not survive the
        // appending.
        for (qsizetype i = 0; i < actions.size(); ++i) {
            if (QMenu* sub = actions[i]->menu())
                actions << sub->actions();
            // Takes the first entry with this text and ignores later ones, so no more than one
            // action is triggered.
            if (actions[i]->text() == text && !found) {
                found = true;
                if (trigger)
                    actions[i]->trigger();
            }
        }
        // Needed when nothing matched or the entry was only looked up, as the menu would otherwise
        // stay open and sendEvent would not return.
        menu->close();
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(50, 50), window.mapToGlobal(QPoint(50, 50)));
    QCoreApplication::sendEvent(&window, &event);
    return found;
}

TEST_F(FootprintV2WindowTest, ContextMenuPresetsReplaceBothThresholdsAndClearSwitchesOff)
{
    auto window = makeWindow();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // This preset sets the ratio alone and puts the total at 0; the next one sets the total at 100
    // and the ratio back to 1.
    ASSERT_TRUE(chooseFromContextMenu(*window, QStringLiteral("Strong imbalance (>= 3:1)")));
    EXPECT_TRUE(window->clusterFilterOn());
    EXPECT_EQ(window->clusterMinTotal(), 0);
    EXPECT_EQ(window->clusterMinRatio(), 3);

    ASSERT_TRUE(chooseFromContextMenu(*window, QStringLiteral("Big clusters (>= 100)")));
    EXPECT_EQ(window->clusterMinTotal(), 100);
    EXPECT_EQ(window->clusterMinRatio(), 1) << "the later choice replaces both thresholds";

    // A second attempt to clear finds no such entry, so a false result is the expected one there.
    ASSERT_TRUE(chooseFromContextMenu(*window, QStringLiteral("Clear cluster filter")));
    EXPECT_FALSE(window->clusterFilterOn());
    EXPECT_EQ(window->clusterMinTotal(), 0);
    EXPECT_FALSE(chooseFromContextMenu(*window, QStringLiteral("Clear cluster filter")))
        << "offered only while a filter is set";

    ASSERT_TRUE(chooseFromContextMenu(*window, QString::fromUtf8("Delta (buy − sell)")));
    EXPECT_EQ(window->cellView(), 1);
    // The entry carries the current thresholds in its text, so 2.5 and 50 have to be set before it
    // can be found. It is looked up without being triggered.
    window->setImbalanceSettings(2.5, 50);
    EXPECT_TRUE(chooseFromContextMenu(*window, QString::fromUtf8("Imbalance marks for ES  (2.5:1, min 50)…"), false));
}

// Without a symbol the imbalance entry names "this symbol" in the language shown.
TEST_F(FootprintV2WindowTest, TheImbalanceEntryWithoutASymbolReadsInTheLanguageShown)
{
    // The language applies to the whole process. The guard puts English back even when an ASSERT
    // leaves the test early, or later tests would search for English entries in a foreign menu.
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    const struct {
        const char* language;
        const char* entry;
    } cases[] = {
        {"de", "Imbalance-Markierungen bei diesem Symbol  (2.5:1, min. 50)…"},
        {"ja", "この銘柄 のインバランス表示  （2.5:1、最小 50）…"},
        {"ar", "علامات عدم التوازن لـ هذا الرمز  (2.5:1، الحد الأدنى 50)…"},
    };
    auto window = makeWindow();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    window->setSymbol(QString());
    window->setImbalanceSettings(2.5, 50);
    // One window serves the three languages, so the entry's text has to be put together each time
    // the menu opens and not once at construction. Brackets, comma and number text follow the
    // language as well.
    for (const auto& k : cases) {
        setLanguage(QString::fromLatin1(k.language));
        EXPECT_TRUE(chooseFromContextMenu(*window, QString::fromUtf8(k.entry), false)) << k.language;
    }
}

// -- input --

TEST_F(FootprintV2WindowTest, WheelZoomsBarsAndPriceInWholeSteps)
{
    struct Case {
        const char* name;
        std::vector<int> deltas;
        bool ctrl;
        int bars;
        float zoom;
    };
    // A window starts with 40 bars at zoom 1. One notch forward leaves 28 bars and one back gives
    // 52, from where a further one stops at 60. The size of an event does not multiply the step:
    // 240 counts as one. Smaller deltas are collected until they reach 120, so 60 twice is one
    // step and 60 once is none.
    const std::vector<Case> cases = {
        {"one notch forward", {120}, false, 28, 1},
        {"one notch back", {-120}, false, 52, 1},
        {"forward to the floor stays at 4", {120, 120, 120, 120, 120, 120, 120, 120}, false, 4, 1},
        {"back to the ceiling stays at 60", {-120, -120, -120}, false, 60, 1},
        {"a notched event of 240 is one step", {240}, false, 28, 1},
        {"half deltas add up to one step", {60, 60}, false, 28, 1},
        {"a half delta alone does nothing", {60}, false, 40, 1},
        {"ctrl zooms the price", {120}, true, 40, 1.3f},
        {"ctrl back zooms out", {-120}, true, 40, 0.7f},
    };
    for (const Case& c : cases) {
        // A new window for each case, since the zoom and a collected half step would carry over.
        auto window = makeWindow();
        for (int delta : c.deltas) {
            QWheelEvent wheel(QPointF(100, 100), QPointF(100, 100), QPoint(), QPoint(0, delta), Qt::NoButton,
                              c.ctrl ? Qt::ControlModifier : Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(window.get(), &wheel);
            // The event is accepted even when it changes nothing, as with a half delta or at the
            // limits.
            EXPECT_TRUE(wheel.isAccepted()) << c.name;
        }
        EXPECT_EQ(window->visibleBars(), c.bars) << c.name;
        EXPECT_FLOAT_EQ(window->priceZoom(), c.zoom) << c.name;
    }
}

TEST_F(FootprintV2WindowTest, VisibleBarsAreHeldBetweenFourAndSixty)
{
    // Values on a limit are kept and those beyond it are moved to the nearest one, so 3 becomes 4
    // and 61 becomes 60.
    const struct {
        int asked;
        int kept;
    } cases[] = {{-5, 4}, {3, 4}, {4, 4}, {10, 10}, {60, 60}, {61, 60}};
    auto window = makeWindow();
    for (const auto& c : cases) {
        window->setVisibleBars(c.asked);
        EXPECT_EQ(window->visibleBars(), c.kept) << c.asked;
    }
}

TEST_F(FootprintV2WindowTest, DoubleClickResetsTheView)
{
    auto window = makeWindow();
    // With Ctrl the wheel changes the price zoom, which gives the double click something to reset.
    // The check in between makes sure that the zoom has really moved.
    QWheelEvent wheel(QPointF(100, 100), QPointF(100, 100), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::ControlModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(window.get(), &wheel);
    ASSERT_NE(window->priceZoom(), 1.0f);
    QTest::mouseDClick(window.get(), Qt::LeftButton, Qt::NoModifier, QPoint(200, 200));
    EXPECT_EQ(window->priceZoom(), 1.0f);
    EXPECT_EQ(window->visibleBars(), 40);
    EXPECT_TRUE(window->followLatest());
}

// -- paint and title click --

TEST_F(FootprintV2WindowTest, PaintDrawsTheHeaderAndKeepsItsTitleRectangle)
{
    auto window = makeWindow();
    window->resize(640, 400);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // Painted at once, because the title rectangle comes from painting and is read on the next
    // line.
    window->repaint();
    const QRectF title = window->titleRect();
    EXPECT_EQ(title.x(), 6);
    EXPECT_EQ(title.y(), 4);
    EXPECT_EQ(title.height(), 14);
    EXPECT_GT(title.width(), 19) << "the symbol takes room";

    const QImage frame = window->shotSurfaceImage();
    ASSERT_EQ(frame.size(), QSize(640, 400));
    EXPECT_EQ(frame.format(), QImage::Format_ARGB32_Premultiplied);
    // One probe well inside the body and one in the strip along the top, both away from the title
    // at the left.
    EXPECT_EQ(frame.pixel(320, 300), 0xFF060607) << "the body is cleared";
    EXPECT_EQ(frame.pixel(320, 10), ChartTheme().bgPanel) << "the strip is filled";
}

TEST_F(FootprintV2WindowTest, TitleClickPicksASymbolThroughThePickOnlySearch)
{
    struct Case {
        const char* name;
        int answer;
        const char* picked;
        const char* symbolAfter;
        int emitted;
    };
    // The pick is trimmed and put in capitals, so " cl " becomes CL. A cancelled dialog changes
    // nothing although it holds a pick, and a pick of blanks counts as none even when accepted.
    const std::vector<Case> cases = {
        {"accepted pick", QDialog::Accepted, " cl ", "CL", 1},
        {"cancelled", QDialog::Rejected, "CL", "ES", 0},
        {"accepted but empty", QDialog::Accepted, "  ", "ES", 0},
    };
    for (const Case& c : cases) {
        auto window = makeWindow();
        window->resize(640, 400);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // The click below is aimed at the title rectangle, so the window must have been painted
        // first.
        window->repaint();
        bool pickOnly = false;
        // Stands in for running the dialog: it notes the mode, fills in the pick and returns the
        // case's answer, so the click comes back without waiting for input.
        SymbolSearchDialog::setExecHookForTests([&](SymbolSearchDialog& dialog) {
            pickOnly = dialog.pickOnly;
            dialog.pickedSymbol = QString::fromLatin1(c.picked);
            return c.answer;
        });
        QSignalSpy picked(window.get(), &FootprintV2Window::userPickedSymbol);
        QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, window->titleRect().center().toPoint());
        // The hook refers to locals of this turn of the loop and is removed before any ASSERT that
        // could leave the test with it still set.
        SymbolSearchDialog::setExecHookForTests({});

        EXPECT_TRUE(pickOnly) << c.name << ": a pick is not published on the bus";
        EXPECT_EQ(window->symbol(), QString::fromLatin1(c.symbolAfter)) << c.name;
        // An ASSERT, since the check below reads the first signal and would run past the end of an
        // empty list.
        ASSERT_EQ(picked.count(), c.emitted) << c.name;
        if (c.emitted) {
            EXPECT_EQ(picked.at(0).at(0).toString(), QStringLiteral("CL")) << c.name;
        }
    }
}

} // namespace
} // namespace veltrane
