// The alerts window's indicator and dealer-book rules and its new-rule forms, with the real
// engine, the real build service and the backend stand-in on 127.0.0.1.
#include "AlertStudyFixtures.h"
#include "AlertsTestSupport.h"

#include "BackendStandin.h"
#include "StandinOnLoopback.h"
#include "alerts/AlertsWindow.h"
#include "alerts/BookAlertDialog.h"
#include "engine/EngineHandle.h"
#include "marketdata/SnapshotStore.h"
#include "marketdata/SymbolBus.h"
#include "services/BackendAddress.h"

#include <QDoubleSpinBox>
#include <QTableView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <functional>

namespace veltrane {
namespace {

using namespace alerts_test;

// A chart reply of `count` bars whose closes fall by 1 from 200.
QByteArray fallingChartReply(int count)
{
    // Times are in seconds, one bar a minute, starting 4800 s before kAlertsTenAm, so the up to 20
    // bars used here all lie before the pinned clock. Bar i closes at 200 - i: a reply of 15 bars
    // ends on 186. An equal count gives an equal reply, so a longer reply repeats the shorter
    // one's bars and adds new ones at the end.
    QJsonArray ohlc;
    for (int i = 0; i < count; ++i) {
        const double close = 200.0 - i;
        ohlc.append(QJsonObject{{"time", 1772700000 + 60 * i}, {"open", close + 0.5}, {"high", close + 1},
                                {"low", close - 1}, {"close", close}, {"volume", 10}});
    }
    return QJsonDocument(QJsonObject{{"ohlc", ohlc}}).toJson(QJsonDocument::Compact);
}

// A rule decided by its condition, not by its own op and threshold: those stay 0 and only show up
// in the log text as ">= threshold=0". Op 1 asks for an RSI below `value`. A series that only
// falls has an RSI of 0, so with enough bars the default of 30 is met.
AlertEntry rsiRule(const char* symbol, const char* timeframe, double value = 30)
{
    AlertEntry entry = alertOn(symbol, 0, 0);
    entry.timeframe = QString::fromLatin1(timeframe);
    AlertCondition rsi;
    rsi.field = AlertCondition::Rsi14;
    rsi.op = 1;
    rsi.value = value;
    entry.conditions = {rsi};
    return entry;
}

// Lets the queued `built` of the (single-threaded) build service arrive.
void deliverBuilds()
{
    // Two passes, so that an event posted while the first one is handled still gets its turn
    // before the test looks at the result.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

// The engine is a fixture member because the windows keep a pointer to it: they are locals of the
// test body and are gone before it is destroyed. Each test gets a new fixture and so a new engine,
// but the passes of a loop inside one test share its series.
class AlertsWindowRulesTest : public AlertsFixture {
protected:
    void SetUp() override
    {
        AlertsFixture::SetUp();
        // The store is one instance for the whole process, so snapshots left by an earlier test
        // would otherwise still be there.
        SnapshotStore::instance().clear();
    }
    EngineHandle engine;
};

class AlertsWindowStandinTest : public AlertsWindowRulesTest, protected testing_support::StandinOnLoopback {
protected:
    void SetUp() override
    {
        AlertsWindowRulesTest::SetUp();
        // A fatal failure here ends SetUp, and gtest then skips the test body, so no test runs
        // against a backend that did not start.
        ASSERT_TRUE(startStandin());
        // Kept so that a test can compare it with the bearer token the chart request carried.
        token = signInWithStandinToken(QStringLiteral("demo"), QStringLiteral("pro"));
    }
    void TearDown() override
    {
        stopStandin();
        AlertsWindowRulesTest::TearDown();
    }
    QList<standin::HttpRequest> chartRequests() { return requestsTo(QStringLiteral("/api/chart")); }

    QString token;
};

TEST_F(AlertsWindowStandinTest, CryptoMinuteRuleFetchesItsBasisOnceEveryThirtySecondsAndIngestsIt)
{
    AlertsWindow window(&engine, nullptr);
    window.model()->addAlert(rsiRule("BTCUSDT", "1m"));
    // The first evaluation finds no bars for the rule's basis and asks the backend for them. The
    // call returns before the reply, which is why the count read next is still 0.
    window.evaluateAlerts();
    // Served, not loaded yet.
    EXPECT_EQ(window.model()->barCounts().value(QStringLiteral("BTCUSDT|1m")), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return chartRequests().size() == 1; }, 5000));
    const standin::HttpRequest request = chartRequests().front();
    // The backend's name for the symbol differs from the alert's: BTCUSDT is requested as BTC-USD,
    // while the bars are stored and counted under BTCUSDT. A 1m basis asks for 3 days.
    EXPECT_EQ(request.target, QByteArray("/api/chart?symbol=BTC-USD&resolution=1m&days=3"));
    EXPECT_EQ(request.bearerToken(), token.toLatin1());
    ASSERT_TRUE(QTest::qWaitFor([] { return alertsLogContains("Alerts: ingested "); }, 5000));
    // The bars are looked up under the series id made from symbol and timeframe, the same id the
    // window ingests them under.
    const std::vector<EngineBar> bars = engine.getRecentBars(10, alertSeriesId(QStringLiteral("BTCUSDT"), QStringLiteral("1m")));
    EXPECT_FALSE(bars.empty());
    EXPECT_TRUE(alertsLogContains(" 1m bars for BTCUSDT (alert basis)"));

    // The clock is moved by hand, so the test need not run for half a minute. It goes to one
    // millisecond under the 30 seconds and then exactly onto them, and the two evaluations
    // together bring the total to two requests.
    setDepthClockMs(kAlertsTenAm + 29999);
    window.evaluateAlerts();
    setDepthClockMs(kAlertsTenAm + 30000);
    window.evaluateAlerts();
    ASSERT_TRUE(QTest::qWaitFor([&] { return chartRequests().size() == 2; }, 5000));
    // The wait above ends as soon as the second request is seen. This pause gives a surplus third
    // one time to arrive before the count is checked.
    QTest::qWait(50);
    EXPECT_EQ(chartRequests().size(), 2);
    EXPECT_GT(window.model()->barCounts().value(QStringLiteral("BTCUSDT|1m")), 0);
}

TEST_F(AlertsWindowStandinTest, DailyOnlySymbolIntradayShowsUnservedAndSendsNothing)
{
    AlertsWindow window(&engine, nullptr);
    window.model()->addAlert(rsiRule("DXY", "5m"));
    // A second way to have no basis: here the timeframe is 7m, where DXY is asked for at 5m.
    window.model()->addAlert(rsiRule("ESZ9", "7m"));
    window.evaluateAlerts();
    // That nothing is sent cannot be waited for as a condition, so the test gives a request a
    // fixed time to show up.
    QTest::qWait(100);
    EXPECT_TRUE(chartRequests().isEmpty());
    // A count of -1 stands for a basis that is not served. It differs from 0, which means served
    // but not loaded yet, as in the BTCUSDT test.
    EXPECT_EQ(window.model()->barCounts().value(QStringLiteral("DXY|5m")), -1);
    EXPECT_EQ(window.model()->barCounts().value(QStringLiteral("ESZ9|7m")), -1);
}

TEST_F(AlertsWindowStandinTest, ASymbolWithQueryTextCannotRewriteTheRequest)
{
    AlertsWindow window(&engine, nullptr);
    // Put into the URL unescaped, this symbol would end at "ES" and add a second `days` item to
    // the query.
    window.model()->addAlert(rsiRule("ES&days=9", "5m"));
    window.evaluateAlerts();
    ASSERT_TRUE(QTest::qWaitFor([&] { return chartRequests().size() == 1; }, 5000));
    const standin::HttpRequest request = chartRequests().front();
    EXPECT_EQ(request.queryItem(QStringLiteral("symbol")), QStringLiteral("ES&days=9"));
    // All values of `days` are compared, not just the first: the list holds the window's own 10
    // for a 5m basis and no 9 from the symbol.
    EXPECT_EQ(request.query().allQueryItemValues(QStringLiteral("days")), QStringList{QStringLiteral("10")});
}

TEST_F(AlertsWindowRulesTest, RsiOnFourteenBarsHoldsAndOnFifteenFallingBarsFires)
{
    AlertsWindow window(&engine, nullptr);
    QSignalSpy fired(window.model(), &AlertsModel::alertFired);
    // The daily basis is the symbol's own series: nothing is fetched for it.
    window.model()->addAlert(rsiRule("RSIFOURTEEN", "1D"));
    // RSI over 14 periods needs 14 changes from close to close. Fourteen bars give only 13, so the
    // rule has no value to compare and must hold, although the bars themselves are loaded and
    // counted.
    window.ingestAlertBars(QStringLiteral("RSIFOURTEEN"), QStringLiteral("1D"), fallingChartReply(14));
    window.evaluateAlerts();
    deliverBuilds();
    EXPECT_EQ(window.model()->barCounts().value(QStringLiteral("RSIFOURTEEN|1D")), 14);
    EXPECT_EQ(fired.count(), 0);

    // The fifteenth bar supplies the fourteenth change. All changes are falls, so the RSI is 0,
    // which is below 30.
    window.ingestAlertBars(QStringLiteral("RSIFOURTEEN"), QStringLiteral("1D"), fallingChartReply(15));
    window.evaluateAlerts();
    deliverBuilds();
    ASSERT_EQ(fired.count(), 1);
    // The signal carries the entry as it was before the fire, while the entry stored in the model
    // is marked as fired, as the last check of this test shows.
    EXPECT_FALSE(fired.at(0).at(0).value<AlertEntry>().fired);
    // The price reported is the last bar's close, 200 - 14 = 186, not the RSI value that decided
    // the rule.
    EXPECT_DOUBLE_EQ(fired.at(0).at(1).toDouble(), 186.0);
    EXPECT_TRUE(alertsLogContains("Alert FIRED — symbol=RSIFOURTEEN op=>= threshold=0 price=186 basis=1D"));
    EXPECT_TRUE(window.model()->entries().front().fired);
}

// A study an alert watches is computed on the alert's instrument's tick, as on its chart:
// a euro's five decimals, a note's 64ths, never a quarter guessed for every market.
TEST_F(AlertsWindowRulesTest, AStudyRuleIsComputedOnItsInstrumentsTick)
{
    test::registerAlertTestStudies();
    // The study's value is the tick it was computed on, so each limit tells one tick from another.
    // A quarter used for every market would fail the first two rows, as 0.25 is below neither
    // 0.0001 nor 0.02. The two ES rows hold its tick between 0.0001 and 0.3.
    const struct {
        const char* symbol;
        double below;
        bool fires;
    } cases[] = {
        {"6E", 0.0001, true},   // 0.00005
        {"ZN", 0.02, true},     // 1/64
        {"ES", 0.0001, false},  // 0.25
        {"ES", 0.3, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.symbol) + " below " + std::to_string(c.below));
        AlertsWindow window(&engine, nullptr);
        // The spy is new in each pass, so its count starts at zero for the case at hand.
        QSignalSpy fired(window.model(), &AlertsModel::alertFired);
        AlertEntry entry = alertOn(c.symbol, 0, 0);
        entry.timeframe = QStringLiteral("1D");
        AlertCondition tick;
        tick.field = AlertCondition::Study;
        tick.studyTypeId = QString::fromLatin1(test::kTickStudyId);
        tick.op = AlertEntry::Below;
        tick.value = c.below;
        entry.conditions = {tick};
        window.model()->addAlert(entry);
        window.ingestAlertBars(QString::fromLatin1(c.symbol), QStringLiteral("1D"), fallingChartReply(20));
        window.evaluateAlerts();
        deliverBuilds();
        EXPECT_EQ(fired.count(), c.fires ? 1 : 0);
    }
}

TEST_F(AlertsWindowRulesTest, AVerdictForAnEditedRuleIsDroppedButANoteEditStillFires)
{
    // Both passes run the same steps and differ only in the field that is edited. Each has its own
    // symbol because the engine, and with it the ingested bars, is shared by the two.
    for (const bool editCondition : {true, false}) {
        SCOPED_TRACE(editCondition ? "condition edited" : "note edited");
        clearAlertsLogRing();
        AlertsWindow window(&engine, nullptr);
        QSignalSpy fired(window.model(), &AlertsModel::alertFired);
        const char* symbol = editCondition ? "DROPEDIT" : "NOTEEDIT";
        window.model()->addAlert(rsiRule(symbol, "1D"));
        window.ingestAlertBars(QString::fromLatin1(symbol), QStringLiteral("1D"), fallingChartReply(20));
        window.evaluateAlerts();
        // The build's result reaches the window through the event loop. No events are processed
        // until deliverBuilds(), so the build stays pending and the edit below falls between
        // submission and verdict.
        EXPECT_TRUE(window.indicatorBuildPending());
        // Nothing more is submitted while the build is in flight.
        window.evaluateAlerts();
        // A copy of the stored entry, so it keeps the id by which updateAlert() finds the rule.
        AlertEntry edited = window.model()->entries().front();
        if (editCondition)
            edited.conditions[0].value = 31;
        else
            edited.note = QStringLiteral("changed");
        // This has to come before deliverBuilds(): once the verdict has been delivered, an edit
        // can no longer affect it.
        ASSERT_TRUE(window.model()->updateAlert(edited));
        deliverBuilds();
        EXPECT_FALSE(window.indicatorBuildPending());
        // The RSI of 0 is below 30 and below 31 alike. The verdict is therefore dropped because
        // the condition changed, not because the new one would fail. A note has no part in the
        // verdict, so that edit lets the fire through.
        EXPECT_EQ(fired.count(), editCondition ? 0 : 1);
        // Checked in both directions: the line must be there after the condition edit and must be
        // absent after the note edit.
        EXPECT_EQ(alertsLogContains(std::string("Alert verdict DROPPED — rule changed mid-evaluation, symbol=") + symbol +
                                    " basis=1D"),
                  editCondition);
    }
}

TEST_F(AlertsWindowRulesTest, AVerdictForADeletedOrDisarmedRuleIsDroppedSilently)
{
    for (const bool deleteIt : {true, false}) {
        SCOPED_TRACE(deleteIt ? "deleted" : "disarmed");
        // Both passes use the same symbol, so a line from the first would be taken for one of the
        // second.
        clearAlertsLogRing();
        AlertsWindow window(&engine, nullptr);
        QSignalSpy fired(window.model(), &AlertsModel::alertFired);
        window.model()->addAlert(rsiRule("GONERULE", "1D"));
        window.ingestAlertBars(QStringLiteral("GONERULE"), QStringLiteral("1D"), fallingChartReply(20));
        window.evaluateAlerts();
        // Without a build in flight there would be no verdict to drop, and the checks below would
        // pass without showing anything.
        ASSERT_TRUE(window.indicatorBuildPending());
        if (deleteIt)
            window.model()->removeAlert(0);
        else
            window.model()->setArmed(0, false);
        deliverBuilds();
        EXPECT_EQ(fired.count(), 0);
        // An edited rule leaves a DROPPED line, but a rule that was deleted or disarmed leaves
        // none.
        EXPECT_FALSE(alertsLogContains("Alert verdict DROPPED"));
        EXPECT_FALSE(alertsLogContains("Alert FIRED"));
    }
}

TEST_F(AlertsWindowRulesTest, UnusableChartRepliesIngestNothing)
{
    AlertsWindow window(&engine, nullptr);
    const QString symbol = QStringLiteral("BADREPLY");
    const uint64_t series = alertSeriesId(symbol, QStringLiteral("1h"));
    // In order: an array where an object is expected, an object without "ohlc", an "ohlc" list
    // whose two items are a plain number and a bar at time 0, and JSON that is cut off.
    for (const char* body : {"[1,2]", R"({"bars":[]})", R"({"ohlc":[7,{"time":0,"close":1}]})", "{"}) {
        SCOPED_TRACE(body);
        window.ingestAlertBars(symbol, QStringLiteral("1h"), QByteArray(body));
        EXPECT_TRUE(engine.getRecentBars(10, series).empty());
    }
    // The 2 are the items of the third body, which was valid JSON and so got as far as its single
    // bars.
    EXPECT_TRUE(alertsLogContains("Alerts: skipped 2 unusable bars in the 1h BADREPLY reply (alert basis)"));
    // This text is the end of the line that reports ingested bars. The skip line reads "bars in
    // the 1h BADREPLY reply" and so does not match it.
    EXPECT_FALSE(alertsLogContains("bars for BADREPLY (alert basis)"));
    // A window without an engine has to take a good reply without failing. The fixture's engine,
    // which it was never given, must stay empty.
    AlertsWindow engineless(nullptr, nullptr);
    engineless.ingestAlertBars(symbol, QStringLiteral("1h"), fallingChartReply(3));
    EXPECT_TRUE(engine.getRecentBars(10, series).empty());
}

// -- dealer-book rules --

GammaReading callWallReading(int minute, double wall)
{
    // Minute 0 is dated 09:57, minute 1 09:58 and minute 2 09:59, each received a second later.
    // All three lie before the pinned 10:00, and each is newer than the one before.
    GammaReading reading;
    reading.symbol = QStringLiteral("ES");
    reading.asOfMs = kAlertsTenAm - 180000 + 60000 * int64_t(minute);
    reading.receivedMs = reading.asOfMs + 1000;
    reading.callWall = wall;
    return reading;
}

TEST_F(AlertsWindowRulesTest, CallWallRuleFiresOnTheThirdReadingWithItsDetail)
{
    // Book rules work on the readings passed in and need neither an engine nor a symbol bus.
    AlertsWindow window(nullptr, nullptr);
    QSignalSpy fired(window.model(), &AlertsModel::alertFired);
    AlertEntry rule = alertOn("ES", 0, 10);
    // Metric 2 watches the call wall, and the threshold of 10 is then a move in points, not a
    // price.
    rule.book_metric = 2;
    window.model()->addAlert(rule);
    window.model()->addAlert(alertOn("ES", 0, 1));  // a price alert is never a book rule
    // The first reading only sets the baseline of 6350. The second, at 6375, is 25 points away and
    // counts as the first confirmation, which is not enough to fire.
    for (int minute = 0; minute < 2; ++minute)
        window.evaluateBookAlerts(callWallReading(minute, minute == 0 ? 6350 : 6375));
    // New rows go to the top, so the price alert added last is row 0 and the book rule is row 1.
    const QString id = window.model()->entries()[1].id;
    EXPECT_EQ(window.model()->confirmCounts().value(id), 1);
    EXPECT_EQ(window.model()->bookStatus().value(QStringLiteral("ES")).state, 1);
    // The second confirmation fires the rule. The move is measured from the baseline and not from
    // the previous reading: 6377 - 6350 = 27.
    window.evaluateBookAlerts(callWallReading(2, 6377));
    ASSERT_EQ(fired.count(), 1);
    const AlertEntry carried = fired.at(0).at(0).value<AlertEntry>();
    EXPECT_EQ(carried.firedDetail, QStringLiteral("CALL WALL 6350.00 -> 6377.00  (+27.00 pts, 10.00 required)"));
    EXPECT_FALSE(carried.fired);
    // A book rule has no price to report, so the signal's second argument is 0.
    EXPECT_EQ(fired.at(0).at(1).toDouble(), 0.0);
    EXPECT_TRUE(alertsLogContains("Alert FIRED (book) — symbol=ES rule=ES call wall moves >= 10.00 pts detail=CALL WALL"));
    EXPECT_TRUE(window.model()->entries()[1].fired);
}

TEST_F(AlertsWindowRulesTest, ABookRuleInCooldownKeepsItsBaselineWhileTheBookMoves)
{
    AlertsWindow window(nullptr, nullptr);
    AlertEntry rule = alertOn("ES", 0, 10);
    rule.book_metric = 2;
    window.model()->addAlert(rule);
    window.evaluateBookAlerts(callWallReading(0, 6350));
    const QString id = window.model()->entries().front().id;
    // Set after the baseline exists and one minute ahead of the pinned clock, so both readings
    // that follow fall into the cooldown.
    window.model()->entryAt(0)->next_eligible_ms = kAlertsTenAm + 60000;
    // Moves of 40 and 50 points are both over the 10 required and would fire the rule outside the
    // cooldown. Here they neither count as confirmations nor shift the baseline.
    window.evaluateBookAlerts(callWallReading(1, 6390));
    window.evaluateBookAlerts(callWallReading(2, 6400));
    EXPECT_EQ(window.bookRuleStates().value(id).baseline, 6350.0);
    EXPECT_EQ(window.bookRuleStates().value(id).confirmingCount, 0);
    EXPECT_FALSE(window.model()->entries().front().fired);
}

TEST_F(AlertsWindowRulesTest, AnEditedBookRuleStartsAfresh)
{
    AlertsWindow window(nullptr, nullptr);
    AlertEntry rule = alertOn("ES", 0, 10);
    rule.book_metric = 2;
    window.model()->addAlert(rule);
    window.evaluateBookAlerts(callWallReading(0, 6350));
    const QString id = window.model()->entries().front().id;
    ASSERT_TRUE(window.bookRuleStates().contains(id));
    // This editor accepts at once, so the whole edit runs inside onEditSelected(). It dereferences
    // `editing`, which is set because a stored rule is being edited.
    window.setBookAlertEditor([](QWidget*, const AlertEntry* editing, const QString&,
                                 const AlertsWindow::AlertAccepted& accepted) {
        AlertEntry edited = *editing;
        edited.threshold = 20;
        accepted(edited);
    });
    // onEditSelected() acts on the table's selection, so a row has to be selected first.
    window.table()->selectRow(0);
    window.onEditSelected();
    EXPECT_EQ(window.model()->entries().front().threshold, 20.0);
    // The old baseline goes with the old rule. If it stayed, the next reading would be measured
    // from 6350 against the new threshold of 20.
    EXPECT_FALSE(window.bookRuleStates().contains(id));
}

TEST_F(AlertsWindowRulesTest, GammaPayloadReachesTheArmedRulesOfItsRoot)
{
    AlertsWindow window(nullptr, nullptr);
    AlertEntry rule = alertOn("ES", 0, 10);
    rule.book_metric = 2;
    window.model()->addAlert(rule);
    // Written with milliseconds and in UTC so that it parses back to exactly the same instant,
    // which the asOfMs check needs.
    const QString stamp = QDateTime::fromMSecsSinceEpoch(kAlertsTenAm - 2000, Qt::UTC).toString(Qt::ISODateWithMs);
    window.evaluateGammaPayload(QJsonObject{{"symbol", "ES"}, {"updatedAt", stamp}, {"callWall", 6400}}, kAlertsTenAm);
    EXPECT_EQ(window.bookRuleStates().value(window.model()->entries().front().id).baseline, 6400.0);
    const AlertBookStatus status = window.model()->bookStatus().value(QStringLiteral("ES"));
    EXPECT_EQ(status.state, 1);
    // The reading's age comes from the payload's own stamp and not from the time passed as the
    // second argument.
    EXPECT_EQ(status.asOfMs, kAlertsTenAm - 2000);
    // Another root's payload touches nothing.
    window.evaluateGammaPayload(QJsonObject{{"symbol", "NQ"}, {"updatedAt", stamp}, {"callWall", 9}}, kAlertsTenAm);
    EXPECT_EQ(window.bookRuleStates().value(window.model()->entries().front().id).baseline, 6400.0);
}

// -- new-rule forms --

// The dialog the window has open (shown without a nested loop), null when none is.
QDialog* openDialogOf(const QWidget& window)
{
    // A dialog that has been answered may still be a child of the window, so visibility decides
    // which one is open.
    for (QDialog* dialog : window.findChildren<QDialog*>()) {
        if (dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

TEST_F(AlertsWindowRulesTest, NewOnAnEmptySymbolBusOpensOnEsAndAThresholdOfZeroAddsNothing)
{
    SymbolBus bus;
    AlertsWindow window(nullptr, &bus);
    window.onNewAlert();
    QDialog* dialog = openDialogOf(window);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->findChild<QLineEdit*>(QStringLiteral("alertSymbol"))->text(), QStringLiteral("ES"));
    // The threshold is left at 0, which the window treats as no alert, even though the dialog was
    // accepted.
    dialog->accept();
    EXPECT_EQ(window.model()->rowCount(), 0);

    window.onNewAlert();
    // Looked up again, because each onNewAlert() is answered through the dialog that is open at
    // that time.
    dialog = openDialogOf(window);
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<QDoubleSpinBox*>(QStringLiteral("alertThreshold"))->setValue(5012.25);
    dialog->accept();
    ASSERT_EQ(window.model()->rowCount(), 1);
    EXPECT_EQ(window.model()->entries().front().symbol, QStringLiteral("ES"));
    EXPECT_EQ(window.model()->entries().front().threshold, 5012.25);
}

// A price alert edited in its dialog is stored on accept; a rejected dialog stores nothing.
TEST_F(AlertsWindowRulesTest, PriceAlertDialogStoresOnAcceptAndNothingOnReject)
{
    AlertsWindow window(nullptr, nullptr);
    // The rejected case comes first so that its expected row count is 0. After the accepted one,
    // the list would already hold a row.
    const struct {
        const char* name;
        bool accept;
        int rows;
    } cases[] = {{"rejected", false, 0}, {"accepted", true, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        window.onNewAlert();
        QDialog* dialog = openDialogOf(window);
        ASSERT_NE(dialog, nullptr);
        dialog->findChild<QDoubleSpinBox*>(QStringLiteral("alertThreshold"))->setValue(4100.5);
        c.accept ? dialog->accept() : dialog->reject();
        EXPECT_EQ(window.model()->rowCount(), c.rows);
    }
    // The edit form opens on the stored rule and writes back by id.
    window.table()->selectRow(0);
    window.onEditSelected();
    QDialog* dialog = openDialogOf(window);
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<QDoubleSpinBox*>(QStringLiteral("alertThreshold"))->setValue(4200.0);
    dialog->reject();
    EXPECT_EQ(window.model()->entries().front().threshold, 4100.5);
    // Opens on the same rule without a new selection: the rejected edit left the row selected.
    window.onEditSelected();
    dialog = openDialogOf(window);
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<QDoubleSpinBox*>(QStringLiteral("alertThreshold"))->setValue(4200.0);
    dialog->accept();
    // Still one row: the edit replaced the stored rule and did not add a second one.
    ASSERT_EQ(window.model()->rowCount(), 1);
    EXPECT_EQ(window.model()->entries().front().threshold, 4200.0);
}

TEST_F(AlertsWindowRulesTest, NewBookAlertOpensOnEsAndAddsAWatchedRule)
{
    SymbolBus bus;
    AlertsWindow window(nullptr, &bus);
    // The real dialog goes in through the same hook that the edit test fills with a stub.
    window.setBookAlertEditor(openBookAlertDialog);
    window.onNewBookAlert();
    QDialog* dialog = openDialogOf(window);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->findChild<QLineEdit*>(QStringLiteral("bookSymbol"))->text(), QStringLiteral("ES"));
    dialog->accept();
    ASSERT_EQ(window.model()->rowCount(), 1);
    // The dialog is accepted as it opened, giving metric 1 with a threshold of 0. Unlike a price
    // alert, a book rule with a zero threshold is kept.
    EXPECT_EQ(window.model()->entries().front().book_metric, 1);
    EXPECT_EQ(window.model()->entries().front().threshold, 0.0);
    // Listed in the book status before any reading.
    EXPECT_TRUE(window.model()->bookStatus().contains(QStringLiteral("ES")));
    // State 0 means that no reading has come in yet. After a reading it is 1, as the tests above
    // show.
    EXPECT_EQ(window.model()->bookStatus().value(QStringLiteral("ES")).state, 0);
}

TEST_F(AlertsWindowRulesTest, ConditionalRulesComeFromTheInstalledEditorAndNeedACondition)
{
    AlertsWindow window(nullptr, nullptr);
    // With no editor installed, the action adds nothing.
    window.onNewConditionalAlert();
    EXPECT_EQ(window.model()->rowCount(), 0);
    AlertEntry bare = alertOn("ES", 0, 0);
    // `bare` is captured by reference, so the condition given to it further down is what the
    // editor hands over on its next call.
    window.setConditionalAlertEditor(
        [&](QWidget*, const AlertEntry*, const QString&, const AlertsWindow::AlertAccepted& accepted) { accepted(bare); });
    window.onNewConditionalAlert();
    // An entry without conditions is refused even though the editor accepted it.
    EXPECT_EQ(window.model()->rowCount(), 0);
    bare.conditions = {priceCondition(0, 100)};
    window.onNewConditionalAlert();
    EXPECT_EQ(window.model()->rowCount(), 1);
}

} // namespace
} // namespace veltrane
