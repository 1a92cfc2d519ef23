// Price alerts against prints and, once a second, against the last bar of the engine's
// series; the fire sequence and its re-arm rule.
#include "AlertsTestSupport.h"

#include "services/SettingsBehind.h"

#include "alerts/AlertsWindow.h"
#include "engine/EngineHandle.h"
#include "ui/Fnv1a64.h"

#include <QSignalSpy>

#include <cmath>
#include <limits>

namespace veltrane {
namespace {

using namespace alerts_test;

// Both signal arguments are copied by value, so a test can compare the entry as it was emitted
// with the row as the model holds it afterwards.
struct PricesFiredAlert {
    AlertEntry entry;
    double price;
};

// Drives a real window by hand through prints, evaluateAlerts() and a set clock, and records each
// alertFired. Several tests call SetUp() again in mid-test: that replaces the window and empties
// fired_, so counts restart from zero with an empty model.
class AlertsPricesTest : public AlertsFixture {
protected:
    void SetUp() override
    {
        AlertsFixture::SetUp();
        // Cleared before the window is built, so that it cannot start from alerts an earlier test
        // left in the shared store.
        SnapshotStore::instance().clear();
        fired_.clear();
        // withEngine_ is read here and nowhere else, so a derived fixture has to set it before
        // this SetUp() runs.
        window_ = std::make_unique<AlertsWindow>(withEngine_ ? &engine_ : nullptr, nullptr);
        QObject::connect(window_->model(), &AlertsModel::alertFired,
                         [this](const AlertEntry& entry, double price) { fired_.push_back({entry, price}); });
    }
    void TearDown() override
    {
        // The window goes first, so it is no longer there when the series is emptied. Resetting an
        // already empty pointer does nothing, which lets a test body call TearDown() ahead of the
        // framework's own call.
        window_.reset();
        // Bars outlive the handle that ingested them: a temporary handle writes the series the
        // window reads through engine_. Without this, one test's close would reach the next. Only
        // ES is emptied, so a test that ingests another symbol must clear it too.
        EngineHandle().ingestBars(fnv1a64(QStringLiteral("ES")), {});
        AlertsFixture::TearDown();
    }

    AlertsModel& model() { return *window_->model(); }
    // Refers to the model's own entry and so shows its state after a fire. The model must hold at
    // least one alert.
    const AlertEntry& row0() { return model().entries().front(); }
    // Order matters: each accepted price becomes the previous price that the next one is compared
    // with for a crossing.
    void prints(const char* symbol, std::initializer_list<double> prices)
    {
        for (double price : prices)
            window_->onLiveTrade(QString::fromUtf8(symbol), price);
    }
    static void ingestClose(const char* symbol, double close)
    {
        EngineBar bar{};
        // The bar's time is in seconds while the test clock runs in milliseconds.
        bar.time = kAlertsTenAm / 1000;
        bar.open = bar.high = bar.low = bar.close = close;
        EngineHandle().ingestBars(fnv1a64(QString::fromUtf8(symbol)), {bar});
    }

    bool withEngine_ = false;
    EngineHandle engine_;
    std::unique_ptr<AlertsWindow> window_;
    std::vector<PricesFiredAlert> fired_;
};

TEST_F(AlertsPricesTest, ComparisonCodesOnPrints)
{
    struct Case {
        const char* name;
        int op;
        std::vector<double> prices;
        int fires;
    };
    // A crossing needs the previous price strictly beyond the threshold and the new one at or past
    // it: 99 then 100 crosses up, 100 then 101 does not. Above and Below include the threshold
    // itself and need no previous price.
    const Case cases[] = {
        {"crosses up needs a previous price", AlertEntry::CrossesUp, {101}, 0},
        {"crosses up from below", AlertEntry::CrossesUp, {99, 100}, 1},
        {"crosses up from the threshold", AlertEntry::CrossesUp, {100, 101}, 0},
        {"crosses down from above", AlertEntry::CrossesDown, {101, 100}, 1},
        {"crosses down from the threshold", AlertEntry::CrossesDown, {100, 99}, 0},
        {"above at the threshold", AlertEntry::Above, {100}, 1},
        {"above below it", AlertEntry::Above, {99.75}, 0},
        {"below at the threshold", AlertEntry::Below, {100}, 1},
        {"unknown op", 7, {50, 100, 150}, 0},
    };
    for (const Case& c : cases) {
        // A fresh window per case, otherwise the last price of one case would be the previous
        // price of the next.
        SetUp();
        model().addAlert(alertOn("ES", c.op, 100));
        for (double price : c.prices)
            window_->onLiveTrade(QStringLiteral("ES"), price);
        EXPECT_EQ(int(fired_.size()), c.fires) << c.name;
        TearDown();
    }
}

TEST_F(AlertsPricesTest, AFireIsLoggedAndCarriesTheEntryAsItWas)
{
    AlertEntry entry = alertOn("ES", AlertEntry::CrossesUp, 100);
    // An earlier fire, one minute before the test clock, makes the old and new stamps
    // distinguishable.
    entry.firedAtMs = kAlertsTenAm - 60000;
    model().addAlert(entry);
    prints("ES", {99, 100});
    ASSERT_EQ(fired_.size(), 1u);
    // The signal carries the entry from before the fire was stamped, so a receiver still sees the
    // previous firedAtMs; the row already has the new one.
    EXPECT_FALSE(fired_[0].entry.fired);
    EXPECT_EQ(fired_[0].entry.firedAtMs, kAlertsTenAm - 60000);
    EXPECT_EQ(fired_[0].price, 100);
    EXPECT_TRUE(row0().fired);
    EXPECT_EQ(row0().firedAtMs, kAlertsTenAm);
    EXPECT_TRUE(alertsLogContains("Alert FIRED (tick) — symbol=ES op=crosses ↑ threshold=100 price=100"));
    waitForSettingsBehind();
    ASSERT_EQ(model().fireLog().size(), 1);
}

TEST_F(AlertsPricesTest, OneShotFiresOnceAndACooldownRearms)
{
    model().addAlert(alertOn("ES", AlertEntry::Above, 100));
    prints("ES", {101, 102, 103});
    EXPECT_EQ(fired_.size(), 1u) << "one-shot";

    SetUp();
    AlertEntry cooled = alertOn("ES", AlertEntry::Above, 100);
    cooled.cooldown_secs = 30;
    model().addAlert(cooled);
    prints("ES", {101});
    ASSERT_EQ(fired_.size(), 1u);
    // With a cooldown the fire sets a time instead of the fired flag: 30 s becomes 30000 ms after
    // the fire. At 29999 ms the alert still waits, at 30000 ms it may fire again.
    EXPECT_EQ(row0().next_eligible_ms, kAlertsTenAm + 30000);
    EXPECT_FALSE(row0().fired);
    setDepthClockMs(kAlertsTenAm + 29999);
    prints("ES", {102});
    EXPECT_EQ(fired_.size(), 1u) << "cooling down";
    setDepthClockMs(kAlertsTenAm + 30000);
    prints("ES", {103});
    EXPECT_EQ(fired_.size(), 2u) << "eligible when next_eligible_ms <= now";
    EXPECT_EQ(row0().next_eligible_ms, kAlertsTenAm + 60000);

    // The once-a-second sweep clears a passed wait and leaves a running one.
    setDepthClockMs(kAlertsTenAm + 60000);
    // The wait ends exactly at this clock value, and an equal time counts as passed.
    window_->evaluateAlerts();
    EXPECT_EQ(row0().next_eligible_ms, 0);
}

TEST_F(AlertsPricesTest, PriceOnlyConditionChains)
{
    struct Case {
        const char* name;
        int comb;
        double price;
        bool fires;
    };
    const Case cases[] = {
        {"AND inside", AlertCondition::And, 103, true},
        {"AND above the band", AlertCondition::And, 106, false},
        {"OR above the band", AlertCondition::Or, 106, true},
    };
    for (const Case& c : cases) {
        SetUp();
        // The entry's own threshold of 0 is met by all three prices, so the AND case at 106 shows
        // that the conditions decide, not the threshold.
        AlertEntry rule = alertOn("ES", AlertEntry::Above, 0);
        // At 106 the first condition holds and the second fails, so AND gives false and OR gives
        // true.
        rule.conditions = {priceCondition(AlertEntry::Above, 100), priceCondition(AlertEntry::Below, 105, c.comb)};
        model().addAlert(rule);
        prints("ES", {c.price});
        EXPECT_EQ(!fired_.empty(), c.fires) << c.name;
        TearDown();
    }
    // Read left to right at 15, the failing last condition makes the whole chain false. If AND
    // bound tighter, the first condition alone, 15 against 10, would make it true.
    const std::vector<AlertCondition> chain = {priceCondition(0, 10), priceCondition(0, 20, AlertCondition::Or),
                                               priceCondition(1, 5)};
    EXPECT_FALSE(alertConditionChainHolds(chain, [](const AlertCondition&) { return 15.0; }))
        << "((A or B) and C) without precedence";
}

TEST_F(AlertsPricesTest, BookAndIndicatorRulesAreNeverTestedOnPrints)
{
    AlertEntry book = alertOn("ES", AlertEntry::Above, 1);
    book.book_metric = 2;
    AlertEntry rsi = alertOn("ES", AlertEntry::Above, 1);
    rsi.conditions = {priceCondition(AlertEntry::Above, 1), priceCondition(AlertEntry::Below, 100)};
    // One indicator condition keeps the whole rule away from prints, although its price condition
    // holds at 50.
    rsi.conditions[1].field = AlertCondition::Rsi14;
    model().addAlert(book);
    model().addAlert(rsi);
    prints("ES", {50, 60});
    EXPECT_TRUE(fired_.empty());
}

TEST_F(AlertsPricesTest, UnreadablePrintsAreIgnored)
{
    // A threshold this low would be met by 0 and -5, so only the rejection of the price itself can
    // keep the alert quiet.
    model().addAlert(alertOn("ES", AlertEntry::Above, -1e9));
    const double kNaN = std::numeric_limits<double>::quiet_NaN();
    const double kInf = std::numeric_limits<double>::infinity();
    for (double price : {0.0, -5.0, kNaN, kInf, -kInf})
        window_->onLiveTrade(QStringLiteral("ES"), price);
    window_->onLiveTrade(QString(), 5000);
    EXPECT_TRUE(fired_.empty());
    // A rejected print must not be remembered either, or it would serve as the previous price of a
    // later crossing.
    EXPECT_TRUE(window_->lastPrices.isEmpty());
}

TEST_F(AlertsPricesTest, ContractsOfTheAlertSymbolMatchAndKeepTheirOwnText)
{
    model().addAlert(alertOn("ES", AlertEntry::Above, 100));
    // 200 is well past the threshold, so only the symbol match holds the alert back. ESZ5 passes
    // as ES followed by a contract month and year.
    prints("ESTC", {200});
    EXPECT_TRUE(fired_.empty()) << "a bare prefix is another symbol";
    prints("ESZ5", {101});
    EXPECT_EQ(fired_.size(), 1u);
    EXPECT_TRUE(window_->lastPrices.contains(QStringLiteral("ESZ5")));
    EXPECT_FALSE(window_->lastPrices.contains(QStringLiteral("ES")));

    SetUp();
    prints("ES", {101});
    EXPECT_TRUE(window_->lastPrices.isEmpty()) << "no alerts: the print is not remembered";
}

class AlertsLastBarTest : public AlertsPricesTest {
protected:
    void SetUp() override
    {
        // Has to come before the base SetUp(), which chooses the engine pointer.
        withEngine_ = true;
        AlertsPricesTest::SetUp();
    }
};

TEST_F(AlertsLastBarTest, TheLastCloseFiresAPriceAlertWithoutPrints)
{
    model().addAlert(alertOn("ES", AlertEntry::Above, 100));
    ingestClose("ES", 105);
    window_->evaluateAlerts();
    ASSERT_EQ(fired_.size(), 1u);
    EXPECT_EQ(fired_[0].price, 105);
    EXPECT_TRUE(alertsLogContains("Alert FIRED — symbol=ES op=>= threshold=100 price=105 basis=last price"));
    // The close is remembered under the alert's symbol, just as a print would be.
    EXPECT_EQ(window_->lastPrices.value(QStringLiteral("ES")), 105);
}

TEST_F(AlertsLastBarTest, PrintsSpeakForTheirSymbolOnceTheyArrive)
{
    model().addAlert(alertOn("ES", AlertEntry::CrossesUp, 100));
    prints("ESZ5", {99});
    prints("ES", {99});
    ingestClose("ES", 105);
    window_->evaluateAlerts();
    EXPECT_TRUE(fired_.empty()) << "the daily close is not a crossing of the live price";
    // Had the sweep stored 105, the next print at 100 would come from above and not cross up; with
    // 99 kept, it does.
    EXPECT_EQ(window_->lastPrices.value(QStringLiteral("ES")), 99) << "the print's price stays";
    prints("ES", {100});
    EXPECT_EQ(fired_.size(), 1u);
}

TEST_F(AlertsLastBarTest, ASeriesWithoutBarsOrAnUnknownSymbolFiresNothing)
{
    model().addAlert(alertOn("NQ", AlertEntry::Above, 1));
    window_->evaluateAlerts();
    EXPECT_TRUE(fired_.empty());
    EXPECT_TRUE(window_->lastPrices.isEmpty());
}

TEST_F(AlertsPricesTest, WithoutAnEngineOnlyTheSweepRuns)
{
    AlertEntry waiting = alertOn("ES", AlertEntry::Above, 100);
    waiting.next_eligible_ms = kAlertsTenAm - 1;
    model().addAlert(waiting);
    // The close is in the shared series and meets the threshold, yet a window without an engine
    // does not read it.
    ingestClose("ES", 105);
    // Created after the alert is added, so it counts only what the sweep changes: the one row
    // whose wait ended a millisecond ago.
    QSignalSpy changes(&model(), &QAbstractItemModel::dataChanged);
    window_->evaluateAlerts();
    EXPECT_TRUE(fired_.empty());
    EXPECT_EQ(row0().next_eligible_ms, 0);
    EXPECT_EQ(changes.count(), 1);
}

} // namespace
} // namespace veltrane
