// A press on the painted toolbar band: what it asks of the chart, and the "»" menu it opens.
#include "ChartOwnerFixture.h"

#include "charts/ChartToolbarBand.h"
#include "ui/ChartTheme.h"
#include "ui/Translate.h"

#include <QAction>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace veltrane {
namespace {

// The other band tests get no layout at all from a 300 x 200 chart, so this height must stay large
// enough for the band to appear. The press height 35 is midway between the band's top at 24 and
// its bottom at 46.
constexpr float kBandPressHeight = 400;
constexpr float kBandPressY = 35;

// A band has no ranges until it has been painted, so the tests paint one on a throwaway image and
// then ask it where its chips are. The band comes back by value and keeps its layout after the
// image and the painter are gone.
ChartToolbarBand bandPressPainted(float width)
{
    testing_support::chartTestApp();
    QImage image(int(width), int(kBandPressHeight), QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    ChartBandContent content;
    content.timeframe = QStringLiteral("5m");
    content.studies = 2;
    ChartToolbarBand band;
    band.paint(painter, ChartTheme{}, width, kBandPressHeight, content);
    return band;
}

float bandPressCentre(const ChartBandRange& r)
{
    return (r.x0 + r.x1) / 2;
}

// Each action the press called, worded.
struct BandPressLog {
    // Kept in call order, so a test can tell a missing call, an extra one and a wrong argument
    // apart with a single comparison.
    std::vector<std::string> asks;
    // The five callbacks are matched to the fields of Actions by position alone. Two take an int
    // and two take a QPoint, so swapping either pair would still compile, and only the wording
    // pushed here would show it. They capture this, so the log must outlive the actions it hands
    // out.
    ChartToolbarBand::Actions actions()
    {
        return {[this](int chip) { asks.push_back("chart type " + std::to_string(chip)); },
                [this](const QString& timeframe) { asks.push_back("timeframe " + timeframe.toStdString()); },
                [this](QPoint under) {
                    asks.push_back("studies at " + std::to_string(under.x()) + "," + std::to_string(under.y()));
                },
                [this](int tool) { asks.push_back("tool " + std::to_string(tool)); },
                [this](QPoint under) {
                    asks.push_back("overflow at " + std::to_string(under.x()) + "," + std::to_string(under.y()));
                }};
    }
};

// The place a button is expected to open its menu: its left edge and the bottom of the band,
// worded as the log words it. Fractions are cut, not rounded, so a button starting at 812.6 on a
// band ending at 46 gives "812,46".
std::string bandPressAt(const ChartBandRange& r, const ChartToolbarBand& band)
{
    return std::to_string(int(r.x0)) + "," + std::to_string(int(band.bandBottom()));
}

TEST(ChartToolbarBandPress, APressAsksWhatItsChipSetsAndTheGapsTakeThePressWithoutAsking)
{
    // Two widths are needed: at 1600 each tool has its chip, and only the narrower band has the
    // overflow button to press.
    const ChartToolbarBand band = bandPressPainted(1600);
    const ChartToolbarBand narrow = bandPressPainted(640);
    struct Case {
        const char* name;
        const ChartToolbarBand* band;
        QPointF at;
        bool film;
        bool taken;
        std::vector<std::string> asks;
    };
    // Being taken and asking for something are separate results. A timeframe on a film chart and
    // the gap 6 px past a chart type chip are taken with no callback run, while y 47, one pixel
    // under the band, is not taken at all.
    const std::vector<Case> cases = {
        {"a chart type", &band, {bandPressCentre(band.chartTypeChips()[2]), kBandPressY}, false, true, {"chart type 2"}},
        {"a timeframe", &band, {bandPressCentre(band.timeframeChips()[4]), kBandPressY}, false, true,
         {"timeframe " + std::string(ChartToolbarBand::timeframeChipIds()[4])}},
        {"a timeframe on a film chart", &band, {bandPressCentre(band.timeframeChips()[4]), kBandPressY}, true, true,
         {}},
        {"the studies button", &band, {bandPressCentre(band.studiesButton()), kBandPressY}, false, true,
         {"studies at " + bandPressAt(band.studiesButton(), band)}},
        {"a tool", &band, {bandPressCentre(band.toolChips()[7]), kBandPressY}, false, true,
         {"tool " + std::to_string(ChartToolbarBand::toolChipTools()[7])}},
        {"between two groups", &band, {band.chartTypeChips()[3].x1 + 6, kBandPressY}, false, true, {}},
        {"below the band", &band, {bandPressCentre(band.chartTypeChips()[2]), 47}, false, false, {}},
        {"the overflow button", &narrow, {bandPressCentre(narrow.toolOverflowButton()), kBandPressY}, false, true,
         {"overflow at " + bandPressAt(narrow.toolOverflowButton(), narrow)}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // A new log for each case keeps the asks of an earlier press out of the comparison.
        BandPressLog log;
        EXPECT_EQ(k.band->press(k.at, k.film, log.actions()), k.taken);
        EXPECT_EQ(log.asks, k.asks);
    }
}

TEST(ChartToolbarBandPress, TheOverflowMenuOffersWhatTheBandLeftOffAndSetsTheChosenTool)
{
    struct Case {
        const char* name;
        float width;
        bool studiesOnBand;
    };
    // The two widths reach the two shapes of the menu: at 900 it holds tools only, at 440 the
    // studies entry comes before them.
    for (const Case& k : {Case{"tools left off", 900, true}, Case{"the studies button left off too", 440, false}}) {
        SCOPED_TRACE(k.name);
        const ChartToolbarBand band = bandPressPainted(k.width);
        const int first = band.firstOverflowTool();
        // Without a tool left off no menu would open, and the lookup of the current tool below
        // would run past the end of the list.
        ASSERT_LT(first, ChartToolbarBand::kToolChips);
        // A button that is not laid out has both ends at -1, so it has no width and counts as
        // absent.
        const bool studiesOnBand = band.studiesButton().x1 > band.studiesButton().x0;
        ASSERT_EQ(studiesOnBand, k.studiesOnBand);
        QWidget parent;
        std::vector<std::string> asks;
        // The first tool left off is made the current one, so that the checked entry is known to
        // be the first tool in the menu.
        const int current = ChartToolbarBand::toolChipTools()[std::size_t(first)];
        // The studies callback logs only the x of its point, so the point (10, 20) given here must
        // come back as "10". Both callbacks write to asks by reference and run only when an entry
        // is triggered further down.
        QMenu* menu = band.openOverflowMenu(
            &parent, QPoint(10, 20), 3, current, [&asks](QPoint at) { asks.push_back(std::to_string(at.x())); },
            [&asks](int tool) { asks.push_back("tool " + std::to_string(tool)); });
        ASSERT_NE(menu, nullptr);
        QStringList offered;
        QStringList expected;
        // The studies entry is followed by an entry with empty text, and then come the tools. That
        // pair is why the first tool is looked up at index 2 instead of 0.
        if (!studiesOnBand)
            expected << ChartToolbarBand::studiesLabel(3) << QString();
        for (int i = first; i < ChartToolbarBand::kToolChips; ++i)
            expected << QLatin1String(ChartToolbarBand::toolChipLabel(i));
        for (QAction* action : menu->actions())
            offered << action->text();
        EXPECT_EQ(offered, expected);
        const QList<QAction*> actions = menu->actions();
        const int firstTool = studiesOnBand ? 0 : 2;
        EXPECT_TRUE(actions.at(firstTool)->isChecked()) << "the current tool is checked";
        // This needs at least two tools left off; with just one, the last entry would also be the
        // checked one.
        EXPECT_FALSE(actions.last()->isChecked());
        // Triggering the action runs its callback without the menu being shown or clicked. The
        // tool goes first and the studies entry second, which is the order the wanted list is
        // built in.
        actions.last()->trigger();
        if (!studiesOnBand)
            actions.first()->trigger();
        std::vector<std::string> wanted = {"tool " + std::to_string(ChartToolbarBand::toolChipTools().back())};
        if (!studiesOnBand)
            wanted.push_back("10");
        EXPECT_EQ(asks, wanted);
        // The menu goes while asks is still alive. asks is declared after parent and so destroyed
        // before it, and a menu left for parent to delete would outlive the vector its callbacks
        // refer to.
        delete menu;
    }
}

TEST(ChartToolbarBandPress, NoOverflowMenuOpensWhileTheBandHoldsEveryTool)
{
    const ChartToolbarBand band = bandPressPainted(1600);
    ASSERT_EQ(band.firstOverflowTool(), ChartToolbarBand::kToolChips);
    QWidget parent;
    // The callbacks can be empty because no entry exists to run them. The parent is searched as
    // well, since a null result alone would not show that no menu was left behind as its child.
    EXPECT_EQ(band.openOverflowMenu(&parent, QPoint(), 0, 0, [](QPoint) {}, [](int) {}), nullptr);
    EXPECT_TRUE(parent.findChildren<QMenu*>().isEmpty());
}

} // namespace
} // namespace veltrane
