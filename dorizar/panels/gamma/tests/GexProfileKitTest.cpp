// The gamma profile's geometry kit: bar lengths, axes, the tick label fit, the prior
// colours by theme, projection bands and the legs each view reads.
#include "panels/gamma/GexProfileKit.h"

#include "ui/UiPalette.h"

#include "GammaTestApp.h"

#include <QDateTime>
#include <QImage>
#include <QPainter>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <vector>

namespace veltrane {
namespace {

// Round numbers for tracing by hand: the plot spans x 100 to 600 with its centre at 350, and y 50
// to 450, so 200 points over 400 px make 2 px per point.
GexPlotFrame kitFrame()
{
    GexPlotFrame frame;
    frame.plot = QRect(100, 50, 500, 400);
    frame.low = 5700;
    frame.high = 5900;
    frame.scale = 2e9;
    return frame;
}

TEST(GexProfileKitTest, BarsAxesAndFitAsOneTable)
{
    const GexPlotFrame frame = kitFrame();
    struct LengthCase {
        const char* name;
        double value;
        double diverging;
        double oneSided;
    };
    // A full-scale value takes 0.46 of the width on either side of the centre (230 px) or 0.92
    // from one edge (460 px). The sign does not affect the length, there is no upper limit, and
    // any value other than zero gets at least 1.2 px so that it can be seen.
    const std::vector<LengthCase> lengths = {
        {"value at the scale", 2e9, 0.46 * 500, 0.92 * 500},
        {"negative at the scale", -2e9, 0.46 * 500, 0.92 * 500},
        {"twice the scale is not clamped", 4e9, 0.92 * 500, 1.84 * 500},
        {"zero draws nothing", 0.0, 0.0, 0.0},
        {"tiny but visible", 1e-12, 1.2, 1.2},
    };
    for (const LengthCase& c : lengths) {
        EXPECT_DOUBLE_EQ(divergingBarLength(frame, c.value), c.diverging) << c.name;
        EXPECT_DOUBLE_EQ(barLength(frame, c.value), c.oneSided) << c.name;
    }
    // Here the sign does matter: the value is placed from the centre, 350 + 230 = 580, and its
    // negative would land on the other side.
    EXPECT_DOUBLE_EQ(valueToX(frame, 2e9), 350 + 230);
    EXPECT_DOUBLE_EQ(priceToY(frame, 5900), 50);
    EXPECT_DOUBLE_EQ(priceToY(frame, 5800), 250);

    EXPECT_DOUBLE_EQ(timeToX(frame, 12345), 600) << "no session axis: the right edge";
    // With a valid session the time is placed in proportion: 2000 is halfway between 1000 and
    // 3000, hence the centre at 350.
    GexPlotFrame timed = frame;
    timed.sessionValid = true;
    timed.sessionStartMs = 1000;
    timed.sessionEndMs = 3000;
    EXPECT_DOUBLE_EQ(timeToX(timed, 2000), 350);

    // Caption 80 px wide: labels must end by 600 - 4 - 80 - 2 = 514.
    EXPECT_TRUE(axisLabelFits(frame, 494, 40, 80));
    // The position is the label's centre. At 494 a 40 px label ends at 514 and just fits; one
    // pixel further it ends at 515. With a caption width of 0 the limit is not applied at all: 590
    // + 20 passes the plot's edge and is accepted.
    EXPECT_FALSE(axisLabelFits(frame, 495, 40, 80)) << "under the caption";
    EXPECT_TRUE(axisLabelFits(frame, 590, 40, 0)) << "no caption";

    double first = 3, second = -5;
    // The pair is put in order in place, through references, so the caller's own variables change.
    orderLegPair(first, second);
    EXPECT_EQ(first, -5);
    EXPECT_EQ(second, 3);

    EXPECT_EQ(gexFixedText(12345.678, 2), QStringLiteral("12,345.68"));
    // The sign is the typographic minus U+2212, not a hyphen. The escape takes exactly four hex
    // digits, so the 1 after it is already part of the number.
    EXPECT_EQ(gexAxisTickText(-1.5e9), QStringLiteral("\u22121.5B"));
    EXPECT_EQ(gexAxisTickText(0), QStringLiteral("0"));
}

// Colours go by steps of age rather than by a smooth blend: 0 and 1 minute share one, and 15 and
// 16 minutes fall on different sides of a limit. Each theme mode has its own set.
TEST(GexProfileKitTest, PriorColoursFollowAgeAndTheme)
{
    struct ColourCase {
        int mode;
        int minutes;
        QColor colour;
    };
    const std::vector<ColourCase> cases = {
        {0, 0, QColor(242, 247, 255)}, {0, 1, QColor(242, 247, 255)}, {0, 5, QColor(201, 220, 245)},
        {0, 15, QColor(112, 153, 217)}, {0, 16, QColor(74, 120, 196)}, {1, 0, QColor(29, 78, 216)},
        {1, 10, QColor(107, 146, 224)}, {1, 20, QColor(195, 211, 242)},
    };
    for (const ColourCase& c : cases) {
        setThemeMode(c.mode);
        EXPECT_EQ(priorAgeColour(c.minutes), c.colour) << c.mode << "/" << c.minutes;
    }
    // The theme mode is global, so it is put back for the tests that follow.
    setThemeMode(0);
}

TEST(GexProfileKitTest, ProjectionBandsTouchAndLegsFollowTheView)
{
    const GexPlotFrame frame = kitFrame();
    // Neighbours meet halfway between their prices: 5800, which is y 250. The outer edges have no
    // neighbour and repeat the same half gap outward, to 5780 (y 290) and 5820 (y 210). Each band
    // is a pair of top and bottom, so the smaller y comes first.
    const QList<double> two{5790, 5810};
    const auto lower = projectionRowBand(frame, two, 0);
    const auto upper = projectionRowBand(frame, two, 1);
    EXPECT_DOUBLE_EQ(lower.first, upper.second) << "neighbouring bands touch";
    EXPECT_DOUBLE_EQ(lower.second, priceToY(frame, 5780)) << "mirrored neighbour below the first row";
    EXPECT_DOUBLE_EQ(upper.first, priceToY(frame, 5820)) << "mirrored neighbour above the last row";

    // Each field gets a value of its own, so a leg read from the wrong field shows up as a wrong
    // number.
    GexStrike row;
    row.strike = 5800;
    row.callGex = 5;
    row.putGex = -3;
    row.netGex = 2;
    row.callDex = 7;
    row.callOi = 100;
    row.putOi = 40;
    row.vanna = -9;
    row.charm = 4;
    EXPECT_DOUBLE_EQ(gexLegsFor(row, 0).put, -3);
    EXPECT_DOUBLE_EQ(gexLegsFor(row, kGexViewDelta).call, 7);
    // Open interest is a plain count on both sides; the put count is negated to draw it on the
    // negative side, and the net is 100 - 40 = 60.
    EXPECT_DOUBLE_EQ(gexLegsFor(row, kGexViewOpenInterest).put, -40);
    EXPECT_DOUBLE_EQ(gexLegsFor(row, kGexViewOpenInterest).net, 60);
    // Vanna and charm have one signed value per strike instead of two legs. A negative one goes to
    // the put leg and a positive one to the call leg, and the other leg stays 0.
    EXPECT_DOUBLE_EQ(gexLegsFor(row, kGexViewVanna).call, 0);
    EXPECT_DOUBLE_EQ(gexLegsFor(row, kGexViewVanna).put, -9);
    EXPECT_DOUBLE_EQ(gexLegsFor(row, kGexViewCharm).call, 4);
    EXPECT_DOUBLE_EQ(gexLegsFor(row, kGexViewOpenInterest).callVolume, 0) << "no volume bars there";

    GexStrike a, b;
    a.strike = 5810;
    b.strike = 5790;
    EXPECT_EQ(sortedStrikeRows({a, b}).first().strike, 5790);
}

TEST(GexProfileKitTest, DivergingBarsPaintEachSideOfTheCentre)
{
    const GexPlotFrame frame = kitFrame();
    QImage image(700, 500, QImage::Format_ARGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    // Half the scale gives 115 px, so the bars reach from the centre at 350 to 465 and to 235. The
    // probes 10 px either side of the centre are well inside one bar and clear of the other side.
    drawDivergingBar(painter, frame, 1e9, 100, 4, QColor(30, 79, 166), 1.0);
    drawDivergingBar(painter, frame, -1e9, 200, 4, QColor(160, 46, 56), 1.0);
    drawDivergingBar(painter, frame, 0.0, 300, 4, Qt::white, 1.0);
    // Painting must be finished before the pixels of the image are read.
    painter.end();
    EXPECT_EQ(image.pixelColor(360, 100), QColor(30, 79, 166));
    EXPECT_EQ(image.pixelColor(340, 100), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(340, 200), QColor(160, 46, 56));
    EXPECT_EQ(image.pixelColor(360, 200), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(350, 300), QColor(Qt::black)) << "a zero value draws nothing";
}


double nyMs(int day, int hour, int minute)
{
    return double(QDateTime(QDate(2026, 3, day), QTime(hour, minute), QTimeZone("America/New_York")).toMSecsSinceEpoch());
}

// Points start at 10:00 on 2 March and are one minute apart unless a step is given; times are kept
// as doubles, like the series itself.
QList<GexSeriesPoint> seriesOf(std::initializer_list<double> values, double stepMs = 60000)
{
    QList<GexSeriesPoint> points;
    double t = nyMs(2, 10, 0);
    for (double v : values) {
        points.append({t, v});
        t += stepMs;
    }
    return points;
}

TEST(GexLevelHistoryTest, TheConsensusIsTheTrailingModeWithTiesToTheEarliest)
{
    QList<GexSeriesPoint> steady = seriesOf({6000, 6000, 6005, 6000});
    // The single 6005 is outvoted two to one at its own time, so the consensus does not move and
    // one run is enough.
    EXPECT_EQ(consensusLevels(steady), (QList<double>{6000, 6000, 6000, 6000}));
    EXPECT_EQ(consensusRuns(steady, consensusLevels(steady)).size(), 1) << "one line across all four times";

    QList<GexSeriesPoint> alternating;
    for (int i = 0; i < 16; ++i)
        alternating.append({nyMs(2, 10, i), i % 2 ? 6005.0 : 6000.0});
    // The window holds fifteen points here. Up to index 14 it begins with a 6000, which wins every
    // tie and leads 8 to 7 at the end; at index 15 the first 6000 has dropped out and the odd
    // points hold 1, 3, up to 15, eight in all.
    const QList<double> consensus = consensusLevels(alternating);
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(consensus[i], 6000.0) << "point " << i;
    EXPECT_EQ(consensus[15], 6005.0) << "the window now starts with 6005, 8 against 7";
    const QList<GexConsensusRun> runs = consensusRuns(alternating, consensus);
    ASSERT_EQ(runs.size(), 2);
    EXPECT_EQ(runs[1].level, 6005.0);

    // 6002.4 / 5 is 1200.48 and goes down to 1200 steps; 6002.5 / 5 is exactly 1200.5 and goes up
    // to 1201.
    EXPECT_DOUBLE_EQ(snapToStep(6002.4, 5), 6000.0);
    EXPECT_DOUBLE_EQ(snapToStep(6002.5, 5), 6005.0) << "halves away from zero";
}

TEST(GexLevelHistoryTest, AGapOverFiveMinutesSplitsAConstantLine)
{
    struct Case {
        double gapMs;
        qsizetype runs;
    };
    // The limit itself still belongs to one run: 300 seconds keep the line whole and 301 break it,
    // though the level is the same on both sides.
    for (const Case& c : {Case{300000, 1}, Case{301000, 2}}) {
        SCOPED_TRACE(c.gapMs);
        const QList<GexSeriesPoint> points = seriesOf({6000, 6000}, c.gapMs);
        const QList<GexConsensusRun> runs = consensusRuns(points, consensusLevels(points));
        ASSERT_EQ(runs.size(), c.runs);
        EXPECT_EQ(runs.front().startMs, points.front().t);
        EXPECT_EQ(runs.back().endMs, points.back().t);
    }
}

TEST(GexLevelHistoryTest, TheZeroGammaMedianTakesTheUpperMiddleAtTheEnds)
{
    // The window of five is cut at the ends of the list. The second value has only 10, 20, 30 and
    // 40 to look at, and of the two middle ones the upper, 30, is taken; the first has 10, 20 and
    // 30 and gives 20.
    EXPECT_EQ(rollingMedian5({10, 20, 30, 40, 50}), (QList<double>{20, 30, 30, 40, 40}));
    EXPECT_EQ(rollingMedian5({7}), (QList<double>{7}));
    EXPECT_TRUE(rollingMedian5({}).isEmpty());
}

TEST(GexLevelHistoryTest, TheAxisKeepsTheSessionOnceItHasFivePointsElseSixHours)
{
    // The data run from 20:00 the evening before to 15:00. Six hours back from the end is 09:00,
    // and the session start is 08:00, so the two rules give different answers.
    const double t1 = nyMs(2, 15, 0);
    const double t0 = nyMs(1, 20, 0);
    QList<GexWallTrailPoint> trail;
    for (int minute : {0, 10, 20})
        trail.append(GexWallTrailPoint{nyMs(2, 9, minute)});
    EXPECT_EQ(levelsAxisStart(t0, t1, trail), t1 - 21600000.0) << "three points after 08:00: at most six hours";
    trail.append(GexWallTrailPoint{nyMs(2, 9, 30)});
    trail.append(GexWallTrailPoint{nyMs(2, 9, 40)});
    EXPECT_EQ(levelsAxisStart(t0, t1, trail), nyMs(2, 8, 0)) << "five points: from the 08:00 session start";
    // Data that begin at noon win over the session start, because the axis takes the later of the
    // two.
    EXPECT_EQ(levelsAxisStart(nyMs(2, 12, 0), t1, trail), nyMs(2, 12, 0)) << "never before the data";
    EXPECT_EQ(levelsAxisStart(t1, t1, trail), t1) << "an empty axis is left alone";
}

TEST(GexLevelHistoryTest, TheRegularSessionIsNineThirtyToFifteenFiftyNineInNewYork)
{
    // Both limits are included, and the points at 09:29 and 16:00 lie just one minute outside
    // them. With no point in the session the span comes back as zeros, which callers must take as
    // none.
    const QList<QPointF> trail{{nyMs(2, 9, 29), 1}, {nyMs(2, 9, 30), 1}, {nyMs(2, 12, 0), 1}, {nyMs(2, 15, 59), 1},
                               {nyMs(2, 16, 0), 1}};
    const auto [open, close] = regularSessionSpan(trail);
    EXPECT_EQ(open, nyMs(2, 9, 30));
    EXPECT_EQ(close, nyMs(2, 15, 59));
    const auto none = regularSessionSpan({{nyMs(2, 17, 0), 1}});
    EXPECT_EQ(none.first, 0.0);
}

TEST(GexLevelHistoryTest, HorizonLabels)
{
    // Minutes after a full hour are written without a leading zero: 65 is 1h5, and 390 is 6 x 60 +
    // 30 and so 6h30.
    const std::vector<std::pair<int, const char*>> cases = {{0, "NOW"},   {15, "+15m"}, {60, "+1h"},
                                                            {90, "+1h30"}, {65, "+1h5"}, {390, "+6h30"}};
    for (const auto& [minutes, label] : cases)
        EXPECT_EQ(projectionHorizonLabel(minutes), QString::fromUtf8(label)) << minutes;
}


TEST(GexLevelMarksTest, LevelsAtTheRangeEndsAreDrawnAndOnesJustOutsideAreNot)
{
    testing_support::gammaTestApp();
    const GexPlotFrame frame = kitFrame();
    struct Case {
        double price;
        int y;
        bool drawn;
    };
    // The prices half a point outside would land only 1 px beyond the plot, at y 49 and 451. The
    // band of three rows would still catch the upper one, so the range test must keep it away, not
    // the distance.
    for (const Case& c : {Case{5900.0, 50, true}, Case{5700.0, 449, true}, Case{5900.5, 50, false}, Case{5699.5, 449, false},
                          Case{0.0, 449, false}}) {
        SCOPED_TRACE(c.price);
        QImage image(700, 500, QImage::Format_RGB32);
        image.fill(Qt::black);
        QPainter painter(&image);
        drawLevelLine(painter, frame, c.price, Qt::white, 2.0);
        painter.end();
        int lit = 0;
        for (int x = 100; x < 600; ++x)
            for (int y = c.y - 1; y <= c.y + 1; ++y)
                lit += image.pixelColor(x, y) != QColor(Qt::black);
        // More than 100 lit pixels over 500 columns count as a line, so a dashed one would pass as
        // well.
        EXPECT_EQ(lit > 100, c.drawn);
    }
}

TEST(GexLevelMarksTest, ALabelledLineKeysItsGlossaryZoneByTheFirstWord)
{
    testing_support::gammaTestApp();
    const GexPlotFrame frame = kitFrame();
    QImage image(700, 500, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    QList<QPair<QRectF, QString>> zones;
    drawLabelledLevelLine(painter, frame, 5800.0, QColor(200, 176, 80), QStringLiteral("VT 5,800"), false, zones);
    drawLabelledLevelLine(painter, frame, 6000.0, QColor(200, 176, 80), QStringLiteral("MP 6,000"), false, zones);
    painter.end();
    ASSERT_EQ(zones.size(), 1) << "a level off the range leaves no zone";
    EXPECT_EQ(zones[0].second, QStringLiteral("VT"));
    // 5800 lies at y 250, and the zone is the 12 px strip that starts 13 px above the line. It
    // ends at x 546, where the label ends, so pointing anywhere along the strip finds the term.
    EXPECT_EQ(zones[0].first, QRectF(100, 250 - 13, 500 - 54, 12));
    int text = 0;
    for (int y = 237; y < 249; ++y)
        for (int x = 400; x < 546; ++x)
            text += image.pixelColor(x, y) != QColor(Qt::black);
    EXPECT_GT(text, 10) << "the label ends 54 px before the right edge";
}

TEST(GexLevelMarksTest, TagsCloserThanSixteenPixelsAreStackedDownward)
{
    // Positions are sorted first and then each is moved to at least 16 below the one before: 104
    // becomes 116, and 108 becomes 132. The result is in sorted order, not in the order given.
    EXPECT_EQ(stackPriceTags({108.0, 100.0, 104.0}), (QList<double>{100.0, 116.0, 132.0}));
    EXPECT_EQ(stackPriceTags({300.0, 100.0}), (QList<double>{100.0, 300.0}));
}

// Labels of lines closer than a label's height are spread apart in the lines' order and kept
// inside the plot; one that meets a chip moves left past it.
TEST(GexLevelMarksTest, CrowdedLevelLabelsAreSpreadInOrderInsideThePlotAndClearOfChips)
{
    const QRectF bounds(50, 20, 300, 200);
    const QSizeF size(60, 12);
    struct Case {
        const char* what;
        QList<double> lineYs;
        QList<QRectF> obstacles;
        QList<double> tops;
        QList<double> rights;
    };
    // A label starts 13 px above its line, and crowded ones keep 13 px between their tops. Lines
    // at 100, 102 and 104 want 87, 89 and 91 and get 76, 89 and 102, spread about the middle one.
    // At the bottom the last top is 220 - 12 = 208, and the others stack upward from it.
    const Case cases[] = {
        {"apart already", {60, 120}, {}, {47, 107}, {300, 300}},
        {"three within six pixels, given out of order", {104, 100, 102}, {}, {102, 76, 89}, {300, 300, 300}},
        {"a crowd at the bottom is pushed up", {218, 219, 220}, {}, {182, 195, 208}, {300, 300, 300}},
        {"a crowd at the top is pushed down", {21, 22}, {}, {20, 33}, {300, 300}},
        {"a chip at the label's height", {100, 160}, {QRectF(200, 85, 150, 14)}, {87, 147}, {196, 300}},
        {"two chips side by side", {100}, {QRectF(200, 85, 150, 14), QRectF(150, 80, 49, 14)}, {87}, {146}},
    };
    for (const Case& c : cases) {
        // Boxes come back in the order of the lines given, not sorted by height; the results are
        // matched to the table by index. A label passing a chip stops 4 px left of it: 200 - 4 =
        // 196, and when it then meets the second chip, 150 - 4 = 146.
        const QList<QRectF> boxes =
            spreadLevelLabels(c.lineYs, QList<QSizeF>(c.lineYs.size(), size), 300, bounds, c.obstacles);
        ASSERT_EQ(boxes.size(), c.lineYs.size()) << c.what;
        for (qsizetype i = 0; i < boxes.size(); ++i) {
            EXPECT_DOUBLE_EQ(boxes[i].top(), c.tops[i]) << c.what << " box " << i;
            EXPECT_DOUBLE_EQ(boxes[i].right(), c.rights[i]) << c.what << " box " << i;
            EXPECT_TRUE(bounds.contains(boxes[i])) << c.what << " box " << i;
            for (const QRectF& chip : c.obstacles)
                EXPECT_FALSE(chip.intersects(boxes[i])) << c.what << " box " << i;
        }
    }
}

TEST(GexLevelMarksTest, TheKeyValueBoxKeepsItsLabelColumnAndMinimumWidth)
{
    testing_support::gammaTestApp();
    const GexPlotFrame frame = kitFrame();
    // The width is measured on the box's own border: the frame is red, the rest white, and y 56 is
    // the plot's top plus the margin of 6. An outline of width w covers w + 1 pixels, hence the +
    // 1 in the checks.
    const auto boxWidth = [&](const QList<GexCardRow>& rows, int minimum) {
        QImage image(700, 500, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        drawStatsBox(painter, frame, rows, minimum, 6, QColor(Qt::red));
        painter.end();
        int width = 0;
        for (int x = 0; x < 700; ++x)
            width += image.pixelColor(x, 56) == QColor(Qt::red);
        return width;
    };
    const QList<GexCardRow> shortRows{{QStringLiteral("a"), QStringLiteral("1"), Qt::white}};
    const int narrow = boxWidth(shortRows, 0);
    EXPECT_GT(narrow, 84 + 16 + 1) << "an 84-px label column however short the labels";
    EXPECT_LT(narrow, 84 + 16 + 1 + 12);
    EXPECT_EQ(boxWidth(shortRows, 212), 212 + 1) << "never narrower than the minimum";
    EXPECT_EQ(boxWidth({}, 212), 0) << "no rows, no box";
}

} // namespace
} // namespace veltrane
