/*
 * Drives the automatic gamma-level alerts of a real shell with payloads served by a local HTTP
 * server. SetUp leaves an ES chart with one answer already cached, so arming can place alerts
 * without waiting. From there a test publishes a changed payload, lets the request finish, and
 * reads the alerts model, the chart's alert lines, the miss counts or the status bar. Alerts are
 * found by symbol and note, and their ids tell an alert that was kept from one that was replaced.
 */
#include "shell/MainShellWindow.h"
#include "shell/ShellGammaState.h"

#include "alerts/AlertEntry.h"
#include "alerts/AlertsModel.h"
#include "alerts/AlertsWindow.h"
#include "charts/ChartCanvasV3.h"
#include "marketdata/LiveChartFetcher.h"
#include "marketdata/PanelDataFetcher.h"
#include "marketdata/SymbolBus.h"
#include "panels/gamma/GexProfileWindow.h"
#include "services/AuthManager.h"
#include "services/Logger.h"
#include "services/SettingsBehind.h"
#include "shell/GammaAutoAlertNote.h"
#include "shell/ShellContextState.h"
#include "shell/ShellMarketDockState.h"
#include "shell/ShellChartHelpers.h"

#include "LogTestSupport.h"
#include "ShellTestSupport.h"
#include "TestHttpServer.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QStatusBar>
#include <QTimer>

#include <memory>
#include <optional>

namespace veltrane {
namespace {

using testing_support::waitFor;

// Used both to script the answers and to count the requests, so the two cannot drift apart.
constexpr char kGammaAutoPath[] = "/api/gex/public";

// One ES payload: the five alerted levels, the two that never get alerts, and the spot.
struct GammaAutoPayload {
    // Optional so that a test can take the level out of the payload; the other levels are always
    // sent.
    std::optional<double> callWall = 5050.0;
    double putWall = 4950.0;
    double flip = 5000.0;
    double emHigh = 5080.0;
    double emLow = 4920.0;
    double spot = 5000.0;

    // An unset call wall leaves its key out of the object altogether, which is how a level that is
    // no longer published looks to the feed.
    QByteArray body() const
    {
        QJsonObject reply{{"symbol", "ES"},     {"putWall", putWall}, {"gexFlip", flip},
                          {"maxPain", 5010.0},  {"volTrigger", 4990.0}, {"emHigh", emHigh},
                          {"emLow", emLow},     {"spot", spot},       {"regime", "negative"}};
        if (callWall)
            reply.insert(QStringLiteral("callWall"), *callWall);
        return QJsonDocument(reply).toJson(QJsonDocument::Compact);
    }
};

class GammaAutoAlertsTest : public testing_support::ShellFixture {
protected:
    // The order matters. The server must listen before its address is known, the address must be
    // in the environment before the shell is built, and the first answer must be scripted before
    // the chart opens and asks for it.
    void SetUp() override
    {
        ShellFixture::SetUp();
        testing_support::clearLogRing();
        initLogging();
        ASSERT_TRUE(backend.listen());
        backend.script(kGammaAutoPath, {test::replyWithBody(GammaAutoPayload{}.body())});
        address.emplace("VELTRANE_BACKEND_URL", backend.baseUrl().toStdString());
        shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, true);
        // Parented to the shell, which therefore deletes it; the fixture keeps no pointer of its
        // own.
        shell->authManager = new AuthManager(shell.get());
        wireContextKicks(shell.get());
        // With these timers and the periodic refresh stopped, a test decides when a payload is
        // fetched. A refresh of their own would add to the miss counts between two `publish`
        // calls.
        for (const char* kick : {"contextRefreshKick", "chartContextKick"})
            for (QTimer* timer : shell->findChildren<QTimer*>(QLatin1String(kick)))
                timer->stop();
        shell->contextState->contextRefreshTimer->stop();
        // Points the chart's bar requests away from the scripted server, so they play no part in
        // these tests.
        shell->chartFetcher->setBaseUrlProvider([] { return QUrl(QStringLiteral("http://127.0.0.1:9")); });
        shell->symbolBus->setSymbol(QStringLiteral("ES"));
        shell->onAddChartCanvasV3Panel();
        ASSERT_NE(shell->chartCanvas, nullptr);
        ASSERT_TRUE(settle());
        // Arming places alerts from the cached levels, and the tests read the model straight after
        // it. With an empty cache they would fail there for a reason that has nothing to do with
        // alerts.
        ASSERT_FALSE(shell->gammaState->gexLevelCache.value(QStringLiteral("ES")).isEmpty());
    }

    // The shell goes first, while the backend address and the logging it may still use are in
    // place.
    void TearDown() override
    {
        shell.reset();
        address.reset();
        shutdownLogging();
        ShellFixture::TearDown();
    }

    // True at once when nothing is in flight, so on its own it does not prove that a new answer
    // has arrived.
    bool settle() { return waitFor([this] { return !shell->gammaState->gexFetchInFlight; }); }

    // One fresh payload through the feed, over the socket.
    bool publish(const GammaAutoPayload& payload)
    {
        backend.script(kGammaAutoPath, {test::replyWithBody(payload.body())});
        // Counted before the refresh. Waiting first for a request beyond this count, and then for
        // the feed to settle, rules out returning on the idle state that came before the request.
        const qsizetype asked = backend.requestsTo(kGammaAutoPath).size();
        shell->refreshSymbolContext();
        return waitFor([&] { return backend.requestsTo(kGammaAutoPath).size() > asked; }) && settle();
    }

    // Null until the Alerts window exists; `autoAlerts` turns that into an empty list.
    AlertsModel* model() const { return shell->marketDockState->alertsWindow ? shell->marketDockState->alertsWindow->model() : nullptr; }

    // The alerts of `symbol` carrying `name`'s note.
    QList<AlertEntry> autoAlerts(const char* name, const QString& symbol = QStringLiteral("ES")) const
    {
        QList<AlertEntry> found;
        if (!model())
            return found;
        // The note is built by the same function the shell's alerts are checked against, and the
        // symbol must match exactly: an alert on ESZ5 is not found when asking for ES.
        const QString note = gammaAutoAlertNote(QLatin1String(name));
        for (const AlertEntry& entry : model()->entries()) {
            if (entry.symbol == symbol && entry.note == note)
                found.append(entry);
        }
        return found;
    }

    test::TestHttpServer backend;
    std::optional<testing_support::ScopedEnv> address;
    std::unique_ptr<MainShellWindow> shell;
};

TEST_F(GammaAutoAlertsTest, ArmingFromTheGammaWindowPlacesFiveAlertsOnTheSidesOfTheSpot)
{
    shell->onAddGexProfilePanel();
    ASSERT_NE(shell->marketDockState->gexProfileWindow, nullptr);
    // The window names the contract ESZ5, yet the setting, the status text and the alerts below
    // are all under the root ES.
    emit shell->marketDockState->gexProfileWindow->gammaAlertsToggled(QStringLiteral("ESZ5"), true);

    // Settings are written behind the caller, so the pending write has to finish before the stored
    // list is read.
    waitForSettingsBehind();
    EXPECT_EQ(testing_support::TestSettings().value(QStringLiteral("gamma/armedSymbols")).toStringList(), QStringList{"ES"});
    EXPECT_EQ(shell->statusBar()->currentMessage(),
              QString::fromUtf8("Gamma level alerts armed — ES · walls, zero-γ, expected move · they follow the book"));
    ASSERT_NE(model(), nullptr) << "the Alerts dock opens for them";

    struct Expected {
        const char* name;
        double price;
        int op;
    };
    // The spot is 5000. Levels at or over it fire going up, such as ZERO-G at exactly 5000; levels
    // under it, 4950 and 4920, fire going down.
    const Expected expected[] = {
        {"CALL WALL", 5050.0, AlertEntry::Above}, {"PUT WALL", 4950.0, AlertEntry::Below},
        {"ZERO-G", 5000.0, AlertEntry::Above},    {"EM+", 5080.0, AlertEntry::Above},
        {"EM-", 4920.0, AlertEntry::Below},
    };
    // Exactly one alert per level, so a duplicate placed by a repeated pass would fail here.
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.name);
        const QList<AlertEntry> alerts = autoAlerts(e.name);
        ASSERT_EQ(alerts.size(), 1);
        EXPECT_DOUBLE_EQ(alerts.first().threshold, e.price);
        EXPECT_EQ(alerts.first().op, e.op) << "a level at the spot is reached going up";
        EXPECT_TRUE(alerts.first().armed);
        EXPECT_EQ(alerts.first().cooldown_secs, 600);
        EXPECT_EQ(alerts.first().timeframe, QStringLiteral("1D"));
    }
    EXPECT_EQ(model()->rowCount(), 5) << "max pain and the vol trigger get none";
    EXPECT_EQ(shell->chartCanvas->parts().overlays.trading.alertLines().size(), 5);
    EXPECT_EQ(gammaAutoAlertNote(QStringLiteral("CALL WALL")), QString::fromUtf8("γ-auto CALL WALL"));

    // A later payload with the same levels changes nothing.
    const QString callWallId = autoAlerts("CALL WALL").first().id;
    ASSERT_TRUE(publish(GammaAutoPayload{}));
    EXPECT_EQ(model()->rowCount(), 5);
    EXPECT_EQ(autoAlerts("CALL WALL").first().id, callWallId);
}

// The tolerance is a share of the spot, and a move that reaches it replaces the alert with a new
// one under a new id.
TEST_F(GammaAutoAlertsTest, AnAlertMovesOnlyWhenItsLevelMovesByTheSpotsShare)
{
    shell->setGammaAlertsArmed(QStringLiteral("ES"), true);
    // `value(0)` gives a default entry when the list is empty, so a missing alert fails on the
    // empty id below instead of reading past the end.
    const QString placed = autoAlerts("CALL WALL").value(0).id;
    ASSERT_FALSE(placed.isEmpty());

    GammaAutoPayload payload;
    payload.callWall = 5051.5;  // within 0.0004 x 5000 = 2.0
    ASSERT_TRUE(publish(payload));
    ASSERT_EQ(autoAlerts("CALL WALL").size(), 1);
    EXPECT_EQ(autoAlerts("CALL WALL").first().id, placed);
    EXPECT_DOUBLE_EQ(autoAlerts("CALL WALL").first().threshold, 5050.0);

    // Reaches the tolerance exactly, 5052.0 - 5050.0 = 2.0, so the limit itself counts as a move.
    // The distance is taken from the placed alert: from the previous payload's 5051.5 it would be
    // 0.5 and nothing would move.
    payload.callWall = 5052.0;
    ASSERT_TRUE(publish(payload));
    ASSERT_EQ(autoAlerts("CALL WALL").size(), 1);
    EXPECT_NE(autoAlerts("CALL WALL").first().id, placed) << "replaced, not edited";
    EXPECT_DOUBLE_EQ(autoAlerts("CALL WALL").first().threshold, 5052.0);
    EXPECT_EQ(model()->rowCount(), 5);
}

// Misses count only when they follow one another. The third removes the alert but leaves the level
// armed, so it is placed again once the level is back.
TEST_F(GammaAutoAlertsTest, ALevelMissingFromThreeFreshPayloadsRetiresItsAlertUntilItReturns)
{
    shell->setGammaAlertsArmed(QStringLiteral("ES"), true);
    const QString placed = autoAlerts("CALL WALL").value(0).id;
    ASSERT_FALSE(placed.isEmpty());
    GammaAutoPayload withoutWall;
    withoutWall.callWall.reset();

    // Two misses, then the wall is back: the alert stays and the count starts over.
    ASSERT_TRUE(publish(withoutWall));
    ASSERT_TRUE(publish(withoutWall));
    EXPECT_EQ(shell->gammaState->gammaMissCounts.value(QStringLiteral("ES")).value(DorizarGexLevel::CallWall), 2);
    ASSERT_TRUE(publish(GammaAutoPayload{}));
    // The root's whole entry goes when the level returns, not just the count for the call wall.
    EXPECT_FALSE(shell->gammaState->gammaMissCounts.contains(QStringLiteral("ES")));
    ASSERT_EQ(autoAlerts("CALL WALL").size(), 1);
    EXPECT_EQ(autoAlerts("CALL WALL").first().id, placed);

    // A payload without a spot is not fresh and counts nothing.
    GammaAutoPayload noSpot = withoutWall;
    noSpot.spot = 0;
    ASSERT_TRUE(publish(noSpot));
    EXPECT_FALSE(shell->gammaState->gammaMissCounts.contains(QStringLiteral("ES")));

    // Cleared so that the retirement line found below can only come from the three payloads that
    // follow.
    testing_support::clearLogRing();
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(publish(withoutWall));
    EXPECT_TRUE(autoAlerts("CALL WALL").isEmpty());
    // The put wall was in those payloads, so its alert must survive the call wall's retirement.
    EXPECT_EQ(autoAlerts("PUT WALL").size(), 1);
    EXPECT_EQ(shell->statusBar()->currentMessage(),
              QString::fromUtf8("γ-auto CALL WALL retired for ES — level no longer published; re-arms if it returns"));
    const QString log = QString::fromStdString(renderLogRing().text);
    EXPECT_TRUE(log.contains(
        QStringLiteral("gamma alerts: retired stale CALL WALL row for ES (3 fresh payloads without the level)")))
        << log.toStdString();
    EXPECT_EQ(shell->chartCanvas->parts().overlays.trading.alertLines().size(), 4);

    ASSERT_TRUE(publish(GammaAutoPayload{}));
    ASSERT_EQ(autoAlerts("CALL WALL").size(), 1) << "back with its level";
    // A new id: the retired alert is not brought back, a fresh one is placed.
    EXPECT_NE(autoAlerts("CALL WALL").first().id, placed);
}

// Misses are counted for a level that still has its alert. With the alert deleted by hand there is
// nothing to retire, so the count never starts.
TEST_F(GammaAutoAlertsTest, ALevelWhoseAlertTheTraderDeletedCountsNoMisses)
{
    shell->setGammaAlertsArmed(QStringLiteral("ES"), true);
    const QString id = autoAlerts("CALL WALL").value(0).id;
    ASSERT_FALSE(id.isEmpty());
    model()->removeAlert(model()->rowOfId(id));
    GammaAutoPayload withoutWall;
    withoutWall.callWall.reset();
    ASSERT_TRUE(publish(withoutWall));
    // `value` yields an empty map for an unknown root, so this holds whether the root has no entry
    // or an entry without the call wall.
    EXPECT_FALSE(shell->gammaState->gammaMissCounts.value(QStringLiteral("ES")).contains(DorizarGexLevel::CallWall));
}

TEST_F(GammaAutoAlertsTest, DisarmingRemovesOnlyTheRootsAutomaticAlerts)
{
    shell->setGammaAlertsArmed(QStringLiteral("ES"), true);
    ASSERT_EQ(model()->rowCount(), 5);
    // Adds rows behind the feature's back, to show which ones disarming takes for its own.
    const auto add = [&](const char* symbol, const QString& note) {
        AlertEntry entry;
        entry.symbol = QLatin1String(symbol);
        entry.threshold = 5000.0;
        entry.note = note;
        model()->addAlert(entry);
    };
    // Carries the automatic prefix with a name that is no current level. It must go too, so
    // disarming cannot work from the list of present levels alone.
    add("ES", QString::fromUtf8("γ-auto OLD NAME"));
    add("ES", QStringLiteral("watching the wall"));
    // The same note on the contract ESZ5 stays: arming resolves a contract to its root, but
    // removal compares the alert's symbol as it stands.
    add("ESZ5", gammaAutoAlertNote(QStringLiteral("CALL WALL")));

    shell->setGammaAlertsArmed(QStringLiteral("ES"), false);

    waitForSettingsBehind();
    EXPECT_TRUE(testing_support::TestSettings().value(QStringLiteral("gamma/armedSymbols")).toStringList().isEmpty());
    EXPECT_EQ(shell->statusBar()->currentMessage(), QString::fromUtf8("Gamma level alerts disarmed — ES"));
    QStringList left;
    for (const AlertEntry& entry : model()->entries())
        left << entry.symbol + QLatin1Char('|') + entry.note;
    QStringList kept{QString::fromUtf8("ES|watching the wall"), QString::fromUtf8("ESZ5|γ-auto CALL WALL")};
    // Both lists are sorted because the order of the rows left in the model is not what is tested.
    left.sort();
    kept.sort();
    EXPECT_EQ(left, kept) << "the trader's own note and the contract's alert stay";

    // Disarmed, a fresh payload places nothing again.
    ASSERT_TRUE(publish(GammaAutoPayload{}));
    EXPECT_EQ(model()->rowCount(), 2);
}

} // namespace
} // namespace veltrane
