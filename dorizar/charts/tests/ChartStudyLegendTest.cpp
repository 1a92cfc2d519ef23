// Study panes and the study legend: the pane value ranges, the legend's value texts, the
// rows and pane titles painted on a shown chart, and the buttons a hovered row offers.
#include "ChartOwnerFixture.h"

#include "charts/ChartCanvasV3.h"
#include "charts/ChartFrameGeometry.h"
#include "charts/ChartStudyPaneScale.h"
#include "studies/ChartStudyList.h"
#include "studies/StudyRegistry.h"

#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace veltrane {
namespace {

using testing_support::BarSeries;
using testing_support::ChartOwnerFixture;

// The type strings are the registry keys. A test adds a study by passing the same string to
// addStudy, so it must match the one used at registration.
constexpr char kLegendTestOverlayType[] = "test.chart.legend.overlay";
constexpr char kLegendTestPaneType[] = "test.chart.legend.pane";
// Both colours are fully opaque and differ from each other, because the tests look for them by
// exact pixel value and tell the two studies apart by colour alone.
constexpr uint32_t kLegendTestOverlayColour = 0xffff8800;
constexpr uint32_t kLegendTestPaneColour = 0xff00c0ff;
// Stands for a bar without a value: it has to be left out of pane ranges and shown as dashes in
// the legend.
constexpr double kLegendNaN = std::numeric_limits<double>::quiet_NaN();

// A flat price-pane line at 5006.25.
class LegendTestOverlayStudy final : public studies::Study {
public:
    std::string typeId() const override { return kLegendTestOverlayType; }
    std::string displayName() const override { return "Flat"; }
    bool ownPane() const override { return false; }
    std::vector<studies::InputSpec> inputs() const override { return {}; }
    // Ignores the unnamed bar argument and rebuilds the whole output on each call. Clearing first
    // keeps a second compute from stacking another line on the first.
    void compute(const studies::StudyContext& context, uint64_t, studies::StudyOutput& out) override
    {
        out.clear();
        out.ownPane = false;
        studies::Subgraph line{.name = "flat", .color = kLegendTestOverlayColour, .width = 2.0f};
        // One value for each bar in the context, so any bar the legend asks about has a value to
        // print.
        line.values.assign(studies::barCount(context), 5006.25);
        out.subgraphs.push_back(std::move(line));
    }
};

// An oscillator between 30 and 70 with a guide at 50.
class LegendTestPaneStudy final : public studies::Study {
public:
    std::string typeId() const override { return kLegendTestPaneType; }
    std::string displayName() const override { return "Osc"; }
    bool ownPane() const override { return true; }
    std::vector<studies::InputSpec> inputs() const override { return {}; }
    // Rebuilds everything like the overlay study, but alternates its values so that the line
    // crosses the pane again and again and leaves plenty of coloured pixels to count.
    void compute(const studies::StudyContext& context, uint64_t, studies::StudyOutput& out) override
    {
        out.clear();
        studies::Subgraph line{.name = "osc", .color = kLegendTestPaneColour, .width = 2.0f};
        // Even bars get 30 and odd bars 70, so any two neighbouring bars cover the full span of
        // the values.
        for (uint64_t i = 0; i < studies::barCount(context); ++i)
            line.values.push_back(i % 2 == 0 ? 30.0 : 70.0);
        out.subgraphs.push_back(std::move(line));
        // The guide is grey, so its pixels don't add to a count of the line's colour.
        out.levels.push_back({.price = 50.0, .color = 0xff808080, .dashed = 1, .label = "50"});
    }
};

// Puts both types in the process-wide registry. SetUp calls this before each test, and the
// function-local static lets the registration run just once however many tests follow.
void registerLegendTestStudies()
{
    static const bool registered = [] {
        auto& registry = studies::StudyRegistry::instance();
        // The factory builds a new instance on each call, so two panes of the same type don't
        // share one study object.
        registry.registerStudy({kLegendTestOverlayType, "Flat", "Test",
                                [] { return std::make_unique<LegendTestOverlayStudy>(); }, true},
                               false);
        registry.registerStudy({kLegendTestPaneType, "Osc", "Test",
                                [] { return std::make_unique<LegendTestPaneStudy>(); }, true},
                               false);
        return true;
    }();
    (void)registered;
}

// Makes a subgraph with just a style and values, which is all that the range and value text tests
// set.
studies::Subgraph legendLine(std::vector<double> values, studies::SubgraphStyle style = studies::SubgraphStyle::Line)
{
    studies::Subgraph line;
    line.style = style;
    line.values = std::move(values);
    return line;
}

class ChartStudyLegendTest : public ChartOwnerFixture {
protected:
    // The base fixture is set up first, and the types are registered before a test body can ask a
    // chart to add them.
    void SetUp() override
    {
        ChartOwnerFixture::SetUp();
        registerLegendTestStudies();
    }

    // Gives a test a chart with bars loaded and its frames settled. Studies added afterwards need
    // another settleFrames before the layout, pixels or legend hits can be read.
    ChartCanvasV3& shownChart(QSize size = QSize(700, 500))
    {
        ChartCanvasV3& c = makeShownRasterChart(size);
        c.setTimeframe(QStringLiteral("1m"));
        loadBars(BarSeries{});
        settleFrames(c);
        return c;
    }

    // Sends a move with no button held, so it counts as hovering and not as a drag. The event is
    // handled before this returns, but the hovered row's buttons are read after the next settled
    // frame.
    static void hover(ChartCanvasV3& c, const QPointF& at)
    {
        QMouseEvent move(QEvent::MouseMove, at, c.mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&c, &move);
    }

    // A press and a release at the same point. The held buttons are the state after each event, as
    // Qt reports them: left on the press, none on the release.
    static void click(ChartCanvasV3& c, const QPointF& at)
    {
        QMouseEvent down(QEvent::MouseButtonPress, at, c.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(&c, &down);
        QMouseEvent up(QEvent::MouseButtonRelease, at, c.mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                       Qt::NoModifier);
        QCoreApplication::sendEvent(&c, &up);
    }

    // Counts pixels that equal the colour exactly. Blended edge pixels of a line or a glyph don't
    // count, so the callers ask for a modest minimum and not for a full area.
    static int countColourIn(const ChartCanvasV3& c, uint32_t argb, const QRectF& area)
    {
        const QImage& surface = c.parts().rasterSurface.image;
        const qreal dpr = surface.devicePixelRatio();
        // The area is given in logical pixels while the image holds device pixels: at a ratio of
        // 2, left 10 and width 200 become 20 and 400. Clipping to the surface keeps pixel() inside
        // the image.
        const QRect device = QRect(int(area.left() * dpr), int(area.top() * dpr), int(area.width() * dpr),
                                   int(area.height() * dpr))
                                 .intersected(surface.rect());
        int count = 0;
        // QRect's bottom and right are the last row and column inside it, hence the inclusive
        // loops. If the area misses the surface, the clipped rectangle is empty and the count
        // stays 0.
        for (int y = device.top(); y <= device.bottom(); ++y) {
            for (int x = device.left(); x <= device.right(); ++x)
                count += surface.pixel(x, y) == argb ? 1 : 0;
        }
        return count;
    }
};

// Runs outputs through the pane scale over the four bars 0 to 3 and compares the low and high ends
// in value units, not pixels.
TEST_F(ChartStudyLegendTest, PaneRangesFollowThePaneRules)
{
    struct Case {
        const char* name;
        studies::StudyOutput output;
        double low;
        double high;
    };
    // The values span 30 to 70, yet the expected range is 0 to 100: a fixed range wins over the
    // data and gets no padding.
    studies::StudyOutput fixed;
    fixed.fixedRange = true;
    fixed.rangeMin = 0;
    fixed.rangeMax = 100;
    fixed.subgraphs.push_back(legendLine({30, 70, 50, 40}));
    // The NaN is skipped. What is left spans 40, and a tenth of that on both sides gives 30 - 4 =
    // 26 and 70 + 4 = 74.
    studies::StudyOutput oscillator;
    oscillator.subgraphs.push_back(legendLine({30, 70, kLegendNaN, 50}));
    // With values on both sides of zero the range is centred on zero. The larger reach is 5, so
    // -5..5 spans 10, and a tenth of that on both sides gives -6..6.
    studies::StudyOutput negative;
    negative.subgraphs.push_back(legendLine({-2, 5, 1, 0}, studies::SubgraphStyle::Histogram));
    // Without negative values a histogram keeps zero as its floor and is padded at the top alone:
    // 5 + 0.5 = 5.5.
    studies::StudyOutput positive;
    positive.subgraphs.push_back(legendLine({0, 5, 1, 2}, studies::SubgraphStyle::Histogram));
    // All zeros would leave a range of no height, so 0..1 is expected instead.
    studies::StudyOutput zeros;
    zeros.subgraphs.push_back(legendLine({0, 0, 0, 0}, studies::SubgraphStyle::Histogram));
    // Three values for a view of four bars. The line is left out as a whole, not read up to its
    // end, so the result equals the one with no lines.
    studies::StudyOutput shortLine;
    shortLine.subgraphs.push_back(legendLine({30, 70, 50}));
    const Case cases[] = {
        {"fixed range", fixed, 0, 100},
        {"no lines", studies::StudyOutput{}, -1, 1},
        {"oscillator 30..70", oscillator, 26, 74},
        {"histogram -2..5", negative, -6, 6},
        {"histogram 0..5", positive, 0, 5.5},
        {"histogram of zeros", zeros, 0, 1},
        {"values list shorter than the view", shortLine, -1, 1},
    };
    for (const Case& k : cases) {
        // The view is bars 0 up to but not including 4, and the pane is 100 px tall from y 0. The
        // pane's place matters for turning values into y, not for the ends checked here.
        const ChartStudyPaneScale range = ChartStudyPaneScale::of(k.output, 0, 4, 0, 100);
        EXPECT_NEAR(range.low(), k.low, 1e-9) << k.name;
        EXPECT_NEAR(range.high(), k.high, 1e-9) << k.name;
    }
}

TEST_F(ChartStudyLegendTest, ValueTextsStopBeforeSixtyFourCharacters)
{
    // 1e16 has 17 digits, and two decimals with their point make 20 characters. Four such values
    // with three spaces would need 83.
    studies::StudyOutput wide;
    for (int i = 0; i < 4; ++i)
        wide.subgraphs.push_back(legendLine({1e16 + i}));
    const QString wideText = ChartStudyLegendRows::valuesText(wide, 0, false);
    // Two spaces mean three values: 20 + 1 + 20 + 1 + 20 = 62 characters. A fourth would pass the
    // limit, so it is dropped whole and no number is cut in the middle.
    EXPECT_EQ(wideText.count(QLatin1Char(' ')), 2) << "three of the four 20-character values: " << wideText.toStdString();
    EXPECT_LE(wideText.size(), 64);

    // A NaN and a list with nothing at the asked bar both print as two dashes. Each line keeps its
    // place in the text, so the values still match the order of the subgraphs.
    studies::StudyOutput mixed;
    mixed.subgraphs.push_back(legendLine({1.26}));
    mixed.subgraphs.push_back(legendLine({kLegendNaN}));
    mixed.subgraphs.push_back(legendLine({}));
    EXPECT_EQ(ChartStudyLegendRows::valuesText(mixed, 0, false), QStringLiteral("1.26 -- --"));
    EXPECT_EQ(ChartStudyLegendRows::valuesText(mixed, 0, true), QStringLiteral("1.3 -- --")) << "pane titles, %.1f";
}

TEST_F(ChartStudyLegendTest, RowsAndPanesArePaintedInTheirColours)
{
    ChartCanvasV3& c = shownChart();
    c.addStudy(QString::fromLatin1(kLegendTestOverlayType));
    c.addStudy(QString::fromLatin1(kLegendTestPaneType));
    // The pane's rectangle exists once a frame has laid out the added studies, so it is read after
    // this.
    settleFrames(c);
    ASSERT_EQ(c.parts().frameLayout.studyPanes.rects.size(), 1);
    const ChartPlotGeometry& plot = c.parts().plotGeometry;
    const StudyPaneRect pane = c.parts().frameLayout.studyPanes.rects.first();

    // The price-pane row at plot top + 14, in the line's colour.
    EXPECT_GT(countColourIn(c, kLegendTestOverlayColour, QRectF(plot.left, plot.top + 3, 200, 15)), 10);
    // The oscillator's line inside its pane, and nowhere over the candles.
    EXPECT_GT(countColourIn(c, kLegendTestPaneColour, QRectF(plot.left, pane.top, plot.width, pane.height)), 50);
    // The area starts 20 px below the plot's top and ends 20 px above its bottom, which keeps the
    // legend row and the edge next to the pane out of the count.
    EXPECT_EQ(countColourIn(c, kLegendTestPaneColour, QRectF(plot.left, plot.top + 20, plot.width, plot.height - 40)),
              0);
    // The pane's background is the chart's.
    const QImage& surface = c.parts().rasterSurface.image;
    // The sample point is 2 px in from the left at half the pane's height, scaled to device pixels
    // before the image is read.
    const qreal dpr = surface.devicePixelRatio();
    EXPECT_EQ(surface.pixel(int(2 * dpr), int((pane.top + pane.height / 2) * dpr)), c.parts().look.theme.bg);
}

TEST_F(ChartStudyLegendTest, DraggingThePaneDividerUpGrowsThePaneAndItsLineFollows)
{
    ChartCanvasV3& c = shownChart();
    c.addStudy(QString::fromLatin1(kLegendTestPaneType));
    settleFrames(c);
    ASSERT_EQ(c.parts().frameLayout.studyPanes.rects.size(), 1);
    // A copy, since the drag lays the panes out again and the old height and top are needed for
    // the comparison.
    const StudyPaneRect before = c.parts().frameLayout.studyPanes.rects.first();
    const float x = c.parts().plotGeometry.left + 200;
    // The divider is the pane's top edge.
    float dividerY = -1;
    // Tries nine heights from 4 px above to 4 px below the pane's top and takes the first that
    // hits divider 0. The test thus doesn't depend on how wide the grab area is, and -1 left over
    // means none was found.
    for (float y = before.top - 4; y <= before.top + 4; y += 1) {
        if (ChartFrameGeometry::dividerAt(c.parts().frameLayout.studyPanes, c.parts().plotGeometry, x, y) == 0) {
            dividerY = y;
            break;
        }
    }
    ASSERT_GE(dividerY, 0) << "a divider above the pane";

    // Builds the three mouse events of a drag. A move names no button of its own and tells of the
    // drag through the held buttons, whereas press and release name the left one.
    const auto send = [&c](QEvent::Type type, const QPointF& at, Qt::MouseButtons held) {
        QMouseEvent event(type, at, c.mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(&c, &event);
    };
    send(QEvent::MouseButtonPress, QPointF(x, dividerY), Qt::LeftButton);
    // The press alone claims the divider, before any movement. The index goes back to -1 on
    // release, so later moves no longer resize a pane.
    EXPECT_EQ(c.parts().gestures.dividerIndex(), 0);
    send(QEvent::MouseMove, QPointF(x, dividerY - 60), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, QPointF(x, dividerY - 60), Qt::NoButton);
    EXPECT_EQ(c.parts().gestures.dividerIndex(), -1);
    settleFrames(c);

    const StudyPaneRect after = c.parts().frameLayout.studyPanes.rects.first();
    // The pointer went up 60 px. Asking for a gain of more than 20 leaves room for layout limits
    // while ruling out a change by rounding.
    EXPECT_GT(after.height, before.height + 20) << "the pane took height from the price plot";
    EXPECT_LT(after.top, before.top);
    // Counted over the new rectangle, so the line has to be painted where the pane is now.
    EXPECT_GT(countColourIn(c, kLegendTestPaneColour,
                            QRectF(c.parts().plotGeometry.left, after.top, c.parts().plotGeometry.width, after.height)),
              50)
        << "the study's line is drawn in the grown pane";
}

TEST_F(ChartStudyLegendTest, AHoveredRowOffersItsButtonsAndTheyAct)
{
    ChartCanvasV3& c = shownChart();
    // The id ties the legend row, the config signal and the list entry to the same study in the
    // checks below.
    const quint64 flat = c.addStudy(QString::fromLatin1(kLegendTestOverlayType));
    settleFrames(c);
    const ChartPlotGeometry& plot = c.parts().plotGeometry;

    // Right of 60 % of the plot no row is hovered.
    hover(c, QPointF(plot.left + plot.width * 0.8, plot.top + 10));
    settleFrames(c);
    EXPECT_TRUE(c.parts().studyLegend.rowHits().isEmpty());

    // The crosshair in the plot moves the rows below the data box: baseline plot top + 116.
    const QPointF onRow(plot.left + 20, plot.top + 116 - 3);
    // The point is 3 px above the row's baseline and 20 px into the plot, well left of the limit
    // at 60 % of its width.
    hover(c, onRow);
    settleFrames(c);
    ASSERT_EQ(c.parts().studyLegend.rowHits().size(), 1);
    // A copy, so the button boxes can still be used for clicks after later frames have rebuilt the
    // hits.
    const ChartCanvasV3::LegendRowHit row = c.parts().studyLegend.rowHits().first();
    EXPECT_EQ(row.id, flat);
    // The row reaches 11 px above its baseline and 4 px below, 15 px in all.
    EXPECT_FLOAT_EQ(row.top, plot.top + 116 - 11);
    EXPECT_FLOAT_EQ(row.bottom, plot.top + 116 + 4);
    // Buttons 16 px wide at steps of 17 px leave a gap of 1 px, so a point can't fall on two of
    // them.
    EXPECT_FLOAT_EQ(row.eye.x0 - row.gear.x0, 17);
    EXPECT_FLOAT_EQ(row.remove.x0 - row.eye.x0, 17);
    EXPECT_FLOAT_EQ(row.gear.x1 - row.gear.x0, 16);

    // The spy records signals from its creation on, so it has to exist before the click on the
    // gear.
    QSignalSpy config(&c, &ChartCanvasV3::studyConfigRequested);
    const float y = (row.top + row.bottom) / 2;
    click(c, QPointF((row.gear.x0 + row.gear.x1) / 2, y));
    ASSERT_EQ(config.count(), 1);
    EXPECT_EQ(config.first().first().toULongLong(), flat);
    // The row takes the press, so the click doesn't also start panning the plot beneath it.
    EXPECT_FALSE(c.parts().gestures.panning());

    click(c, QPointF((row.eye.x0 + row.eye.x1) / 2, y));
    ASSERT_NE(c.studyList()->entry(flat), nullptr);
    EXPECT_FALSE(c.studyList()->entry(flat)->visible) << "the eye hides the study";
    // The flag is set straight on the list entry, so the chart is told through invalidateStudies.
    // The hover and the settled frame then bring the row and its buttons back for the last click.
    c.studyList()->entry(flat)->visible = true;
    c.invalidateStudies();
    hover(c, onRow);
    settleFrames(c);
    ASSERT_EQ(c.parts().studyLegend.rowHits().size(), 1);

    click(c, QPointF((row.remove.x0 + row.remove.x1) / 2, y));
    // The list returns null for an id it no longer holds.
    EXPECT_EQ(c.studyList()->entry(flat), nullptr) << "the cross removes it";
}

// Measures the row at full width, then draws the legend again with boxes placed at chosen
// distances to find where the text is cut and where the row disappears.
TEST_F(ChartStudyLegendTest, RowsBesideTheSessionStatsBoxAreCutOrLeftOut)
{
    ChartCanvasV3& c = shownChart();
    c.addStudy(QString::fromLatin1(kLegendTestOverlayType));
    settleFrames(c);
    const ChartPlotGeometry& plot = c.parts().plotGeometry;
    // Row text starts 6 px inside the plot, and the baseline is the one used while the crosshair
    // is in the plot. The rooms below are counted from this left edge.
    const float left = plot.left + 6;
    const float baseline = plot.top + 116;
    hover(c, QPointF(plot.left + 20, baseline - 3));
    settleFrames(c);
    ASSERT_EQ(c.parts().studyLegend.rowHits().size(), 1);
    // The text has no hit box of its own, so its end is worked out from the gear: its centre is x0
    // + 8, and the text ends 14 px before that.
    const float fullTextEnd = (c.parts().studyLegend.rowHits().first().gear.x0 + 8) - 14;
    // The widest cut below allows the text 60 + 8 = 68 px, so a full row of over 80 px is certain
    // to be shortened.
    ASSERT_GT(fullTextEnd - left, 80) << "the row is wider than the room below";

    // Draws the legend straight into a throwaway image, so the box set here is the one the drawing
    // works with. What counts is the row hits it leaves behind, which the checks read right after.
    const auto legendWith = [&c](const QRectF& box) {
        QImage image(c.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor::fromRgba(c.parts().look.theme.bg));
        QPainter painter(&image);
        c.sessionStatsRect = box;
        c.drawStudyLegend(painter);
    };
    struct Case {
        const char* name;
        float room;
        bool shown;
    };
    // The rooms of 23 and 24 px sit on both sides of the limit: with 24 the row is still shown,
    // with one pixel less it is left out.
    const Case cases[] = {{"room for 60 px", 60, true}, {"room for 23 px", 23, false}, {"room for 24 px", 24, true}};
    for (const Case& k : cases) {
        // The box starts 8 px beyond the room: for 60 it begins at left + 68. It reaches from 20
        // px above the baseline to 10 px below, so it covers the row's full height.
        legendWith(QRectF(QPointF(left + 8 + k.room, baseline - 20), QPointF(plot.left + plot.width, baseline + 10)));
        ASSERT_EQ(c.parts().studyLegend.rowHits().size(), k.shown ? 1 : 0) << k.name;
        if (k.shown) {
            const float textEnd = (c.parts().studyLegend.rowHits().first().gear.x0 + 8) - 14;
            // Cut to the room, then the ellipsis (one character cell) marks the cut.
            EXPECT_LE(textEnd - left, k.room + 8) << k.name;
            // Keeps the cut from taking too much: with 60 px of room the text must end between 30
            // and 68 px from its start.
            EXPECT_GT(textEnd - left, k.room * 0.5f) << k.name;
        }
    }
    // The box begins 20 px below the baseline while the row ends 4 px below it. They share x
    // positions but no height, so nothing is cut.
    legendWith(QRectF(QPointF(left + 30, baseline + 20), QPointF(plot.left + plot.width, baseline + 40)));
    ASSERT_EQ(c.parts().studyLegend.rowHits().size(), 1);
    EXPECT_FLOAT_EQ((c.parts().studyLegend.rowHits().first().gear.x0 + 8) - 14, fullTextEnd)
        << "a box below the row leaves it whole";
}

// Two panes of one type are told apart by study id, which shows the order before and after the
// click.
TEST_F(ChartStudyLegendTest, PaneTitleChevronsMoveThePanesAndTheEndsCannot)
{
    ChartCanvasV3& c = shownChart(QSize(700, 600));
    // Panes stack in the order their studies were added, so the first id gets the upper pane.
    const quint64 first = c.addStudy(QString::fromLatin1(kLegendTestPaneType));
    const quint64 second = c.addStudy(QString::fromLatin1(kLegendTestPaneType));
    settleFrames(c);
    ASSERT_EQ(c.parts().frameLayout.studyPanes.rects.size(), 2);
    const StudyPaneRect top = c.parts().frameLayout.studyPanes.rects.first();
    ASSERT_EQ(top.studyId, first);

    // The point is 6 px below the pane's top, on its title. The hits then hold the hovered pane's
    // title and not the other one's.
    hover(c, QPointF(c.parts().plotGeometry.left + 20, top.top + 6));
    settleFrames(c);
    ASSERT_EQ(c.parts().studyLegend.paneTitleHits().size(), 1);
    const ChartCanvasV3::PaneTitleHit title = c.parts().studyLegend.paneTitleHits().first();
    EXPECT_EQ(title.id, first);
    // A box whose x1 is less than its x0 is empty and marks a chevron that isn't offered. A real
    // box, like the one for down, has x1 greater than x0.
    EXPECT_LT(title.up.x1, title.up.x0) << "the first pane cannot move up";
    ASSERT_GT(title.down.x1, title.down.x0);

    // The click relies on the hover still being in place and on the title's height not having
    // changed since its hit was read.
    click(c, QPointF((title.down.x0 + title.down.x1) / 2, top.top + 6));
    settleFrames(c);
    ASSERT_EQ(c.parts().frameLayout.studyPanes.rects.size(), 2);
    EXPECT_EQ(c.parts().frameLayout.studyPanes.rects.first().studyId, second) << "the first pane went down";
}

// With a single pane there is nowhere to move it, so hovering its title yields no hit at all, not
// one with two empty chevrons.
TEST_F(ChartStudyLegendTest, OnePaneShowsNoChevrons)
{
    ChartCanvasV3& c = shownChart();
    c.addStudy(QString::fromLatin1(kLegendTestPaneType));
    settleFrames(c);
    ASSERT_EQ(c.parts().frameLayout.studyPanes.rects.size(), 1);
    hover(c, QPointF(c.parts().plotGeometry.left + 20, c.parts().frameLayout.studyPanes.rects.first().top + 6));
    settleFrames(c);
    EXPECT_TRUE(c.parts().studyLegend.paneTitleHits().isEmpty());
}

} // namespace
} // namespace veltrane
