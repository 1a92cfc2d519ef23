/*
 * Checks the study legend from layout to press. layout turns the visible studies, the pane
 * rectangles and the pointer into text rows and button hits, and pressAt reads those hits back, so
 * it answers for the latest layout. layoutOver works out the bar to read first and clears the
 * legend when there is nothing to show. paintKey condenses what the legend shows into a number
 * that tells whether it has to be painted again. The fixture's list, inputs and rows are shared by
 * the steps of a test, and many steps change one input and lay out again.
 */
#include "charts/ChartStudyLegendRows.h"
#include "ChartOwnerFixture.h"

#include "studies/ChartStudyList.h"
#include "studies/StudyRegistry.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <functional>
#include <limits>
#include <vector>

namespace veltrane {
namespace {

constexpr char kRowsOverlayType[] = "test.chart.legendrows.overlay";
constexpr char kRowsPaneType[] = "test.chart.legendrows.pane";
// Unlike the plain colour below, so a row's colour shows whether it came from the study's line or
// from the fallback.
constexpr uint32_t kLineColour = 0xffff8800;
constexpr uint32_t kPlainColour = 0xff707070;

// The flag picks both the pane and the type id, giving a study with a legend row and one with a
// pane title.
template <bool OwnPane>
class RowsTestStudy final : public studies::Study {
public:
    std::string typeId() const override { return OwnPane ? kRowsPaneType : kRowsOverlayType; }
    std::string displayName() const override { return OwnPane ? "Osc" : "Flat"; }
    bool ownPane() const override { return OwnPane; }
    std::vector<studies::InputSpec> inputs() const override { return {}; }
    void compute(const studies::StudyContext&, uint64_t, studies::StudyOutput& out) override { out.clear(); }
};

void registerRowsTestStudies()
{
    // The registry outlives the fixture, so the types are entered on the first call alone.
    static const bool registered = [] {
        auto& registry = studies::StudyRegistry::instance();
        registry.registerStudy(
            {kRowsOverlayType, "Flat", "Test", [] { return std::make_unique<RowsTestStudy<false>>(); }, true}, false);
        registry.registerStudy(
            {kRowsPaneType, "Osc", "Test", [] { return std::make_unique<RowsTestStudy<true>>(); }, true}, false);
        return true;
    }();
    (void)registered;
}

class ChartStudyLegendRowsTest : public ::testing::Test {
protected:
    ChartStudyLegendRowsTest()
    {
        testing_support::chartTestApp();
        registerRowsTestStudies();
        in.plot = {0, 0, 600, 300};
        in.plainColour = kPlainColour;
    }

    // A price-pane study whose one line reads `value` at every bar (none: no line).
    quint64 addOverlay(const char* legend, std::optional<double> value)
    {
        const quint64 id = list.add(QString::fromLatin1(kRowsOverlayType));
        ChartStudyList::Entry* entry = list.entry(id);
        // Nothing computes in these tests: legend and output are filled in by hand.
        entry->legend = legend;
        if (value) {
            studies::Subgraph line{.name = "line", .color = kLineColour, .width = 1.0f};
            // Ten equal values cover bars 0 to 9, so the number shown does not depend on which of
            // those bars is read.
            line.values.assign(10, *value);
            entry->output.subgraphs.push_back(std::move(line));
        }
        return id;
    }

    ChartStudyList list;
    ChartStudyLegendRows::Inputs in;
    ChartStudyLegendRows rows;
};

TEST_F(ChartStudyLegendRowsTest, OneRowPerPriceStudyStackedFromThePlotTopWithItsValues)
{
    const quint64 first = addOverlay("SMA 20", 5006.25);
    const quint64 second = addOverlay("Levels", std::nullopt);
    // Within the ten values, so the row has a number to show.
    in.readoutBar = 3;
    rows.layout(list, {}, in);
    ASSERT_TRUE(rows.shown());
    ASSERT_EQ(rows.rows().size(), 2);
    const ChartStudyLegendRows::Row& a = rows.rows()[0];
    const ChartStudyLegendRows::Row& b = rows.rows()[1];
    EXPECT_EQ(a.id, first);
    // The legend, two spaces, then the value at the readout bar.
    EXPECT_EQ(a.text, QByteArray("SMA 20  5006.25"));
    EXPECT_EQ(a.colour, kLineColour);
    EXPECT_FLOAT_EQ(a.x, 6);
    EXPECT_FLOAT_EQ(a.baseline, 14);
    EXPECT_EQ(b.id, second);
    EXPECT_EQ(b.colour, kPlainColour) << "a study without lines";
    // The second baseline is the first one plus a row: 14 + 13 = 27.
    EXPECT_FLOAT_EQ(b.baseline, 27) << "13 px a row";
    EXPECT_FALSE(rows.rect().isEmpty());
    EXPECT_TRUE(rows.rowHits().isEmpty()) << "no pointer, no buttons";
}

TEST_F(ChartStudyLegendRowsTest, AHoveredRowOffersItsButtonsAndAPressAsksForTheOneUnderIt)
{
    using Ask = ChartStudyLegendRows::Press::Ask;
    const quint64 id = addOverlay("SMA 20", 5006.25);
    in.crosshairX = 20;
    // This is where the row stands while there is no pointer. Because a pointer in the plot moves
    // the rows down, it misses the row it would have hit.
    in.crosshairY = 12;
    rows.layout(list, {}, in);
    ASSERT_EQ(rows.rows().size(), 1);
    EXPECT_FLOAT_EQ(rows.rows().front().baseline, 116) << "a pointer in the plot moves the rows below the data box";
    EXPECT_TRUE(rows.rowHits().isEmpty()) << "the pointer is not on the row";

    // Just above the baseline of 116, so on the row in its moved place.
    in.crosshairY = 114;
    rows.layout(list, {}, in);
    ASSERT_EQ(rows.rowHits().size(), 1);
    EXPECT_TRUE(rows.rows().front().hovered);

    // Same height, but 400 px into a plot 600 px wide: hovering counts only near the left, where
    // the legend stands.
    in.crosshairX = 400;
    rows.layout(list, {}, in);
    EXPECT_TRUE(rows.rowHits().isEmpty()) << "past the hover share of the plot's width";
    in.crosshairX = 20;
    rows.layout(list, {}, in);
    // Taken after laying out with the pointer back at x 20, since the layout before left no hits
    // to read.
    const ChartLegendRowHit hit = rows.rowHits().front();
    const float y = (hit.top + hit.bottom) / 2;
    struct Case {
        const char* name;
        float x;
        Ask ask;
    };
    const std::vector<Case> cases = {
        {"gear", (hit.gear.x0 + hit.gear.x1) / 2, Ask::Settings},
        {"eye", (hit.eye.x0 + hit.eye.x1) / 2, Ask::Visibility},
        {"cross", (hit.remove.x0 + hit.remove.x1) / 2, Ask::Remove},
        {"the text", rows.rows().front().x + 2, Ask::Nothing},
    };
    for (const Case& c : cases) {
        const ChartStudyLegendRows::Press press = rows.pressAt(QPointF(c.x, y));
        EXPECT_EQ(press.ask, c.ask) << c.name;
        if (c.ask != Ask::Nothing)
            EXPECT_EQ(press.id, id) << c.name;
    }
    // The gear's x is right, so what refuses the press is the row's lower edge.
    EXPECT_EQ(rows.pressAt(QPointF(cases[0].x, hit.bottom + 1)).ask, Ask::Nothing) << "below the row";
}

TEST_F(ChartStudyLegendRowsTest, PaneTitlesOfferOnlyTheMovesThereIsRoomFor)
{
    using Ask = ChartStudyLegendRows::Press::Ask;
    const quint64 upper = list.add(QString::fromLatin1(kRowsPaneType));
    const quint64 lower = list.add(QString::fromLatin1(kRowsPaneType));
    // Each entry is a study id, a top and a height: two panes of 50 px, one under the other, from
    // y 200.
    const QList<StudyPaneRect> panes = {{upper, 200, 50}, {lower, 250, 50}};
    in.crosshairX = 20;
    in.crosshairY = 205;
    rows.layout(list, panes, in);
    // Two panes are laid out but only the title under the pointer offers buttons.
    ASSERT_EQ(rows.paneTitleHits().size(), 1);
    const ChartPaneTitleHit top = rows.paneTitleHits().front();
    EXPECT_EQ(top.id, upper);
    // A move that is not possible is marked by a reversed span, x0 past x1, which no press can
    // fall into.
    EXPECT_GT(top.up.x0, top.up.x1) << "the top pane cannot go up";
    EXPECT_EQ(rows.pressAt(QPointF((top.down.x0 + top.down.x1) / 2, 205)).ask, Ask::PaneDown);
    // To the left of the down chevron, where the missing up button leaves nothing to press.
    EXPECT_EQ(rows.pressAt(QPointF(top.down.x0 - 17, 205)).ask, Ask::Nothing);

    in.crosshairY = 255;
    rows.layout(list, panes, in);
    ASSERT_EQ(rows.paneTitleHits().size(), 1);
    const ChartPaneTitleHit bottom = rows.paneTitleHits().front();
    EXPECT_EQ(bottom.id, lower);
    EXPECT_GT(bottom.down.x0, bottom.down.x1) << "the last pane cannot go down";
    EXPECT_EQ(rows.pressAt(QPointF((bottom.up.x0 + bottom.up.x1) / 2, 255)).ask, Ask::PaneUp);
}

TEST_F(ChartStudyLegendRowsTest, RowsKeepClearOfTheTrendPanelAndTheSessionStatsBox)
{
    addOverlay("SMA 20", 5006.25);
    in.trendPanelShown = true;
    in.trendPanelRect = QRectF(6, 4, 200, 120);
    rows.layout(list, {}, in);
    ASSERT_EQ(rows.rows().size(), 1);
    // The panel's left, its width and a gap: 6 + 200 + 8 = 214, which still leaves most of the 600
    // px plot for the row.
    EXPECT_FLOAT_EQ(rows.rows().front().x, 6 + 200 + 8) << "beside the panel";

    // Starting at 214 would leave 86 px of a 300 px plot, too little, so the row goes back to the
    // left edge and under the panel, whose bottom is 4 + 120 = 124.
    in.plot.width = 300;
    rows.layout(list, {}, in);
    EXPECT_FLOAT_EQ(rows.rows().front().x, 6) << "no room beside it";
    EXPECT_GE(rows.rows().front().baseline, 124 + 11) << "below it";

    in.trendPanelShown = false;
    in.plot.width = 600;
    rows.layout(list, {}, in);
    // The uncut width, measured with neither the panel nor the box in the way, to compare the cut
    // row with.
    const float fullWidth = rows.rows().front().width;
    // The row starts at x 6 and the box at 60, so fewer than 54 px are left for the text.
    in.sessionStatsRect = QRectF(60, 0, 200, 40);
    rows.layout(list, {}, in);
    ASSERT_EQ(rows.rows().size(), 1);
    EXPECT_LT(rows.rows().front().width, fullWidth) << "cut";
    EXPECT_LT(rows.rows().front().x + rows.rows().front().width, 60) << "short of the box's left";
    // The text is held as UTF-8 bytes, in which the ellipsis takes three, so the ending is
    // compared as bytes.
    EXPECT_TRUE(rows.rows().front().text.endsWith("\xe2\x80\xa6")) << "marked with an ellipsis";

    // Only 14 px are left now. A row that cannot be shortened usefully is dropped, and the list of
    // rows stays empty.
    in.sessionStatsRect = QRectF(20, 0, 200, 40);
    rows.layout(list, {}, in);
    EXPECT_TRUE(rows.rows().isEmpty()) << "too little room beside the box: the row is skipped";
}

TEST_F(ChartStudyLegendRowsTest, NoStudiesOrAClearLeaveNothingToPress)
{
    // The list is still empty here, so a layout alone does not make the legend shown.
    rows.layout(list, {}, in);
    EXPECT_FALSE(rows.shown());
    addOverlay("SMA 20", 5006.25);
    in.crosshairX = 20;
    // The pointer is put on the row, so there are button hits as well as text for clear to remove.
    in.crosshairY = 114;
    rows.layout(list, {}, in);
    ASSERT_TRUE(rows.shown());
    rows.clear();
    EXPECT_FALSE(rows.shown());
    EXPECT_TRUE(rows.rows().isEmpty());
    EXPECT_TRUE(rows.rowHits().isEmpty());
    EXPECT_TRUE(rows.rect().isEmpty());
}

TEST_F(ChartStudyLegendRowsTest, TheChartsLegendStandsOnlyWithStudiesAndBarsInViewAndReadsTheBarUnderThePointer)
{
    // Bars 0..9 loaded, 2..9 in view at 60 px apiece from the plot's left edge.
    const ChartStudyLegendRows::ReadoutView off{in.plot, -1, -1, 400, 2.0, 60, 9, 9};
    ChartStudyLegendRows::ReadoutView over = off;
    // The bar under it is 2 + 130 / 60 = 4.17, rounded down to 4.
    over.crosshairX = 130;
    over.crosshairY = 100;
    const ChartStudyList empty;
    struct Case {
        const char* name;
        bool studies;
        bool emptyList;
        bool barsInView;
        int64_t lastLoaded;
        const ChartStudyLegendRows::ReadoutView* view;
        bool shown;
        int64_t readoutBar;
    };
    const Case cases[] = {
        {"no list", false, false, true, 9, &over, false, 0},
        {"an empty list", false, true, true, 9, &over, false, 0},
        {"no bars in view", true, false, false, 9, &over, false, 0},
        {"no bars loaded", true, false, true, -1, &over, false, 0},
        {"the pointer off the plot reads the last bar", true, false, true, 9, &off, true, 9},
        {"the bar under the pointer", true, false, true, 9, &over, true, 4},
    };
    addOverlay("SMA 20", 5006.25);
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        // What the frame before laid out never stays.
        rows.layout(list, {}, in);
        ASSERT_TRUE(rows.shown());
        ChartStudyLegendRows::ReadoutView view = *tc.view;
        view.lastLoadedBar = tc.lastLoaded;
        // A missing list and an empty one are separate cases, and both must leave no legend.
        const ChartStudyList* shownList = tc.studies ? &list : (tc.emptyList ? &empty : nullptr);
        // A value none of the cases expects, so layoutOver has to replace it with the bar it works
        // out from the view: 9 without a pointer, 4 with one.
        in.readoutBar = 7;
        rows.layoutOver(shownList, {}, view, tc.barsInView, in);
        EXPECT_EQ(rows.shown(), tc.shown);
        if (tc.shown) {
            EXPECT_EQ(rows.readoutBar(), tc.readoutBar);
        } else {
            EXPECT_TRUE(rows.rows().isEmpty());
            EXPECT_TRUE(rows.rect().isEmpty());
        }
    }
}

TEST_F(ChartStudyLegendRowsTest, ThePaintKeyChangesWithWhatTheLegendShows)
{
    const quint64 id = addOverlay("SMA 20", 5006.25);
    // The base values; the cases below change the 7, the second 1 and the 800, among others, by a
    // single step.
    const ChartStudyLegendRows::PaintInputs paint{7, 0, 1, 1, 800};
    const QList<StudyPaneRect> panes;
    rows.layout(list, panes, in);
    const uint64_t base = rows.paintKey(list, panes, paint);
    rows.layout(list, panes, in);
    // Laying out again with nothing changed must keep the key, or an unchanged legend would look
    // like a new one.
    EXPECT_EQ(rows.paintKey(list, panes, paint), base) << "the same layout again";

    struct Case {
        const char* name;
        std::function<void(ChartStudyLegendRows::Inputs&, ChartStudyLegendRows::PaintInputs&, ChartStudyList&)> change;
    };
    const std::vector<Case> cases = {
        {"the pointer on the row", [](auto& i, auto&, auto&) { i.crosshairX = 20; i.crosshairY = 114; }},
        {"another readout bar", [](auto& i, auto&, auto&) { i.readoutBar = 4; }},
        {"the Session Stats box", [](auto& i, auto&, auto&) { i.sessionStatsRect = QRectF(300, 30, 120, 80); }},
        {"hidden panes", [](auto& i, auto&, auto&) { i.hiddenPanes = 1; }},
        {"the plot's top", [](auto& i, auto&, auto&) { i.plot.top = 24; }},
        {"the theme", [](auto&, auto& p, auto&) { p.themeFingerprint = 8; }},
        {"the candle style", [](auto&, auto& p, auto&) { p.candleStyle = 2; }},
        {"new results", [](auto&, auto& p, auto&) { p.resultsVersion = 2; }},
        {"the widget's width", [](auto&, auto& p, auto&) { p.widgetWidth = 801; }},
        {"a hidden study", [id](auto&, auto&, auto& l) { l.entry(id)->visible = false; }},
    };
    for (const Case& k : cases) {
        // Inputs and paint inputs are copied, so a case's change ends with it. The list is shared
        // by the cases, which is why the study's visibility is saved here and put back below.
        ChartStudyLegendRows::Inputs changedIn = in;
        ChartStudyLegendRows::PaintInputs changedPaint = paint;
        ChartStudyList::Entry& entry = *list.entry(id);
        const bool visible = entry.visible;
        k.change(changedIn, changedPaint, list);
        // A fresh object, so the key cannot differ merely because of an earlier layout.
        ChartStudyLegendRows laid;
        laid.layout(list, panes, changedIn);
        // Some changes leave the row's text as it was, such as the theme or the results version,
        // so the key has to take them in directly.
        EXPECT_NE(laid.paintKey(list, panes, changedPaint), base) << k.name;
        entry.visible = visible;
    }
    const QList<StudyPaneRect> onePane = {StudyPaneRect{.studyId = id, .top = 200, .height = 80}};
    // The rows are not laid out again: the pane list given to paintKey is enough to change the
    // key.
    EXPECT_NE(rows.paintKey(list, onePane, paint), base) << "a pane";
}

TEST(ChartStudyLegendRowsValuesTest, MissingValuesReadAsDashesAndTheTextStopsAt64Bytes)
{
    studies::StudyOutput output;
    output.subgraphs.push_back({.name = "a", .values = {1.256}});
    output.subgraphs.push_back({.name = "b", .values = {std::numeric_limits<double>::quiet_NaN()}});
    output.subgraphs.push_back({.name = "c", .values = {}});
    // The three ways to have no dashes or some: a number is rounded to two decimals, so 1.256
    // reads 1.26, while a NaN and a line without a value at this bar both read as dashes.
    EXPECT_EQ(ChartStudyLegendRows::valuesText(output, 0, false), QStringLiteral("1.26 -- --"));
    // The flag asks for the short form with one decimal, 1.3; the dashes stay the same.
    EXPECT_EQ(ChartStudyLegendRows::valuesText(output, 0, true), QStringLiteral("1.3 -- --"));
    // A bar before the first matches no value, so even the line that has one reads as dashes.
    EXPECT_EQ(ChartStudyLegendRows::valuesText(output, -1, false), QStringLiteral("-- -- --"));
    studies::StudyOutput wide;
    for (int i = 0; i < 20; ++i)
        wide.subgraphs.push_back({.name = "w", .values = {12345.678}});
    // Twenty values of eight characters, such as 12345.68, would need at least 160, so the limit
    // has to cut the text.
    EXPECT_LE(ChartStudyLegendRows::valuesText(wide, 0, false).size(), 64);
}

} // namespace
} // namespace veltrane
