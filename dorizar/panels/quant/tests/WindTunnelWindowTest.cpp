#include "panels/quant/WindTunnelReport.h"
#include "panels/quant/WindTunnelWindow.h"

#include "marketdata/PanelDataFetcher.h"
#include "studies/StudyRegistry.h"
#include "studies/tests/WindTunnelFixtures.h"

#include "QuantTestSupport.h"
#include "PaintRecording.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QImage>
#include <QNetworkReply>
#include <QPainter>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace veltrane {
namespace {

using testing_support::rsiSpec;
using testing_support::seededWalkBars;

// 2026-03-02 00:00 UTC, a Monday.
constexpr qint64 kTunnelNowMs = 1'772'409'600'000;

// Describes a single study. The lists run in parallel, one entry per study, and seriesNames holds
// a further list with the names of that study's lines. The id 1 in the spec is the one the tests
// pass to setSetup().
WindTunnelWindow::StudyContext rsiContext()
{
    WindTunnelWindow::StudyContext context;
    context.specs = {rsiSpec(1)};
    context.labels = {QStringLiteral("RSI(14)")};
    context.seriesNames = {{QStringLiteral("RSI")}};
    context.onPricePane = {false};
    return context;
}

class WindTunnelWindowTest : public ::testing::Test {
protected:
    // Widgets need an application object, so this comes before a test builds its window.
    WindTunnelWindowTest() { testing_support::quantTestApp(); }
};

TEST_F(WindTunnelWindowTest, AFreshWindowWaitsToBeSetUp)
{
    WindTunnelWindow window;
    EXPECT_EQ(window.statusWord(), QStringLiteral("SET IT UP, THEN RUN"));
    // -1 stands for no outcome yet, which keeps it apart from a run that found 0 firings.
    EXPECT_EQ(window.firingCount(), -1);
    EXPECT_EQ(window.lookAheadChanged(), -1);
    EXPECT_TRUE(window.verdictName().isEmpty());
    EXPECT_EQ(window.lookbackChoices()->currentText(), QStringLiteral("13 weeks"));
    EXPECT_EQ(window.lookbackChoices()->currentData().toInt(), 13);
}

TEST_F(WindTunnelWindowTest, TheConditionSetsTheDirectionAndTheBoxesItNeeds)
{
    struct Case {
        int code;
        int directionBefore;
        int directionAfter;
        bool valueShown;
        bool secondShown;
    };
    // Conditions 0, 2 and 4 set direction index 0, and 1, 3 and 5 set index 1; their rows start
    // from the opposite one so that the change shows. Condition 6 keeps what was chosen, hence its
    // two rows. A value is needed for 0 and 1, a second line for 2 and 3, and neither for the
    // rest.
    const std::vector<Case> cases = {
        {0, 1, 0, true, false},  {1, 0, 1, true, false},  {2, 1, 0, false, true}, {3, 0, 1, false, true},
        {4, 1, 0, false, false}, {5, 0, 1, false, false}, {6, 1, 1, false, false}, {6, 0, 0, false, false},
    };
    WindTunnelWindow window;
    for (const Case& c : cases) {
        // Moves away from the tested condition first, since QComboBox reports no change when the
        // index stays the same. The direction is set after this detour, because the detour itself
        // may rewrite it.
        window.conditionChoices()->setCurrentIndex(c.code == 0 ? 6 : 0);
        window.directionChoices()->setCurrentIndex(c.directionBefore);
        window.conditionChoices()->setCurrentIndex(c.code);
        EXPECT_EQ(window.directionChoices()->currentIndex(), c.directionAfter) << "code " << c.code;
        // isHidden() and not isVisible(): the window is never shown, so isVisible() would be false
        // for all its children.
        EXPECT_EQ(!window.valueBox()->isHidden(), c.valueShown) << "code " << c.code;
        EXPECT_EQ(!window.secondLineChoices()->isHidden(), c.secondShown) << "code " << c.code;
    }
}

TEST_F(WindTunnelWindowTest, BindingToAChartPicksTheConditionFromTheStudysPane)
{
    ChartCanvasV3 chart(nullptr);
    const quint64 rsi = chart.addStudy(QStringLiteral("rsi"));
    const quint64 vwap = chart.addStudy(QStringLiteral("vwap"));
    // The studies get their frame before the window binds, as a study that has drawn nothing
    // cannot be tested.
    chart.prepareFrame();
    WindTunnelWindow window;
    window.bindChart(&chart, rsi);
    EXPECT_EQ(window.condition(), 0);
    EXPECT_DOUBLE_EQ(window.valueBox()->value(), 70) << "the highest of 70, 50 and 30";
    EXPECT_EQ(window.lineChoices()->currentText(), QStringLiteral("RSI"));
    EXPECT_EQ(window.statusWord(), QStringLiteral("SET IT UP, THEN RUN"));
    window.bindChart(&chart, vwap);
    EXPECT_EQ(window.condition(), 4) << "drawn over price";

    WindTunnelWindow::StudyContext unnamed = rsiContext();
    // Two lines without names must still be offered, each under the fallback word.
    unnamed.seriesNames = {{QString(), QString()}};
    window.setSetup(unnamed, 1, QStringLiteral("ES"), QStringLiteral("1m"));
    ASSERT_EQ(window.lineChoices()->count(), 2);
    EXPECT_EQ(window.lineChoices()->itemText(0), QStringLiteral("line"));
    // A new window carries no choice over from an earlier binding, so this shows the default for
    // the second line.
    WindTunnelWindow fresh;
    fresh.setSetup(unnamed, 1, QStringLiteral("ES"), QStringLiteral("1m"));
    EXPECT_EQ(fresh.secondLineChoices()->currentIndex(), 1) << "the other line when there are two";
}

TEST_F(WindTunnelWindowTest, RunChecksExplainAndKeepTheLastOutcome)
{
    const std::vector<studies::Bar> bars = seededWalkBars(3000, 21);
    WindTunnelWindow window;
    window.setSetup(rsiContext(), 1, QStringLiteral("ES"), QStringLiteral("1m"));
    // Bars handed in this way are used as they are, and the run needs no backend.
    window.setBars(bars);
    window.setControls(0, 0, 70, -1, true);
    window.validateSetup();
    ASSERT_EQ(window.runState(), 3);
    // Kept to compare with later runs over the same bars and settings, which must find the same
    // firings.
    const int firings = window.firingCount();

    struct Case {
        const char* name;
        std::function<void(WindTunnelWindow&)> arrange;
        QString message;
    };
    // On the heap because the last case destroys it in the middle of the test. The lambdas capture
    // the pointer by reference, and nothing may use it after that case, so the case has to stay
    // last.
    auto* chart = new ChartCanvasV3(nullptr);
    const quint64 rsi = chart->addStudy(QStringLiteral("rsi"));
    const std::vector<Case> cases = {
        {"daily bars",
         [&](WindTunnelWindow& w) { w.setSetup(rsiContext(), 1, QStringLiteral("ES"), QStringLiteral("1D")); },
         QStringLiteral("The wind tunnel runs on 1m, 5m, 15m, 30m, 1h and 4h bars. This chart is on 1D.")},
        {"study removed",
         [&](WindTunnelWindow& w) { w.setSetup(WindTunnelWindow::StudyContext{}, 1, QStringLiteral("ES"), QStringLiteral("1m")); },
         QStringLiteral("That study is no longer on the chart, or has drawn nothing yet.")},
        {"chart destroyed",
         [&](WindTunnelWindow& w) {
             // The window is bound first and loses its chart afterwards, so it has to notice the
             // destruction by itself and answer with a message.
             w.bindChart(chart, rsi);
             delete chart;
         },
         QStringLiteral("The chart this tunnel was opened on is gone. Open it again from a chart.")},
    };
    for (const Case& c : cases) {
        c.arrange(window);
        window.validateSetup();
        EXPECT_EQ(window.runState(), 4) << c.name;
        EXPECT_EQ(window.statusWord(), QStringLiteral("NO ANSWER")) << c.name;
        EXPECT_EQ(window.messageText(), c.message) << c.name;
        // A failed check must leave RUN usable, or the user could not try again.
        EXPECT_TRUE(window.runEnabled()) << c.name;
    }
    // Only a failed check before a run started keeps the outcome; a rebinding drops it.
    window.setSetup(rsiContext(), 1, QStringLiteral("ES"), QStringLiteral("1m"));
    window.setBars(bars);
    window.setControls(0, 0, 70, -1, true);
    window.validateSetup();
    EXPECT_EQ(window.firingCount(), firings);
    // Daily bars are refused before anything is computed, so the count from the run above is still
    // there.
    window.setSetup(rsiContext(), 1, QStringLiteral("ES"), QStringLiteral("1D"));
    window.validateSetup();
    EXPECT_EQ(window.firingCount(), firings) << "a failed check leaves the outcome";
}

TEST_F(WindTunnelWindowTest, RsiOverSeededBarsIsAnsweredAndJudged)
{
    WindTunnelWindow window;
    window.setSetup(rsiContext(), 1, QStringLiteral("ES"), QStringLiteral("1m"));
    window.setBars(seededWalkBars(25000, 4));
    window.setControls(0, 0, 70, -1, true);
    window.validateSetup();
    ASSERT_EQ(window.runState(), 3) << window.messageText().toStdString();
    EXPECT_EQ(window.statusWord(), QStringLiteral("%1 FIRINGS").arg(QLocale(QLocale::English).toString(window.firingCount())));
    EXPECT_GT(window.firingCount(), 0);
    // Which of the four verdicts the seeded walk earns is left open; the test asks that there is
    // one.
    EXPECT_TRUE(QStringList({"TooFew", "Beats", "Worse", "Noise"}).contains(window.verdictName()));
    // An RSI uses no later bars, so a firing comes out the same when the study is run again on the
    // history up to it.
    EXPECT_EQ(window.lookAheadChanged(), 0);
    EXPECT_EQ(window.setupText(), QStringLiteral("RSI crosses above 70 · read long"));

    // The study type has to be registered before the run, because the spec names it by its typeId
    // alone.
    testing_support::registerPeekNextCloseStudy();
    WindTunnelWindow::StudyContext peek = rsiContext();
    peek.specs[0].typeId = testing_support::PeekNextCloseStudy::kType;
    peek.seriesNames = {{QStringLiteral("Peek")}};
    // This study reads the close of the following bar. Cut the history at a firing and that bar is
    // gone, so the value differs there.
    window.setSetup(peek, 1, QStringLiteral("ES"), QStringLiteral("1m"));
    window.setBars(seededWalkBars(3000, 4));
    window.setControls(0, 5, 0, -1, true);
    window.validateSetup();
    ASSERT_EQ(window.runState(), 3);
    ASSERT_NE(window.currentOutcome(), nullptr);
    // Needed next to the equality below, which would also hold with 0 changed of 0 sampled.
    EXPECT_GE(window.lookAheadChanged(), 1);
    EXPECT_EQ(window.lookAheadChanged(), window.currentOutcome()->lookAheadSampled);
}

TEST_F(WindTunnelWindowTest, TheStatusCountIsGroupedInEnglish)
{
    auto out = std::make_shared<WindTunnelWindow::Outcome>();
    out->firings.resize(1234);
    WindTunnelWindow window;
    // Puts the outcome in place without a run. The second argument is the length of a bar in
    // seconds.
    window.showOutcomeForTest(out, 60);
    EXPECT_EQ(window.statusWord(), QStringLiteral("1,234 FIRINGS"));
}

TEST_F(WindTunnelWindowTest, AFiringIsReplayedFromHalfAnHourBeforeItsClose)
{
    WindTunnelWindow window;
    window.setSetup(rsiContext(), 1, QStringLiteral("ES"), QStringLiteral("1m"));
    window.setControls(0, 0, 70, -1, true);
    auto out = std::make_shared<WindTunnelWindow::Outcome>();
    const qint64 closed = 1'700'058'600; // 2023-11-15 14:30 UTC, 09:30 ET
    // Two firings two hours apart; the second value of each is the closing time in seconds, while
    // the replay works in milliseconds.
    out->firings = {{10, closed - 7200, 100, NAN, NAN, NAN}, {20, closed, 101, NAN, NAN, NAN}};
    window.showOutcomeForTest(out, 60);
    window.setClockForTests([] { return kTunnelNowMs; });
    QSignalSpy spy(&window, &WindTunnelWindow::replayRequested);
    EXPECT_TRUE(window.replayFiring(1));
    ASSERT_EQ(spy.size(), 1);
    EXPECT_EQ(spy[0][0].toString(), QStringLiteral("ES"));
    // The replay starts 30 minutes before the close and ends 61 minutes after it. The clock stands
    // years later here, so the end is not cut.
    EXPECT_EQ(spy[0][1].toLongLong(), closed * 1000 - 1'800'000);
    EXPECT_EQ(spy[0][2].toLongLong(), closed * 1000 + 3'660'000);
    // The time in the title is New York time: 14:30 UTC is 09:30 there in November.
    EXPECT_EQ(spy[0][3].toString(),
              QStringLiteral("WIND TUNNEL · RSI(14) · RSI crosses above 70 · read long · fired Wed 15 Nov 09:30"));
    // Now the clock stands one minute after the close, so the end is cut from 61 minutes to 1.
    window.setClockForTests([] { return 1'700'058'600'000 + 60'000; });
    EXPECT_TRUE(window.replayFiring(1));
    EXPECT_EQ(spy[1][2].toLongLong(), 1'700'058'600'000 + 60'000) << "never past the present";
    // With two firings the valid indexes are 0 and 1. Anything else returns false and emits
    // nothing, so the spy still holds two signals.
    EXPECT_FALSE(window.replayFiring(2));
    EXPECT_FALSE(window.replayFiring(-1));
    EXPECT_EQ(spy.size(), 2);
}

// Fetching recorded bars from the backend stand-in.
class WindTunnelFetchTest : public WindTunnelWindowTest {
protected:
    void SetUp() override { ASSERT_TRUE(backend.startStandinOnClock([] { return kTunnelNowMs; })); }

    // Replaces the fixture's window, so a reference from an earlier call is dead after the next
    // one. The clock is set before the setup, and the range requested later is counted back from
    // it.
    WindTunnelWindow& makeWindow(const QString& symbol, const QString& timeframe)
    {
        window = std::make_unique<WindTunnelWindow>();
        window->setClockForTests([] { return kTunnelNowMs; });
        window->setSetup(rsiContext(), 1, symbol, timeframe);
        window->setControls(0, 0, 70, -1, true);
        // Notes the wait that a retry asks for and runs the retry on the next turn of the event
        // loop, so a test with three retries does not wait for them.
        window->findChild<PanelDataFetcher*>()->setRetryScheduler(
            [](int delay, std::function<void()> action) {
                delays.push_back(delay);
                QTimer::singleShot(0, action);
            });
        return *window;
    }

    bool waitUntilSettled() const
    {
        // Keeps the event loop running until the state is no longer 1, and gives up after 30
        // seconds with false.
        return QTest::qWaitFor([&] { return window->runState() != 1; }, 30000);
    }

    QList<standin::HttpRequest> chartRequests() { return backend.requestsTo(QStringLiteral("/api/chart")); }

    // Builds one bar as the backend sends it, with high and low 1 away from the close. Without a
    // source the key is left out altogether, which is not the same as an empty one. The time is a
    // double, as JSON numbers are, and that holds even milliseconds exactly.
    static QJsonObject row(qint64 time, double close, const char* source = nullptr)
    {
        QJsonObject r{{"time", double(time)}, {"open", close}, {"high", close + 1}, {"low", close - 1}, {"close", close}};
        if (source != nullptr)
            r.insert(QStringLiteral("source"), QLatin1String(source));
        return r;
    }

    static standin::HttpReply rows(const QJsonArray& ohlc, const QJsonObject& extra = {})
    {
        QJsonObject body = extra;
        body.insert(QStringLiteral("ohlc"), ohlc);
        return standin::HttpReply::json(200, body);
    }

    // Static because the scheduler's lambda captures nothing. It therefore lives on between tests
    // and has to be cleared before its content is compared.
    static inline std::vector<int> delays;
    testing_support::StandinOnLoopback backend;
    std::unique_ptr<WindTunnelWindow> window;
};

TEST_F(WindTunnelFetchTest, EachAnswerIsParsedAndTheBarsAssembledOffTheGuiThread)
{
    WindTunnelWindow& w = makeWindow(QStringLiteral("ES"), QStringLiteral("5m"));
    // Seen right after the window's own handling of each answer.
    QList<int> statesAtAnswers;
    // Qt calls slots in the order they were connected, and the window connected its own first, so
    // this lambda sees the state that the window left behind.
    QObject::connect(w.findChild<PanelDataFetcher*>(), &PanelDataFetcher::fetched, &w,
                     [&] { statesAtAnswers.append(w.runState()); });
    w.validateSetup();
    ASSERT_TRUE(waitUntilSettled());
    ASSERT_EQ(w.runState(), 3) << w.messageText().toStdString();
    // One entry for each of the two ranges. Were the last answer handled completely inside its
    // slot, the second entry would no longer be 1.
    EXPECT_EQ(statesAtAnswers, (QList<int>{1, 1})) << "the last answer is still being read when its handler returns";
    ASSERT_NE(w.heldBars(), nullptr);
    EXPECT_FALSE(w.heldBars()->empty());
}

TEST_F(WindTunnelFetchTest, ThirteenWeeksOfFiveMinuteBarsAreReadInTwoRangesNewestFirst)
{
    WindTunnelWindow& w = makeWindow(QStringLiteral("ES"), QStringLiteral("5m"));
    w.validateSetup();
    EXPECT_EQ(w.statusWord(), QStringLiteral("READING TAPE 1 OF 2"));
    w.validateSetup(); // RUN while reading does nothing
    EXPECT_FALSE(w.runEnabled());
    ASSERT_TRUE(waitUntilSettled());
    const QList<standin::HttpRequest> requests = chartRequests();
    ASSERT_EQ(requests.size(), 2);
    const qint64 end = kTunnelNowMs / 1000;
    // 13 weeks are 7,862,400 seconds or 91 days. One request covers at most 5,184,000 seconds, 60
    // days, so the newest 60 days come first and the remaining 31 after them.
    const qint64 start = end - 13 * 604'800;
    const std::vector<std::pair<qint64, qint64>> expected = {{end - 5'184'000, end}, {start, end - 5'184'000}};
    for (int i = 0; i < 2; ++i) {
        const QUrlQuery q = requests[i].query();
        EXPECT_EQ(q.queryItemValue(QStringLiteral("symbol")), QStringLiteral("ES"));
        EXPECT_EQ(q.queryItemValue(QStringLiteral("resolution")), QStringLiteral("5m"));
        EXPECT_EQ(q.queryItemValue(QStringLiteral("from")).toLongLong(), expected[size_t(i)].first) << i;
        EXPECT_EQ(q.queryItemValue(QStringLiteral("to")).toLongLong(), expected[size_t(i)].second) << i;
    }
    ASSERT_EQ(w.runState(), 3) << w.messageText().toStdString();
    ASSERT_NE(w.heldBars(), nullptr);
    // The start belongs to the range and the end does not, so a bar on the border of the two
    // requests is not taken twice.
    for (const studies::Bar& bar : *w.heldBars())
        ASSERT_TRUE(bar.time >= start && bar.time < end);

    // Again within the quarter hour with the same settings: no request.
    w.validateSetup();
    EXPECT_EQ(chartRequests().size(), 2);
    EXPECT_EQ(w.runState(), 3);
}

TEST_F(WindTunnelFetchTest, RowsAreCleanedBeforeTheRun)
{
    // One 4-week range of 1h bars; every row scripted.
    WindTunnelWindow& w = makeWindow(QStringLiteral("ES"), QStringLiteral("1h"));
    // The first entry is four weeks, short enough at 1h to need a single request, so the one
    // scripted reply answers the whole fetch.
    w.lookbackChoices()->setCurrentIndex(0);
    const qint64 to = kTunnelNowMs / 1000;
    const qint64 from = to - 4 * 604'800;
    QJsonArray ohlc;
    // This row has to go before the start of the first-hand tape is looked for. If it counted, the
    // tape would begin before from, and the vendor row at from would be left out like the one at
    // 300.
    ohlc.append(row(from - 3600, 5000, "trades"));          // before the range
    ohlc.append(row(to, 5000, "trades"));                    // at its end: not taken
    ohlc.append(row(from, 5000));                            // vendor, older than the first-hand tape
    // A bar with an open of 0 is no valid price and is dropped.
    ohlc.append(QJsonObject{{"time", double(from + 3600)}, {"open", 0}, {"high", 1}, {"low", 1}, {"close", 1}});
    ohlc.append(row((from + 7200) * 1000, 5000, "trades"));  // milliseconds
    ohlc.append(row(from + 7200, 6000, "trades"));           // repeated time: the first stays
    // 600 hourly rows stay within the 672 hours of four weeks. The vendor row at 300 lies inside
    // the first-hand tape and is left out.
    for (int i = 3; i < 600; ++i)
        ohlc.append(row(from + 3600 * i, 5000 + (i % 7), i == 300 ? "vendor" : "trades"));
    backend.standin().queueReply(QStringLiteral("/api/chart"), rows(ohlc));
    w.validateSetup();
    ASSERT_TRUE(waitUntilSettled());
    ASSERT_NE(w.heldBars(), nullptr);
    const std::vector<studies::Bar>& bars = *w.heldBars();
    ASSERT_EQ(bars.size(), 598u); // from, from + 2h, then 3 .. 599 less the vendor row at 300
    EXPECT_EQ(bars[0].time, from);
    EXPECT_EQ(bars[1].time, from + 7200);
    EXPECT_DOUBLE_EQ(bars[1].close, 5000);
    // Counts the vendor row at 300 alone; the rows dropped for range, price or repeated time are
    // not part of it.
    EXPECT_EQ(w.barsLeftOutCount(), 1);
    EXPECT_EQ(w.runState(), 3) << w.messageText().toStdString();
}

TEST_F(WindTunnelFetchTest, FailuresOfTheFetchSayWhatCameBack)
{
    struct Case {
        const char* name;
        std::function<void(standin::BackendStandin&, qint64 from)> script;
        QString message;
    };
    const std::vector<Case> cases = {
        {"too few bars",
         [](standin::BackendStandin& b, qint64 from) {
             QJsonArray ohlc;
             // The scripted rows are valid and in range, so 499 is the number that arrives, and it
             // is refused as too few.
             for (int i = 0; i < 499; ++i)
                 ohlc.append(row(from + 3600 * i, 5000, "trades"));
             b.queueReply(QStringLiteral("/api/chart"), rows(ohlc));
         },
         QStringLiteral("Only 499 recorded bars came back for ES 1h. That is too few to test on.")},
        {"every attempt 503",
         [](standin::BackendStandin& b, qint64) {
             for (int i = 0; i < 4; ++i)
                 b.queueReply(QStringLiteral("/api/chart"), standin::HttpReply::error(503, QStringLiteral("busy")));
         },
         QStringLiteral("Couldn't read the recorded bars (503). Try RUN again.")},
        {"not JSON", [](standin::BackendStandin& b, qint64) {
             // The status is 200, so this is not a failed request; a body that cannot be parsed
             // counts as no bars.
             b.queueReply(QStringLiteral("/api/chart"), {200, {}, "<html>", 0, -1});
         },
         QStringLiteral("Only 0 recorded bars came back for ES 1h. That is too few to test on.")},
    };
    for (const Case& c : cases) {
        // The delays are shared between cases and tests, so they start empty here.
        delays.clear();
        WindTunnelWindow& w = makeWindow(QStringLiteral("ES"), QStringLiteral("1h"));
        w.lookbackChoices()->setCurrentIndex(0);
        c.script(backend.standin(), kTunnelNowMs / 1000 - 4 * 604'800);
        const qsizetype before = chartRequests().size();
        w.validateSetup();
        ASSERT_TRUE(waitUntilSettled()) << c.name;
        EXPECT_EQ(w.runState(), 4) << c.name;
        EXPECT_EQ(w.messageText(), c.message) << c.name;
        EXPECT_TRUE(w.cacheKeyText().isEmpty()) << c.name;
        if (c.message.contains(QStringLiteral("503"))) {
            // Each wait is 450 ms longer than the one before.
            EXPECT_EQ(delays, (std::vector<int>{900, 1350, 1800})) << c.name;
            EXPECT_EQ(chartRequests().size(), before + 4) << c.name;
        }
        // Nothing held for reuse: the next RUN asks again.
        const qsizetype afterFirst = chartRequests().size();
        w.validateSetup();
        ASSERT_TRUE(waitUntilSettled());
        EXPECT_GT(chartRequests().size(), afterFirst) << c.name;
    }
}

TEST_F(WindTunnelFetchTest, CryptoPerpetualsAreAskedForInTheBackendsForm)
{
    WindTunnelWindow& w = makeWindow(QStringLiteral("BTC-PERP"), QStringLiteral("4h"));
    w.lookbackChoices()->setCurrentIndex(0);
    w.validateSetup();
    ASSERT_TRUE(waitUntilSettled());
    ASSERT_FALSE(chartRequests().isEmpty());
    EXPECT_EQ(chartRequests().first().query().queryItemValue(QStringLiteral("symbol")), QStringLiteral("BTC-USD"));
}

TEST_F(WindTunnelFetchTest, RebindingDuringAFetchGivesTheRunUp)
{
    // A local, so it is destroyed before the fixture's window, which is still bound to it when the
    // test body ends.
    ChartCanvasV3 chart(nullptr);
    const quint64 rsi = chart.addStudy(QStringLiteral("rsi"));
    // 13 weeks of 5m bars take two requests, so one has not been sent yet when the rebinding
    // comes.
    WindTunnelWindow& w = makeWindow(QStringLiteral("ES"), QStringLiteral("5m"));
    w.validateSetup();
    ASSERT_EQ(w.runState(), 1);
    auto* fetcher = w.findChild<PanelDataFetcher*>();
    QSignalSpy answered(fetcher, &PanelDataFetcher::fetched);
    QSignalSpy failed(fetcher, &PanelDataFetcher::failed);
    w.bindChart(&chart, rsi);
    EXPECT_EQ(w.runState(), 0);
    EXPECT_TRUE(w.runEnabled());
    // The window hears the answer before the spies do.
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered.size() + failed.size() > 0; }, 30000));
    EXPECT_EQ(w.runState(), 0) << "the pending answer is ignored";
    const QList<QNetworkReply*> replies = fetcher->findChildren<QNetworkReply*>();
    // A reply still running would be the request for the second range. An empty list passes as
    // well, which covers replies already deleted.
    EXPECT_TRUE(std::all_of(replies.cbegin(), replies.cend(), [](const QNetworkReply* r) { return r->isFinished(); }))
        << "no further range is asked for";
}

// The painted report.
class WindTunnelReportTest : public WindTunnelWindowTest {
protected:
    // Builds an outcome by hand with one firing per minute, so firing i closed at 1'700'000'000 +
    // 60 * i. Index 1 of the statistics is the 15-bar horizon, the one the banner reports.
    static std::shared_ptr<WindTunnelWindow::Outcome> outcomeWith(int firings)
    {
        auto out = std::make_shared<WindTunnelWindow::Outcome>();
        out->scoredBars = 1000;
        out->scoredFrom = 1'700'000'000;
        out->scoredTo = 1'700'060'000;
        for (int i = 0; i < firings; ++i)
            out->firings.push_back({uint64_t(i), 1'700'000'000 + 60 * i, 100.0 + i, 1, 2, 3});
        out->firingStats[1].count = firings;
        return out;
    }

    // The report's own texts: the cached picture hides them from a widget render. The
    // tests that paint make the probe itself, so the call reaches a real ReportProbe.
    struct ReportProbe : WindTunnelWindow {
        using WindTunnelWindow::paintContent;
    };

    static QStringList paint(ReportProbe& window, int width, int height)
    {
        // Painting also records where the rows of the firing list lie, so the window gets the
        // painted size first and later clicks fit the picture.
        window.resize(width, height);
        testing_support::TextKeepingDevice device(QSize(width, height));
        QPainter painter(&device);
        window.paintContent(painter, QRect(0, 0, width, height));
        return device.texts();
    }
};

TEST_F(WindTunnelReportTest, NoticesStandInForAReport)
{
    ReportProbe window;
    const QStringList idle = paint(window, 900, 700);
    EXPECT_TRUE(idle.join(' ').contains(QStringLiteral("Pick the line and the moment it fires, then RUN.")));

    // An outcome with no firings is still an outcome and gets a notice other than that of a window
    // that has not run.
    window.showOutcomeForTest(outcomeWith(0), 60);
    const QString never = paint(window, 900, 700).join(' ');
    EXPECT_TRUE(never.contains(QStringLiteral("It never fired on these bars. Check the line and the value it has to cross.")));
}

TEST_F(WindTunnelReportTest, TooFewFiringsGetNoVerdictWord)
{
    auto out = outcomeWith(29);
    // The interval from 0.5 to 1.5 lies wholly above the mean of all bars, 0.1. The result would
    // be called better if the count allowed it, so the count alone decides here.
    out->allBarStats[1].mean = 0.1;
    out->firingStats[1].ciLow = 0.5;
    out->firingStats[1].ciHigh = 1.5;
    EXPECT_EQ(windTunnelBannerText(*out), QStringLiteral("+15 BARS: 29 separate firings, too few to judge (it takes 30)"));
    EXPECT_EQ(windTunnelBannerFill(*out), QColor(20, 22, 26));
    WindTunnelWindow window;
    window.showOutcomeForTest(out, 60);
    QImage image(900, 700, QImage::Format_ARGB32);
    window.resize(900, 700);
    window.render(&image);
    bool bannerFilled = false;
    // Looks down one column for the banner's fill, so the test does not depend on the exact height
    // at which the banner starts.
    for (int y = 52; y < 200 && !bannerFilled; ++y)
        bannerFilled = image.pixelColor(12, y) == QColor(20, 22, 26);
    EXPECT_TRUE(bannerFilled);
    // One more firing reaches the limit of 30, and the same figures now get their verdict and
    // another fill.
    out->firingStats[1].count = 30;
    EXPECT_TRUE(windTunnelBannerText(*out).endsWith(QStringLiteral(" · BETTER THAN ALL BARS")));
    EXPECT_EQ(windTunnelBannerFill(*out), QColor(15, 34, 61));
}

TEST_F(WindTunnelReportTest, LookAheadLineAndFooterLength)
{
    auto out = outcomeWith(5);
    // lookAheadChanged is still 0 here, so all five samples agree.
    out->lookAheadSampled = 5;
    EXPECT_EQ(windTunnelLookAheadText(*out),
              QStringLiteral("LOOK-AHEAD CHECK: 5 of 5 sampled firings came out the same on only the bars up to them."));
    out->lookAheadChanged = 2;
    EXPECT_TRUE(windTunnelLookAheadText(*out).startsWith(QStringLiteral("LOOK-AHEAD: 2 of 5 sampled firings came out different")));
    // Two changed firings remain set from above, but with nothing sampled that count is not
    // reported.
    out->lookAheadSampled = 0;
    EXPECT_EQ(windTunnelLookAheadText(*out), QStringLiteral("LOOK-AHEAD CHECK: no firing could be re-run on its own history."));
    struct Case {
        int seconds;
        const char* length;
    };
    // 15 bars of 300 seconds are 75 minutes. At 1800 seconds the text stays in minutes, 450 and
    // not 7.5 hours; hour bars are given in hours.
    for (const Case& c : {Case{300, "the 15-bar horizon is 75 minutes."}, Case{1800, "the 15-bar horizon is 450 minutes."},
                          Case{3600, "the 15-bar horizon is 15 hours."}})
        EXPECT_TRUE(windTunnelFooterText(c.seconds).contains(QLatin1String(c.length))) << c.seconds;

    ReportProbe window;
    // The bar length passed here is what reaches the footer of the painted report.
    window.showOutcomeForTest(outcomeWith(5), 300);
    EXPECT_TRUE(paint(window, 900, 700).join(' ').contains(QStringLiteral("75 minutes")));
}

TEST_F(WindTunnelReportTest, TheFiringListScrollsNewestFirstAndClicksReplay)
{
    ReportProbe window;
    window.showOutcomeForTest(outcomeWith(100), 60);
    window.resize(900, 700);
    paint(window, 900, 700);
    const int visible = int(window.firingRowRects().size());
    ASSERT_GT(visible, 0);
    // Height that leaves room for exactly 10 rows.
    const int rowsTop = window.firingRowRects().front().top();
    const int height = rowsTop + 10 * 15 + 44;
    // 100 firings with 10 rows in view can be scrolled by 90 at most, so 95 is cut back. With the
    // newest 90 passed over, the rows show firings 9 down to 0.
    window.setFiringScroll(95);
    paint(window, 900, height);
    EXPECT_EQ(window.firingScroll(), 90);
    EXPECT_EQ(window.firingRowIndexes(), (std::vector<int>{9, 8, 7, 6, 5, 4, 3, 2, 1, 0}));

    QSignalSpy spy(&window, &WindTunnelWindow::replayRequested);
    // The third row from the top shows firing 7, which closed 420 seconds after the first. The row
    // rectangles come from the second paint; those of the first belong to another scroll position.
    QTest::mouseClick(&window, Qt::LeftButton, {}, window.firingRowRects()[2].center());
    ASSERT_EQ(spy.size(), 1);
    EXPECT_EQ(spy[0][1].toLongLong(), (1'700'000'000 + 60 * 7) * 1000LL - 1'800'000);
}

TEST_F(WindTunnelReportTest, SmallFormats)
{
    EXPECT_EQ(percentText(0.5234), QStringLiteral("52.3%"));
    // Values without a number, NaN as well as infinity, are shown as a dash.
    EXPECT_EQ(percentText(NAN), QString::fromUtf8("—"));
    EXPECT_EQ(twoDecimalsText(INFINITY), QString::fromUtf8("—"));
    // The double nearest to 1.005 lies slightly below it, so two decimals give 1.00 and not 1.01.
    EXPECT_EQ(twoDecimalsText(1.005), QStringLiteral("1.00"));
    EXPECT_EQ(englishInteger(12345), QStringLiteral("12,345"));
}

} // namespace
} // namespace veltrane
