/*
 * Checks where docks and restored windows land, from plain rectangle arithmetic up to a live
 * shell. The first tests feed fixed areas into the geometry functions; the next match saved
 * monitor records to present screens, remap rectangles between them and take float records through
 * JSON. The last group drives a shell that presents, pops and detaches docks, and compares the
 * resulting windows with those same functions applied to the primary screen. An arithmetic error
 * thus shows up in the tables, and the shell tests fail when the wiring is wrong.
 */
#include "shell/DockPlacement.h"
#include "shell/WallScreen.h"

#include "shell/MainShellWindow.h"

#include "ShellTestSupport.h"

#include <DockManager.h>
#include <DockWidget.h>
#include <FloatingDockContainer.h>

#include <QGuiApplication>
#include <QJsonDocument>
#include <QMenu>
#include <QScreen>
#include <QStatusBar>

#include <array>
#include <memory>

namespace veltrane {
namespace {

// -- geometry of floated, popped and detached docks --

TEST(DockPlacementGeometryTest, FloatedDocksCascadeInsideTheArea)
{
    struct Case {
        const char* name;
        QRect area;
        int index;
        QRect expected;
    };
    // Each dock starts 60 in from the area's corner plus 34 per step, and the step restarts after
    // six: index 5 gives 60 + 170 = 230, index 6 gives 60 again. The size is 1000 x 640 or the
    // area less 80, whichever is smaller, so 1000 x 700 leaves 920 x 620.
    const Case cases[] = {
        {"first dock", {0, 0, 1920, 1040}, 0, {60, 60, 1000, 640}},
        {"second dock steps 34", {0, 0, 1920, 1040}, 1, {94, 94, 1000, 640}},
        {"sixth dock", {0, 0, 1920, 1040}, 5, {230, 230, 1000, 640}},
        {"seventh dock starts again", {0, 0, 1920, 1040}, 6, {60, 60, 1000, 640}},
        {"small area shrinks the dock", {0, 0, 1000, 700}, 0, {60, 60, 920, 620}},
        {"right and bottom edges win", {0, 0, 1000, 700}, 1, {79, 79, 920, 620}},
        {"still at the edges", {0, 0, 1000, 700}, 4, {79, 79, 920, 620}},
        {"second monitor to the right", {1920, 0, 2560, 1400}, 2, {2048, 128, 1000, 640}},
        {"monitor above with task bar", {0, -1080, 1920, 1040}, 0, {60, -1020, 1000, 640}},
    };
    // The 79 in the small area comes from QRect::right(), which is the last pixel inside: 999 -
    // 920 = 79. Index 1 would start at 94 and index 4 at 196, and both are held back to 79.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cascadeFloatGeometry(c.area, c.index), c.expected);
    }
}

TEST(DockPlacementGeometryTest, GridCellsAndPoppedDocks)
{
    const QRect area(100, 50, 1920, 1040);
    // Arguments after the area are column, row, columns, rows. Cells of 1920 / 3 by 1040 / 2 are
    // 640 x 520, and the area's own origin is added: column 2 starts at 100 + 1280 = 1380.
    EXPECT_EQ(screenGridCell(area, 0, 0, 3, 2), QRect(100, 50, 640, 520));
    EXPECT_EQ(screenGridCell(area, 2, 1, 3, 2), QRect(1380, 570, 640, 520));
    // Integer division drops the remainder, so three columns of 333 leave one pixel of the 1000
    // unused at the right.
    EXPECT_EQ(screenGridCell({0, 0, 1000, 700}, 1, 1, 3, 3), QRect(333, 233, 333, 233));
    // Not clamped: a cell beyond the grid lies beyond the area.
    EXPECT_EQ(screenGridCell(area, 3, 0, 3, 2), QRect(2020, 50, 640, 520));

    // A popped dock takes 70 percent of the area with a 15 percent margin before it, rounded down:
    // a width of 1001 gives 700 and a margin of 150.
    EXPECT_EQ(poppedDockGeometry({0, 0, 1920, 1040}), QRect(288, 156, 1344, 728));
    EXPECT_EQ(poppedDockGeometry({1920, 0, 1001, 701}), QRect(1920 + 150, 105, 700, 490));
}

// A window restored partly off the screens it now has comes back inside the one it
// overlaps most; the status strip was left below the screen's edge after a restart.
TEST(DockPlacementGeometryTest, ARestoredWindowLiesInsideAScreen)
{
    const ScreenAreas laptop{{QRect(0, 0, 1366, 728)}, 0};
    // Two screens of different height side by side, so that a window has to be fitted to the
    // height of its own screen and not to that of the primary.
    const ScreenAreas two{{QRect(0, 0, 1920, 1040), QRect(1920, 0, 1366, 728)}, 0};
    const struct {
        const char* name;
        ScreenAreas screens;
        QRect saved;
        QRect restored;
    } cases[] = {
        {"inside: as it was", laptop, QRect(10, 20, 1200, 700), QRect(10, 20, 1200, 700)},
        {"bottom below the edge: moved up", laptop, QRect(0, 100, 1366, 700), QRect(0, 28, 1366, 700)},
        {"larger than the screen: shrunk to it", laptop, QRect(0, 0, 1920, 1040), QRect(0, 0, 1366, 728)},
        {"on a screen no longer there: on the primary", laptop, QRect(2000, 50, 800, 600), QRect(566, 50, 800, 600)},
        {"mostly on the second screen: inside that one", two, QRect(2500, 300, 1000, 600), QRect(2286, 128, 1000, 600)},
    };
    // The far edge is kept inside by moving, and the size shrinks just when it exceeds the screen.
    // A window 700 high on a screen 728 high ends at top 28; one at x 2000 and 800 wide ends at
    // 1366 - 800 = 566.
    for (const auto& c : cases)
        EXPECT_EQ(restoredGeometryInside(c.saved, c.screens), c.restored) << c.name;
}

TEST(DockPlacementGeometryTest, DetachedDocksTileEachMonitorInANearSquareGrid)
{
    const auto cells = [](int docks, int monitors) {
        // Flattens each cell into an array, which has the comparison that the test needs, in the
        // order monitor, column, row, columns, rows.
        QList<std::array<int, 5>> flat;
        for (const DetachedDockCell& c : detachedDockCells(docks, monitors))
            flat.append({c.monitor, c.column, c.row, c.columns, c.rows});
        return flat;
    };
    // Five on one monitor: three on the top row, two below.
    EXPECT_EQ(cells(5, 1), (QList<std::array<int, 5>>{
                               {0, 0, 0, 3, 2}, {0, 1, 0, 3, 2}, {0, 2, 0, 3, 2}, {0, 0, 1, 3, 2}, {0, 1, 1, 3, 2}}));
    // Seven on two: 0, 2, 4, 6 in a 2 x 2 on monitor 0; 1, 3, 5 in a 2 x 2 on monitor 1.
    EXPECT_EQ(cells(7, 2), (QList<std::array<int, 5>>{{0, 0, 0, 2, 2},
                                                      {1, 0, 0, 2, 2},
                                                      {0, 1, 0, 2, 2},
                                                      {1, 1, 0, 2, 2},
                                                      {0, 0, 1, 2, 2},
                                                      {1, 0, 1, 2, 2},
                                                      {0, 1, 1, 2, 2}}));
    // More monitors than docks: one dock per monitor, each alone.
    EXPECT_EQ(cells(2, 3), (QList<std::array<int, 5>>{{0, 0, 0, 1, 1}, {1, 0, 0, 1, 1}}));
    // Zero monitors count as one, so a dock still gets a cell and nothing is divided by zero.
    EXPECT_EQ(cells(1, 0), (QList<std::array<int, 5>>{{0, 0, 0, 1, 1}}));
    EXPECT_TRUE(detachedDockCells(0, 2).isEmpty());
}

// -- monitor records --

WallScreenRecord screen(const char* name, const char* maker, const char* model, const char* serial, QRect geometry,
                        double ratio = 1.0)
{
    // Field order is name, maker, model, serial, geometry, scale. An empty literal becomes an
    // empty QString and stands for a value the platform did not report.
    return {QString::fromUtf8(name), QString::fromUtf8(maker), QString::fromUtf8(model), QString::fromUtf8(serial),
            geometry, ratio};
}

TEST(WallScreenTest, MatchingPrefersHardwareIdentityThenPlaceThenNameThenSize)
{
    const QRect left(0, 0, 2560, 1440);
    const QRect right(2560, 0, 2560, 1440);
    // Two screens share maker and model and differ in serial and place, while the third is the
    // only one of its model but has no serial. That separates the serial rule from the rule for a
    // unique model.
    const QList<WallScreenRecord> desk{
        screen("DP-1", "Dell", "U2720Q", "AAA111", left),
        screen("DP-2", "Dell", "U2720Q", "BBB222", right),
        screen("HDMI-1", "LG", "27GL850", "", {5120, 0, 1920, 1080}),
    };
    // X11 reports names and geometry but leaves serial number and model empty.
    const QList<WallScreenRecord> x11{
        screen("DP-1", "", "", "", left),
        screen("DP-2", "", "", "", right, 1.25),
        screen("eDP-1", "", "", "", {0, 1440, 1920, 1200}, 2.0),
    };
    // Same size and same scale, so a match by size would be a guess between the two.
    const QList<WallScreenRecord> twins{screen("A", "", "", "", left), screen("B", "", "", "", right)};
    // Blank name, no geometry and the default scale: comparing fields blindly would call this
    // equal to a blank saved record.
    const QList<WallScreenRecord> blankNamed{screen("", "", "", "", {})};
    const QList<WallScreenRecord> none;
    struct Case {
        const char* name;
        WallScreenRecord saved;
        const QList<WallScreenRecord>* screens;
        int expected;
    };
    // Rows run from the strongest evidence to the weakest. In the first, the saved name and place
    // both point at screen 0, yet serial and model win with 1. A size match needs one candidate,
    // counts scale as well and allows a tiny relative difference, so 1.25 + 1e-13 still finds the
    // screen with 1.25.
    const Case cases[] = {
        {"serial and model, though renumbered", screen("DP-1", "Dell", "U2720Q", "BBB222", left), &desk, 1},
        {"serial with another model falls through to place", screen("DP-9", "Dell", "X", "BBB222", right), &desk, 1},
        {"the only screen of that model and maker", screen("HDMI-7", "LG", "27GL850", "", {}), &desk, 2},
        {"two of that model: not decided by model", screen("DP-7", "Dell", "U2720Q", "", right), &desk, 1},
        {"same geometry", screen("", "", "", "", right), &x11, 1},
        {"same name when the place moved", screen("eDP-1", "", "", "", {0, 0, 1920, 1200}, 2.0), &x11, 2},
        {"the only one of that size and scale", screen("", "", "", "", {9000, 0, 1920, 1200}, 2.0), &x11, 2},
        {"size with another scale", screen("", "", "", "", {9000, 0, 1920, 1200}, 1.0), &x11, -1},
        {"size shared by two screens", screen("", "", "", "", {9000, 0, 2560, 1440}, 1.0), &twins, -1},
        {"scale within a relative 1e-12", screen("", "", "", "", {9000, 0, 2560, 1440}, 1.25 + 1e-13), &x11, 1},
        {"empty record matches nothing", WallScreenRecord{}, &x11, -1},
        {"blank name does not match blank names", screen("", "", "", "", {}), &blankNamed, -1},
        {"no screens", screen("DP-1", "", "", "", left), &none, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(findMatchingScreen(c.saved, *c.screens), c.expected);
    }
}

TEST(WallScreenTest, RectFollowsItsWindowToTheNewScreen)
{
    struct Case {
        const char* name;
        QRect rect;
        QRect oldScreen;
        QRect newScreen;
        QRect expected;
    };
    // The offset from the old screen is scaled and added to the new origin: 200 * 1920 / 2560 =
    // 150, plus 1920 gives 2070. With a null or empty screen there is no ratio to scale by, and
    // the rectangle comes back as it was.
    const Case cases[] = {
        {"same screen: pixel-exact", {100, 100, 800, 600}, {0, 0, 1920, 1080}, {0, 0, 1920, 1080}, {100, 100, 800, 600}},
        {"old screen unknown", {100, 100, 800, 600}, {}, {0, 0, 1920, 1080}, {100, 100, 800, 600}},
        {"new screen empty", {100, 100, 800, 600}, {0, 0, 1920, 1080}, {0, 0, 0, 1080}, {100, 100, 800, 600}},
        {"moved right, same size", {2660, 50, 800, 600}, {2560, 0, 2560, 1440}, {0, 0, 2560, 1440}, {100, 50, 800, 600}},
        {"scaled to a smaller screen", {200, 100, 1280, 720}, {0, 0, 2560, 1440}, {1920, 0, 1920, 1080},
         {2070, 75, 960, 540}},
        {"halves round away from zero", {1, 1, 3, 3}, {0, 0, 2, 2}, {0, 0, 3, 3}, {2, 2, 120, 90}},
        {"window left of its screen", {-3, 0, 400, 300}, {0, 0, 2, 2}, {0, 0, 3, 3}, {-5, 0, 600, 450}},
        {"never below 120 x 90", {0, 0, 150, 100}, {0, 0, 3840, 2160}, {0, 0, 1280, 720}, {0, 0, 120, 90}},
    };
    // Rounding is symmetric about zero: an offset of 1 scaled by 1.5 becomes 2, and -3 becomes
    // -4.5 and then -5. Sizes are held at 120 x 90 or more, so 150 x 100 scaled to a third, about
    // 50 x 33, is raised to that.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(remapRectToScreen(c.rect, c.oldScreen, c.newScreen), c.expected);
    }
}

TEST(WallScreenTest, FloatRecordsSurviveTheirJsonForm)
{
    WallFloatRecord record;
    record.docks = QStringList{QStringLiteral("volTerm-panel"), QStringLiteral("heavyTruck-panel")};
    // Negative coordinates are ordinary for a monitor left of the primary and have to come back
    // with their sign.
    record.geometry = QRect(-1200, 40, 900, 600);
    record.screen = screen("DP-2", "Dell", "U2720Q", "BBB222", {-2560, 0, 2560, 1440}, 1.5);
    // Differs from the value a fresh record has, so a field that was never written would come back
    // as true and be noticed.
    record.visible = false;
    WallFloatRecord second;
    // Nothing but docks is set here: the missing geometry must come back as a null rectangle and
    // not as one at 0,0 with some size.
    second.docks = QStringList{QStringLiteral("journal")};

    const QString text = floatRecordsToJson({record, second});
    // The records have to fit on a single line of text.
    EXPECT_FALSE(text.contains(QLatin1Char('\n')));
    const QList<WallFloatRecord> back = floatRecordsFromJson(text);
    ASSERT_EQ(back.size(), 2);
    EXPECT_EQ(back[0].docks, record.docks);
    EXPECT_EQ(back[0].geometry, record.geometry);
    EXPECT_EQ(back[0].screen.name, QStringLiteral("DP-2"));
    EXPECT_EQ(back[0].screen.manufacturer, QStringLiteral("Dell"));
    EXPECT_EQ(back[0].screen.model, QStringLiteral("U2720Q"));
    EXPECT_EQ(back[0].screen.serialNumber, QStringLiteral("BBB222"));
    EXPECT_EQ(back[0].screen.geometry, record.screen.geometry);
    EXPECT_EQ(back[0].screen.devicePixelRatio, 1.5);
    EXPECT_FALSE(back[0].visible);
    EXPECT_TRUE(back[1].geometry.isNull());
    EXPECT_TRUE(back[1].visible);
}

TEST(WallScreenTest, DamagedFloatTextReadsAsDefaultsOrNothing)
{
    const auto read = [](const char* json) { return floatRecordsFromJson(QString::fromUtf8(json)); };
    EXPECT_TRUE(read("").isEmpty());
    EXPECT_TRUE(read("not json").isEmpty());
    // A lone record is refused: the outermost value must be an array. In the next line the closing
    // bracket is missing, and the whole text is dropped with nothing salvaged from its readable
    // part.
    EXPECT_TRUE(read(R"({"docks":["a"]})").isEmpty());
    EXPECT_TRUE(read(R"([{"docks":["a"]})").isEmpty());
    // Inside a valid array the reader is lenient. The number, the string, the null and the nested
    // array are skipped, and the one object still yields its record.
    EXPECT_EQ(read(R"([1, "x", null, {"docks":["a"]}, []])").size(), 1);

    const struct {
        const char* name;
        const char* geometry;
    } badGeometry[] = {
        {"three elements", "[1,2,3]"},
        {"five elements", "[1,2,3,4,5]"},
        {"not an array", "\"0,0,10,10\""},
        {"an object", R"({"x":1,"y":2,"width":3,"height":4})"},
    };
    for (const auto& c : badGeometry) {
        SCOPED_TRACE(c.name);
        // Both placeholders are the same number, so one arg call fills in the window's and the
        // screen's geometry. The UTF-8 temporary lives until the call to read returns.
        const QList<WallFloatRecord> records = read(
            QStringLiteral(R"([{"docks":["a"],"geometry":%1,"screen":{"geometry":%1}}])").arg(QLatin1String(c.geometry))
                .toUtf8()
                .constData());
        // A bad geometry costs the record its rectangle and nothing else; the record itself stays.
        ASSERT_EQ(records.size(), 1);
        EXPECT_TRUE(records[0].geometry.isNull());
        EXPECT_TRUE(records[0].screen.geometry.isNull());
    }

    const QList<WallFloatRecord> sparse = read(R"([{"docks":["", "chart", 7, ""], "screen": {"name": "DP-1"}}])");
    ASSERT_EQ(sparse.size(), 1);
    // Empty names and the number are dropped from the list, leaving the one usable dock. Fields
    // that are missing take their defaults: visible, and a scale of 1.0.
    EXPECT_EQ(sparse[0].docks, QStringList{QStringLiteral("chart")});
    EXPECT_TRUE(sparse[0].visible);
    EXPECT_EQ(sparse[0].screen.devicePixelRatio, 1.0);
    EXPECT_EQ(sparse[0].screen.name, QStringLiteral("DP-1"));
    EXPECT_TRUE(sparse[0].screen.model.isEmpty());
}

TEST(WallScreenTest, ScreenRecordCopiesTheScreenOrGivesDefaults)
{
    // A plain TEST has no fixture to create the application, and QGuiApplication knows no screens
    // before one exists.
    testing_support::shellTestApp();
    const WallScreenRecord none = screenRecordFor(nullptr);
    EXPECT_TRUE(none.name.isEmpty());
    EXPECT_TRUE(none.geometry.isNull());
    EXPECT_EQ(none.devicePixelRatio, 1.0);

    const QScreen* primary = QGuiApplication::primaryScreen();
    ASSERT_NE(primary, nullptr);
    const WallScreenRecord record = screenRecordFor(primary);
    EXPECT_EQ(record.name, primary->name());
    EXPECT_EQ(record.geometry, primary->geometry());
    EXPECT_EQ(record.devicePixelRatio, primary->devicePixelRatio());
    // Ties the two functions together: a record taken from a screen must lead back to that screen.
    EXPECT_EQ(findMatchingScreen(record, {screenRecordFor(primary)}), 0);
}

// -- the shell's placement of docks --

class ShellDockPlacementTest : public testing_support::ShellFixture {
protected:
    // The constructor uses its argument as title and as object name, which is why tests can look
    // docks up by the name passed here. Docks added to the centre one after another share an area
    // as tabs.
    ads::CDockWidget* addDock(const QString& name)
    {
        auto* dock = new ads::CDockWidget(name);
        dock->setWidget(new QWidget);
        shell_.dockManager->addDockWidget(ads::CenterDockWidgetArea, dock);
        return dock;
    }

    // The available geometry leaves out task bars and the like, so expectations built on it hold
    // on a desktop that reserves part of the screen.
    static QRect primaryArea() { return QGuiApplication::primaryScreen()->availableGeometry(); }

    // A plain member, so GoogleTest builds a new shell along with the fixture for every test, and
    // the cascade index and the dock map do not carry over.
    MainShellWindow shell_{nullptr, nullptr, nullptr, true};
};

TEST_F(ShellDockPlacementTest, ScreenLookupsFallBackToThePrimary)
{
    EXPECT_EQ(screenAvailableGeometry(-1), primaryArea());
    // The number of screens is the first index past the end, the closest wrong value on that side;
    // -1 is its counterpart below the range.
    EXPECT_EQ(screenAvailableGeometry(int(QGuiApplication::screens().size())), primaryArea());
    EXPECT_EQ(screenAvailableGeometry(0), QGuiApplication::screens().first()->availableGeometry());
    EXPECT_EQ(screenIndexOf(nullptr), 0);
    EXPECT_EQ(screenIndexOf(&shell_), 0);
}

// Qt's own restore keeps a window whose bottom lies below the screen there; the shell's
// restore moves it inside.
TEST_F(ShellDockPlacementTest, ARestoredWindowIsMovedInsideTheScreen)
{
    const QRect area = primaryArea();
    QWidget saved;
    // The window starts halfway down and is three quarters of the area high, so its bottom lies a
    // quarter below the edge: in an area 800 high, top 400 and height 600 reach 1000. It still
    // fits as a whole, hence the unchanged size expected at the end.
    saved.setGeometry(area.left() + 10, area.top() + area.height() / 2, area.width() / 2, area.height() * 3 / 4);
    const QByteArray geometry = saved.saveGeometry();
    QWidget window;
    ASSERT_TRUE(window.restoreGeometry(geometry));
    keepRestoredWindowInside(window);
    EXPECT_TRUE(area.contains(window.geometry())) << window.geometry().bottom() << " below " << area.bottom();
    EXPECT_EQ(window.size(), saved.size());
}

TEST_F(ShellDockPlacementTest, GridPlacementIgnoresAnEmptyGrid)
{
    QWidget window;
    window.setGeometry(10, 20, 300, 200);
    // The last two arguments are columns and rows. Either one being zero would mean a division by
    // zero, so the call has to leave the window alone: neither moved nor shown.
    placeOnScreenGrid(&window, 0, 0, 0, 0, 2);
    placeOnScreenGrid(&window, 0, 0, 0, 2, 0);
    placeOnScreenGrid(nullptr, 0, 0, 0, 2, 2);
    EXPECT_EQ(window.geometry(), QRect(10, 20, 300, 200));
    EXPECT_FALSE(window.isVisible());

    // Screen 7 is meant to be out of range and falls back to the primary; a successful placement
    // also shows the window.
    placeOnScreenGrid(&window, 7, 1, 0, 2, 2);
    EXPECT_EQ(window.geometry(), screenGridCell(primaryArea(), 1, 0, 2, 2));
    EXPECT_TRUE(window.isVisible());
}

TEST_F(ShellDockPlacementTest, HiddenOrRestoringShellDocksNewPanelsInTheCentre)
{
    auto* hidden = new ads::CDockWidget(QStringLiteral("hidden"));
    // With the shell not shown, the new dock goes into the centre and gets no window of its own.
    // The null call after it must do nothing.
    shell_.presentDock(hidden);
    shell_.presentDock(nullptr);
    EXPECT_NE(hidden->dockAreaWidget(), nullptr);
    EXPECT_EQ(hidden->floatingDockContainer(), nullptr);

    shell_.show();
    // The shell is visible now, so the flag alone keeps the dock from floating. The cascade index
    // stays 0, because docking uses up no step.
    shell_.restoringWorkspace = true;
    auto* restoring = new ads::CDockWidget(QStringLiteral("restoring"));
    shell_.presentDock(restoring);
    EXPECT_EQ(restoring->floatingDockContainer(), nullptr);
    EXPECT_EQ(shell_.floatCascadeIndex, 0);
}

TEST_F(ShellDockPlacementTest, VisibleShellFloatsNewPanelsInACascade)
{
    shell_.show();
    QList<ads::CDockWidget*> docks;
    for (int i = 0; i < 2; ++i) {
        docks.append(new ads::CDockWidget(QStringLiteral("float%1").arg(i)));
        shell_.presentDock(docks.last());
    }
    // The index moves on by one per floated dock, which puts the second one 34 pixels right of and
    // below the first when the area has room.
    EXPECT_EQ(shell_.floatCascadeIndex, 2);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        ads::CFloatingDockContainer* container = docks[i]->floatingDockContainer();
        ASSERT_NE(container, nullptr);
        EXPECT_TRUE(container->isVisible());
        EXPECT_EQ(container->geometry(), cascadeFloatGeometry(primaryArea(), i));
    }
}

TEST_F(ShellDockPlacementTest, PoppingToAnUnpluggedMonitorUsesThePrimaryAndSaysSo)
{
    shell_.show();
    ads::CDockWidget* dock = addDock(QStringLiteral("volTerm-panel"));
    // Monitor numbers are zero-based here and one-based in the message. With a single screen this
    // is index 2, which the user reads as Monitor 3.
    const int unplugged = int(QGuiApplication::screens().size()) + 1;
    shell_.popDockToMonitor(dock, unplugged);
    ASSERT_NE(dock->floatingDockContainer(), nullptr);
    EXPECT_EQ(dock->floatingDockContainer()->geometry(), poppedDockGeometry(primaryArea()));
    EXPECT_EQ(shell_.statusBar()->currentMessage(),
              QStringLiteral("Monitor %1 is no longer connected — opened on the primary display instead.")
                  .arg(unplugged + 1));

    // Cleared so that the empty message expected below speaks for the second pop and is not
    // affected by the first.
    shell_.statusBar()->clearMessage();
    ads::CDockWidget* other = addDock(QStringLiteral("other"));
    shell_.popDockToMonitor(other, 0);
    EXPECT_EQ(other->floatingDockContainer()->geometry(), poppedDockGeometry(screenAvailableGeometry(0)));
    EXPECT_TRUE(shell_.statusBar()->currentMessage().isEmpty());
    shell_.popDockToMonitor(nullptr, 0);
}

TEST_F(ShellDockPlacementTest, DetachAllTilesOpenDocksByName)
{
    shell_.show();
    // With no open dock there is nothing to tile, and not even a message reporting zero panels
    // appears.
    shell_.onDetachAllPanels();
    EXPECT_TRUE(shell_.statusBar()->currentMessage().isEmpty());

    // Added out of order; the dock manager's map orders them by object name.
    for (const char* name : {"e", "b", "d", "a", "c", "closed"})
        addDock(QLatin1String(name));
    // A closed dock stays in the manager's map, so detaching has to skip it; counting it would
    // make six docks and change the message.
    shell_.dockManager->findDockWidget(QStringLiteral("closed"))->toggleView(false);
    shell_.onDetachAllPanels();

    const int monitors = int(QGuiApplication::screens().size());
    // The 3 x 2 grid and the message text below hold for one screen, so the test stops here on any
    // other set-up.
    ASSERT_EQ(monitors, 1);
    const char* names[] = {"a", "b", "c", "d", "e"};
    // Five docks need three columns and two rows. The names pair with the cells in map order, so
    // e, though added first, takes column 1 of the second row.
    const QList<DetachedDockCell> cells = detachedDockCells(5, 1);
    for (int k = 0; k < 5; ++k) {
        SCOPED_TRACE(names[k]);
        ads::CDockWidget* dock = shell_.dockManager->findDockWidget(QLatin1String(names[k]));
        ASSERT_NE(dock->floatingDockContainer(), nullptr);
        EXPECT_EQ(dock->floatingDockContainer()->geometry(),
                  screenGridCell(primaryArea(), cells[k].column, cells[k].row, 3, 2));
    }
    EXPECT_TRUE(shell_.dockManager->findDockWidget(QStringLiteral("closed"))->isClosed());
    EXPECT_EQ(shell_.statusBar()->currentMessage(), QStringLiteral("Detached 5 panels across 1 monitor(s)"));
}

TEST_F(ShellDockPlacementTest, PopToMonitorEntriesFollowTheScreens)
{
    // Without a menu there is nothing to fill.
    shell_.popToMonitorMenu = nullptr;
    // Emptied first, so that the check below sees entries added by the rebuild and not leftovers
    // from the shell's construction.
    shell_.popToMonitorActions.clear();
    shell_.rebuildPopToMonitorMenu();
    EXPECT_TRUE(shell_.popToMonitorActions.isEmpty());

    auto menu = std::make_unique<QMenu>();
    QAction* detach = menu->addAction(QStringLiteral("&Detach All Panels"));
    shell_.popToMonitorMenu = menu.get();
    shell_.rebuildPopToMonitorMenu();
    // The second rebuild replaces the entries of the first; appending would double them. The
    // foreign Detach entry must survive both and keep its place at the top.
    shell_.rebuildPopToMonitorMenu();

    const QList<QScreen*> screens = QGuiApplication::screens();
    ASSERT_EQ(shell_.popToMonitorActions.size(), screens.size());
    EXPECT_EQ(menu->actions().size(), screens.size() + 1);
    EXPECT_EQ(menu->actions().first(), detach);
    const QSize size = screens.first()->geometry().size();
    QAction* first = shell_.popToMonitorActions.first();
    EXPECT_EQ(first->text(),
              QStringLiteral("Pop Active Panel → Monitor 1  (%1×%2)").arg(size.width()).arg(size.height()));
    // Marks a text assembled at run time from a number and a size, which has no fixed phrase
    // behind it.
    EXPECT_TRUE(first->property("i18nDynamic").toBool());

    // No dock has focus yet: the entry does nothing.
    ASSERT_EQ(shell_.dockManager->focusedDockWidget(), nullptr);
    first->trigger();
    EXPECT_TRUE(shell_.dockManager->floatingWidgets().isEmpty());

    // The manager focuses a dock it adds; the entry pops that one out.
    ads::CDockWidget* dock = addDock(QStringLiteral("docked"));
    ASSERT_EQ(shell_.dockManager->focusedDockWidget(), dock);
    first->trigger();
    EXPECT_NE(dock->floatingDockContainer(), nullptr);
    // The menu is a local and dies when this body ends, while shell_ lives on until the fixture is
    // destroyed. Clearing the raw pointer keeps the shell from holding a dangling one.
    shell_.popToMonitorMenu = nullptr;
}

} // namespace
} // namespace veltrane
