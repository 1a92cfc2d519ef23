// The overlays measured from the chart's closes: the volatility and forecast cone models
// and paintings, the sigma bands and the risk-reward planner; and every chart-drawn study
// reaching the frame from the study list.
#include "ChartOwnerFixture.h"
#include "OverlayPaintProbe.h"

#include "charts/ChartCanvasV3.h"
#include "charts/ChartRangeOverlays.h"
#include "marketdata/SnapshotStore.h"
#include "studies/ChartStudyList.h"
#include "ui/ArgbColor.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMouseEvent>
#include <QPainter>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace veltrane {
namespace {

using testing_support::BarSeries;
using testing_support::blendOver;
using testing_support::ChartOwnerFixture;
using testing_support::colourNear;
using testing_support::countColour;
using testing_support::countOtherColour;
using testing_support::kChartNowMs;
using testing_support::overlayTextWidth;
using testing_support::showsOverlayText;

// Closes 100, 110, 100, 110... read through a counter, so a test sees each computation.
struct CountedCloses {
    // Counts calls of the close function across all inputs made from this object; tests compare it
    // before and after a call to tell a fresh computation from a kept model.
    int reads = 0;
    // The returned inputs hold a function that captures this object, so the CountedCloses must
    // outlive them. With loaded 50, first 30 and visible 20 the view ends exactly at the newest
    // bar, 30 + 20 = 50.
    ChartRangeInputs inputs(int64_t loaded, uint64_t first, int64_t visible, uint64_t generation)
    {
        ChartRangeInputs in;
        // Even bars close at 100 and odd ones at 110, so any window of at least two bars has a
        // spread and a model of it can be valid.
        in.close = [this](int64_t i) {
            ++reads;
            return i % 2 == 0 ? 100.0 : 110.0;
        };
        in.loadedBars = loaded;
        in.firstBar = first;
        in.visibleBars = visible;
        in.generation = generation;
        return in;
    }
};

// A model depends on the bars' generation and the visible count, and asking again with both
// unchanged must not touch the closes. The reads are compared as more or none, so the test does
// not depend on how often one computation reads a bar.
TEST(ChartRangeOverlaysModelTest, AModelIsComputedOncePerBarsGenerationAndWindow)
{
    struct Step {
        const char* name;
        int64_t visible;
        uint64_t generation;
        bool computes;
    };
    // The order of the rows matters: each is judged against what the row before left in the
    // overlays. The second row repeats the first and must be free; the third changes the
    // generation and the fourth the visible count, one at a time.
    const std::vector<Step> steps = {
        {"first", 20, 1, true},
        {"the same bars and window", 20, 1, false},
        {"new bars", 20, 2, true},
        {"a narrower window", 10, 2, true},
        {"the narrower window again", 10, 2, false},
    };
    // Each kind of cone gets its own overlays and counter, so the first row really starts with
    // nothing kept.
    for (const bool forecast : {false, true}) {
        ChartRangeOverlays overlays;
        CountedCloses closes;
        for (const Step& k : steps) {
            // Taken just before the call, as the counter runs on through the whole table.
            const int before = closes.reads;
            const ChartRangeInputs in = closes.inputs(50, 30, k.visible, k.generation);
            const bool valid = forecast ? overlays.forecastCone(in, 1).valid : overlays.volCone(in).valid;
            EXPECT_TRUE(valid) << k.name;
            EXPECT_EQ(closes.reads > before, k.computes) << (forecast ? "forecast: " : "vol: ") << k.name;
        }
    }
}

// The kind of model is part of what a kept forecast stands for: with bars and window unchanged, a
// switch from 1 to 0 has to compute again, not hand back the other model's steps.
TEST(ChartRangeOverlaysModelTest, TheForecastModelIsKeptPerKindOfModel)
{
    ChartRangeOverlays overlays;
    CountedCloses closes;
    const ChartRangeInputs in = closes.inputs(50, 30, 20, 1);
    // The steps are copied into a vector of the test's own, so a later call that computes another
    // model cannot change what is compared.
    const std::vector<double> ewma = overlays.forecastCone(in, 1).cum;
    const int reads = closes.reads;
    const std::vector<double> garch = overlays.forecastCone(in, 0).cum;
    EXPECT_GT(closes.reads, reads) << "another model is another computation";
    EXPECT_NE(ewma, garch);
    // 7 is no kind of its own: it must give the same steps as 0, which ties unknown values to the
    // GARCH branch.
    EXPECT_EQ(overlays.forecastCone(in, 7).cum, garch) << "any other value is GARCH(1,1)";
}

// A window that gives no cone must not spoil later answers: after the short and empty windows, the
// original inputs have to give valid cones again.
TEST(ChartRangeOverlaysModelTest, AWindowTooShortGivesNoConeAndTheLongOneComesBack)
{
    ChartRangeOverlays overlays;
    CountedCloses closes;
    ASSERT_TRUE(overlays.volCone(closes.inputs(50, 30, 20, 1)).valid);
    ASSERT_TRUE(overlays.forecastCone(closes.inputs(50, 30, 20, 1), 1).valid);
    // Bars 47 to 49, three closes and two returns.
    EXPECT_FALSE(overlays.volCone(closes.inputs(50, 47, 3, 1)).valid) << "3 bars";
    // Bars 45 to 49 give four returns, one short of the five a forecast needs.
    EXPECT_FALSE(overlays.forecastCone(closes.inputs(50, 45, 5, 1), 1).valid) << "5 bars";
    // With no bar loaded the visible count of 20 cannot be met at all; the result is an invalid
    // model and not a read outside the bars.
    EXPECT_FALSE(overlays.volCone(closes.inputs(0, 0, 20, 1)).valid) << "no bars";
    EXPECT_TRUE(overlays.volCone(closes.inputs(50, 30, 20, 1)).valid) << "the same bars and window as before";
    EXPECT_TRUE(overlays.forecastCone(closes.inputs(50, 30, 20, 1), 1).valid);
}

// The counter stands in for looking at the picture: filling a cone needs its model, and the model
// needs the closes. No reads therefore means no cone was filled, for hidden cones as well as for
// studies that are not cones.
TEST(ChartRangeOverlaysModelTest, OnlyAVisibleConeStudyFillsItsCone)
{
    testing_support::chartTestApp();
    const ChartTheme theme;
    ChartPlotGeometry plot;
    // The plot has the size of the images below, 400 by 200, and the price range of 90 to 120
    // holds both closes, 100 and 110.
    plot.width = 400;
    plot.height = 200;
    ChartViewState view;
    view.barCount = 40;
    const ChartViewport viewport = makeViewport(view, plot, 90, 120);
    struct Case {
        const char* name;
        const char* typeId;
        bool visible;
        bool reads;
    };
    const std::vector<Case> cases = {
        {"a vol cone", "cone", true, true},
        {"a forecast cone", "algocone", true, true},
        {"a hidden cone", "cone", false, false},
        {"another study", "sigma", true, false},
    };
    // Studies, counter and overlays are made anew for each case, so a model kept from an earlier
    // case cannot hide a missing read.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ChartStudyList studies;
        const quint64 id = studies.add(QString::fromLatin1(k.typeId));
        ASSERT_NE(id, 0u);
        // Visibility is set on the list's own entry, which is what the filling looks at.
        studies.entry(id)->visible = k.visible;
        CountedCloses closes;
        ChartRangeInputs in = closes.inputs(50, 30, 20, 1);
        in.plot = plot;
        in.theme = &theme;
        // Its pixels are not examined, so it needs no background fill. It is declared before the
        // painter, which must be destroyed before the image it paints on.
        QImage image(400, 200, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        ChartRangeOverlays overlays;
        overlays.fillConeStudies(painter, viewport, in, &studies);
        EXPECT_EQ(closes.reads > 0, k.reads) << "a cone's model is read off the closes only to fill it";
    }
    CountedCloses closes;
    QImage image(400, 200, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    ChartRangeOverlays overlays;
    // A null study list is a permitted input and must end the call before any close is read.
    overlays.fillConeStudies(painter, viewport, closes.inputs(50, 30, 20, 1), nullptr);
    EXPECT_EQ(closes.reads, 0) << "no study list, nothing filled";
}

// The close statistics cover the bars in view, so scrolling changes them even when the count stays
// the same. That makes the first visible bar part of what decides whether they are kept, next to
// the generation and the count.
TEST(ChartRangeOverlaysModelTest, TheCloseStatsFollowTheFirstVisibleBarToo)
{
    ChartRangeOverlays overlays;
    CountedCloses closes;
    // Bars 10 to 29 hold ten closes of 100 and ten of 110: the mean is 105 and each close lies 5
    // from it, so the population spread is exactly 5.
    const ChartCloseStats stats = overlays.closeStats(closes.inputs(50, 10, 20, 1));
    ASSERT_TRUE(stats.valid);
    EXPECT_DOUBLE_EQ(stats.mean, 105);
    EXPECT_DOUBLE_EQ(stats.sigma, 5);
    const int reads = closes.reads;
    overlays.closeStats(closes.inputs(50, 10, 20, 1));
    EXPECT_EQ(closes.reads, reads) << "kept";
    // Bars 11 to 30 again hold ten closes of each price, so the values would not tell a stale
    // result from a new one; the read counter does.
    overlays.closeStats(closes.inputs(50, 11, 20, 1));
    EXPECT_GT(closes.reads, reads) << "scrolled by a bar";
    // With 10 bars loaded the last index is 9, so a view starting at bar 10 has no close to
    // measure.
    EXPECT_FALSE(overlays.closeStats(closes.inputs(10, 10, 20, 1)).valid) << "nothing loaded in view";
}

// The size at which the tests measure and look for overlay text. It must equal the size the chart
// draws at, or both the right-aligned position and the glyphs differ.
constexpr float kRangeLabelSize = 8.5f;
// About 110.517. The step from 100 to it is a log return of 0.1, and the step back is -0.1, which
// keeps the expected spreads easy to work out.
const double kUp10 = 100 * std::exp(0.1);

// One-minute bars ending a minute before the fixture's clock, every price at the close.
QByteArray closesHistory(const std::vector<double>& closes)
{
    QJsonArray bars;
    const int64_t lastMs = kChartNowMs - 60000;
    const int64_t n = int64_t(closes.size());
    for (int64_t i = 0; i < n; ++i) {
        const double c = closes[size_t(i)];
        // The last close falls on lastMs and the others go back a minute at a time: of three
        // closes, the first lies two minutes before lastMs.
        const int64_t ms = lastMs - (n - 1 - i) * 60000;
        // The history's time is in seconds while the clock here is in milliseconds, hence the
        // division. With open, high and low equal to the close, no other price can slip into a
        // model unnoticed.
        bars.append(QJsonObject{{"time", double(ms / 1000)}, {"open", c}, {"high", c}, {"low", c}, {"close", c},
                                {"volume", 100.0}});
    }
    return QJsonDocument(QJsonObject{{"ohlc", bars}}).toJson(QJsonDocument::Compact);
}

// Closes stepping by +/- `step` in log terms from 100, starting up.
std::vector<double> alternatingCloses(int count, double step)
{
    std::vector<double> closes;
    // Six closes with a step of 0.1 give the returns +.1 -.1 +.1 -.1 +.1. An even count ends on
    // the higher price and has one more rise than falls, so its mean return is not zero.
    for (int i = 0; i < count; ++i)
        closes.push_back(i % 2 == 0 ? 100.0 : 100.0 * std::exp(step));
    return closes;
}

// The chain is read on a worker: its result is in once the pool has run it and the
// queued delivery ran.
// A trader's left press in the plot and a first move of `dx`: the pan runs, and the moved
// view is a new chrome key.
void rangeOverlaysPanBy(ChartCanvasV3& c, int dx)
{
    const ChartPlotGeometry& plot = c.parts().plotGeometry;
    // The press lands in the middle of the plot, so a drag of a few pixels to either side stays
    // inside it.
    const QPointF from(plot.left + plot.width / 2, plot.top + plot.height / 2);
    const QPointF to = from + QPointF(dx, 0);
    QMouseEvent press(QEvent::MouseButtonPress, from, c.mapToGlobal(from), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // sendEvent runs the chart's handlers before it returns, so the press has been handled by the
    // time the move is sent.
    QCoreApplication::sendEvent(&c, &press);
    // A move names no button that caused it, but carries the left one as held down; that is how Qt
    // describes a drag. No release follows, so the pan is still running when this returns and the
    // caller has to end it.
    QMouseEvent move(QEvent::MouseMove, to, c.mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&c, &move);
}

void rangeOverlaysFinishChainReads()
{
    // Waiting for the pool comes first, since the delivery is only posted once the worker has run.
    // If a delivery starts another job, the next round picks it up, so a chain of up to three is
    // carried through. Each wait gives up after five seconds.
    for (int step = 0; step < 3; ++step) {
        QThreadPool::globalInstance()->waitForDone(5000);
        QCoreApplication::sendPostedEvents();
    }
}

class ChartRangeOverlaysTest : public ChartOwnerFixture {
protected:
    // Gives a shown chart whose bars are exactly these closes, with frames settled, so a test can
    // ask for models or paint overlays at once.
    ChartCanvasV3& chartWithCloses(const std::vector<double>& closes)
    {
        ChartCanvasV3& c = makeShownRasterChart(QSize(1200, 500));
        c.setTimeframe(QStringLiteral("1m"));
        // The timeframe must be set before this, because the key the history is stored under is
        // read from the chart's own identity. Stored under another key, the bars would not be this
        // chart's.
        SnapshotStore::instance().ingestHistory(c.symbol(), storeTimeframeKey(c.parts().identity.timeframe),
                                                closesHistory(closes));
        settle();
        settleFrames(c);
        // Confirms that no bar was dropped or merged on the way, as the tests count on indexes
        // into the closes. It is an EXPECT because GoogleTest's fatal assertions work only in
        // functions returning void.
        EXPECT_EQ(c.parts().workspaceBuild.loadedBars(), int64_t(closes.size()));
        return c;
    }

    // The plain theme background at the chart's size. It is both the ground the overlays are
    // painted on and the picture expected when nothing is drawn, so its format must stay the same
    // for whole-image comparison.
    static QImage blank(const ChartCanvasV3& c)
    {
        QImage image(c.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor::fromRgba(c.parts().look.theme.bg));
        return image;
    }

    // Paints one overlay by itself, without bars, grid or axes. Any pixel that differs from the
    // background then belongs to that overlay.
    template <typename Paint>
    static QImage paint(const ChartCanvasV3& c, Paint paintOver)
    {
        QImage image = blank(c);
        QPainter painter(&image);
        paintOver(painter);
        return image;
    }

    // Keeps the chart's time scale but fixes the price range, so a test can compute where a price
    // lands and decide which levels fall outside the plot.
    static ChartViewport viewOf(const ChartCanvasV3& c, double low, double high)
    {
        return c.viewport(c.parts().timeScale.view(), low, high);
    }

    static float left(const ChartCanvasV3& c) { return c.parts().plotGeometry.left; }
    static float right(const ChartCanvasV3& c) { return c.parts().plotGeometry.left + c.parts().plotGeometry.width; }
    static float top(const ChartCanvasV3& c) { return c.parts().plotGeometry.top; }
    static float bottom(const ChartCanvasV3& c) { return c.parts().plotGeometry.top + c.parts().plotGeometry.height; }

    // The right-aligned overlay text at baseline y, as the chart places it.
    static bool showsRightText(const QImage& image, const ChartCanvasV3& c, const QString& text, float baseline,
                               uint32_t argb)
    {
        // The text ends 4 px short of the plot's right edge, so its start depends on its measured
        // width.
        const float x = right(c) - 4 - overlayTextWidth(text, kRangeLabelSize);
        return showsOverlayText(image, text, x, baseline, kRangeLabelSize, argb);
    }

    // Dashed pixels of the row in `argb` over whatever shows in its gaps.
    static int dashPixels(const QImage& image, const ChartCanvasV3& c, float lineY, uint32_t argb)
    {
        // A one-pixel line centred on 120.5 fills row 120, which is what rounding down gives.
        const int row = int(std::floor(lineY));
        // The colour 4 px in from the left is taken as the ground between dashes, so the same
        // check works on the bare background and on a filled band. It relies on the dash pattern
        // leaving a gap at that column.
        const QColor gap = image.pixelColor(int(left(c)) + 4, row);
        // The search stops 80 px before the right edge to leave the labels out of the count.
        return countColour(image, blendOver(gap.rgb(), argb), left(c), float(row), right(c) - 80, float(row + 1), 2);
    }
};

// -- models --

TEST_F(ChartRangeOverlaysTest, TheVolConeMeasuresTheReturnsOfTheNewestBars)
{
    struct Case {
        const char* name;
        std::vector<double> closes;
        bool valid;
        double sigma;
    };
    // The first case has returns of +.1 and -.1 twice each: mean 0, spread 0.1. In the second,
    // both pairs touching the zero close go, leaving +.1 -.1 +.1 with mean 0.1 / 3, so the
    // variance is 0.01 - 0.01 / 9 and the spread about 0.0943. Constant closes have returns but no
    // spread, which gives no cone.
    const Case cases[] = {
        {"alternating 10 %", {100, kUp10, 100, kUp10, 100}, true, 0.1},
        {"a zero close drops its pairs", {100, 0, 100, kUp10, 100, kUp10}, true, std::sqrt(0.01 - 0.1 * 0.1 / 9)},
        {"three bars are too few", {100, kUp10, 100}, false, 0},
        {"constant closes", {100, 100, 100, 100, 100}, false, 0},
    };
    for (const Case& k : cases) {
        ChartCanvasV3& c = chartWithCloses(k.closes);
        // The whole history has to be in view, as the window takes its length from the visible
        // count; otherwise start and length below would not describe these closes.
        ASSERT_EQ(c.visibleBarCount(), int64_t(k.closes.size())) << k.name;
        const ChartCanvasV3::VolConeModel& model = c.volConeModel();
        EXPECT_EQ(model.valid, k.valid) << k.name;
        // An invalid model promises nothing about its other fields, so they are left unchecked.
        if (!k.valid)
            continue;
        EXPECT_NEAR(model.sigma, k.sigma, 1e-12) << k.name;
        EXPECT_EQ(model.start, 0) << k.name;
        // The length counts bars, not usable returns: the case with a zero close still spans six
        // bars although three returns remain.
        EXPECT_EQ(model.length, int64_t(k.closes.size())) << k.name;
        // The anchor is the close of the window's first bar. The second case shows it, since its
        // last close is about 110.5 and not 100.
        EXPECT_EQ(model.anchor, 100.0) << k.name;
    }
}

TEST_F(ChartRangeOverlaysTest, TheConeWindowIsTheNewestVisibleCountOfBars)
{
    ChartCanvasV3& c = chartWithCloses(alternatingCloses(500, 0.01));
    ASSERT_EQ(c.visibleBarCount(), 120);
    const ChartCanvasV3::VolConeModel& model = c.volConeModel();
    ASSERT_TRUE(model.valid);
    // 500 loaded less 120 visible. Bar 380 is even, so the cone starts from a close of 100.
    EXPECT_EQ(model.start, 380);
    EXPECT_EQ(model.length, 120);
    // 119 returns, one more up than down: their mean is 0.01 / 119.
    EXPECT_NEAR(model.sigma, 0.01 * std::sqrt(1 - 1 / (119.0 * 119.0)), 1e-12);
}

TEST_F(ChartRangeOverlaysTest, EwmaWidensTheForecastWithTheRootOfTheStep)
{
    // Returns +.1 -.1 +.1 -.1 +.1: mean 0.02, variance 0.0096; the EWMA pass ends at
    // 0.00959837319 (worked through by hand, one return at a time).
    ChartCanvasV3& c = chartWithCloses(alternatingCloses(6, 0.1));
    const ChartCanvasV3::ForecastConeModel& model = c.forecastConeModel(1);
    ASSERT_TRUE(model.valid);
    EXPECT_EQ(model.start, 0);
    EXPECT_EQ(model.length, 6);
    // The close of bar 0; the newest close is about 110.5, so an anchor at the wrong end would
    // show here.
    EXPECT_EQ(model.anchor, 100.0);
    // One entry per bar of the window, the first being the anchor itself with no spread yet.
    ASSERT_EQ(model.cum.size(), 6u);
    EXPECT_EQ(model.cum[0], 0.0);
    // The variance grows by the same amount per step, so the spread at step 4 is twice that at
    // step 1: about 0.1959 against 0.0980.
    for (size_t k = 1; k < 6; ++k)
        EXPECT_NEAR(model.cum[k], std::sqrt(double(k) * 0.00959837319), 1e-9) << k;
}

TEST_F(ChartRangeOverlaysTest, GarchDecaysTheForecastTowardsTheLongRunVariance)
{
    // GARCH(1,1) over the same returns ends at 0.0095942144, a little under f = 0.0096.
    ChartCanvasV3& c = chartWithCloses(alternatingCloses(6, 0.1));
    // Both 0 and 2 stand for GARCH(1,1); 1 alone selects the EWMA.
    for (const int model : {0, 2}) {
        const ChartCanvasV3::ForecastConeModel& m = c.forecastConeModel(model);
        ASSERT_TRUE(m.valid) << model;
        ASSERT_EQ(m.cum.size(), 6u);
        for (size_t k = 1; k < 6; ++k) {
            // cum holds the spread of the summed returns, so the difference of two neighbouring
            // squares gives back the variance added by that one step.
            const double step = m.cum[k] * m.cum[k] - m.cum[k - 1] * m.cum[k - 1];
            // The gap to the long-run variance shrinks by the factor 0.98 per step. It starts at
            // -0.0000057856, so step 1 adds about 0.00959433 and step 5 about 0.00959477, creeping
            // up towards 0.0096.
            EXPECT_NEAR(step, std::pow(0.98, double(k)) * (0.0095942144 - 0.0096) + 0.0096, 1e-12)
                << "model " << model << " step " << k;
        }
    }
}

TEST_F(ChartRangeOverlaysTest, TheForecastConeNeedsSixBarsAndFiveReturns)
{
    // Five bars hold four returns.
    EXPECT_FALSE(chartWithCloses(alternatingCloses(5, 0.1)).forecastConeModel(0).valid);
    // Six bars are enough, but the zero close takes two of their five returns away, so the count
    // of usable returns is a condition of its own.
    EXPECT_FALSE(chartWithCloses({100, 0, 100, kUp10, 100, kUp10}).forecastConeModel(1).valid) << "three returns";
    EXPECT_FALSE(chartWithCloses(std::vector<double>(8, 100.0)).forecastConeModel(0).valid) << "no variance";
    // Exactly at the limit: six bars and five returns.
    EXPECT_TRUE(chartWithCloses(alternatingCloses(6, 0.1)).forecastConeModel(0).valid);
}

TEST_F(ChartRangeOverlaysTest, CloseStatsArePopulationSpreadOfTheVisibleCloses)
{
    ChartCanvasV3& c = chartWithCloses({10, 11, 12});
    const ChartCanvasV3::CloseStats stats = c.visibleCloseStats();
    ASSERT_TRUE(stats.valid);
    // The squared distances from the mean are 1, 0 and 1. Divided by the three closes that is 2/3;
    // dividing by two, as for a sample, would give a spread of 1 and fail below.
    EXPECT_NEAR(stats.mean, 11, 1e-12);
    EXPECT_NEAR(stats.sigma, std::sqrt(2.0 / 3.0), 1e-12);
    EXPECT_FALSE(chartWithCloses({10, 10, 10, 10}).visibleCloseStats().valid);
}

// -- cone paintings --

TEST_F(ChartRangeOverlaysTest, TheVolConeLabelsItsEdgesAtTheRightAndDashesItsAnchor)
{
    ChartCanvasV3& c = chartWithCloses(alternatingCloses(500, 0.01));
    const ChartTheme& theme = c.parts().look.theme;
    // The window's 120 bars at 6 px from its first: the cone ends well left of the labels.
    ChartViewState view = c.parts().timeScale.view();
    // The first bar in view is the cone's first bar, so the step of a bar is its index less 380
    // and the newest bar, 499, is step 119.
    view.firstBar = 380;
    view.fraction = 0;
    view.barSpacing = 6;
    // The range of 95 to 130 leaves room for the upper 2-sigma end at about 124.4, so neither
    // upper label is pushed to the plot's edge.
    const ChartViewport vp = c.viewport(view, 95, 130);
    const QImage image = paint(c, [&](QPainter& p) { c.drawVolCone(p, vp); });

    // The edge at step 119 is 100 times the exponential of 2 * 0.01 * sqrt(119), about 124.4; one
    // sigma gives about 111.5. Using 0.01 for the measured sigma shifts these by less than a
    // thousandth of the price. The clamp mirrors the chart's, which keeps the text's baseline
    // inside the plot.
    const float yTwo = std::clamp(vp.priceToY(100 * std::exp(2 * 0.01 * std::sqrt(119.0))), top(c) + 9, bottom(c) - 3);
    const float yOne = std::clamp(vp.priceToY(100 * std::exp(0.01 * std::sqrt(119.0))), top(c) + 9, bottom(c) - 3);
    EXPECT_TRUE(showsRightText(image, c, QStringLiteral("2SD 95%"), yTwo, withAlpha(theme.accent, 0x90)));
    EXPECT_TRUE(showsRightText(image, c, QStringLiteral("1SD 68%"), yOne, withAlpha(theme.accent, 0xD0)));

    // The line is centred on a half pixel so that it fills one row of pixels fully and its colour
    // can be compared directly.
    const float anchorY = std::round(vp.priceToY(100)) + 0.5f;
    const QColor anchor = blendOver(theme.bg, withAlpha(theme.accent, 0x60));
    EXPECT_GT(countColour(image, anchor, vp.barToX(400), anchorY - 0.5f, vp.barToX(499), anchorY + 0.5f, 2), 100);
    // The dashes end with the cone. The 4 px of slack leave room for a line end that reaches a
    // little past the newest bar.
    EXPECT_EQ(countColour(image, anchor, vp.barToX(499) + 4, anchorY - 0.5f, right(c), anchorY + 0.5f, 2), 0);
    // Both upper edges reach the newest bar.
    const float x = vp.barToX(499);
    for (const double sigmas : {1.0, 2.0}) {
        const float y = vp.priceToY(100 * std::exp(sigmas * 0.01 * std::sqrt(119.0)));
        EXPECT_GT(countOtherColour(image, QColor::fromRgba(theme.bg), x - 12, y - 3, x + 1, y + 3), 0) << sigmas;
    }
    // The strip stops 60 px before the plot's right edge, where the labels stand.
    EXPECT_EQ(countOtherColour(image, QColor::fromRgba(theme.bg), x + 3, top(c), right(c) - 60, bottom(c)), 0)
        << "nothing right of the newest bar but the labels";

    // The fill covers the anchor between the 1-sigma edges, not the band beyond them.
    const QImage fill = paint(c, [&](QPainter& p) { c.fillVolCone(p, vp); });
    const QColor inside = blendOver(theme.bg, withAlpha(theme.accent, 0x0C));
    // Bar 480 is step 100, where one sigma is 0.01 * 10 = 0.1 and the upper inner edge lies at
    // about 110.5. The price 100 is inside it and 125 outside, where the background must be left
    // exactly as it was.
    EXPECT_TRUE(colourNear(fill.pixelColor(int(vp.barToX(480)), int(vp.priceToY(100))), inside, 1));
    EXPECT_TRUE(colourNear(fill.pixelColor(int(vp.barToX(480)), int(vp.priceToY(125))), QColor::fromRgba(theme.bg), 0));
}

TEST_F(ChartRangeOverlaysTest, TheConeLabelsFollowTheWindowsFirstBarNotTheNewest)
{
    ChartCanvasV3& c = chartWithCloses(alternatingCloses(500, 0.01));
    const ChartTheme& theme = c.parts().look.theme;
    ASSERT_TRUE(c.volConeModel().valid);
    ASSERT_TRUE(c.forecastConeModel(1).valid);
    // The vol cone's spread at its last step, 119, about 0.109. The label's height comes from this
    // end value even when the bar it belongs to is off screen.
    const double volEnd = 0.01 * std::sqrt(119.0);
    const double forecastEnd = c.forecastConeModel(1).cum[119];
    struct Case {
        const char* name;
        uint64_t firstBar;
        bool labels;
    };
    // With 120 bars in view, a first bar of 300 shows up to bar 419: the window's start at 380 is
    // visible and the newest bar, 499, is not. A first bar of 0 ends at 119, before the cone
    // begins.
    const Case cases[] = {
        {"first bar in view, the newest off screen", 300, true},
        {"scrolled back past the window's first bar", 0, false},
    };
    for (const Case& k : cases) {
        ChartViewState view = c.parts().timeScale.view();
        view.firstBar = k.firstBar;
        view.fraction = 0;
        const ChartViewport vp = c.viewport(view, 95, 130);
        const auto labelY = [&](double end) {
            return std::clamp(vp.priceToY(100 * std::exp(end)), top(c) + 9, bottom(c) - 3);
        };
        const QImage vol = paint(c, [&](QPainter& p) { c.drawVolCone(p, vp); });
        EXPECT_EQ(showsRightText(vol, c, QStringLiteral("1SD 68%"), labelY(volEnd), withAlpha(theme.accent, 0xD0)),
                  k.labels)
            << k.name;
        // Without labels the picture has to be entirely blank, so an edge drawn across the plot
        // from outside would fail here too.
        EXPECT_EQ(vol == blank(c), !k.labels) << k.name << ": edges clipped away";
        const QImage forecast = paint(c, [&](QPainter& p) { c.drawForecastCone(p, vp, 1); });
        EXPECT_EQ(showsRightText(forecast, c, QStringLiteral("1SD 68%"), labelY(forecastEnd),
                                 withAlpha(theme.accent, 0xD0)),
                  k.labels)
            << k.name;
        EXPECT_EQ(forecast == blank(c), !k.labels) << k.name << ": forecast edges clipped away";
    }
}

TEST_F(ChartRangeOverlaysTest, TheForecastConesInnerEdgeIsSolidAndTheFillFollowsTheModel)
{
    ChartCanvasV3& c = chartWithCloses(alternatingCloses(500, 0.01));
    const ChartTheme& theme = c.parts().look.theme;
    ChartViewState view = c.parts().timeScale.view();
    view.firstBar = 380;
    view.fraction = 0;
    view.barSpacing = 6;
    const ChartViewport vp = c.viewport(view, 95, 130);
    const ChartCanvasV3::ForecastConeModel& model = c.forecastConeModel(1);
    ASSERT_TRUE(model.valid);
    // Step 60 of the model belongs to bar 380 + 60 = 440, the bar probed below.
    const double upper = 100 * std::exp(model.cum[60]);
    const QImage image = paint(c, [&](QPainter& p) { c.drawForecastCone(p, vp, 1); });
    const float x = vp.barToX(440);
    const float y = vp.priceToY(upper);
    EXPECT_GT(countOtherColour(image, QColor::fromRgba(theme.bg), x - 2, y - 2, x + 3, y + 3), 3);
    // Solid: every column along the edge is inked.
    for (int dx = -5; dx <= 5; ++dx)
        EXPECT_GT(countOtherColour(image, QColor::fromRgba(theme.bg), x + float(dx), y - 3, x + float(dx) + 1, y + 3), 0)
            << dx;

    const QImage fill = paint(c, [&](QPainter& p) { c.fillForecastCone(p, vp, 1); });
    const QColor inside = blendOver(theme.bg, withAlpha(theme.accent, 0x0C));
    EXPECT_TRUE(colourNear(fill.pixelColor(int(x), int(vp.priceToY(100))), inside, 1));
    // One and a half spreads lies between the inner and the outer edge, so this shows that the
    // fill stops at the inner one.
    EXPECT_TRUE(colourNear(fill.pixelColor(int(x), int(vp.priceToY(100 * std::exp(1.5 * model.cum[60])))),
                           QColor::fromRgba(theme.bg), 0));
}

// The two layers must differ while the cone is visible and match once it is hidden. The second
// comparison is what pins the difference on the cone and not on other content.
TEST_F(ChartRangeOverlaysTest, OnlyTheMainLayerHoldsTheConeFill)
{
    ChartCanvasV3& c = chartWithCloses(alternatingCloses(200, 0.01));
    const quint64 cone = c.addStudy(QStringLiteral("cone"));
    ASSERT_NE(cone, 0u);
    settleFrames(c);
    const auto rendered = [&](ChartCanvasV3::LayerRole role) {
        const ChartCanvasV3::LayerPicture picture = c.recordLayerPicture(role);
        // The recorded picture is played back onto the plain background, so the two layers are
        // compared by their pixels and not by how they were recorded.
        return paint(c, [&](QPainter& p) { p.drawPicture(QPointF(0, 0), *picture); });
    };
    EXPECT_NE(rendered(ChartCanvasV3::LayerRole::Main), rendered(ChartCanvasV3::LayerRole::Variant));
    // No frame is settled after this; the next recordings have to heed the entry's flag
    // themselves.
    c.studyList()->entry(cone)->visible = false;
    EXPECT_EQ(rendered(ChartCanvasV3::LayerRole::Main), rendered(ChartCanvasV3::LayerRole::Variant));
}

// -- sigma bands --

TEST_F(ChartRangeOverlaysTest, SigmaBandsStandOneAndTwoSpreadsFromTheLastClose)
{
    // Closes 10, 11, 12: sigma sqrt(2/3) around the last close, 12.
    ChartCanvasV3& c = chartWithCloses({10, 11, 12});
    const ChartTheme& theme = c.parts().look.theme;
    // The range of 9 to 15 holds all four levels, from about 10.37 to 13.63.
    const ChartViewport vp = viewOf(c, 9, 15);
    const QImage image = paint(c, [&](QPainter& p) { c.drawSigmaBands(p, vp); });
    const double sigma = std::sqrt(2.0 / 3.0);
    struct Case {
        const char* label;
        double price;
        bool major;
    };
    // With a sigma of about 0.8165 the levels are 12.82, 11.18, 13.63 and 10.37. They are centred
    // on the last close, not on the mean of 11. The major flag picks the stronger line and text
    // colours of the 1-sigma pair.
    const Case cases[] = {
        {"+1SD", 12 + sigma, true},
        {"-1SD", 12 - sigma, true},
        {"+2SD", 12 + 2 * sigma, false},
        {"-2SD", 12 - 2 * sigma, false},
    };
    for (const Case& k : cases) {
        const float y = std::round(vp.priceToY(k.price)) + 0.5f;
        EXPECT_GT(dashPixels(image, c, y, withAlpha(theme.accent, k.major ? 0xA0 : 0x50)), 100) << k.label;
        // The label's baseline stands 2.5 px above its own line, so text and dashes do not
        // overlap.
        EXPECT_TRUE(showsRightText(image, c, QString::fromLatin1(k.label), y - 2.5f,
                                   withAlpha(theme.accent, k.major ? 0xD0 : 0x80)))
            << k.label;
    }
    const QColor band = blendOver(theme.bg, withAlpha(theme.accent, 0x0C));
    // 12.3 lies between 11.18 and 12.82, and 13.2 above that but below 13.63: the first shows the
    // fill, the second the bare background.
    EXPECT_TRUE(colourNear(image.pixelColor(int(left(c)) + 200, int(vp.priceToY(12.3))), band, 1)) << "inside 1 sigma";
    EXPECT_TRUE(colourNear(image.pixelColor(int(left(c)) + 200, int(vp.priceToY(13.2))), QColor::fromRgba(theme.bg), 0))
        << "between 1 and 2 sigma";
}

TEST_F(ChartRangeOverlaysTest, ALevelOutOfViewDrawsNoLineWhileTheBandReachesTheEdge)
{
    ChartCanvasV3& c = chartWithCloses({10, 11, 12});
    const ChartTheme& theme = c.parts().look.theme;
    // Counts rows that carry a dashed line of either strength. More than 100 matching pixels are
    // asked for, so a stray match or a bit of text does not count as a line.
    const auto dashedRows = [&](const QImage& image) {
        int rows = 0;
        for (int y = int(top(c)); y < int(bottom(c)); ++y) {
            rows += dashPixels(image, c, float(y), withAlpha(theme.accent, 0xA0)) > 100
                || dashPixels(image, c, float(y), withAlpha(theme.accent, 0x50)) > 100;
        }
        return rows;
    };
    // 11..13: the 2-sigma levels (10.37, 13.63) lie outside.
    EXPECT_EQ(dashedRows(paint(c, [&](QPainter& p) { c.drawSigmaBands(p, viewOf(c, 11, 13)); })), 2);
    // 12.2..12.6 lies inside the 1-sigma band: the fill covers the whole plot, no level shows.
    const QImage inside = paint(c, [&](QPainter& p) { c.drawSigmaBands(p, viewOf(c, 12.2, 12.6)); });
    EXPECT_EQ(dashedRows(inside), 0);
    // The whole plot must show the band's colour, which rules out labels of the hidden levels as
    // well as their lines.
    EXPECT_EQ(countOtherColour(inside, blendOver(theme.bg, withAlpha(theme.accent, 0x0C)), left(c), top(c), right(c),
                               bottom(c)),
              0);
}

TEST_F(ChartRangeOverlaysTest, WithoutThreeVisibleBarsOrASpreadNothingIsDrawn)
{
    // The first has a spread but too few bars, the second enough bars but no spread. Both the
    // bands and the planner rest on the same statistics, so both must leave the background
    // untouched.
    const std::vector<double> cases[] = {{10, 12}, {10, 10, 10, 10}};
    for (const std::vector<double>& closes : cases) {
        ChartCanvasV3& c = chartWithCloses(closes);
        const ChartViewport vp = viewOf(c, 5, 15);
        EXPECT_EQ(paint(c, [&](QPainter& p) { c.drawSigmaBands(p, vp); }), blank(c)) << closes.size();
        EXPECT_EQ(paint(c, [&](QPainter& p) { c.drawRiskReward(p, vp, true, 2); }), blank(c)) << closes.size();
    }
}

// -- risk-reward planner --

TEST_F(ChartRangeOverlaysTest, ThePlannerNamesTargetEntryAndStopWithTheirDistances)
{
    struct Case {
        const char* name;
        bool longPlan;
        double ratio;
        double lastTrade;
        const char* target;
        const char* entry;
        const char* stop;
    };
    // The risk is one sigma of the visible closes, about 0.8165. From an entry of 12 a ratio of 2
    // puts a long target at 12 + 1.633 = 13.63 and the stop at 11.18. The signs mean gain and
    // loss, not direction: the short plan's target of 10.37 still reads +1.63. A live price moves
    // the entry and both levels, but not the distances.
    const Case cases[] = {
        {"long, twice the risk", true, 2, 0, "TGT 13.63  +1.63  2.0R", "ENTRY 12.00", "STOP 11.18  -0.82  1.0R"},
        {"short puts the target below", false, 2, 0, "TGT 10.37  +1.63  2.0R", "ENTRY 12.00", "STOP 12.82  -0.82  1.0R"},
        {"ratio 0 is taken as 2", true, 0, 0, "TGT 13.63  +1.63  2.0R", "ENTRY 12.00", "STOP 11.18  -0.82  1.0R"},
        {"three times the risk", true, 3, 0, "TGT 14.45  +2.45  3.0R", "ENTRY 12.00", "STOP 11.18  -0.82  1.0R"},
        {"the live price is the entry", true, 2, 12.5, "TGT 14.13  +1.63  2.0R", "ENTRY 12.50",
         "STOP 11.68  -0.82  1.0R"},
    };
    for (const Case& k : cases) {
        ChartCanvasV3& c = chartWithCloses({10, 11, 12});
        if (k.lastTrade > 0) {
            // The trade has to reach the chart's feed before painting, since the planner prefers
            // it to the last close. The assertion makes sure it did.
            c.setLastTrade(QStringLiteral("ES"), k.lastTrade, 1, true);
            ASSERT_EQ(c.parts().liveFeed.lastPrice, k.lastTrade) << k.name;
        }
        const ChartTheme& theme = c.parts().look.theme;
        // The range of 9 to 16 holds the farthest levels of the table, 10.37 and 14.45, so no zone
        // is clipped and no text clamped.
        const ChartViewport vp = viewOf(c, 9, 16);
        const QImage image = paint(c, [&](QPainter& p) { c.drawRiskReward(p, vp, k.longPlan, k.ratio); });
        const double reference = k.lastTrade > 0 ? k.lastTrade : 12;
        const double sigma = std::sqrt(2.0 / 3.0);
        // Follows the planner's rule that a ratio of 0 counts as 2.
        const double reward = k.ratio > 0 ? k.ratio : 2;
        const double target = k.longPlan ? reference + reward * sigma : reference - reward * sigma;
        const double stop = k.longPlan ? reference - sigma : reference + sigma;
        // The text stands 2.5 px above its level's line, held between 9 px below the plot's top
        // and 2 px above its bottom.
        const auto baseline = [&](double price) {
            return std::clamp(std::round(vp.priceToY(price)) + 0.5f - 2.5f, top(c) + 9, bottom(c) - 2);
        };
        EXPECT_TRUE(showsRightText(image, c, QString::fromLatin1(k.target), baseline(target), withAlpha(theme.up, 0xE6)))
            << k.name;
        EXPECT_TRUE(showsRightText(image, c, QString::fromLatin1(k.entry), baseline(reference), theme.accent)) << k.name;
        EXPECT_TRUE(showsRightText(image, c, QString::fromLatin1(k.stop), baseline(stop), withAlpha(theme.down, 0xE6)))
            << k.name;

        // Well to the left of the right-aligned texts, so the samples meet zones and lines and no
        // glyphs.
        const int x = int(left(c)) + 100;
        // Halfway between entry and target, for the long plan with a ratio of 2 about 12.82, clear
        // of the lines at both ends.
        EXPECT_TRUE(colourNear(image.pixelColor(x, int(vp.priceToY((reference + target) / 2))),
                               blendOver(theme.bg, withAlpha(theme.up, 0x18)), 1))
            << k.name << ": target zone";
        EXPECT_TRUE(colourNear(image.pixelColor(x, int(vp.priceToY((reference + stop) / 2))),
                               blendOver(theme.bg, withAlpha(theme.down, 0x18)), 1))
            << k.name << ": stop zone";
        // A line centred on a rounded y plus a half fills the row of that rounded y, so this
        // samples the line itself. The sample must be the unblended accent, which a gap between
        // dashes would not give.
        EXPECT_TRUE(colourNear(image.pixelColor(x, int(std::round(vp.priceToY(reference)))),
                               QColor::fromRgba(theme.accent), 1))
            << k.name << ": solid entry line";
    }
}

TEST_F(ChartRangeOverlaysTest, AFarTargetsTextSitsAtThePlotsTopOverItsClippedZone)
{
    ChartCanvasV3& c = chartWithCloses({10, 11, 12});
    const ChartTheme& theme = c.parts().look.theme;
    // The target at 13.63 lies above the range's 12.5, so its text is held at the lowest allowed
    // baseline, top + 9, and its zone must end at the plot's edge.
    const ChartViewport vp = viewOf(c, 11, 12.5);
    const QImage image = paint(c, [&](QPainter& p) { c.drawRiskReward(p, vp, true, 2); });
    EXPECT_TRUE(showsRightText(image, c, QStringLiteral("TGT 13.63  +1.63  2.0R"), top(c) + 9, withAlpha(theme.up, 0xE6)));
    EXPECT_TRUE(colourNear(image.pixelColor(int(left(c)) + 100, int(top(c)) + 1),
                           blendOver(theme.bg, withAlpha(theme.up, 0x18)), 1));
    EXPECT_TRUE(colourNear(image.pixelColor(int(left(c)) + 100, int(top(c)) - 2), QColor::fromRgba(theme.bg), 0))
        << "the zone stops at the plot";
}

// -- the frame's dispatch --

const char* const kChartDrawnStudies[] = {"payoff", "deltacone", "vegacone", "cone", "algocone", "sigma", "rr"};

QByteArray alignedChain()
{
    QJsonArray entries;
    // Strikes on both sides of the underlying price. Bid equals ask, so the price halfway between
    // them is 40 too, and calls and puts share one volatility.
    for (const double strike : {4900.0, 5000.0, 5100.0}) {
        entries.append(QJsonObject{{"strike", strike}, {"call_bid", 40.0}, {"call_ask", 40.0}, {"put_bid", 40.0},
                                   {"put_ask", 40.0}, {"call_iv", 20.0}, {"put_iv", 20.0}});
    }
    return QJsonDocument(QJsonObject{{"underlying", "SPY"},
                                     {"underlying_price", 5012.25},
                                     {"expiries", QJsonArray{"2026-04-04"}},
                                     {"entries", entries}})
        .toJson(QJsonDocument::Compact);
}

TEST_F(ChartRangeOverlaysTest, EveryChartDrawnStudyReachesTheFrame)
{
    for (const char* type : kChartDrawnStudies) {
        ChartCanvasV3& c = makeShownRasterChart(QSize(900, 450));
        c.setTimeframe(QStringLiteral("1m"));
        loadBars(BarSeries{});
        const quint64 id = c.addStudy(QString::fromLatin1(type));
        ASSERT_NE(id, 0u) << type;
        // The chain is stored after the study has been added, so the study has to pick it up as it
        // arrives.
        ASSERT_TRUE(SnapshotStore::instance().ingestOptionsChain(QStringLiteral("SPY"), alignedChain()));
        // The worker's result has to be in before the frames settle, or the picture would be taken
        // without the studies drawn from the chain.
        rangeOverlaysFinishChainReads();
        settleFrames(c);
        // A copy of its own, as the chart goes on painting into its surface and the hidden frame
        // is taken from the same place.
        const QImage shown = c.parts().rasterSurface.image.copy();

        c.studyList()->entry(id)->visible = false;
        // The flag is changed directly on the entry, so the chart is told that its studies are out
        // of date before the next frames are awaited.
        c.invalidateStudies();
        settleFrames(c);
        const QImage hidden = c.parts().rasterSurface.image.copy();
        int differing = 0;
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x)
                differing += shown.pixel(x, y) != hidden.pixel(x, y);
        }
        EXPECT_GT(differing, 200) << type;
        // The store is one shared instance; cleared here, it hands no chain or bars on to the next
        // study's turn.
        SnapshotStore::instance().clear();
    }
}

TEST_F(ChartRangeOverlaysTest, APanDragLeavesOutTheConesButNotThePayoff)
{
    struct Case {
        const char* type;
        bool drawnWhileDragging;
    };
    const Case cases[] = {{"cone", false}, {"algocone", false}, {"deltacone", false}, {"payoff", true}, {"sigma", true}};
    for (const Case& k : cases) {
        ChartCanvasV3& c = makeShownRasterChart(QSize(900, 450));
        c.setTimeframe(QStringLiteral("1m"));
        loadBars(BarSeries{});
        const quint64 id = c.addStudy(QString::fromLatin1(k.type));
        ASSERT_TRUE(SnapshotStore::instance().ingestOptionsChain(QStringLiteral("SPY"), alignedChain()));
        rangeOverlaysFinishChainReads();
        settleFrames(c);
        // Renders a frame directly and at once, so the picture shows the state at that moment of
        // the drag without waiting for the chart's own repaint.
        const auto frame = [&] { return paint(c, [&](QPainter& p) { c.renderFrame(p); }); };
        rangeOverlaysPanBy(c, -12);
        // If the pan had not started, the cones would be drawn as usual and the comparison below
        // would say nothing about dragging.
        ASSERT_TRUE(c.parts().gestures.panning()) << k.type;
        const QImage dragging = frame();
        // Hidden in the middle of the same drag, so both pictures have the same view and differ by
        // this study alone.
        c.studyList()->entry(id)->visible = false;
        const QImage without = frame();
        // Ends the drag that was left open after its first move; the study is then shown again for
        // the last comparison.
        c.steer().gestures.cancel();
        c.studyList()->entry(id)->visible = true;
        // The legend's row of the study goes with it: compared below the legend.
        const int top = int(c.parts().plotGeometry.top) + 20;
        const auto below = [top](const QImage& image) { return image.copy(0, top, image.width(), image.height() - top); };
        // Equal pictures mean that hiding the study made no difference, so it was already left out
        // of the dragged frame.
        EXPECT_EQ(below(dragging) != below(without), k.drawnWhileDragging) << k.type;
        EXPECT_NE(below(frame()), below(without)) << k.type << " draws once the drag ends";
        SnapshotStore::instance().clear();
    }
}

TEST_F(ChartRangeOverlaysTest, TheStructureInputIsClampedToTheSevenStructures)
{
    ChartCanvasV3& c = makeShownRasterChart(QSize(900, 450));
    c.setTimeframe(QStringLiteral("1m"));
    loadBars(BarSeries{});
    const quint64 id = c.addStudy(QStringLiteral("payoff"));
    ASSERT_TRUE(SnapshotStore::instance().ingestOptionsChain(QStringLiteral("SPY"), alignedChain()));
    rangeOverlaysFinishChainReads();
    settleFrames(c);
    // The legend's row names the input as given: compared below it.
    const int top = int(c.parts().plotGeometry.top) + 20;
    // Sets the input and renders at once, returning the part below the legend, whose differing
    // input text would otherwise make two equal payoffs look different.
    const auto frameWith = [&](int64_t structure) {
        c.setStudyInput(id, "structure", {.kind = studies::InputKind::Choice, .i = structure});
        const QImage frame = paint(c, [&](QPainter& p) { c.renderFrame(p); });
        return frame.copy(0, top, frame.width(), frame.height() - top);
    };
    // The structures are numbered 0 to 6, so 9 falls back to 6 and -3 to 0.
    EXPECT_EQ(frameWith(9), frameWith(6)) << "past the list: the iron condor";
    EXPECT_EQ(frameWith(-3), frameWith(0)) << "below it: the long call";
    // Shows that the input does change the drawing; without this, the two equalities would also
    // hold if the structure were ignored.
    EXPECT_NE(frameWith(6), frameWith(0));
}

} // namespace
} // namespace veltrane
