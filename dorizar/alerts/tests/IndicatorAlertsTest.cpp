// Indicator alerts as pure functions: operands, the condition chain over job bars, the
// basis series and the backend request, chart replies, the evaluation key.
#include "AlertStudyFixtures.h"

#include "AlertsRulesTestApp.h"

#include "alerts/IndicatorAlerts.h"
#include "marketdata/PanelComputeSlot.h"
#include "ui/Fnv1a64.h"

#include <QSignalSpy>
#include <QThread>
#include <QUrlQuery>

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

// `count` bars whose closes step by `step` from 100, volume 10.
std::vector<EngineBar> indicatorBars(int count, double step = 1.0, double volume = 10.0)
{
    std::vector<EngineBar> bars;
    for (int i = 0; i < count; ++i) {
        const double close = 100.0 + step * i;
        // High and low lie one point either side of the close, so the typical price (high + low +
        // close) / 3 equals the close.
        bars.push_back(EngineBar{1700000000 + 60 * i, close, close + 1, close - 1, close, volume, 0, 0});
    }
    return bars;
}

// Fields used here: 0 price, 1 RSI, 2 VWAP, 3 volume, 4 a study. Op 0 is >= and op 1 is <=. A comb
// of 0 joins the condition to the chain with AND, 1 with OR.
AlertCondition indicatorCondition(int field, int op, double value, int comb = 0)
{
    AlertCondition condition;
    condition.field = field;
    condition.op = op;
    condition.value = value;
    condition.comb = comb;
    return condition;
}

IndicatorJob indicatorJob(std::vector<AlertCondition> conditions, std::vector<EngineBar> bars)
{
    // Fixed alert id and key; a test that runs several jobs has to overwrite both to tell the
    // verdicts apart.
    IndicatorJob job;
    job.alertId = QStringLiteral("a1");
    job.evaluationKey = QStringLiteral("k1");
    job.conditions = std::move(conditions);
    job.bars = std::move(bars);
    return job;
}

TEST(IndicatorAlertsTest, RulesHoldOnlyWhenEveryOperandCanBeComputed)
{
    // The study conditions refer to a study by id, so the fixture studies have to be registered
    // before any job is evaluated.
    test::registerAlertTestStudies();
    AlertCondition study = indicatorCondition(4, 0, 0.0);
    study.studyTypeId = QString::fromLatin1(test::kTripleStudyId);
    AlertCondition nanStudy = study;
    // Output 2 of the same study ends in NaN, which counts as an operand that cannot be computed.
    nanStudy.studyOutput = 2;
    // Falling closes: RSI 0.
    const struct {
        const char* name;
        std::vector<AlertCondition> conditions;
        std::vector<EngineBar> bars;
        // RSI needs 15 bars because 14 changes need one more close. In the OR case the last close
        // is 145, so the price side is true, yet the job does not hold: one operand that cannot be
        // computed fails the whole chain. Zero volume is different, as VWAP then is a computed 0.
        bool holds;
    } cases[] = {
        {"RSI <= 30 on 14 bars is not computed", {indicatorCondition(1, 1, 30)}, indicatorBars(14, -1), false},
        {"RSI <= 30 on 15 falling bars holds", {indicatorCondition(1, 1, 30)}, indicatorBars(15, -1), true},
        {"RSI >= 70 OR Price >= 100 on 10 bars never fires",
         {indicatorCondition(1, 0, 70), indicatorCondition(0, 0, 100, 1)}, indicatorBars(10, 5), false},
        {"VWAP over zero volume is 0", {indicatorCondition(2, 1, 1)}, indicatorBars(5, 1, 0.0), true},
        {"VWAP needs five bars", {indicatorCondition(2, 1, 1e9)}, indicatorBars(4), false},
        {"volume of the last bar", {indicatorCondition(3, 0, 10)}, indicatorBars(3), true},
        {"chain without precedence: (A or B) and C",
         {indicatorCondition(0, 0, 1e9), indicatorCondition(0, 0, 0, 1), indicatorCondition(0, 1, 50)},
         indicatorBars(3), false},
        {"a study that resolves", {study}, indicatorBars(20), true},
        {"a study whose last value is NaN", {nanStudy}, indicatorBars(20), false},
        {"no conditions hold", {}, indicatorBars(1), true},
        {"no bars never hold", {}, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The starting -1 shows that the price is written even when the job does not hold. With no
        // bars there is no last close to compare, so that case skips the check.
        double price = -1;
        EXPECT_EQ(evaluateIndicatorJob(indicatorJob(c.conditions, c.bars), &price), c.holds);
        if (!c.bars.empty()) {
            EXPECT_EQ(price, c.bars.back().close);
        }
    }
}

TEST(IndicatorAlertsTest, WilderRsiAndVwapValues)
{
    // Sixteen bars give fifteen changes: fourteen fill the RSI's first averages and the fifteenth
    // exercises the smoothing.
    std::vector<EngineBar> bars = indicatorBars(16, 1.0);
    bars[15].close = bars[14].close - 2.0;  // one loss after fourteen gains of 1
    const std::vector<studies::Bar> studyBars = studyBarsFromEngineBars(bars);
    bool available = false;
    // The first averages are gain 1 and loss 0. The last change, from 114 to 112, smooths them to
    // (1 * 13 + 0) / 14 and (0 * 13 + 2) / 14, so the RSI is 100 - 100 / 7.5, about 86.67.
    const double gain = 13.0 / 14.0;
    const double loss = 2.0 / 14.0;
    EXPECT_DOUBLE_EQ(conditionFieldValue(indicatorCondition(1, 0, 0), studyBars, 0, 0.25, &available),
                     100.0 - 100.0 / (1.0 + gain / loss));
    EXPECT_TRUE(available);
    std::vector<EngineBar> weighted = indicatorBars(6, 0.0);
    weighted[5] = EngineBar{0, 0, 12, 6, 9, 30, 0, 0};  // typical price 9
    // Six bars go in but only four of the flat ones are weighed, because VWAP covers the last five
    // bars: (4000 + 270) / 70 = 61.
    const double vwap = (4 * 100.0 * 10 + 9 * 30.0) / (4 * 10 + 30.0);
    EXPECT_DOUBLE_EQ(conditionFieldValue(indicatorCondition(2, 0, 0), studyBarsFromEngineBars(weighted), 0, 0.25, &available), vwap);
}

TEST(IndicatorAlertsTest, RunKeepsJobOrderAndOnlyHoldingJobs)
{
    std::vector<IndicatorJob> jobs;
    for (int i = 0; i < 4; ++i) {
        // Even jobs ask for a price of at least 0 and hold; odd ones ask for 1e9 and fail. Each
        // job has one bar more than the last, so the closing price shows which job a verdict came
        // from.
        IndicatorJob job = indicatorJob({indicatorCondition(0, 0, i % 2 == 0 ? 0 : 1e9)}, indicatorBars(3 + i));
        job.alertId = QString::number(i);
        job.evaluationKey = QStringLiteral("key") + QString::number(i);
        jobs.push_back(job);
    }
    const IndicatorVerdicts verdicts = runIndicatorJobs(jobs);
    // Stops the test here on a wrong count, since the lines below index both verdicts.
    ASSERT_EQ(verdicts.size(), 2u);
    EXPECT_EQ(verdicts[0].alertId, QStringLiteral("0"));
    EXPECT_EQ(verdicts[0].evaluationKey, QStringLiteral("key0"));
    // Job 0 has 3 bars and closes at 102; job 2 has 5 and closes at 104.
    EXPECT_EQ(verdicts[0].price, 102.0);
    EXPECT_EQ(verdicts[1].alertId, QStringLiteral("2"));
    EXPECT_EQ(verdicts[1].price, 104.0);
}

TEST(IndicatorAlertsTest, JobsRunOnARealPoolThreadAndComeBackTyped)
{
    // Signals from a pool thread reach this one through the event loop, which needs a Qt
    // application object.
    test::alertsRulesApp();
    WorkspaceBuildService pool(false);
    ASSERT_FALSE(pool.runsInline());
    PanelComputeSlot<IndicatorVerdicts> slot;
    std::shared_ptr<IndicatorVerdicts> delivered;
    // The pool hands every result over as shared_ptr<void>; the slot matches it by token and gives
    // it back with its type.
    QObject::connect(&pool, &WorkspaceBuildService::built, &pool, [&](qulonglong token, std::shared_ptr<void> result) {
        slot.deliver(token, result, [&](std::shared_ptr<IndicatorVerdicts> verdicts) { delivered = std::move(verdicts); });
    });
    std::vector<IndicatorJob> jobs{indicatorJob({indicatorCondition(1, 1, 30)}, indicatorBars(30, -1))};
    QThread* ranOn = nullptr;
    // The jobs are moved into the closure, so the worker reads its own copy and shares no bars
    // with this thread.
    slot.submit(pool, [&ranOn, jobs = std::move(jobs)] {
        ranOn = QThread::currentThread();
        return std::make_shared<IndicatorVerdicts>(runIndicatorJobs(jobs));
    });
    QSignalSpy built(&pool, &WorkspaceBuildService::built);
    // Waiting runs this thread's event loop for up to five seconds. The handler above was
    // connected before the spy, so it has filled in the delivered verdicts by the time the wait
    // succeeds.
    ASSERT_TRUE(built.wait(5000));
    ASSERT_TRUE(delivered);
    ASSERT_EQ(delivered->size(), 1u);
    EXPECT_EQ(delivered->front().alertId, QStringLiteral("a1"));
    EXPECT_NE(ranOn, QThread::currentThread());
    EXPECT_FALSE(slot.isPending());
}

TEST(IndicatorAlertsTest, BasisSeriesHistoryAndServedSymbols)
{
    const QChar us(0x1F);
    // Daily and empty timeframes hash the bare symbol; another timeframe is hashed together with a
    // marker and the symbol, set apart by the 0x1F separator, so its id differs from the daily
    // one.
    EXPECT_EQ(alertSeriesId(QStringLiteral("ES"), QStringLiteral("1D")), fnv1a64(QStringLiteral("ES")));
    EXPECT_EQ(alertSeriesId(QStringLiteral("ES"), QString()), fnv1a64(QStringLiteral("ES")));
    EXPECT_EQ(alertSeriesId(QStringLiteral("BTCUSDT"), QStringLiteral("1m")),
              fnv1a64(us + QStringLiteral("ALRT") + us + QStringLiteral("1m") + us + QStringLiteral("BTCUSDT")));
    const std::pair<const char*, int> days[] = {{"1m", 3},   {"5m", 10}, {"15m", 25}, {"30m", 46}, {"1h", 130},
                                                {"4h", 400}, {"1D", 0},  {"1H", 0},   {"2h", 0},   {"", 0}};
    // The names are case-sensitive: 1h asks for 130 days while 1H, like daily and unknown
    // timeframes, gives 0.
    for (const auto& [timeframe, expected] : days)
        EXPECT_EQ(alertHistoryDays(QString::fromLatin1(timeframe)), expected) << timeframe;
    const std::pair<const char*, bool> intraday[] = {{"DXY", false}, {" dxy ", false}, {"10Y", false}, {"GLD", false},
                                                     {"WTI", false}, {"ES", true},     {"DXYZ", true}};
    // Symbols are trimmed and compared without case, but as a whole: DXYZ stays intraday although
    // it begins with DXY.
    for (const auto& [symbol, expected] : intraday)
        EXPECT_EQ(isIntradaySymbol(QString::fromLatin1(symbol)), expected) << symbol;
}

TEST(IndicatorAlertsTest, ChartPathEncodesEveryValueAndRefusesControlBytes)
{
    // The pair is renamed for the backend, BTCUSDT to BTC-USD, and the 3 days are what
    // alertHistoryDays gives for 1m.
    const QString path = alertChartPath(QStringLiteral("BTCUSDT"), QStringLiteral("1m"));
    EXPECT_EQ(path, QStringLiteral("/api/chart?symbol=BTC-USD&resolution=1m&days=3"));
    // A typed symbol cannot add or change query items.
    const QString hostile = alertChartPath(QStringLiteral("ES&days=9"), QStringLiteral("5m"));
    // Parsing the query back, as a server would, shows the typed ampersand stayed inside the
    // symbol; the only days item is the 10 that belongs to 5m.
    const QUrlQuery query(hostile.mid(hostile.indexOf(u'?') + 1));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("symbol"), QUrl::FullyDecoded), QStringLiteral("ES&days=9"));
    EXPECT_EQ(query.allQueryItemValues(QStringLiteral("days")), QStringList{QStringLiteral("10")});
    // A line break in either argument gives an empty path instead of an encoded one, so callers
    // have to check for empty.
    EXPECT_TRUE(alertChartPath(QStringLiteral("ES\n"), QStringLiteral("5m")).isEmpty());
    EXPECT_TRUE(alertChartPath(QStringLiteral("ES"), QStringLiteral("5m\r")).isEmpty());
}

TEST(IndicatorAlertsTest, ChartRepliesKeepOnlyUsableBars)
{
    const struct {
        const char* name;
        const char* body;
        size_t bars;
        int skipped;
    } cases[] = {
        {"two good bars", R"({"ohlc":[{"time":60.9,"open":1,"high":2,"low":1,"close":2,"volume":5},)"
                          R"({"time":120,"open":2,"high":3,"low":2,"close":3}]})", 2, 0},
        {"an array body", R"([{"time":60,"open":1,"high":1,"low":1,"close":1}])", 0, 0},
        {"no ohlc", R"({"bars":[]})", 0, 0},
        {"ohlc not an array", R"({"ohlc":{}})", 0, 0},
        {"not JSON", "<html>", 0, 0},
        {"elements that are not objects, zero time, zero close, text price, negative volume",
         R"({"ohlc":[7,{"time":0,"open":1,"high":1,"low":1,"close":1},{"time":60,"open":1,"high":1,"low":1,"close":0},)"
         R"({"time":60,"open":"1","high":1,"low":1,"close":1},{"time":60,"open":1,"high":1,"low":1,"close":1,"volume":-1},)"
         R"({"time":60,"open":1,"high":1,"low":1,"close":1}]})", 1, 5},
        {"an empty object", "{}", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts at -1 so that a reply refused as a whole must still write its 0.
        int skipped = -1;
        const std::vector<EngineBar> bars = alertBarsFromChartReply(QByteArray(c.body), &skipped);
        EXPECT_EQ(bars.size(), c.bars);
        // Skipped counts elements of the ohlc array only. In the mixed case five of six are
        // dropped and the last is kept, though it has no volume: a missing volume is accepted, a
        // negative one is not.
        EXPECT_EQ(skipped, c.skipped);
    }
    const std::vector<EngineBar> bars = alertBarsFromChartReply(
        R"({"ohlc":[{"time":60.9,"open":1,"high":2,"low":0.5,"close":1.5,"volume":5}]})");
    ASSERT_EQ(bars.size(), 1u);
    // Fractional seconds are cut off, not rounded: 60.9 becomes 60.
    EXPECT_EQ(bars[0].time, 60);
    EXPECT_EQ(bars[0].low, 0.5);
    EXPECT_EQ(bars[0].volume, 5.0);
    EXPECT_EQ(bars[0].aux1, 0.0);
}

TEST(IndicatorAlertsTest, EvaluationKeyFollowsTheRuleContentOnly)
{
    AlertEntry base;
    base.symbol = QStringLiteral("ES");
    base.timeframe = QStringLiteral("5m");
    base.threshold = 0.1;
    base.conditions = {indicatorCondition(1, 1, 30)};
    const QString key = alertEvaluationKey(base);
    // Strings carry their length in front, as in 2:ES, so a separator typed into a symbol cannot
    // imitate another field. Numbers have 17 significant digits, enough for two different doubles
    // to never print alike.
    EXPECT_EQ(key, QStringLiteral("2:ES|2:5m|0|0.10000000000000001;1,1,30,0,0,0:|"));

    // Applies one edit to a fresh copy of the base rule, so the edits do not add up.
    const auto changed = [&](auto edit) {
        AlertEntry entry = base;
        edit(entry);
        return alertEvaluationKey(entry) != key;
    };
    // These edits change what is evaluated, so each has to give a new key.
    EXPECT_TRUE(changed([](AlertEntry& e) { e.conditions[0].value = 31; }));
    EXPECT_TRUE(changed([](AlertEntry& e) { e.timeframe = QStringLiteral("1m"); }));
    EXPECT_TRUE(changed([](AlertEntry& e) { e.conditions[0].studyTypeId = QStringLiteral("rsi"); }));
    EXPECT_TRUE(changed([](AlertEntry& e) { e.conditions.push_back(AlertCondition{}); }));
    // Notes, arming, cooldown and the study's label do not affect whether the conditions hold, so
    // the key has to stay the same.
    EXPECT_FALSE(changed([](AlertEntry& e) { e.note = QStringLiteral("new note"); }));
    EXPECT_FALSE(changed([](AlertEntry& e) { e.armed = false; e.cooldown_secs = 60; }));
    EXPECT_FALSE(changed([](AlertEntry& e) { e.conditions[0].studyLabel = QStringLiteral("RSI"); }));
}

} // namespace
} // namespace veltrane
