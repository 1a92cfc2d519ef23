/*
 * Paints study results into small images and checks single pixels, for overlay lines on the plot,
 * study panes below it and the greeks profile. Study outputs are written by hand instead of being
 * computed, so the expected position of each mark follows from the viewport and the pane scale.
 * The fixture holds one painter for a fixed frame, and each test starts from a blank image in the
 * theme's background. A further test covers the key that has to change whenever the panes would
 * look different.
 */
#include "charts/ChartStudyPainter.h"
#include "charts/ChartStudyPaneScale.h"
#include "ChartOwnerFixture.h"
#include "ChartPainterTestSupport.h"

#include "studies/ChartStudyList.h"
#include "studies/StudyRegistry.h"
#include "ui/ChartTheme.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace veltrane {
namespace {

constexpr char kStudyPainterOverlayType[] = "test.chart.studypainter.overlay";
constexpr uint32_t kStudyPainterLine = 0xffff8800;
// Marks a bar without a value, where a line has to break.
constexpr double kStudyPainterGap = std::numeric_limits<double>::quiet_NaN();

class StudyPainterOverlayStudy final : public studies::Study {
public:
    std::string typeId() const override { return kStudyPainterOverlayType; }
    std::string displayName() const override { return "Overlay"; }
    bool ownPane() const override { return false; }
    std::vector<studies::InputSpec> inputs() const override { return {}; }
    // Leaves the output empty, since the test fills in the subgraphs itself.
    void compute(const studies::StudyContext&, uint64_t, studies::StudyOutput& out) override { out.clear(); }
};

// The static limits registration to once per process, although the fixture's constructor calls
// this for each test.
void registerStudyPainterStudy()
{
    static const bool registered = [] {
        studies::StudyRegistry::instance().registerStudy(
            {kStudyPainterOverlayType, "Overlay", "Test", [] { return std::make_unique<StudyPainterOverlayStudy>(); },
             true},
            false);
        return true;
    }();
    (void)registered;
}

// The plot under the painter test viewport, with room for a 100 px pane below it.
constexpr ChartPlotGeometry kStudyPainterPlot{0, 0, 200, 200, 0, false};

class ChartStudyPainterTest : public testing::Test {
protected:
    ChartStudyPainterTest()
    {
        testing_support::chartTestApp();
        registerStudyPainterStudy();
    }

    // The image is 200 by 300: the plot's 200 px and a pane of 100 px below. Each call returns an
    // equal blank image, so comparing with a new one shows whether anything was painted.
    QImage ground() const
    {
        QImage image(200, 300, QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor::fromRgba(theme.bg));
        return image;
    }
    // True if the pixel differs from the background in any way. Coordinates are rounded to the
    // nearest pixel and have to lie inside the image.
    bool marked(const QImage& image, double x, double y) const
    {
        return (image.pixel(int(std::lround(x)), int(std::lround(y))) | 0xFF000000u)
            != QColor::fromRgba(theme.bg).rgb();
    }

    // Must stay declared before the painter: members are initialised in this order, and the
    // painter's frame is built from the theme.
    const ChartTheme theme;
    // After the theme and the plot come the chart width, the first bar and the bars in view, the
    // same three numbers that the key test varies.
    const ChartStudyPainter painter{{theme, kStudyPainterPlot, 200, 0, 10}};
};

TEST_F(ChartStudyPainterTest, OverlayLinesRunThroughTheValuesAndBreakAtAGap)
{
    ChartStudyList list;
    const quint64 id = list.add(QLatin1String(kStudyPainterOverlayType));
    ASSERT_NE(id, 0u);
    // A flat line at 100 over bars 0..3, a gap at 4, a lone value at 5, then 102 over 6..9;
    // a band between 95 and 93 over every bar.
    studies::Subgraph line{"line", studies::SubgraphStyle::Line, kStudyPainterLine, 2.0f,
                           {100, 100, 100, 100, kStudyPainterGap, 104, kStudyPainterGap, 102, 102, 102}};
    // The band's second list is its lower edge. At 95 and 93 it stays clear of the line's values,
    // which are 100 and above.
    studies::Subgraph band{"band", studies::SubgraphStyle::Band, kStudyPainterLine, 1.0f,
                           std::vector<double>(10, 95), std::vector<double>(10, 93)};
    // Written straight into the list entry, where the painter reads it. In the line, bars 4 and 6
    // are gaps around the lone 104 at bar 5, and 102 fills bars 7 to 9.
    list.entry(id)->output.subgraphs = {line, band};
    const ChartViewport vp = testing_support::painterTestViewport();

    struct Case {
        const char* name;
        bool bandFills;
    };
    // Runs the same drawing with and without band fills. The lines and the band's edges must come
    // out in both.
    for (const Case& c : {Case{"with band fills", true}, Case{"recording a variant", false}}) {
        QImage image = ground();
        {
            // The inner scope ends the painter before the image is read.
            QPainter p(&image);
            painter.paintOverlayLines(p, list, vp, c.bandFills);
        }
        // Sampled 10 px to the right of the bar's x, so it tests the stroke between two bars and
        // not the point at a value.
        EXPECT_TRUE(marked(image, vp.barToX(1) + 10, vp.priceToY(100))) << c.name << ": the run 0..3";
        EXPECT_TRUE(marked(image, vp.barToX(8) + 10, vp.priceToY(102))) << c.name << ": the run 7..9";
        EXPECT_FALSE(marked(image, vp.barToX(5), vp.priceToY(104))) << c.name << ": a lone value draws no line";
        EXPECT_FALSE(marked(image, vp.barToX(4), vp.priceToY(100))) << c.name << ": the gap";
        EXPECT_TRUE(marked(image, vp.barToX(3), vp.priceToY(95))) << c.name << ": the band's edge";
        // The price 94 is midway between the edges at 95 and 93, so a mark there can come from the
        // fill alone.
        EXPECT_EQ(marked(image, vp.barToX(3), vp.priceToY(94)), c.bandFills) << c.name << ": between its edges";
    }

    // The output is still in the entry, so an unchanged image shows that the visible flag alone
    // keeps it from being painted.
    list.entry(id)->visible = false;
    QImage hidden = ground();
    {
        QPainter p(&hidden);
        painter.paintOverlayLines(p, list, vp, true);
    }
    EXPECT_EQ(hidden, ground()) << "a hidden study draws nothing";
}

TEST_F(ChartStudyPainterTest, APaneScalesItsSeriesAndLabelsOnlyTheLevelsInItsRange)
{
    // Values -1..3 over a pane 100 px tall from y 200: a histogram on its own takes the
    // up and down colours by sign.
    studies::StudyOutput output;
    // Bar 3 is the one negative value and bar 2 one of the highest, which gives a bar of each sign
    // to sample.
    output.subgraphs = {{"hist", studies::SubgraphStyle::Histogram, 0, 1.0f,
                         {1, 2, 3, -1, 2, 1, 2, 3, 1, 2}}};
    // Level 2 lies among the values -1..3, while 50 is far outside, so the label callback should
    // be called once.
    output.levels = {{2.0, 0xff00ff00, 0, "two"}, {50.0, 0xff00ff00, 0, "far"}};
    std::vector<QString> labelled;
    // Records the text and draws nothing, so labels can't colour the pixels checked below.
    const auto label = [&](QPainter&, const QString& text, float, float, uint32_t) { labelled.push_back(text); };
    QImage image = ground();
    // Black instead of the theme's background, because the pane's own fill couldn't be told from
    // an image already in that colour.
    image.fill(Qt::black);
    {
        QPainter p(&image);
        painter.paintPane(p, StudyPaneRect{7, 200, 100}, output, testing_support::painterTestViewport(), label);
    }
    EXPECT_EQ(labelled, std::vector<QString>{QStringLiteral("two")});
    // Column 199 is the last one and row 201 lies just inside the pane's top at 200. Row 150 is in
    // the plot, which painting a pane must leave alone.
    EXPECT_EQ(image.pixel(199, 201) | 0xFF000000u, QColor::fromRgba(theme.bg).rgb()) << "the pane's ground";
    EXPECT_EQ(image.pixel(199, 150) | 0xFF000000u, QColor(Qt::black).rgb()) << "nothing above the pane";
    // Built from the same output, bars 0 to 10 and pane rectangle as the painting, so its y
    // positions match the painted ones.
    const ChartStudyPaneScale scale = ChartStudyPaneScale::of(output, 0, 10, 200, 100);
    const ChartViewport vp = testing_support::painterTestViewport();
    // Samples halfway between the value and the zero line, inside the body of the bar: for bar 2
    // with value 3 that is the height of 1.5. This works for bars above and below zero.
    const auto hue = [&](int64_t bar, double value) {
        return image.pixel(int(vp.barToX(uint64_t(bar))), int(std::lround((scale.yOf(value) + scale.yOf(0)) / 2)));
    };
    // The check compares blue with red instead of exact colours, so it holds for shades of the
    // theme's up and down hues.
    EXPECT_GT(qBlue(hue(2, 3)), qRed(hue(2, 3))) << "a positive bar is up";
    EXPECT_GT(qRed(hue(3, -1)), qBlue(hue(3, -1))) << "a negative bar is down";
}

// A pane rectangle names its study by id. The list here is empty, so id 42 finds no entry and the
// pane has to be passed over.
TEST_F(ChartStudyPainterTest, PanesOfStudiesNoLongerListedAreSkipped)
{
    ChartStudyList list;
    QImage image = ground();
    {
        QPainter p(&image);
        painter.paintPanes(p, list, {StudyPaneRect{42, 200, 100}}, testing_support::painterTestViewport(),
                           [](QPainter&, const QString&, float, float, uint32_t) {});
    }
    EXPECT_EQ(image, ground());
}

TEST_F(ChartStudyPainterTest, ThePanesKeyChangesWithWhatThePanesShow)
{
    using Inputs = ChartStudyPainter::PanesKeyInputs;
    const QList<StudyPaneRect> panes = {{.studyId = 4, .top = 200, .height = 100}};
    const ChartViewport viewport = testing_support::painterTestViewport();
    // In order: the studies' layout, the chart height, the theme fingerprint, the study generation
    // and the results version. The cases below raise them one at a time.
    const Inputs in{11, 300, 7, 1, 1};
    const uint64_t base = painter.panesKey(panes, viewport, in);
    // Equal inputs must give an equal key, otherwise the differences checked below would prove
    // nothing.
    EXPECT_EQ(painter.panesKey(panes, viewport, in), base) << "the same panes again";

    struct Case {
        const char* name;
        ChartStudyPainter::Frame frame;
        QList<StudyPaneRect> panes;
        std::function<void(ChartViewport&, Inputs&)> change;
    };
    // For the cases whose change is already in the frame or the pane list.
    const auto same = [](ChartViewport&, Inputs&) {};
    // Each case differs from the base in one thing, so a failure names the input that the key
    // leaves out. For example, a pane at top 190 keeps its id and height.
    const std::vector<Case> cases = {
        {"scrolled a bar", {theme, kStudyPainterPlot, 200, 1, 10}, panes, same},
        {"more bars in view", {theme, kStudyPainterPlot, 200, 0, 11}, panes, same},
        {"a wider chart", {theme, kStudyPainterPlot, 240, 0, 10}, panes, same},
        {"the bars moved a fraction", {theme, kStudyPainterPlot, 200, 0, 10}, panes,
         [](ChartViewport& v, Inputs&) { v.firstBar = 0.5; }},
        {"wider bars", {theme, kStudyPainterPlot, 200, 0, 10}, panes,
         [](ChartViewport& v, Inputs&) { v.barWidth = 22; }},
        {"a pane moved", {theme, kStudyPainterPlot, 200, 0, 10}, {{.studyId = 4, .top = 190, .height = 100}}, same},
        {"a pane grew", {theme, kStudyPainterPlot, 200, 0, 10}, {{.studyId = 4, .top = 200, .height = 110}}, same},
        {"another study's pane", {theme, kStudyPainterPlot, 200, 0, 10}, {{.studyId = 5, .top = 200, .height = 100}},
         same},
        {"the studies' placement", {theme, kStudyPainterPlot, 200, 0, 10}, panes,
         [](ChartViewport&, Inputs& i) { i.studyLayout = 12; }},
        {"a taller chart", {theme, kStudyPainterPlot, 200, 0, 10}, panes,
         [](ChartViewport&, Inputs& i) { i.chartHeight = 320; }},
        {"the theme", {theme, kStudyPainterPlot, 200, 0, 10}, panes,
         [](ChartViewport&, Inputs& i) { i.themeFingerprint = 8; }},
        {"a new build", {theme, kStudyPainterPlot, 200, 0, 10}, panes,
         [](ChartViewport&, Inputs& i) { i.studyGeneration = 2; }},
        {"new results", {theme, kStudyPainterPlot, 200, 0, 10}, panes,
         [](ChartViewport&, Inputs& i) { i.resultsVersion = 2; }},
    };
    for (const Case& k : cases) {
        // Fresh copies for each case, so one change doesn't carry over and hide a failure in the
        // next.
        ChartViewport changedViewport = viewport;
        Inputs changed = in;
        k.change(changedViewport, changed);
        // The frame belongs to the painter, so each case builds its own, while the panes, viewport
        // and inputs go in as arguments.
        EXPECT_NE(ChartStudyPainter(k.frame).panesKey(k.panes, changedViewport, changed), base) << k.name;
    }
}

TEST_F(ChartStudyPainterTest, GreeksProfileShowsTheChainStatusUntilItHasRows)
{
    // The first number is the price and the second the delta. The middle row is the one sampled: a
    // delta of 0.5 puts the curve 0.5 x 0.18 x 200 = 18 px from the left at the height of price
    // 100.
    const QList<ChainPoint> rows = {{95, 0.8, 0.1}, {100, 0.5, 0.2}, {105, 0.2, 0.1}};
    struct Case {
        const char* name;
        QList<ChainPoint> points;
        bool curve;
    };
    // The same pixel is checked in both cases. Without rows it has to stay background, so the
    // status line must not reach it.
    const Case cases[] = {
        {"no rows yet", {}, false},
        {"rows", rows, true},
    };
    const ChartViewport vp = testing_support::painterTestViewport();
    for (const Case& c : cases) {
        QImage image = ground();
        {
            QPainter p(&image);
            painter.paintGreeksProfile(p, c.points, QString(), vp, true, false);
        }
        // Something is painted in both cases, so an empty chain doesn't leave the plot blank
        // without a word.
        EXPECT_NE(image, ground()) << c.name << ": a status line or a legend";
        // |delta| 0.5 at 100: 0.5 of the 18 % band of the plot's 200 px.
        EXPECT_EQ(marked(image, 0.5 * 0.18 * 200, vp.priceToY(100)), c.curve) << c.name;
    }
}

} // namespace
} // namespace veltrane
