/*
 * Checks where a chart puts things: study panes, the ladder and profile, the automatic price
 * range, and the frame layout of a whole chart canvas. The first groups call the layout functions
 * directly with numbers and compare rectangles and ranges. The fixture at the end builds a real
 * canvas, loads a bar series, and reads the result from the canvas's parts. There a layout has to
 * run after each change of size, bars or zoom before the geometry and the visible bars reflect it.
 * Drags are simulated with mouse events so that a held price range comes about as it does in use.
 */
#include "ChartOwnerFixture.h"

#include "charts/ChartCanvasV3.h"
#include "charts/ChartFrameGeometry.h"
#include "studies/ChartStudyList.h"
#include "studies/StudyRegistry.h"

#include <QMouseEvent>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace veltrane {
namespace {

using testing_support::chartShownViewport;
using testing_support::BarSeries;
using testing_support::ChartOwnerFixture;

// The plot of an 800-pixel-wide chart: 8 px left margin and the 64 px price axis.
constexpr float kPlotWidth800 = 728.0f;

// ---- study panes --------------------------------------------------------------------

TEST(StudyPaneLayoutTest, PaneCountFollowsTheRoomAndTheSixPaneLimit)
{
    struct Case {
        const char* name;
        int studies;
        float available;
        int shown;
        int hidden;
        bool limit;
        float each;
    };
    // The panes get half the room. Of 200 px that is 100: three panes leave 88 px after their
    // gaps, 29.3 each, while four would get 21, below the minimum of 28. Of 600 px six panes get
    // (300 - 24) / 6 = 46, and two would get 146 each but stop at 96.
    const std::vector<Case> cases = {
        {"80 px or less shows no pane", 2, 80.0f, 0, 2, false, 0.0f},
        {"half of 200 px fits three slots", 4, 200.0f, 3, 1, false, (100.0f - 12.0f) / 3},
        {"a seventh pane is hidden", 7, 600.0f, 6, 1, true, 46.0f},
        {"two panes are capped at 96 px", 2, 600.0f, 2, 0, false, 96.0f},
    };
    for (const Case& k : cases) {
        QList<StudyPaneRequest> studies;
        // Ids count from 1 in request order and the weights are equal, so the checks below also
        // show that the panes dropped are the last ones asked for.
        for (int i = 0; i < k.studies; ++i)
            studies.append({quint64(i + 1), 1.0});
        const StudyPaneLayout panes = layoutStudyPanes(studies, 50.0f, k.available);
        ASSERT_EQ(panes.rects.size(), k.shown) << k.name;
        EXPECT_EQ(panes.hiddenCount, k.hidden) << k.name;
        EXPECT_EQ(panes.limitReached, k.limit) << k.name;
        EXPECT_FLOAT_EQ(panes.heightEach, k.each) << k.name;
        // Panes stack from the bottom of the room with a 4 px gap above each.
        float y = 50.0f + k.available - panes.blockHeight;
        // With three panes in 200 px the block is 100 px high and starts at y 150, so the first
        // pane's top is 154. The walk ends at 250, the bottom of the room, which shows that
        // blockHeight includes the gaps.
        for (int i = 0; i < k.shown; ++i) {
            EXPECT_EQ(panes.rects[i].studyId, quint64(i + 1)) << k.name;
            EXPECT_FLOAT_EQ(panes.rects[i].top, y + 4.0f) << k.name;
            EXPECT_FLOAT_EQ(panes.rects[i].height, k.each) << k.name;
            y += 4.0f + panes.rects[i].height;
        }
        EXPECT_FLOAT_EQ(y, 50.0f + k.available) << k.name;
    }
}

TEST(StudyPaneLayoutTest, WeightsShareTheRoomButNoPaneFallsBelow28)
{
    struct Case {
        const char* name;
        float available;
        float first;
        float second;
    };
    // 600 px: room 300, 292 after gaps, shared 5 : 1. 150 px: room 67 after gaps; the
    // light pane stops at 28 and the heavy one takes the rest.
    const std::vector<Case> cases = {
        {"room for both keeps 5 : 1", 600.0f, 292.0f * 5 / 6, 292.0f / 6},
        {"a tight fit stops at the minimum", 150.0f, 39.0f, 28.0f},
    };
    for (const Case& k : cases) {
        // In 150 px the shares would be 55.8 and 11.2. The light pane is raised to 28 and the
        // heavy one gives up the difference, ending at 39. The 96 px cap seen with equal weights
        // does not hold here: in 600 px the heavy pane gets 243.3.
        const StudyPaneLayout panes = layoutStudyPanes({{1, 5.0}, {2, 1.0}}, 50.0f, k.available);
        ASSERT_EQ(panes.rects.size(), 2) << k.name;
        EXPECT_NEAR(panes.rects[0].height, k.first, 0.01) << k.name;
        EXPECT_NEAR(panes.rects[1].height, k.second, 0.01) << k.name;
        EXPECT_NEAR(panes.blockHeight, k.first + k.second + 8.0f, 0.01) << k.name;
    }
}

// The smallest study the registry can create: it has no inputs and computes nothing. Only
// ownPane() matters, as it decides between the pane list and the overlay list.
class OwnPaneStudy final : public studies::Study {
public:
    OwnPaneStudy(std::string id, bool ownPane) : id_(std::move(id)), ownPane_(ownPane) {}
    std::string typeId() const override { return id_; }
    std::string displayName() const override { return id_; }
    bool ownPane() const override { return ownPane_; }
    std::vector<studies::InputSpec> inputs() const override { return {}; }
    void compute(const studies::StudyContext&, uint64_t, studies::StudyOutput& out) override { out.clear(); }

private:
    std::string id_;
    bool ownPane_;
};

constexpr auto kPaneStudy = "test.layout.pane";
constexpr auto kPriceStudy = "test.layout.price";

void registerLayoutStudies()
{
    // The registry is shared by the whole process, so the static makes the registration run once
    // however many tests call this.
    static const bool registered = [] {
        for (const auto& [id, ownPane] : {std::pair{kPaneStudy, true}, std::pair{kPriceStudy, false}}) {
            // The factory outlives the loop, so it copies the id pointer and the flag. The id
            // points to a string literal, which lives as long as the program.
            studies::StudyRegistry::instance().registerStudy(
                {.id = id, .title = id, .category = "Test",
                 .factory = [id = id, ownPane = ownPane] { return std::make_unique<OwnPaneStudy>(id, ownPane); }},
                false);
        }
        return true;
    }();
    (void)registered;
}

TEST(ChartStudyListPanesTest, PaneStudiesAreVisibleOwnPaneOnesInPaneOrder)
{
    registerLayoutStudies();
    ChartStudyList list;
    const quint64 a = list.add(kPaneStudy);
    const quint64 price = list.add(kPriceStudy);
    const quint64 b = list.add(kPaneStudy);
    const quint64 hidden = list.add(kPaneStudy);
    const quint64 hiddenPrice = list.add(kPriceStudy);
    // Checked before the entries are written through the returned pointers, as entry() answers
    // null for an id it does not know, which the lookup of 999 shows.
    ASSERT_NE(list.entry(hidden), nullptr);
    list.entry(hidden)->visible = false;
    list.entry(hiddenPrice)->visible = false;
    // b moved above a.
    list.entry(b)->paneOrder = -1;
    EXPECT_EQ(list.entry(999), nullptr);

    std::vector<quint64> panes;
    for (const ChartStudyList::Entry* entry : list.paneEntries())
        panes.push_back(entry->id);
    // Two reasons to be left out are covered: the price study has no own pane, and the hidden
    // study is not visible. Of the two left, b comes first through its lower paneOrder although it
    // was added later.
    EXPECT_EQ(panes, (std::vector<quint64>{b, a}));
    // The overlay list is the other half: the visible price study is in it, the hidden one and the
    // pane studies are not.
    ASSERT_EQ(list.overlayEntries().size(), 1u);
    EXPECT_EQ(list.overlayEntries().front()->id, price);
}

// ---- overlay rectangles -------------------------------------------------------------

TEST(OverlayLayoutTest, ProfileAndLadderShareThePlot)
{
    const QRectF plot(8, 50, 728, 300); // right edge 736
    // As the rows show, position 0 puts the ladder at the right, 1 in the centre and 2 at the
    // left.
    struct Case {
        const char* name;
        QRectF plot;
        bool profile;
        bool ladder;
        int position;
        int mode;
        QRectF ladderRect;
        QRectF profileRect;
        bool growsRight;
    };
    // Profile floor(728 * 0.24) = 174; full ladder floor(728 * 0.34) = 247.
    const std::vector<Case> cases = {
        {"no ladder: profile at the right edge", plot, true, false, 0, kLadderNone, {}, {562, 50, 174, 300}, true},
        {"right ladder pushes the profile left with a 6 px gap", plot, true, true, 0, kLadderFull,
         {489, 50, 247, 300}, {309, 50, 174, 300}, false},
        {"left ladder leaves the profile at the right", plot, true, true, 2, kLadderFull, {8, 50, 247, 300},
         {562, 50, 174, 300}, true},
        {"a plot under 372 px gets the narrow ladder", QRectF(8, 50, 360, 300), false, true, 0, kLadderNarrow,
         {346, 50, 22, 300}, {}, false},
        {"a narrow centred ladder docks right", QRectF(8, 50, 360, 300), false, true, 1, kLadderNarrow,
         {346, 50, 22, 300}, {}, false},
        {"centred ladder sits on the middle", plot, false, true, 1, kLadderFull, {38, 50, 668, 300}, {}, true},
    };
    // With the right edge at 736, a lone profile starts at 736 - 174 = 562. A full ladder there
    // starts at 736 - 247 = 489, and the profile moves to 489 - 6 - 174 = 309. The centred
    // ladder's 668 px leave 30 px on either side. In these rows growsRight is false exactly where
    // a ladder stands at the right, which includes the narrow one asked to be centred.
    for (const Case& k : cases) {
        const PlotOverlayLayout out = computeOverlayLayout(k.plot, k.profile, k.ladder, k.position);
        EXPECT_EQ(out.ladderMode, k.mode) << k.name;
        EXPECT_EQ(out.ladderRect, k.ladderRect) << k.name;
        EXPECT_EQ(out.profileRect, k.profileRect) << k.name;
        EXPECT_EQ(out.growsRight, k.growsRight) << k.name;
    }
}

// ---- price range --------------------------------------------------------------------

TEST(AutoPriceTargetTest, LiveExtentPaddingHeadroomAndZoom)
{
    // bounds is the padded range before any zoom, target the one after it. The two differ only in
    // the rows that set a scale factor.
    struct Case {
        const char* name;
        AutoPriceInputs in;
        PriceRange bounds;
        PriceRange target;
    };
    const auto base = [] {
        AutoPriceInputs in;
        in.low = 100;
        in.high = 200;
        // The height in pixels that the headroom is measured against: 50 px of 1000 make the 5
        // percent used in the last row.
        in.headroomHeight = 1000;
        return in;
    };
    std::vector<Case> cases;
    cases.push_back({"8 % padding", base(), {92, 208}, {92, 208}});
    AutoPriceInputs small = base();
    small.hasLiveExtent = true;
    small.liveLow = 98.1;
    small.liveHigh = 201.9; // both within 2 % of the range
    cases.push_back({"a live extent within 2 % leaves the range", small, {92, 208}, {92, 208}});
    // 97 is 3 below the low, more than 2 percent of the span of 100, so it becomes the low. The
    // padding is then 8 percent of the new span 103, which is 8.24 at both ends, so the high moves
    // as well. The live high of 150 lies inside and changes nothing.
    AutoPriceInputs below = base();
    below.hasLiveExtent = true;
    below.liveLow = 97;
    below.liveHigh = 150;
    cases.push_back({"a live low past 2 % becomes the low", below, {97 - 8.24, 208.24}, {97 - 8.24, 208.24}});
    AutoPriceInputs big = base();
    big.hasLiveExtent = true;
    big.liveLow = 150;
    big.liveHigh = 203;
    cases.push_back({"a live high past 2 % becomes the high", big, {91.76, 211.24}, {91.76, 211.24}});
    AutoPriceInputs zoomed = base();
    zoomed.scaleFactor = 2;
    // The offset is a share of the padded span: 150 + 0.25 * 116 = 179 is the new centre. Half the
    // span is 58, so the target runs from 150 to 208.
    zoomed.centerOffset = 0.25;
    cases.push_back({"zoom halves the span about the offset centre", zoomed, {92, 208}, {150, 208}});
    AutoPriceInputs tiny = base();
    // A factor of 0.2 is used in place of 0.01: the span 116 grows to 580 about the centre 150,
    // giving -140..440. The low may go negative on a linear scale.
    tiny.scaleFactor = 0.01;
    cases.push_back({"zoom out stops at 0.2", tiny, {92, 208}, {-140, 440}});
    AutoPriceInputs last = base();
    // In 92..208 the price 207 would be under 9 px from the top. Raising the high to about 213.05
    // leaves 6.05 of 121.05 above it, which is the wanted 5 percent. The low stays, and bounds
    // carries the headroom too.
    last.lastPrice = 207; // within 5 % (50 / 1000) of the top
    // f = 0.05: high = (207 - 92 * 0.05) / 0.95.
    cases.push_back({"the last price keeps 50 px of headroom", last, {92, (207 - 4.6) / 0.95},
                     {92, (207 - 4.6) / 0.95}});
    for (const Case& k : cases) {
        PriceRange bounds;
        const PriceRange target = autoPriceTarget(k.in, bounds);
        EXPECT_NEAR(bounds.low, k.bounds.low, 1e-9) << k.name;
        EXPECT_NEAR(bounds.high, k.bounds.high, 1e-9) << k.name;
        EXPECT_NEAR(target.low, k.target.low, 1e-9) << k.name;
        EXPECT_NEAR(target.high, k.target.high, 1e-9) << k.name;
    }
}

TEST(AutoPriceTargetTest, LogarithmicZoomWorksOnRatios)
{
    AutoPriceInputs in;
    in.low = 100;
    in.high = 200;
    in.logarithmic = true;
    in.scaleFactor = 2;
    PriceRange bounds;
    const PriceRange target = autoPriceTarget(in, bounds);
    // The padding stays linear even on a log scale, 8 percent of 100 at either end. Only the zoom
    // works on ratios: the target is about 112.8..169.6 around the geometric centre 138.3.
    EXPECT_NEAR(bounds.low, 92, 1e-9);
    EXPECT_NEAR(bounds.high, 208, 1e-9);
    // Halving the span in logarithms keeps the geometric centre.
    EXPECT_NEAR(target.low * target.high, 92.0 * 208.0, 1e-6);
    EXPECT_NEAR(std::log(target.high / target.low), std::log(208.0 / 92.0) / 2, 1e-9);
}

TEST(PriceAtPnlTest, PlacesBothAmountsOrRefuses)
{
    struct Case {
        const char* name;
        double entry, pnl1, pnl2, qty, pointValue;
        int side;
        bool ok;
        double p1, p2;
    };
    // The distance from the entry is the amount over quantity times point value: 500 / (2 * 50) =
    // 5 points up and -250 / 100 = 2.5 down. A short side flips both signs. A zero quantity would
    // be a division by zero, so it is refused.
    const std::vector<Case> cases = {
        {"long: 2 ES contracts", 5000, 500, -250, 2, 50, 1, true, 5005, 4997.5},
        {"short mirrors", 5000, 500, -250, 2, 50, -1, true, 4995, 5002.5},
        {"no quantity", 5000, 500, 0, 0, 50, 1, false, 0, 0},
        {"no entry", 0, 500, 0, 1, 50, 1, false, 0, 0},
        {"both amounts zero", 5000, 0, 0, 1, 50, 1, false, 0, 0},
    };
    for (const Case& k : cases) {
        // Starting at zero lets the refused rows check that no price is left in the outputs.
        double p1 = 0, p2 = 0;
        EXPECT_EQ(priceAtPnl(k.entry, k.pnl1, k.pnl2, k.qty, k.pointValue, k.side, p1, p2), k.ok) << k.name;
        EXPECT_DOUBLE_EQ(p1, k.p1) << k.name;
        EXPECT_DOUBLE_EQ(p2, k.p2) << k.name;
    }
}

// ---- the chart's frame layout -------------------------------------------------------

class ChartLayoutTest : public ChartOwnerFixture {
protected:
    // Sizes the chart and loads the bars but does not lay it out. Each test calls layoutFrame() or
    // prepareFrame() itself, and until then the geometry says nothing about these bars.
    ChartCanvasV3& chartWithBars(const BarSeries& series, int w = 800, int h = 400)
    {
        ChartCanvasV3& c = makeChart();
        c.resize(w, h);
        loadBars(series);
        return c;
    }
    static BarSeries bars(int count)
    {
        BarSeries s;
        s.count = count;
        return s;
    }
    static void sendMouse(ChartCanvasV3& c, QEvent::Type type, int x, int y)
    {
        // Follows Qt's convention for mouse events: a move is caused by no button but reports the
        // left one as held, while a release names the left button as its cause and no longer as
        // held.
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, QPointF(x, y), c.mapToGlobal(QPointF(x, y)), button, held, Qt::NoModifier);
        // sendEvent() handles the event before it returns, so the event may live on the stack and
        // the canvas's new state can be read at once.
        QCoreApplication::sendEvent(&c, &event);
    }
    static constexpr int kPanX = 300;
    static constexpr int kPanY = 150;
    // Drags the plot straight down by dy pixels (up when negative), which holds the price
    // range; the button stays down until release(). Returns where the pointer ends.
    static int verticalPan(ChartCanvasV3& c, int dy)
    {
        // The first move goes 10 px in the direction of the drag and the second adds dy from
        // there. For dy 98 the pointer goes from 150 to 160 to 258. Returning that end lets the
        // release happen at the same spot, so it adds no movement of its own.
        const int engaged = kPanY + (dy < 0 ? -10 : 10);
        sendMouse(c, QEvent::MouseButtonPress, kPanX, kPanY);
        sendMouse(c, QEvent::MouseMove, kPanX, engaged);
        sendMouse(c, QEvent::MouseMove, kPanX, engaged + dy);
        return engaged + dy;
    }
    static void release(ChartCanvasV3& c, int y) { sendMouse(c, QEvent::MouseButtonRelease, kPanX, y); }

    // Grows the stored series by `before` older and `after` newer bars.
    void addBars(BarSeries& series, int before, int after)
    {
        series.count += before + after;
        // Only newer bars move the end of the series. Older ones just raise the count, which
        // shifts the index of each bar that was there before.
        series.lastMs += int64_t(after) * series.stepMs;
        loadBars(series);
    }
};

TEST_F(ChartLayoutTest, FirstLayoutShowsTheNewestBarsUpTo120)
{
    struct Case {
        const char* name;
        int count;
        uint64_t first;
        int64_t visible;
    };
    // With 500 bars the first shown is 500 - 120 = 380 and each gets 728 / 120 px. With 50 there
    // is nothing to cut, and they are spread over the same width at 14.56 px each.
    const std::vector<Case> cases = {
        {"fifty bars all show", 50, 0, 50},
        {"five hundred show the last 120", 500, 380, 120},
    };
    for (const Case& k : cases) {
        ChartCanvasV3& c = chartWithBars(bars(k.count));
        ASSERT_TRUE(c.layoutFrame()) << k.name;
        EXPECT_EQ(c.parts().frameLayout.firstVisibleBar, k.first) << k.name;
        EXPECT_EQ(c.visibleBarCount(), k.visible) << k.name;
        EXPECT_FLOAT_EQ(c.parts().plotGeometry.left, 8.0f) << k.name;
        EXPECT_FLOAT_EQ(c.parts().plotGeometry.top, 50.0f) << k.name;
        EXPECT_FLOAT_EQ(c.parts().plotGeometry.width, kPlotWidth800) << k.name;
        EXPECT_FLOAT_EQ(c.parts().plotGeometry.height, 400.0f - 50 - 22) << k.name;
        EXPECT_FLOAT_EQ(c.parts().frameLayout.barSpacingPx, kPlotWidth800 / float(k.visible)) << k.name;
        EXPECT_EQ(c.parts().frameLayout.knownBarCount, k.count) << k.name;
    }
}

// layoutFrame() reports that there is nothing to draw, yet it still updates the plot's size.
// Zooming to a time range has no bars to look up and is refused.
TEST_F(ChartLayoutTest, WithoutBarsOnlyThePlotFollowsTheWidget)
{
    ChartCanvasV3& c = makeChart();
    c.resize(800, 400);
    EXPECT_FALSE(c.layoutFrame());
    EXPECT_EQ(c.visibleBarCount(), 0);
    EXPECT_FLOAT_EQ(c.parts().plotGeometry.width, kPlotWidth800);
    EXPECT_FLOAT_EQ(c.parts().plotGeometry.height, 400.0f - 50 - 22);
    EXPECT_FALSE(c.zoomToTimeRange(BarSeries{}.timeMsOf(1), BarSeries{}.timeMsOf(5)));
}

TEST_F(ChartLayoutTest, PrependedAndAppendedBarsKeepTheView)
{
    struct Case {
        const char* name;
        bool userSpacing;
        int zoomFrom; // bar index the view is fitted to before the change (user spacing)
        int before;
        int after;
        int64_t firstShift; // expected change of the first bar, or -1: the last 120 again
    };
    // Zooming to a time range is what gives the chart a spacing chosen by the user. Bar indices
    // shift by 300 when 300 bars are put in front, so the first index has to grow by as much to
    // show the same bars.
    const std::vector<Case> cases = {
        {"older bars in front keep the same bars in view", true, 200, 300, 0, 300},
        {"automatic spacing shows the newest 120 again", false, 0, 300, 0, -1},
        {"new bars move a view at the right edge", true, 480, 0, 2, 2},
        {"a view scrolled back stays", true, 200, 0, 2, 0},
    };
    for (const Case& k : cases) {
        BarSeries series = bars(500);
        ChartCanvasV3& c = chartWithBars(series);
        ASSERT_TRUE(c.layoutFrame()) << k.name;
        if (k.userSpacing) {
            // Twenty bars are asked for, and the last index is kept within the series: from 480
            // the range ends exactly at 499.
            const int to = std::min(k.zoomFrom + 19, 499);
            ASSERT_TRUE(c.zoomToTimeRange(series.timeMsOf(k.zoomFrom), series.timeMsOf(to))) << k.name;
            ASSERT_TRUE(c.layoutFrame()) << k.name;
        }
        // Read after the zoom has been laid out, as the shift is measured from the fitted view,
        // not from the 120 bars of the first layout.
        const uint64_t firstBefore = c.parts().frameLayout.firstVisibleBar;
        addBars(series, k.before, k.after);
        ASSERT_TRUE(c.layoutFrame()) << k.name;
        // The series was grown in place, so its count is already 800 here and the first bar
        // expected is 680.
        if (k.firstShift < 0)
            EXPECT_EQ(c.parts().frameLayout.firstVisibleBar, uint64_t(series.count - 120)) << k.name;
        else
            EXPECT_EQ(c.parts().frameLayout.firstVisibleBar, firstBefore + uint64_t(k.firstShift)) << k.name;
        EXPECT_EQ(c.parts().frameLayout.knownBarCount, series.count) << k.name;
    }
}

TEST_F(ChartLayoutTest, WideningKeepsTheBarSpacing)
{
    // 888 px wide: a 816 px plot, fitted to 102 bars of exactly 8 px. Widening by 200 px
    // makes room for 127.
    struct Case {
        const char* name;
        int fromBar;
        uint64_t firstAfter;
    };
    // The 60 bars asked for are centred in 102, 21 on either side: from 200 the view starts at
    // 179. From 440 there are no bars to the right, so it starts at 500 - 102 = 398. Widening then
    // keeps the end at 500, and the start becomes 500 - 127 = 373.
    const std::vector<Case> cases = {
        {"a view at the newest bar keeps its right edge", 440, 398 + 102 - 127},
        {"a view scrolled back keeps its left edge", 200, 179},
    };
    for (const Case& k : cases) {
        BarSeries series = bars(500);
        ChartCanvasV3& c = chartWithBars(series, 888, 400);
        ASSERT_TRUE(c.layoutFrame()) << k.name;
        ASSERT_TRUE(c.zoomToTimeRange(series.timeMsOf(k.fromBar), series.timeMsOf(k.fromBar + 59))) << k.name;
        ASSERT_TRUE(c.layoutFrame()) << k.name;
        ASSERT_EQ(c.parts().timeScale.view().barCount, 102) << k.name;
        // The spacing has to be exactly 8 px beforehand, or the 127 bars expected after widening
        // (1016 / 8) would not follow.
        ASSERT_FLOAT_EQ(c.parts().frameLayout.barSpacingPx, 8.0f) << k.name;
        c.resize(1088, 400);
        ASSERT_TRUE(c.layoutFrame()) << k.name;
        EXPECT_EQ(c.parts().timeScale.view().barCount, 127) << k.name;
        EXPECT_FLOAT_EQ(c.parts().frameLayout.barSpacingPx, 8.0f) << k.name;
        EXPECT_EQ(c.parts().frameLayout.firstVisibleBar, k.firstAfter) << k.name;
    }
}

TEST_F(ChartLayoutTest, PlotTopShrinksOnSmallChartsAndSpreadPaneTakesItsShare)
{
    struct Case {
        const char* name;
        int w, h;
        bool spread;
        float top;
        float spreadHeight;
    };
    // A height of 600 leaves 600 - 50 - 22 = 528 px, and 18 percent of that is 95.04, just under
    // the cap. At 900 the share would be 149, so the cap of 96 applies. At 210 the compact top
    // leaves exactly 160 px, which is still too little for a spread pane.
    const std::vector<Case> cases = {
        {"under 300 high is compact", 800, 250, false, 28.0f, 0.0f},
        {"under 420 wide is compact", 400, 400, false, 28.0f, 0.0f},
        {"spread pane takes 18 %", 800, 600, true, 50.0f, 528.0f * 0.18f},
        {"spread pane is at most 96", 800, 900, true, 50.0f, 96.0f},
        {"no spread pane with 160 px or less", 800, 210, true, 28.0f, 0.0f},
    };
    for (const Case& k : cases) {
        ChartCanvasV3& c = chartWithBars(bars(50), k.w, k.h);
        if (k.spread) {
            c.setCompareSymbol(QStringLiteral("NQ"));
            c.setCompareSpread(true);
        }
        c.layoutFrame();
        // The height below the plot's top without the 22 px at the bottom. The plot and the spread
        // pane share it with a 4 px gap between them.
        const float room = float(k.h) - k.top - 22.0f;
        EXPECT_FLOAT_EQ(c.parts().plotGeometry.top, k.top) << k.name;
        EXPECT_FLOAT_EQ(c.parts().frameLayout.spreadPaneHeight, k.spreadHeight) << k.name;
        if (k.spreadHeight > 0) {
            EXPECT_FLOAT_EQ(c.parts().frameLayout.spreadPaneTop, k.top + room - k.spreadHeight) << k.name;
            EXPECT_FLOAT_EQ(c.parts().plotGeometry.height, room - k.spreadHeight - 4.0f) << k.name;
        } else {
            EXPECT_FLOAT_EQ(c.parts().frameLayout.spreadPaneTop, 0.0f) << k.name;
            EXPECT_FLOAT_EQ(c.parts().plotGeometry.height, room) << k.name;
        }
        EXPECT_EQ(ChartFrameGeometry::dividerAt(c.parts().frameLayout.studyPanes, c.parts().plotGeometry, 100,
                                                c.parts().plotGeometry.top),
                  -1)
            << k.name << ": no panes";
    }
}

TEST_F(ChartLayoutTest, PriceRangeCoversTheVisibleBarsAndPercentBaseIsTheFirstClose)
{
    BarSeries series = bars(500);
    ChartCanvasV3& c = chartWithBars(series);
    // A percent mode needs a base price, which is chosen during layout from the first visible bar:
    // bar 380 closes at 5095. That is why the scale is set before the layout and the base read
    // after it.
    c.setScaleMode(2);
    ASSERT_TRUE(c.layoutFrame());
    // Visible bars 380..499: lows from 5000 + 0.25 * 380 - 0.75, highs up to 5000 + 0.25 * 499 + 0.5.
    EXPECT_LT(c.priceLow(), 5000 + 0.25 * 380 - 0.75);
    EXPECT_GT(c.priceHigh(), 5000 + 0.25 * 499 + 0.5);
    EXPECT_DOUBLE_EQ(c.parts().priceScale.percentBase(), 5000 + 0.25 * 380);
    c.setScaleMode(3);
    EXPECT_EQ(c.parts().priceScale.percentBase(), 0.0) << "a new mode chooses its base again";
    ASSERT_TRUE(c.layoutFrame());
    EXPECT_DOUBLE_EQ(c.parts().priceScale.percentBase(), 5000 + 0.25 * 380);
}

TEST_F(ChartLayoutTest, AHeldPriceRangeGivesWayOnlyWhenTheBarsHaveLeftIt)
{
    // Positive values drag downwards, which moves the range up above the bars; negative ones move
    // it below them.
    struct Case {
        const char* name;
        double plotHeights; // how far the range is dragged, in plot heights
        bool held;
    };
    const std::vector<Case> cases = {
        {"a small pan is held", 0.3, true},
        {"a range dragged wholly above the bars gives way", 2.0, false},
        {"a range dragged wholly below the bars gives way", -2.0, false},
    };
    for (const Case& k : cases) {
        ChartCanvasV3& c = chartWithBars(bars(50));
        ASSERT_TRUE(c.layoutFrame()) << k.name;
        // Taken before the drag. It is the low the chart has to come back to once the held range
        // gives way.
        const double autoLow = c.priceLow();
        const int endY = verticalPan(c, int(std::lround(k.plotHeights * c.parts().plotGeometry.height)));
        ASSERT_TRUE(c.parts().priceScale.isManual() && c.parts().priceScale.isManualRangeSet()) << k.name;
        const double heldLow = c.priceLow();
        ASSERT_NE(heldLow, autoLow) << k.name;
        // Laying out with the button still down must not change the range, even one with no bars
        // left in it, or the chart would jump under the pointer.
        c.layoutFrame();
        EXPECT_TRUE(c.parts().priceScale.isManual()) << k.name << ": never while the drag runs";
        EXPECT_EQ(c.priceLow(), heldLow) << k.name;
        release(c, endY);
        // The release alone is not checked; the layout after it decides whether the range is kept
        // or given up.
        c.layoutFrame();
        EXPECT_EQ(c.parts().priceScale.isManual(), k.held) << k.name;
        EXPECT_EQ(c.parts().priceScale.isManualRangeSet(), k.held) << k.name;
        EXPECT_DOUBLE_EQ(c.priceLow(), k.held ? heldLow : autoLow) << k.name;
    }
}

TEST_F(ChartLayoutTest, LogarithmicScaleDropsAHeldRangeReachingZero)
{
    struct Case {
        const char* name;
        bool reachZero;
        bool held;
    };
    const std::vector<Case> cases = {{"a held range above zero stays", false, true},
                                     {"a held range reaching zero is dropped", true, false}};
    for (const Case& k : cases) {
        ChartCanvasV3& c = chartWithBars(bars(50));
        ASSERT_TRUE(c.layoutFrame()) << k.name;
        const double span = c.priceHigh() - c.priceLow();
        const float h = c.parts().plotGeometry.height;
        // Dragging up by (high / span + 1) plot heights moves the low below zero.
        const double heights = k.reachZero ? -(c.priceHigh() / span + 1) : -0.3;
        // The drag is the argument, so it has run in full before release() lifts the button at the
        // height it returned.
        release(c, verticalPan(c, int(std::lround(heights * h))));
        ASSERT_TRUE(c.parts().priceScale.isManual()) << k.name;
        // Confirms that the drag did what the row says. The distance moves the range down by high
        // plus one span, which puts the low at about minus two spans.
        ASSERT_EQ(c.priceLow() <= 0, k.reachZero) << k.name;
        // A logarithm needs prices above zero, so the switch to the log scale itself drops the
        // range; no layout runs before the check.
        c.setScaleMode(1);
        EXPECT_EQ(c.parts().priceScale.isManual(), k.held) << k.name;
    }
}

TEST_F(ChartLayoutTest, PriceAtYCoversTheWholePlotAndRoundsToTheTick)
{
    for (const bool inverted : {false, true}) {
        ChartCanvasV3& c = chartWithBars(bars(50));
        c.setScaleInverted(inverted);
        c.prepareFrame();
        const ChartPlotGeometry& plot = c.parts().plotGeometry;
        const double tick = c.parts().identity.tickSize;
        ASSERT_GT(tick, 0);
        // The same rounding the chart is expected to do: with a tick of 0.25, 5000.13 becomes
        // 20001 ticks, or 5000.25. It divides by the tick, hence the assertion above.
        const auto onTick = [tick](double price) { return std::round(price / tick) * tick; };
        // Upside down, the low price is at the top, so the expected prices at the two edges swap.
        const double atTop = inverted ? c.parts().priceScale.displayLow() : c.parts().priceScale.displayHigh();
        const double atBottom = inverted ? c.parts().priceScale.displayHigh() : c.parts().priceScale.displayLow();
        EXPECT_DOUBLE_EQ(c.priceAtY(plot.top), onTick(atTop)) << inverted;
        EXPECT_DOUBLE_EQ(c.priceAtY(plot.top + plot.height), onTick(atBottom)) << inverted;
        // Zero stands for no price. Both edges still belong to the plot, and one pixel beyond
        // either of them does not.
        EXPECT_EQ(c.priceAtY(plot.top - 1), 0.0) << inverted;
        EXPECT_EQ(c.priceAtY(plot.top + plot.height + 1), 0.0) << inverted;
        const double mid = c.priceAtY(plot.top + plot.height / 2);
        EXPECT_DOUBLE_EQ(mid, onTick(mid)) << inverted;
        // The way back uses the exact price of the edge, not the one rounded to the tick, which
        // could be off by more than the tolerance.
        EXPECT_NEAR(chartShownViewport(c).priceToY(atTop), plot.top, 0.01) << inverted;
        EXPECT_NEAR(chartShownViewport(c).priceToY(atBottom), plot.top + plot.height, 0.01) << inverted;
    }
}

TEST_F(ChartLayoutTest, TimeMappingsClampAndExtrapolate)
{
    BarSeries series = bars(500);
    ChartCanvasV3& c = chartWithBars(series);
    c.prepareFrame();
    const ChartPlotGeometry& plot = c.parts().plotGeometry;
    const ChartViewport vp
        = c.viewport(c.parts().timeScale.view(), c.parts().priceScale.displayLow(), c.parts().priceScale.displayHigh());
    const float right = plot.left + plot.width;
    bool inside = false;

    EXPECT_FLOAT_EQ(c.timeToXClamped(series.timeMsOf(450), vp, inside), vp.barToX(450));
    EXPECT_TRUE(inside);
    // Ten steps after the last bar are ten bar spacings to its right. The position is still
    // usable, while inside tells that it is beyond the bars.
    const float past = c.timeToXClamped(series.lastMs + 10 * series.stepMs, vp, inside);
    EXPECT_FALSE(inside);
    EXPECT_GT(past, right) << "extrapolated past the plot's right edge";
    EXPECT_NEAR(past, vp.barToX(499) + 10 * c.parts().frameLayout.barSpacingPx, 0.01);

    // The heat mapping never leaves the plot: a time before the first bar, or one of a bar
    // scrolled out to the left such as bar 10, is put on the left edge. After the last bar it
    // stays at that bar's x, limited to the right edge.
    EXPECT_FLOAT_EQ(c.heatTimeToX(series.firstMs() - 1, vp), plot.left);
    EXPECT_FLOAT_EQ(c.heatTimeToX(series.lastMs + 1, vp), std::min(vp.barToX(499), right));
    EXPECT_FLOAT_EQ(c.heatTimeToX(series.timeMsOf(10), vp), plot.left) << "scrolled off to the left";
    EXPECT_FLOAT_EQ(c.heatTimeToX(series.timeMsOf(450) + series.stepMs / 2, vp), vp.barToX(450))
        << "a tie goes to the earlier bar";

    EXPECT_EQ(c.barTimeAtX(vp.barToX(450)), series.timeMsOf(450));
    EXPECT_EQ(c.barTimeAtX(right + 200), series.timeMsOf(499)) << "clamped to the last visible bar";
}

TEST_F(ChartLayoutTest, SingleBarExtrapolatesToItsOwnX)
{
    BarSeries series = bars(1);
    ChartCanvasV3& c = chartWithBars(series);
    ASSERT_TRUE(c.layoutFrame());
    // Only x positions are read from this viewport, so the price range 0..1 is an arbitrary valid
    // one.
    const ChartViewport vp = c.viewport(c.parts().timeScale.view(), 0, 1);
    // Starts as true so that the check below proves the call wrote false.
    bool inside = true;
    // One bar gives no distance between bars to extrapolate with, so a time an hour later has to
    // map to the bar's own x.
    EXPECT_FLOAT_EQ(c.timeToXClamped(series.lastMs + 3600000, vp, inside), vp.barToX(0));
    EXPECT_FALSE(inside);
}

TEST_F(ChartLayoutTest, SettersCompareAndClamp)
{
    ChartCanvasV3& c = makeChart();
    const int before = c.parts().layerPictures.invalidations;
    // Passing back the current values must not count as a change, since an invalidation throws
    // away pictures that would have to be recorded again.
    c.setScaleMode(c.parts().plotGeometry.scaleMode);
    c.setScaleInverted(c.parts().plotGeometry.inverted);
    EXPECT_EQ(c.parts().layerPictures.invalidations, before) << "unchanged values do nothing";
    c.setScaleMode(1);
    c.setScaleInverted(true);
    // Each real change counts one invalidation of its own, without waiting for a layout or for
    // bars.
    EXPECT_EQ(c.parts().layerPictures.invalidations, before + 2);
    EXPECT_EQ(c.parts().plotGeometry.scaleMode, 1);
    EXPECT_TRUE(c.parts().plotGeometry.inverted);
}

} // namespace
} // namespace veltrane
