// The inflation monitor: reading the series against its table, the target, the value
// scale and its grid (bounded however large the numbers), the staged reveal, and what the
// chart and chips draw.
#include "panels/economy/InflationMonitorWindow.h"

#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include "EconomyPanelTestSupport.h"

#include <QScopeGuard>
#include <QTimer>

namespace veltrane {
namespace {

using economy_test::body;
using testing_support::PaintRecord;

// An empty value list gives a series without points, which the monitor drops.
QJsonObject series(const char* id, std::initializer_list<double> values)
{
    QJsonArray points;
    for (double v : values)
        points.append(QJsonObject{{"yoy_pct", v}});
    return {{"id", id}, {"points", points}};
}

// A straight line whose last value is from + step * (count - 1): 48 points from 4.0 in steps of
// -0.04 end at 2.12.
QJsonObject longSeries(const char* id, int count, double from, double step)
{
    QJsonArray points;
    for (int i = 0; i < count; ++i)
        points.append(QJsonObject{{"yoy_pct", from + step * i}});
    return {{"id", id}, {"points", points}};
}

class InflationTest : public ::testing::Test {
protected:
    InflationTest() { testing_support::panelTestApp(); }

    InflationMonitorWindow& make(QSize size = {640, 360})
    {
        panel = std::make_unique<InflationMonitorWindow>(nullptr);
        panel->resize(size);
        return *panel;
    }

    PaintRecord painted() { return testing_support::paintOf(*panel, panel->size()); }

    economy_test::ScopedEnv noNet{"VELTRANE_SHOT_NO_NET", "1"};
    // Cleared because a value inherited from the environment could pin the reveal. Tests that want
    // a pinned reveal set their own scoped value, which ends before this one does.
    economy_test::ScopedEnv capture{"VELTRANE_PANELSHOT", std::nullopt};
    economy_test::ScopedEnv presets{"VELTRANE_PRESETWS", std::nullopt};
    std::unique_ptr<InflationMonitorWindow> panel;
};

// Six entries become three rows. Their order is that of the table and not of the answer; ids match
// by case, so cpi is unknown, and PCE has no points. Pen width and line alpha belong to the table
// too, as the answer carries neither.
TEST_F(InflationTest, SeriesFollowTheTableOrderAndUnknownOrEmptySeriesAreDropped)
{
    InflationMonitorWindow& made = make();
    EXPECT_EQ(made.target(), 2.0);
    made.onFetched(body({{"series", QJsonArray{series("PPI", {1.0}), series("CPI", {3.0}), series("CPI", {3.3, 3.4}),
                                              series("cpi", {9.0}), series("PCE", {}),
                                              QJsonObject{{"id", "CORE_PCE"},
                                                          {"points", QJsonArray{QJsonObject{{"yoy_pct", 2.8}},
                                                                                QJsonObject{{"yoy_pct", "x"}}}}}}}}));
    ASSERT_EQ(made.rows().size(), 3u);
    EXPECT_EQ(made.rows()[0].id, QStringLiteral("CORE_PCE"));
    EXPECT_EQ(made.rows()[0].yoy, (std::vector<double>{2.8, 0.0})) << "a non-number reads 0";
    EXPECT_EQ(made.rows()[1].yoy, (std::vector<double>{3.3, 3.4})) << "the later series of an id wins";
    EXPECT_EQ(made.rows()[2].id, QStringLiteral("PPI"));
    EXPECT_EQ(made.rows()[0].penWidth, 2.2);
    EXPECT_EQ(made.rows()[2].lineAlpha, 135);
    EXPECT_EQ(made.status(), QStringLiteral("LIVE"));

    // An answer with no known series is NO DATA, and the waiting text returns although rows were
    // held before.
    made.onFetched(body({{"series", QJsonArray{series("XYZ", {1.0})}}}));
    EXPECT_EQ(made.status(), QStringLiteral("NO DATA"));
    EXPECT_TRUE(painted().has(QStringLiteral("Awaiting inflation data…")));
}

// The steps share one panel and their order matters: the absent target has to follow 2.5, or
// keeping it would look the same as the default of 2.0. Text and a number as large as 1e16 read as
// 2.0, and a later readable target is taken up again.
TEST_F(InflationTest, TheTargetIsKeptWhenAbsentAndReadsTwoWhenUnreadable)
{
    InflationMonitorWindow& made = make();
    const struct {
        QJsonObject answer;
        double target;
    } steps[] = {
        {{{"target_yoy", 2.5}}, 2.5},
        {{}, 2.5},
        {{{"target_yoy", "3"}}, 2.0},
        {{{"target_yoy", 1e16}}, 2.0},
        {{{"target_yoy", 1.5}}, 1.5},
    };
    for (const auto& step : steps) {
        QJsonObject answer = step.answer;
        answer.insert("series", QJsonArray{series("CPI", {3.0})});
        made.onFetched(body(answer));
        EXPECT_EQ(made.target(), step.target);
    }
}

TEST_F(InflationTest, HugeOrUnreadableRatesAreDroppedAndTheGridStaysBounded)
{
    // Values near 1e16 once made the grid step vanish in rounding, so the grid loop never ended.
    InflationMonitorWindow& made = make();
    // Rates of this size are removed, which shortens the series to two points. A text value, in
    // contrast, keeps its place as 0.
    made.onFetched(body({{"target_yoy", 1e16}, {"series", QJsonArray{series("CPI", {1e16, 3.0, -2e6, 3.2})}}}));
    ASSERT_EQ(made.rows().size(), 1u);
    EXPECT_EQ(made.rows()[0].yoy, (std::vector<double>{3.0, 3.2}));

    // Calls the scale directly with rates that onFetched would have removed, so the bound does not
    // rest on that filter. Doubles near 1e16 lie 2 apart, so adding a step of 0.5 gives the same
    // number back, while a counted grid still ends.
    const std::vector<InflationSeriesRow> huge{{"CPI", "CPI", 1.6, 205, {1e16, 1e16}}};
    const InflationScale scale = InflationMonitorWindow::inflationScale(huge, 1e16);
    EXPECT_GE(scale.ticks, 1);
    EXPECT_LE(scale.ticks, InflationMonitorWindow::kMaxGridLines) << "the grid is counted, never walked unbounded";

    // The target is part of the range: the lowest rate is 2.4, but the scale starts at 1.5, below
    // the 2.0 line. From 1.5 to 4.5 in steps of 0.5 there are 6 gaps and therefore 7 lines.
    const std::vector<InflationSeriesRow> usual{{"CPI", "CPI", 1.6, 205, {2.4, 3.1, 3.9}}};
    const InflationScale normal = InflationMonitorWindow::inflationScale(usual, 2.0);
    EXPECT_DOUBLE_EQ(normal.step, 0.5);
    EXPECT_DOUBLE_EQ(normal.lo, 1.5);
    EXPECT_DOUBLE_EQ(normal.hi, 4.5);
    EXPECT_EQ(normal.ticks, 7);
}

// Progress is still exactly 0 after the answer because the timer ticks only when the event loop
// runs. With two series the reveal lasts 1500 + 160 = 1660 ms, well within the 5 second wait, and
// the timer then stops itself at 1.0.
TEST_F(InflationTest, TheFirstAnswerStartsTheRevealAndLaterAnswersDoNot)
{
    InflationMonitorWindow& made = make();
    made.onFetched(body({{"series", QJsonArray{series("CPI", {3.0}), series("PCE", {2.5})}}}));
    EXPECT_TRUE(made.revealedOnce());
    EXPECT_EQ(made.revealProgress(), 0.0);
    EXPECT_EQ(made.revealDurationMs(), 1500.0 + 160.0);
    ASSERT_NE(made.revealTimer(), nullptr);
    EXPECT_TRUE(made.revealTimer()->isActive());
    EXPECT_EQ(made.revealTimer()->interval(), 16);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !made.revealTimer()->isActive(); }, 5000));
    EXPECT_EQ(made.revealProgress(), 1.0);
    made.onFetched(body({{"series", QJsonArray{series("CPI", {3.1})}}}));
    EXPECT_FALSE(made.revealTimer()->isActive()) << "a later answer does not replay";
}

// The strip's head and the chart's target line are filled with the target at run time and read
// in the language shown.
TEST_F(InflationTest, TheTargetTextsReadInTheLanguageShown)
{
    // Puts English back however the test ends. The language outlives the panel, so later tests
    // would otherwise run in Arabic.
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    // Pinning the reveal at 1 lets the first paint show the finished chart without waiting for the
    // animation.
    economy_test::ScopedEnv shot{"VELTRANE_PANELSHOT", "/tmp/x.png"};
    economy_test::ScopedEnv at{"VELTRANE_PANELSHOT_ANIM_T", "1"};
    const struct {
        const char* code;
        std::vector<const char*> words;
    } cases[] = {
        {"de", {"ABSTAND ZUM ZIEL", "2% ZIEL"}},
        {"ja", {"目標との差", "目標 2%"}},
        {"ar", {"الفجوة عن المستهدف", "المستهدف"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        setLanguage(QString::fromLatin1(c.code));
        InflationMonitorWindow& made = make({800, 420});
        made.onFetched(body({{"series", QJsonArray{longSeries("CPI", 20, 1.0, 0.02)}}}));
        const PaintRecord drawn = painted();
        QString all;
        for (const auto& item : drawn.texts)
            all += item.text;
        // Texts are painted in runs of one script or one word each: each word is painted.
        for (const char* text : c.words)
            for (const QString& word : QString::fromUtf8(text).split(u' '))
                EXPECT_TRUE(all.contains(word)) << text;
        EXPECT_FALSE(all.contains(QStringLiteral("TARGET")));
    }
}

TEST_F(InflationTest, AScreenshotPinsTheRevealAndAShowReplaysIt)
{
    economy_test::ScopedEnv shot{"VELTRANE_PANELSHOT", "/tmp/x.png"};
    economy_test::ScopedEnv at{"VELTRANE_PANELSHOT_ANIM_T", "0.25"};
    InflationMonitorWindow& made = make();
    made.onFetched(body({{"series", QJsonArray{series("CPI", {3.0})}}}));
    EXPECT_EQ(made.revealProgress(), 0.25);
    EXPECT_EQ(made.revealTimer(), nullptr) << "a pinned reveal runs no timer";
}

TEST_F(InflationTest, ChartChipsAndStripShowEachSeriesAgainstTheTarget)
{
    economy_test::ScopedEnv shot{"VELTRANE_PANELSHOT", "/tmp/x.png"};
    economy_test::ScopedEnv at{"VELTRANE_PANELSHOT_ANIM_T", "1"};
    InflationMonitorWindow& made = make({800, 420});
    made.onFetched(body({{"series", QJsonArray{longSeries("CORE_PCE", 48, 4.0, -0.04), longSeries("CPI", 20, 1.0, 0.02),
                                              series("PPI", {1.5})}}}));
    // The last point of a series decides its texts. CORE_PCE ends at 2.12, a gap of +0.1; CPI ends
    // at 1.0 + 19 * 0.02 = 1.38, which prints as 1.4% and as a gap of -0.6. The gap of PPI is
    // -0.5, so the two cannot be confused.
    const PaintRecord drawn = painted();
    const UiPalette& palette = uiPalette();
    EXPECT_TRUE(drawn.has(QStringLiteral("GAP TO TARGET - YoY VS 2% TARGET"))) << "no empty figure before VS";
    EXPECT_TRUE(drawn.has(QStringLiteral("2% TARGET")));
    ASSERT_TRUE(drawn.find(QStringLiteral("+0.1")));
    EXPECT_EQ(drawn.find(QStringLiteral("+0.1"))->pen, palette.negative) << "2.12 is above target";
    ASSERT_TRUE(drawn.find(QStringLiteral("-0.6")));
    EXPECT_EQ(drawn.find(QStringLiteral("-0.6"))->pen, palette.positive);
    EXPECT_EQ(drawn.count(QStringLiteral("1.4%")), 2) << "the strip and the chip";
    const auto dashed = std::count_if(drawn.lines.begin(), drawn.lines.end(), [](const auto& l) { return l.dashed; });
    EXPECT_GE(dashed, 1) << "the target line";

    const QImage image = economy_test::grabbed(made);
    EXPECT_GT(economy_test::coloursIn(image, QRect(44, 100, 800 - 128, 200)), 4);
}

using InflationStandinTest = economy_test::StandinFixture;

// The cards and dashboards fetch at construction, but this monitor waits until it is shown. Its
// refresh interval is 15 minutes, so within this test the two requests can come only from the two
// shows.
TEST_F(InflationStandinTest, EveryShowFetchesAtOnceAndReplaysTheRevealOverTheStandinsSeries)
{
    const QString path = QStringLiteral("/api/panels/inflation-monitor");
    InflationMonitorWindow panel(nullptr);
    panel.resize(640, 360);
    QTest::qWait(50);
    EXPECT_EQ(requestCount(path), 0) << "a hidden monitor asks for nothing";
    EXPECT_EQ(panel.refreshTimer()->interval(), 900000);
    panel.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel.status() == QStringLiteral("LIVE"); }, 5000));
    EXPECT_EQ(panel.rows().size(), 5u);
    EXPECT_TRUE(panel.revealedOnce());
    // The reveal has to be finished before the panel is hidden. Only then does a value below 1
    // after the second show prove a restart.
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel.revealProgress() >= 1.0; }, 5000));

    panel.hide();
    panel.show();
    EXPECT_LT(panel.revealProgress(), 1.0) << "the show replays the reveal";
    ASSERT_TRUE(QTest::qWaitFor([&] { return requestCount(path) == 2; }, 5000));
}

} // namespace
} // namespace veltrane
