// A press on the legend's buttons: which action it asks of the chart, and the eye's flip of
// the study's visibility in the list.
#include "charts/ChartStudyLegendRows.h"
#include "ChartOwnerFixture.h"
#include "studies/ChartStudyList.h"
#include "studies/StudyRegistry.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace veltrane {
namespace {

constexpr char kLegendPressOverlayType[] = "test.chart.legendpress.overlay";
constexpr char kLegendPressPaneType[] = "test.chart.legendpress.pane";

// One template gives both kinds of study the legend tells apart: false draws on the price pane and
// gets a legend row, true has its own pane and gets a title. Each kind needs its own type id,
// since the registry looks studies up by it.
template <bool OwnPane>
class LegendPressStudy final : public studies::Study {
public:
    std::string typeId() const override { return OwnPane ? kLegendPressPaneType : kLegendPressOverlayType; }
    std::string displayName() const override { return OwnPane ? "Osc" : "Flat"; }
    bool ownPane() const override { return OwnPane; }
    std::vector<studies::InputSpec> inputs() const override { return {}; }
    void compute(const studies::StudyContext&, uint64_t, studies::StudyOutput& out) override { out.clear(); }
};

void legendPressRegister()
{
    // Registered once per process; the fixture is built anew for each test and calls this again.
    static const bool registered = [] {
        auto& registry = studies::StudyRegistry::instance();
        registry.registerStudy({kLegendPressOverlayType, "Flat", "Test",
                                [] { return std::make_unique<LegendPressStudy<false>>(); }, true},
                               false);
        registry.registerStudy({kLegendPressPaneType, "Osc", "Test",
                                [] { return std::make_unique<LegendPressStudy<true>>(); }, true},
                               false);
        return true;
    }();
    (void)registered;
}

// Each action a press called, worded.
struct LegendPressLog {
    std::vector<std::string> asks;
    // The callbacks are listed in the order of the Actions members: settings, visibility, remove,
    // pane move. They hold a pointer to this log, so the log has to live through the press.
    // Visibility carries no id, because the list has been changed by then when there is one.
    ChartStudyLegendRows::Actions actions()
    {
        return {[this](quint64 id, QPoint global) {
                    asks.push_back("settings " + std::to_string(id) + " at " + std::to_string(global.x()));
                },
                [this] { asks.push_back("visibility"); },
                [this](quint64 id) { asks.push_back("remove " + std::to_string(id)); },
                [this](quint64 id, int step) {
                    asks.push_back("pane " + std::to_string(id) + " by " + std::to_string(step));
                }};
    }
};

class ChartStudyLegendPressTest : public ::testing::Test {
public:
    // Builds one price-pane study and two pane studies. The ids are kept because the expected
    // answers name them.
    ChartStudyLegendPressTest()
    {
        testing_support::chartTestApp();
        legendPressRegister();
        in.plot = {0, 0, 600, 300};
        overlay = list.add(QString::fromLatin1(kLegendPressOverlayType));
        // No compute runs here, so the legend text is put in by hand.
        list.entry(overlay)->legend = "SMA 20";
        upper = list.add(QString::fromLatin1(kLegendPressPaneType));
        lower = list.add(QString::fromLatin1(kLegendPressPaneType));
    }

    // The rows laid out with the pointer at (20, y): the price study's row sits below the
    // data box, at y 114, while the pointer is in the plot.
    void pointAt(float y)
    {
        in.crosshairX = 20;
        in.crosshairY = int(y);
        // The panes stand under each other at 200 to 250 and 250 to 300. Laying out again is what
        // refreshes the hits, so a press has to follow the pointAt of its own case.
        rows.layout(list, {{upper, 200, 50}, {lower, 250, 50}}, in);
    }

    template <typename Range>
    static float middle(const Range& r)
    {
        return float(r.x0 + r.x1) / 2;
    }

    ChartStudyList list;
    ChartStudyLegendRows::Inputs in;
    ChartStudyLegendRows rows;
    quint64 overlay = 0;
    quint64 upper = 0;
    quint64 lower = 0;
};

TEST_F(ChartStudyLegendPressTest, EachButtonAsksItsActionOfTheStudyUnderIt)
{
    // The press point and the expected answer are functions because the hit areas exist only after
    // the layout for that case's pointer, and the ids belong to the fixture.
    struct Case {
        const char* name;
        float pointerY;
        // The press point from the laid-out hits.
        std::function<QPointF(const ChartStudyLegendPressTest&)> at;
        bool taken;
        std::function<std::vector<std::string>(const ChartStudyLegendPressTest&)> asks;
    };
    // Halfway down the hovered row, so a press there depends on x alone.
    const auto rowY = [](const ChartStudyLegendPressTest& t) {
        return (t.rows.rowHits().front().top + t.rows.rowHits().front().bottom) / 2;
    };
    const std::vector<Case> cases = {
        {"the gear", 114,
         [rowY](const ChartStudyLegendPressTest& t) {
             return QPointF(middle(t.rows.rowHits().front().gear), rowY(t));
         },
         true,
         [](const ChartStudyLegendPressTest& t) {
             // 900 is the x of the global point given to press, not of the point inside the chart,
             // so the settings dialog can be placed on the screen.
             return std::vector<std::string>{"settings " + std::to_string(t.overlay) + " at 900"};
         }},
        {"the cross", 114,
         [rowY](const ChartStudyLegendPressTest& t) {
             return QPointF(middle(t.rows.rowHits().front().remove), rowY(t));
         },
         true,
         [](const ChartStudyLegendPressTest& t) {
             return std::vector<std::string>{"remove " + std::to_string(t.overlay)};
         }},
        {"the upper pane's down chevron", 205,
         [](const ChartStudyLegendPressTest& t) { return QPointF(middle(t.rows.paneTitleHits().front().down), 205); },
         true,
         [](const ChartStudyLegendPressTest& t) {
             // Steps count downwards: 1 moves the pane one place down, -1 one place up.
             return std::vector<std::string>{"pane " + std::to_string(t.upper) + " by 1"};
         }},
        {"the lower pane's up chevron", 255,
         [](const ChartStudyLegendPressTest& t) { return QPointF(middle(t.rows.paneTitleHits().front().up), 255); },
         true,
         [](const ChartStudyLegendPressTest& t) {
             return std::vector<std::string>{"pane " + std::to_string(t.lower) + " by -1"};
         }},
        {"the row's text", 114,
         [rowY](const ChartStudyLegendPressTest& t) { return QPointF(t.rows.rows().front().x + 2, rowY(t)); }, false,
         [](const ChartStudyLegendPressTest&) { return std::vector<std::string>{}; }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        pointAt(k.pointerY);
        // The panes begin at y 200, so a pointer above that needs a row hit and one below it a
        // title hit. The press points below read the front of that list, which must not be empty.
        ASSERT_FALSE(k.pointerY < 200 ? rows.rowHits().isEmpty() : rows.paneTitleHits().isEmpty());
        LegendPressLog log;
        // The answer tells whether a button took the press. On the row's text it is false and no
        // action is called.
        EXPECT_EQ(rows.press(k.at(*this), QPoint(900, 40), &list, log.actions()), k.taken);
        EXPECT_EQ(log.asks, k.asks(*this));
        // The cross merely asks: the log removes nothing, so the study is still listed and can be
        // looked up here and in the cases that follow.
        EXPECT_TRUE(list.entry(overlay)->visible) << "only the eye flips the visibility";
    }
}

TEST_F(ChartStudyLegendPressTest, TheEyeFlipsTheStudysVisibilityInTheListAndSaysSo)
{
    pointAt(114);
    ASSERT_FALSE(rows.rowHits().isEmpty());
    // A copy, so the eye's position stays put whatever the presses do to the rows.
    const ChartLegendRowHit hit = rows.rowHits().front();
    const QPointF eye(middle(hit.eye), (hit.top + hit.bottom) / 2);
    // The expected state after each press: the study starts visible, the first press hides it and
    // the second shows it again. The rows are not laid out in between, so the same hit serves
    // both.
    for (const bool visible : {false, true}) {
        LegendPressLog log;
        EXPECT_TRUE(rows.press(eye, QPoint(), &list, log.actions()));
        // The list is changed by press itself; the action only reports it.
        EXPECT_EQ(list.entry(overlay)->visible, visible);
        EXPECT_EQ(log.asks, std::vector<std::string>{"visibility"});
    }
    LegendPressLog log;
    // There is nothing to flip, yet the action is still asked, so a caller cannot take it as proof
    // of a change.
    EXPECT_TRUE(rows.press(eye, QPoint(), nullptr, log.actions())) << "without a list the press is still taken";
    EXPECT_EQ(log.asks, std::vector<std::string>{"visibility"});
}

} // namespace
} // namespace veltrane
