// The screenshot staging slots the panel-shot harness calls by name: bars shown, date
// and window jumps, a pinned crosshair, labelled price lines, and that two stagings of
// the same data paint the same picture.
#include "ChartOwnerFixture.h"
#include "OverlayPaintProbe.h"

#include "charts/ChartCanvasV3.h"
#include "charts/ChartShotStaging.h"
#include "charts/TagColorPalette.h"

#include <QMetaObject>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <vector>

namespace veltrane {
namespace {

using testing_support::BarSeries;
using testing_support::ChartOwnerFixture;

// The series is a member so that a test can change it before shownChart() loads it, as the one-bar
// test does, and can turn bar indices into times afterwards.
class ChartShotHooksTest : public ChartOwnerFixture {
protected:
    // The bars go in once the chart is shown, and the frames are settled before it is handed out,
    // so a test measures its own change and not the loading. The table tests that compare views
    // call this inside their loop, to start each case from newly loaded bars.
    ChartCanvasV3& shownChart()
    {
        ChartCanvasV3& c = makeShownRasterChart();
        loadBars(series);
        settleFrames(c);
        return c;
    }

    // The chart's staging child, found as the harness finds it.
    static ChartShotStaging& staging(ChartCanvasV3& c)
    {
        // Matches type, object name and direct parentage together: a staging object that is
        // renamed or nested deeper in the chart is not found.
        auto* found = c.findChild<ChartShotStaging*>(QStringLiteral("ChartShotStaging"), Qt::FindDirectChildrenOnly);
        EXPECT_NE(found, nullptr);
        return *found;
    }

    // The harness's order: the switches and the view first, the lines last.
    static void stage(ChartCanvasV3& c, int bars, qint64 crosshairMs, const QString& lines)
    {
        // The slots are invoked by name, so a renamed slot still compiles and shows up only as a
        // false return here. The direct connection runs each slot before the next line, which
        // keeps the order. setGexEnabled belongs to the chart itself, the setShot slots to its
        // staging child.
        ChartShotStaging* shot = &staging(c);
        ASSERT_TRUE(QMetaObject::invokeMethod(&c, "setGexEnabled", Qt::DirectConnection, Q_ARG(bool, false)));
        ASSERT_TRUE(QMetaObject::invokeMethod(shot, "setShotVisibleBars", Qt::DirectConnection, Q_ARG(int, bars)));
        ASSERT_TRUE(QMetaObject::invokeMethod(shot, "setShotCrosshairTime", Qt::DirectConnection,
                                              Q_ARG(qlonglong, crosshairMs)));
        // The lines take their anchor time from the bars in view, or else from the staged
        // crosshair time, at the moment they are set. Both therefore have to be staged before this
        // call.
        ASSERT_TRUE(
            QMetaObject::invokeMethod(shot, "setShotAlertLines", Qt::DirectConnection, Q_ARG(QString, lines)));
    }

    BarSeries series;
};

// indexOfMethod compares the normalized signature text and gives -1 when it finds none, so a
// changed parameter type fails here as well as a changed name.
TEST_F(ChartShotHooksTest, TheHarnessFindsEverySlotByItsSignature)
{
    ChartCanvasV3& c = makeChart();
    EXPECT_GE(c.metaObject()->indexOfMethod("setGexEnabled(bool)"), 0);
    for (const char* signature : {"setShotJumpToDate(QString)", "setShotFrameWindow(QString)",
                                  "setShotVisibleBars(int)", "setShotCrosshairTime(qlonglong)",
                                  "setShotAlertLines(QString)"})
        EXPECT_GE(staging(c).metaObject()->indexOfMethod(signature), 0) << signature;
}

// Each accepted entry becomes two neighbouring objects, a plain level and then a note, with the
// same price and text. Staging replaces the earlier lines, which is why one chart can serve all
// the cases and a spec with nothing usable leaves an empty list.
TEST_F(ChartShotHooksTest, AlertLinesAreALevelAndItsTextPerEntry)
{
    ChartCanvasV3& c = shownChart();
    struct Line {
        double price;
        const char* label;
        int32_t colour;
    };
    struct Case {
        const char* name;
        const char* spec;
        std::vector<Line> lines;
    };
    // In "a=b=5" the split at the last equals sign gives the label "a=b" and the price 5. In the
    // second spec "=5" lacks a label, "x" an equals sign, and "y=abc" and "z=" a number. Spaces
    // around labels and prices are trimmed.
    const std::vector<Case> cases = {
        {"the last equals sign separates", "a=b=5", {{5, "a=b", 1}}},
        {"no label, no equals sign and no number are skipped", "=5;x;y=abc;z=", {}},
        {"a price that is not finite is skipped", "x=nan;y=inf", {}},
        {"semicolons only", ";;;", {}},
        {"puts in any case take colour 4, the rest 1", " Call wall = 5010 ;Put wall=4990.5;;pUt=5000",
         {{5010, "Call wall", 1}, {4990.5, "Put wall", 4}, {5000, "pUt", 4}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        staging(c).setShotAlertLines(QString::fromLatin1(k.spec));
        const QList<LevelObject>& levels = c.parts().ownerInputs.levels;
        ASSERT_EQ(levels.size(), qsizetype(2 * k.lines.size()));
        for (size_t i = 0; i < k.lines.size(); ++i) {
            const Line& want = k.lines[i];
            for (int half = 0; half < 2; ++half) {
                const LevelObject& got = levels[qsizetype(2 * i) + half];
                // Only accepted entries use up ids. In the last case "pUt" is the third accepted
                // entry despite the empty one before it, so i = 2 gives -900004 for its level and
                // -900005 for its note.
                EXPECT_EQ(got.id, -900000 - int64_t(2 * i) - half) << "ids count down from -900000";
                EXPECT_EQ(got.kind, half == 0 ? LevelObject::kPlainLevel : LevelObject::kNote);
                EXPECT_EQ(got.symbol, c.symbol());
                EXPECT_DOUBLE_EQ(got.price1, want.price);
                EXPECT_EQ(got.note, QLatin1String(want.label));
                EXPECT_EQ(got.color_index, want.colour);
                EXPECT_EQ(got.line_width, 2);
                EXPECT_EQ(got.line_style, 1);
                // Despite the slot's name, the staged lines are expected to be unarmed.
                EXPECT_FALSE(got.alert_armed);
                EXPECT_FALSE(got.muted);
                EXPECT_EQ(got.price2, 0.0);
                EXPECT_EQ(got.t2_ms, 0);
                EXPECT_TRUE(got.params_json.isEmpty());
                EXPECT_EQ(got.created_ms, 0);
            }
        }
    }
}

TEST_F(ChartShotHooksTest, AlertLinesAnchorSeventyTwoPercentIntoTheVisibleBars)
{
    ChartCanvasV3& c = shownChart();
    // Watches the signal by which the chart asks for a level to be created. Staged lines go into
    // ownerInputs.levels without it.
    QSignalSpy created(&c, &ChartCanvasV3::levelCreateRequested);
    // Has to come before the lines, since the anchor is worked out from the view this sets.
    staging(c).setShotVisibleBars(20);
    staging(c).setShotAlertLines(QStringLiteral("x=5005"));
    // Bars 30..49 shown: 30 + 20 * 72 / 100 = 44.
    ASSERT_EQ(c.parts().ownerInputs.levels.size(), 2);
    EXPECT_EQ(c.parts().ownerInputs.levels[0].t1_ms, series.timeMsOf(44));
    EXPECT_EQ(c.parts().ownerInputs.levels[1].t1_ms, series.timeMsOf(44));
    EXPECT_EQ(created.count(), 0) << "nothing is stored";
}

// With no bars there is nothing in view to anchor on, so the staged crosshair time is used, which
// is 0 until one is set. The second staging of the lines picks up the time set just before it.
TEST_F(ChartShotHooksTest, WithoutBarsAlertLinesTakeTheShotCrosshairTime)
{
    ChartCanvasV3& c = makeChart();
    staging(c).setShotAlertLines(QStringLiteral("x=5005"));
    ASSERT_EQ(c.parts().ownerInputs.levels.size(), 2);
    EXPECT_EQ(c.parts().ownerInputs.levels[0].t1_ms, 0) << "no bars and no crosshair time";
    staging(c).setShotCrosshairTime(1'772'700'000'000);
    staging(c).setShotAlertLines(QStringLiteral("x=5005"));
    EXPECT_EQ(c.parts().ownerInputs.levels[0].t1_ms, 1'772'700'000'000);
}

TEST_F(ChartShotHooksTest, VisibleBarsShowTheNewestBars)
{
    struct Case {
        const char* name;
        int bars;
        bool changes;
        // Read only for the cases that change the view. Asking for 20 of the 50 bars starts the
        // view at bar 30; asking for 500 is cut to 49 and starts it at bar 1.
        int64_t shown;
    };
    const std::vector<Case> cases = {
        {"twenty bars", 20, true, 20},
        {"more than loaded: all but one", 500, true, 49},
        {"zero does nothing", 0, false, 0},
        {"a negative count does nothing", -3, false, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ChartCanvasV3& c = shownChart();
        // A copy, so that it still holds the old view after the staging call.
        const ChartViewState before = c.parts().timeScale.view();
        const float w = c.parts().plotGeometry.width;
        staging(c).setShotVisibleBars(k.bars);
        const ChartViewState& after = c.parts().timeScale.view();
        if (!k.changes) {
            EXPECT_EQ(after.firstBar, before.firstBar);
            EXPECT_EQ(after.barCount, before.barCount);
            EXPECT_EQ(after.barSpacing, before.barSpacing);
            continue;
        }
        // The new view is in place at once, while the painting of it is still due.
        EXPECT_TRUE(c.parts().framePump.dirty());
        EXPECT_EQ(after.firstBar, uint64_t(50 - k.shown));
        EXPECT_EQ(after.barCount, k.shown);
        EXPECT_EQ(after.fraction, 0.0);
        // The width is divided by the bars really shown, not by the count asked for: 500 asked
        // means a division by 49. The result then goes through the same clamp with the 50 loaded
        // bars.
        EXPECT_FLOAT_EQ(after.barSpacing, clampBarWidth(w / float(k.shown), w, 50));
    }
}

// The view is capped at all bars but one, which for a single loaded bar would leave 1 - 1 = 0 to
// show. The call must leave the view alone instead.
TEST_F(ChartShotHooksTest, VisibleBarsNeedTwoBars)
{
    series.count = 1;
    ChartCanvasV3& c = shownChart();
    const ChartViewState before = c.parts().timeScale.view();
    staging(c).setShotVisibleBars(10);
    EXPECT_EQ(c.parts().timeScale.view().barCount, before.barCount);
    EXPECT_EQ(c.parts().timeScale.view().barSpacing, before.barSpacing);
}

// A window is accepted only as two comma-separated integers with the first strictly below the
// second. Anything else must leave both the first bar and the bar count as they were.
TEST_F(ChartShotHooksTest, AFrameWindowFitsTheViewToItOrDoesNothing)
{
    struct Case {
        const char* name;
        QString window;
        bool applies;
    };
    // Bars 10 and 20 are both among the loaded ones, so an accepted window can be fitted without
    // paging.
    const QString from = QString::number(series.timeMsOf(10));
    const QString to = QString::number(series.timeMsOf(20));
    const std::vector<Case> cases = {
        {"from and to", from + QLatin1Char(',') + to, true},
        {"spaces around the numbers", QLatin1Char(' ') + from + QStringLiteral(" , ") + to + QLatin1Char(' '), true},
        {"from not below to", to + QLatin1Char(',') + from, false},
        {"equal ends", from + QLatin1Char(',') + from, false},
        {"not an integer", from + QStringLiteral(",soon"), false},
        {"a decimal", from + QLatin1Char(',') + to + QStringLiteral(".5"), false},
        {"three parts", from + QLatin1Char(',') + to + QLatin1Char(',') + to, false},
        {"one part", from, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ChartCanvasV3& c = shownChart();
        const ChartViewState before = c.parts().timeScale.view();
        staging(c).setShotFrameWindow(k.window);
        EXPECT_EQ(c.parts().history.jumpMs(), 0) << "applied at once, or never pending";
        if (k.applies) {
            EXPECT_NE(c.parts().timeScale.view().barCount, before.barCount);
            EXPECT_LE(c.parts().timeScale.view().firstBar, 10u);
            // firstBar + barCount is one past the last bar shown, so having bar 20 in view takes
            // at least 21.
            EXPECT_GE(c.parts().timeScale.view().firstBar + uint64_t(c.parts().timeScale.view().barCount), 21u)
                << "the window is in view";
        } else {
            EXPECT_EQ(c.parts().timeScale.view().firstBar, before.firstBar);
            EXPECT_EQ(c.parts().timeScale.view().barCount, before.barCount);
        }
    }
}

// The window starts an hour before the first loaded bar, so it cannot be fitted straight away. It
// stays pending, with a nonzero jumpMs(), until older bars have come in.
TEST_F(ChartShotHooksTest, AWindowBeforeTheLoadedBarsPagesOlderHistoryIn)
{
    ChartCanvasV3& c = shownChart();
    c.setTimeframe(QStringLiteral("1m"));
    // Loads the bars again after the switch, so that the chart holds them under the 1m timeframe.
    loadBars(series);
    settleFrames(c);
    // In one-minute bars the missing hour is 60 bars, fewer than the 100 set here.
    owner->olderPageBars = 100;
    const int64_t from = series.timeMsOf(0) - 60 * testing_support::kMinuteMs;
    staging(c).setShotFrameWindow(QString::number(from) + QLatin1Char(',') + QString::number(series.timeMsOf(5)));
    // At most five rounds of events and frames, ending early once no jump is pending. A window
    // that is never fitted then fails the check below instead of hanging the test.
    for (int i = 0; i < 5 && c.parts().history.jumpMs() != 0; ++i) {
        settle();
        settleFrames(c);
    }
    EXPECT_GE(owner->olderRequests, 1);
    EXPECT_EQ(c.parts().history.jumpMs(), 0) << "fitted once the older bars came";
    // The loaded history itself must now reach back to the window's start; a view merely cut to
    // the old bars would not pass.
    EXPECT_LE(c.firstBarTimeMs(), from);
}

// An accepted date can show itself in several ways, depending on what history is there. The test
// therefore looks for any trace of a jump, and for a rejected date it demands that there is none.
TEST_F(ChartShotHooksTest, AJumpDateIsReadAsAnIsoDate)
{
    struct Case {
        const char* name;
        const char* text;
        bool handed;
    };
    // "2026-02-30" has the ISO form but names no real day; it must be refused and not rolled over
    // into March.
    const Case cases[] = {
        {"an ISO date, trimmed", " 2026-03-05 ", true},
        {"not a date", "yesterday", false},
        {"no such day", "2026-02-30", false},
        {"empty", "", false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ChartCanvasV3& c = shownChart();
        QSignalSpy failed(&c, &ChartCanvasV3::jumpToDateFailed);
        const ChartViewState before = c.parts().timeScale.view();
        // Taken after the loading, so that only requests made because of the jump count.
        const int older = owner->olderRequests;
        staging(c).setShotJumpToDate(QString::fromLatin1(k.text));
        settle();
        // That day starts before the loaded bars: the jump pages in or reports.
        const bool handed = failed.count() > 0 || owner->olderRequests > older || c.parts().history.jumpMs() != 0
            || c.parts().timeScale.view().firstBar != before.firstBar
            || c.parts().timeScale.view().barCount != before.barCount;
        EXPECT_EQ(handed, k.handed);
    }
}

TEST_F(ChartShotHooksTest, TheCrosshairTimeIsKeptAndDrawnAsTheLinkedCrosshair)
{
    ChartCanvasV3& c = shownChart();
    const qint64 t = series.timeMsOf(40);
    staging(c).setShotCrosshairTime(t);
    EXPECT_EQ(staging(c).crosshairTime(), t);
    EXPECT_EQ(c.parts().hover.externalTime(), t);
    EXPECT_TRUE(c.parts().framePump.dirty());
    // The tick clears the dirty mark left by the first staging. Without it the check after the
    // second staging could not tell a new repaint request from the old one.
    c.frameTick();
    ASSERT_FALSE(c.parts().framePump.dirty());
    staging(c).setShotCrosshairTime(t);
    EXPECT_FALSE(c.parts().framePump.dirty()) << "the same time changes nothing";
}

// Each run loads the bars and stages the view, crosshair and lines anew, so a picture that
// depended on leftover state or on the time of day would differ between the two.
TEST_F(ChartShotHooksTest, TwoStagingsOfTheSameDataPaintTheSameImage)
{
    const QString lines = QStringLiteral("Call wall=5010;Put wall=5004");
    const qint64 crosshair = series.timeMsOf(40);
    std::vector<QImage> shots;
    for (int run = 0; run < 2; ++run) {
        ChartCanvasV3& c = shownChart();
        stage(c, 30, crosshair, lines);
        settleFrames(c);
        shots.push_back(c.grab().toImage());
    }
    // Two null images compare equal, so this has to be ruled out before the comparison means
    // anything.
    ASSERT_FALSE(shots[0].isNull());
    EXPECT_TRUE(shots[0] == shots[1]) << "the staged picture is reproducible";

    // The staged put line is drawn in palette colour 4 across the plot.
    const ChartCanvasV3& c = *chart;
    // Rebuilds the mapping from price to pixel out of the chart's current view and price scale.
    // That fits shots[1], because the second run was the last to stage this chart.
    const ChartViewport vp
        = c.viewport(c.parts().timeScale.view(), c.parts().priceScale.displayLow(), c.parts().priceScale.displayHigh());
    const float y = vp.priceToY(5004);
    const ChartPlotGeometry& p = c.parts().plotGeometry;
    // Counts in a strip from two pixels above the line to two below, over the whole plot width, so
    // rounding of y does not matter.
    const int putPixels = testing_support::countColour(shots[1], QColor::fromRgba(TagColorPalette[4]), p.left,
                                                       y - 2, p.left + p.width, y + 2, 40);
    // A lower bound and not an exact count, since the dashes leave gaps.
    EXPECT_GT(putPixels, 40) << "the dashed put line";
}

} // namespace
} // namespace veltrane
