/*
 * Drives a chart's drawing tools from the outside: clicks go in through placeDrawingClick or as
 * real mouse events, and a finished drawing comes back as a LevelObject through
 * levelCreateRequested. The fixture appends those objects to one list, which tests empty between
 * placements. A drawing that is made returns the tool to Select, while one that is invalid or not
 * stored leaves the tool in force. Other tests read the placement, selection and magnet state
 * through parts(), and put the chart into a given state through steer().
 */
#include "DrawingTestSupport.h"
#include "GuiThreadWorkRecorder.h"

#include "journal/DrawingStylePreset.h"
#include "services/SettingsBehind.h"

#include <QAction>
#include <QMenu>
#include <QMouseEvent>
#include <QSettings>
#include <QSignalSpy>

#include "ScopedSettingsStore.h"

#include <gtest/gtest.h>

#include <optional>

namespace veltrane {
namespace {

using testing_support::chartShownViewport;
using testing_support::DrawingChartFixture;
using testing_support::swingingBars;

// GoogleTest builds a new fixture object for each test, so the list starts empty. Within a test it
// keeps growing until the test clears it.
class ChartDrawingToolsTest : public DrawingChartFixture {
protected:
    // Every object the chart asked to have stored.
    QList<LevelObject> created;

    // A test that takes its chart from chartOver() instead gets no recording, because the
    // connection is made here.
    ChartCanvasV3& drawingChart()
    {
        ChartCanvasV3& c = chartOver(swingingBars());
        // The chart is also the context object, so the connection ends with the chart. The lambda
        // writes into the fixture through this.
        QObject::connect(&c, &ChartCanvasV3::levelCreateRequested, &c,
                         [this](const LevelObject& obj) { created.append(obj); });
        return c;
    }
};

TEST_F(ChartDrawingToolsTest, ANewToolDropsThePlacementInProgressAndTheSameToolChangesNothing)
{
    ChartCanvasV3& c = drawingChart();
    QSignalSpy changed(&c, &ChartCanvasV3::drawToolChanged);
    c.setDrawTool(ChartCanvasV3::Trendline);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.first().first().value<ChartCanvasV3::DrawTool>(), ChartCanvasV3::Trendline);
    // The first of a trend line's two clicks is held as the pending point; nothing is created
    // until the second.
    c.placeDrawingClick(5000, barMs(3));
    ASSERT_TRUE(c.parts().drawingPlacement.pendingFirst().has_value());
    // Read after the click, so the comparisons below measure what setDrawTool does and not what
    // the click did.
    const uint64_t generation = c.drawingGeneration;

    // Setting the same tool has to be free of effect: no signal, no lost first point, no new
    // drawing generation.
    c.setDrawTool(ChartCanvasV3::Trendline);
    EXPECT_EQ(changed.count(), 1) << "the current tool again emits nothing";
    EXPECT_TRUE(c.parts().drawingPlacement.pendingFirst().has_value());
    EXPECT_EQ(c.drawingGeneration, generation);

    // The trend line's first point is still pending here. A three-click stage and a measurement
    // are added to it, so that one change of tool has to clear three kinds of unfinished state.
    c.steer().drawingPlacement.clickThree({5000, barMs(3)});
    c.steer().drawingPlacement.beginMeasure({5000, barMs(3)});
    c.setDrawTool(ChartCanvasV3::Fork);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_FALSE(c.parts().drawingPlacement.pendingFirst().has_value());
    EXPECT_EQ(c.parts().drawingPlacement.stage(), 0);
    EXPECT_FALSE(c.parts().drawingPlacement.measure().active);
    // The generation has to grow, since dropping a half-placed drawing changes what the chart
    // shows.
    EXPECT_GT(c.drawingGeneration, generation);
    EXPECT_TRUE(created.isEmpty());
}

// A price of 0 means a click without a price, as the two "without a price" rows use it.
struct PlacementClick {
    double price;
    int bar; // -1: no bar under the pointer (time 0)
};

// One row holds the clicks to make and the object expected from them. When kind is -1 the test
// leaves the row before the object checks, so the columns after kind are then unused.
struct PlacementCase {
    const char* name;
    ChartCanvasV3::DrawTool tool;
    std::vector<PlacementClick> clicks;
    // Nothing created when kind is -1.
    int32_t kind;
    // Anchors a tool doesn't use are expected as price 0.
    double price1, price2, price3;
    // Bar -1 means the anchor is expected with time 0.
    int t1Bar, t2Bar, t3Bar;
    const char* params;
    // False for the text note, the vertical line and the price label; the other rows that create a
    // drawing expect it armed.
    bool alertArmed;
    // The price label is stored as a kNote like the text note, but with its price as text in two
    // decimals: 5012.5 becomes "5012.50".
    const char* note;
};

// The rows run one after another on the same chart, so a row that leaves state behind would
// disturb the next one.
TEST_F(ChartDrawingToolsTest, EachToolStoresItsKindAnchorsAndParametersAfterItsClicks)
{
    // Prices and bars are expected in click order. The risk-reward row makes two clicks but
    // expects three prices: entry 100 and stop 98 risk 2, and the third price is 104, twice that
    // risk on the other side of the entry.
    const PlacementCase cases[] = {
        {"horizontal", ChartCanvasV3::Horizontal, {{5010.25, 4}}, LevelObject::kPlainLevel, 5010.25, 0, 0, -1, -1, -1,
         "", true, ""},
        {"horizontal without a price", ChartCanvasV3::Horizontal, {{0, 4}}, -1, 0, 0, 0, -1, -1, -1, "", true, ""},
        {"trend line", ChartCanvasV3::Trendline, {{5000, 3}, {5010, 9}}, LevelObject::kTrend, 5000, 5010, 0, 3, 9, -1,
         "", true, ""},
        {"fib", ChartCanvasV3::Fib, {{5040, 2}, {4990, 12}}, LevelObject::kFib, 5040, 4990, 0, 2, 12, -1, "", true, ""},
        {"rectangle", ChartCanvasV3::Rect, {{5000, 1}, {5020, 5}}, LevelObject::kBox, 5000, 5020, 0, 1, 5, -1, "",
         true, ""},
        {"risk-reward entry 100 stop 98", ChartCanvasV3::RiskReward, {{100, 3}, {98, 6}}, LevelObject::kRiskReward,
         100, 98, 104, 3, 6, -1, "", true, ""},
        {"range profile", ChartCanvasV3::Vpvr, {{5000, 10}, {5001, 30}}, LevelObject::kVpvr, 5000, 5001, 0, 10, 30,
         -1, "{\"rows\":24,\"va\":70}", true, ""},
        {"arrow", ChartCanvasV3::Arrow, {{5000, 3}, {5005, 4}}, LevelObject::kArrow, 5000, 5005, 0, 3, 4, -1, "", true,
         ""},
        {"channel", ChartCanvasV3::Channel, {{5000, 1}, {5010, 8}, {5030, 4}}, LevelObject::kChannel, 5000, 5010, 5030,
         1, 8, 4, "", true, ""},
        {"pitchfork", ChartCanvasV3::Fork, {{5000, 1}, {5010, 8}, {4990, 9}}, LevelObject::kFork, 5000, 5010, 4990, 1,
         8, 9, "", true, ""},
        {"anchored vwap", ChartCanvasV3::Avwap, {{5003, 7}}, LevelObject::kAvwap, 5003, 0, 0, 7, -1, -1, "", true,
         ""},
        {"anchored vwap without a bar", ChartCanvasV3::Avwap, {{5003, -1}}, -1, 0, 0, 0, -1, -1, -1, "", true, ""},
        {"text note", ChartCanvasV3::Text, {{5003, 7}}, LevelObject::kNote, 5003, 0, 0, 7, -1, -1, "", false, ""},
        {"text note without a price", ChartCanvasV3::Text, {{0, 7}}, -1, 0, 0, 0, -1, -1, -1, "", false, ""},
        {"vertical line", ChartCanvasV3::Vertical, {{5003, 7}}, LevelObject::kVertical, 5003, 0, 0, 7, -1, -1, "",
         false, ""},
        {"price label", ChartCanvasV3::PriceLabel, {{5012.5, 7}}, LevelObject::kNote, 5012.5, 0, 0, 7, -1, -1, "",
         false, "5012.50"},
    };
    ChartCanvasV3& c = drawingChart();
    const auto timeOf = [this](int bar) { return bar < 0 ? int64_t(0) : barMs(bar); };
    for (const PlacementCase& pc : cases) {
        created.clear();
        // Setting the tool already in force changes nothing, so the detour through Select makes
        // the row begin with a real change and no placement in progress.
        c.setDrawTool(ChartCanvasV3::Select);
        c.setDrawTool(pc.tool);
        // The return value says that the click was taken, not that it made a drawing: rows with
        // kind -1 expect true as well.
        for (const PlacementClick& click : pc.clicks)
            EXPECT_TRUE(c.placeDrawingClick(click.price, timeOf(click.bar))) << pc.name << ": the press is taken";
        // A refused click keeps the tool, so the user can click again at once. The row ends here
        // because there is no object to look at.
        if (pc.kind < 0) {
            EXPECT_TRUE(created.isEmpty()) << pc.name;
            EXPECT_EQ(c.drawTool(), pc.tool) << pc.name << ": the tool stays";
            continue;
        }
        // Has to stop the test on failure, since first() below needs an element.
        ASSERT_EQ(created.size(), 1) << pc.name;
        const LevelObject& obj = created.first();
        // The chart asks for storage with id 0; it doesn't number the drawing itself.
        EXPECT_EQ(obj.id, 0) << pc.name;
        EXPECT_EQ(obj.symbol, c.symbol()) << pc.name;
        EXPECT_EQ(obj.kind, pc.kind) << pc.name;
        EXPECT_DOUBLE_EQ(obj.price1, pc.price1) << pc.name;
        EXPECT_DOUBLE_EQ(obj.price2, pc.price2) << pc.name;
        EXPECT_DOUBLE_EQ(obj.price3, pc.price3) << pc.name;
        EXPECT_EQ(obj.t1_ms, pc.t1Bar < 0 ? 0 : barMs(pc.t1Bar)) << pc.name;
        EXPECT_EQ(obj.t2_ms, pc.t2Bar < 0 ? 0 : barMs(pc.t2Bar)) << pc.name;
        EXPECT_EQ(obj.t3_ms, pc.t3Bar < 0 ? 0 : barMs(pc.t3Bar)) << pc.name;
        EXPECT_EQ(obj.params_json, QString::fromLatin1(pc.params)) << pc.name;
        EXPECT_EQ(obj.alert_armed, pc.alertArmed) << pc.name;
        EXPECT_EQ(obj.note, QString::fromLatin1(pc.note)) << pc.name;
        EXPECT_EQ(obj.color_index, -1) << pc.name << ": the house style";
        EXPECT_EQ(c.drawTool(), ChartCanvasV3::Select) << pc.name;
        EXPECT_FALSE(c.parts().drawingPlacement.pendingFirst().has_value()) << pc.name;
        EXPECT_EQ(c.parts().drawingPlacement.stage(), 0) << pc.name;
    }
}

// Covers both ways a finished placement can come to nothing: no receiver at all, and a receiver
// that reports back that it stored nothing.
TEST_F(ChartDrawingToolsTest, ADrawingNobodyStoresLeavesTheToolInForce)
{
    struct Case {
        const char* name;
        bool refusingOwner; // else nobody takes the chart's drawings at all
        ChartCanvasV3::DrawTool tool;
        // Prices only; the clicks land on consecutive bars from bar 3 on.
        std::vector<double> clickPrices;
    };
    const Case cases[] = {
        {"a chart nobody stores drawings for", false, ChartCanvasV3::Horizontal, {5010.25}},
        {"an owner that cannot store this one", true, ChartCanvasV3::Trendline, {5000, 5010}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Not drawingChart(): its connection would be a receiver, and the first case needs a chart
        // without one.
        ChartCanvasV3& c = chartOver(swingingBars());
        int asked = 0;
        if (k.refusingOwner) {
            // Sender and receiver share a thread, so this runs inside the emit. The refusal has
            // thus reached the chart before placeDrawingClick returns.
            QObject::connect(&c, &ChartCanvasV3::levelCreateRequested, &c, [&c, &asked](const LevelObject&) {
                ++asked;
                c.noteDrawingNotStored();
            });
        }
        c.setDrawTool(k.tool);
        for (std::size_t i = 0; i < k.clickPrices.size(); ++i)
            EXPECT_TRUE(c.placeDrawingClick(k.clickPrices[i], barMs(3 + int(i))));
        EXPECT_EQ(asked, k.refusingOwner ? 1 : 0);
        EXPECT_EQ(c.drawTool(), k.tool) << "no drawing was made";
        // Tool and placement part ways here: the tool stays, but the points are gone. A further
        // click becomes a first point and isn't joined to the old one.
        EXPECT_FALSE(c.parts().drawingPlacement.pendingFirst().has_value()) << "the next click starts a new one";
    }
}

// A zone is drawn by press, drag and release, so this test sends mouse events instead of calling
// placeDrawingClick.
TEST_F(ChartDrawingToolsTest, AZoneOfOneTickOrLessCreatesNothingAndKeepsTheTool)
{
    ChartCanvasV3& c = drawingChart();
    // With the magnet on, a price could jump to a bar's open, high, low or close, and the drag
    // would no longer be the size given here.
    c.setMagnetOhlc(false);
    c.setDrawTool(ChartCanvasV3::Zone);
    // The first drag counts as exactly one tick only with this tick size.
    ASSERT_DOUBLE_EQ(c.parts().identity.tickSize, 0.25);
    const double x = c.parts().plotGeometry.left + c.parts().plotGeometry.width / 2;
    // A press at one price, the release at the other: the zone gesture.
    const auto drag = [&c, x](double from, double to) {
        // The prices are turned into y positions with the viewport the chart shows, so the chart
        // reads the same prices back from the events.
        const QPointF down(x, chartShownViewport(c).priceToY(from));
        const QPointF up(x, chartShownViewport(c).priceToY(to));
        QMouseEvent press(QEvent::MouseButtonPress, down, c.mapToGlobal(down), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        // sendEvent delivers before it returns, so the gesture can be checked on the next line.
        QCoreApplication::sendEvent(&c, &press);
        EXPECT_TRUE(press.isAccepted()) << "the press is taken";
        EXPECT_TRUE(c.parts().drawingGesture.zonePlacing());
        QMouseEvent release(QEvent::MouseButtonRelease, up, c.mapToGlobal(up), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(&c, &release);
        EXPECT_FALSE(c.parts().drawingGesture.active()) << "the release ends the zone gesture";
    };
    // One tick exactly (0.25) is still too small. The tool stays Zone, which is why the second
    // drag doesn't set it again.
    drag(5000, 5000.25);
    EXPECT_TRUE(created.isEmpty());
    EXPECT_EQ(c.drawTool(), ChartCanvasV3::Zone);

    // Dragged downwards on purpose: price1 stays the price of the press, 5010, and price2 that of
    // the release, 5000.5. The two are not sorted.
    drag(5010, 5000.5);
    ASSERT_EQ(created.size(), 1);
    EXPECT_EQ(created.first().kind, LevelObject::kZone);
    EXPECT_DOUBLE_EQ(created.first().price1, 5010);
    EXPECT_DOUBLE_EQ(created.first().price2, 5000.5);
    EXPECT_EQ(c.drawTool(), ChartCanvasV3::Select);
}

TEST_F(ChartDrawingToolsTest, GannKeepsTheMeanRangeOfTheLastFourteenBarsInViewAsItsUnit)
{
    ChartCanvasV3& c = drawingChart();
    const int64_t last = int64_t(c.parts().frameLayout.firstVisibleBar) + c.visibleBarCount() - 1;
    // Pins the view to the end of the data, so the last bar in view is also the last one loaded.
    ASSERT_EQ(last, c.parts().workspaceBuild.loadedBars() - 1);
    double sum = 0;
    // From last - 13 through last makes 14 bars, matching the division by 14 below.
    for (int64_t i = last - 13; i <= last; ++i)
        sum += c.barAt(i)[chart_slot::kHigh] - c.barAt(i)[chart_slot::kLow];
    c.setDrawTool(ChartCanvasV3::Gann);
    // The click is on bar 20, yet the expected unit comes from the last bars in view and not from
    // those around the click.
    c.placeDrawingClick(5001, barMs(20));
    ASSERT_EQ(created.size(), 1);
    EXPECT_EQ(created.first().params_json,
              QStringLiteral("{\"unit\":%1,\"angles\":511}").arg(sum / 14, 0, 'f', 6));
}

// With a mean range of zero the unit would be zero, so the displayed price span divided by the
// number of bars in view takes its place.
TEST_F(ChartDrawingToolsTest, GannOverBarsWithoutRangeKeepsTheViewSpanPerVisibleBar)
{
    // Bars that never move: no mean range to keep.
    ChartCanvasV3& c = chartOver(std::vector<testing_support::TestBar>(30, {5000, 5000, 5000, 5000, 10}));
    ASSERT_EQ(c.visibleBarCount(), 30);
    const double expected = (c.parts().priceScale.displayHigh() - c.parts().priceScale.displayLow()) / 30.0;
    // The span has to be above zero even over flat prices; otherwise the comparison below could
    // pass as 0 against 0.
    ASSERT_GT(expected, 0);
    // Asked directly instead of through a click, because the stored parameters carry the unit as
    // text with six decimals.
    EXPECT_DOUBLE_EQ(ChartDrawingPlacement::gannUnit(ChartDrawingFrame::of(c.parts(), c.width())), expected);

    // Emptied before the second chart is made, so that it comes up without bars.
    SnapshotStore::instance().clear();
    ChartCanvasV3& empty = makeChart();
    empty.resize(800, 600);
    empty.prepareFrame();
    ASSERT_EQ(empty.parts().workspaceBuild.loadedBars(), 0);
    // Without bars the divisor is the bar count of the time view; the number of loaded bars would
    // mean a division by zero.
    EXPECT_DOUBLE_EQ(ChartDrawingPlacement::gannUnit(ChartDrawingFrame::of(empty.parts(), empty.width())),
                     (empty.parts().priceScale.displayHigh() - empty.parts().priceScale.displayLow())
                         / double(empty.parts().timeScale.view().barCount));
}

TEST_F(ChartDrawingToolsTest, NewDrawingsTakeTheActivePresetFoundByNameInAnyCase)
{
    ChartCanvasV3& c = drawingChart();
    // After the name come colour, width and style: "Thin" with 5, 1, 0 is expected back as
    // color_index 5, line_width 1 and line_style 0.
    saveDrawingStylePresets({{QStringLiteral("Thin"), 5, 1, 0}, {QStringLiteral("Bold"), 4, 3, 2}});
    const struct {
        const char* name;
        const char* active;
        int32_t color, width, style;
    } cases[] = {
        {"a preset by its own name", "Bold", 4, 3, 2},
        {"a preset by another case", "tHIN", 5, 1, 0},
        {"a name no preset has", "Wide", -1, 0, 0},
        {"the house default", "", -1, 0, 0},
    };
    for (const auto& sc : cases) {
        // One chart serves all the cases, so a style read once and kept would fail from the second
        // case on.
        setActiveDrawingStyle(QString::fromLatin1(sc.active));
        created.clear();
        // Needed in each round, since the drawing made in the round before put the tool back to
        // Select.
        c.setDrawTool(ChartCanvasV3::Horizontal);
        c.placeDrawingClick(5005, barMs(1));
        ASSERT_EQ(created.size(), 1) << sc.name;
        EXPECT_EQ(created.first().color_index, sc.color) << sc.name;
        EXPECT_EQ(created.first().line_width, sc.width) << sc.name;
        EXPECT_EQ(created.first().line_style, sc.style) << sc.name;
    }
}

// setLevels replaces the whole list, and ids missing from the new list have to leave the selection
// too.
TEST_F(ChartDrawingToolsTest, NewLevelsDropTheSelectionAndCardOfDrawingsThatLeft)
{
    ChartCanvasV3& c = drawingChart();
    c.setLevels({drawing(1, LevelObject::kPlainLevel), drawing(2, LevelObject::kPlainLevel),
                 drawing(3, LevelObject::kPlainLevel)});
    // Drawing 2 is toggled last and so is the primary. Removing it next forces a new primary to be
    // chosen from 1 and 3.
    c.selectDrawing(1);
    c.toggleDrawingSelection(3);
    c.toggleDrawingSelection(2);
    const int revision = c.parts().ownerInputs.levelRevision;
    const uint64_t generation = c.drawingGeneration;

    c.setLevels({drawing(1, LevelObject::kPlainLevel), drawing(3, LevelObject::kPlainLevel)});
    EXPECT_EQ(c.parts().drawingSelection.primary(), 1)
        << "the primary left: a surviving selected drawing takes its place";
    EXPECT_EQ(c.parts().drawingSelection.selected(), (QSet<qint64>{1, 3}));
    EXPECT_GT(c.parts().ownerInputs.levelRevision, revision);
    EXPECT_GT(c.drawingGeneration, generation);

    // Makes 3 the primary first, so the next list drops a selected drawing that isn't the primary.
    // The primary then has to stay, not be picked anew.
    c.steer().drawingSelection.makePrimary(3);
    c.setLevels({drawing(3, LevelObject::kPlainLevel)});
    EXPECT_EQ(c.parts().drawingSelection.primary(), 3) << "a drawing still there stays selected";
    EXPECT_EQ(c.parts().drawingSelection.selected(), (QSet<qint64>{3}));

    // With nothing left to select, the primary falls back to 0, which means none.
    c.setLevels({});
    EXPECT_EQ(c.parts().drawingSelection.primary(), 0);
    EXPECT_TRUE(c.parts().drawingSelection.selected().isEmpty());
}

TEST_F(ChartDrawingToolsTest, PressesOnThePlotPlaceWithTheCurrentToolAndOthersGoOn)
{
    ChartCanvasV3& c = drawingChart();
    const QRectF plot = plotRect();
    // Sends press and release at the same point, so no button is left down for the next call.
    const auto press = [&c](const QPointF& at) {
        QMouseEvent down(QEvent::MouseButtonPress, at, c.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(&c, &down);
        QMouseEvent up(QEvent::MouseButtonRelease, at, c.mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                       Qt::NoModifier);
        QCoreApplication::sendEvent(&c, &up);
    };

    c.setDrawTool(ChartCanvasV3::Horizontal);
    // 20 px from the widget's right edge lies outside the plot. The press must not use up the tool
    // either, as the next one relies on it.
    press(QPointF(c.width() - 20, plot.center().y()));
    EXPECT_TRUE(created.isEmpty()) << "a press on the price axis places nothing";
    EXPECT_EQ(c.drawTool(), ChartCanvasV3::Horizontal);

    // Far from every bar price, so the magnet leaves the tick-rounded price under y.
    const QPointF at(plot.left() + plot.width() * 0.5, plot.top() + 4);
    // Read before the press, while the scale is the one the press will meet.
    const double expected = c.priceAtY(float(at.y()));
    press(at);
    ASSERT_EQ(created.size(), 1);
    EXPECT_EQ(created.first().kind, LevelObject::kPlainLevel);
    EXPECT_DOUBLE_EQ(created.first().price1, expected);
    EXPECT_EQ(c.drawTool(), ChartCanvasV3::Select);

    created.clear();
    press(at);
    EXPECT_TRUE(created.isEmpty()) << "with Select a press places nothing";
}

TEST_F(ChartDrawingToolsTest, TheDrawingsMenuAddsAZigZagAndSwitchesTheMagnet)
{
    ChartCanvasV3& c = drawingChart();
    // Rect rather than Select, so that a menu action resetting the tool would be noticed.
    c.setDrawTool(ChartCanvasV3::Rect);
    QMenu parent;
    // A point outside the chart, so the menu isn't opened on a drawing.
    c.buildContextMenu(parent, QPoint(-5, -5));
    QMenu* menu = nullptr;
    // The submenu and its actions are found by their visible texts, so rewording one in the chart
    // makes the assertions below fail.
    for (QAction* action : parent.actions())
        if (action->menu() != nullptr && action->menu()->title() == QStringLiteral("Drawings"))
            menu = action->menu();
    ASSERT_NE(menu, nullptr);
    QAction* zigzag = nullptr;
    QAction* magnet = nullptr;
    for (QAction* action : menu->actions()) {
        if (action->text() == QStringLiteral("Add ZigZag"))
            zigzag = action;
        if (action->text() == QStringLiteral("Magnet to O/H/L/C"))
            magnet = action;
    }
    ASSERT_NE(zigzag, nullptr);
    ASSERT_NE(magnet, nullptr);

    // A ZigZag needs no clicks: the action itself sends the creation request, with fixed
    // parameters.
    zigzag->trigger();
    ASSERT_EQ(created.size(), 1);
    EXPECT_EQ(created.first().kind, LevelObject::kZigZag);
    EXPECT_EQ(created.first().params_json, QStringLiteral("{\"reversalPct\":3.0,\"depth\":3}"));
    EXPECT_EQ(created.first().symbol, c.symbol());
    EXPECT_EQ(c.drawTool(), ChartCanvasV3::Rect) << "the menu leaves the tool alone";

    EXPECT_TRUE(magnet->isChecked()) << "the magnet is on by default";
    // Stored by the settings writer, never from the GUI thread.
    EXPECT_EQ(testing_support::settingsFileCallsDuring([&] {
        // Triggering a checked action unchecks it, so this turns the magnet off.
        magnet->trigger();
    }), 0);
    // The chart has the new value at once, before the settings file has to hold it.
    EXPECT_FALSE(c.parts().magnet.enabled());
    // Without this wait the read below could come before the write. The default there is true, so
    // a missing key would fail the test as well.
    waitForSettingsBehind();
    EXPECT_FALSE(testing_support::TestSettings().value(QLatin1String(kMagnetOhlcKey), true).toBool());
}

} // namespace
} // namespace veltrane
