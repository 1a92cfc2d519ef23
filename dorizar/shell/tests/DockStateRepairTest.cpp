#include "shell/DockStateRepair.h"

#include "DockStateFixture.h"
#include "ShellTestApp.h"

#include <gtest/gtest.h>

#include <DockAreaWidget.h>
#include <DockManager.h>
#include <DockWidget.h>

#include <QLabel>
#include <QMainWindow>
#include <QStringList>
#include <QXmlStreamReader>

namespace veltrane {
namespace {

using testing_support::chartClassicLayout;
using testing_support::dockStateXml;
using testing_support::floatingWindowsXml;
using testing_support::nestedSplitterLayout;
using testing_support::nestedSplitterState;

const QString kOld = QStringLiteral("chart-canvas-skia-spike");
const QString kNew = QStringLiteral("chartCanvasV3");

QSet<QString> nameSet(std::initializer_list<const char*> names)
{
    QSet<QString> set;
    for (const char* name : names)
        set.insert(QString::fromLatin1(name));
    return set;
}

TEST(DockStateRepairTest, DockNamesCoverClosedAndFloatingDocksInBothForms)
{
    const QByteArray floating = " <Container Floating=\"1\">\n  <Area Tabs=\"1\" Current=\"gex-panel\">\n"
                                "   <Widget Name=\"gex-panel\" Closed=\"1\"/>\n   <Widget Name=\"\" Closed=\"0\"/>\n"
                                "  </Area>\n </Container>\n";
    const QByteArray plain = dockStateXml({{{QStringLiteral("watchlist-panel")}, QStringLiteral("watchlist-panel")}},
                                          floating);
    const QSet<QString> expected = nameSet({"watchlist-panel", "gex-panel"});
    EXPECT_EQ(dockNamesInState(plain), expected);
    EXPECT_EQ(dockNamesInState(qCompress(plain, 9)), expected);
}

TEST(DockStateRepairTest, DockNamesOfUnreadableBlobs)
{
    const QByteArray layout = chartClassicLayout();
    const QByteArray truncated = layout.left(layout.indexOf("time-and-sales-panel"));
    const struct {
        const char* name;
        QByteArray blob;
        QSet<QString> names;
    } cases[] = {
        {"empty", QByteArray(), {}},
        {"not a dock state", QByteArray("not a dock state"), {}},
        {"blank before the declaration", " " + layout, {}},
        {"names up to the first error", truncated, nameSet({"chart-canvas-skia-spike"})},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dockNamesInState(c.blob), c.names) << c.name;
}

TEST(DockStateRepairTest, RenameRewritesWidgetAndCurrentTabOfAPlainState)
{
    bool changed = false;
    const QByteArray renamed = renameDockInState(chartClassicLayout(), kOld, kNew, &changed);
    ASSERT_TRUE(changed);
    EXPECT_TRUE(renamed.startsWith("<?xml"));
    EXPECT_EQ(dockNamesInState(renamed), nameSet({"chartCanvasV3", "time-and-sales-panel", "dom-v2-panel"}));
    EXPECT_TRUE(renamed.contains("Current=\"chartCanvasV3\""));
    EXPECT_FALSE(renamed.contains("skia-spike"));
    EXPECT_TRUE(renamed.contains("<Sizes>900 500 </Sizes>"));
    // Other attributes keep their values and order.
    EXPECT_TRUE(renamed.contains("<Widget Name=\"chartCanvasV3\" Closed=\"0\"/>"));

    bool again = true;
    EXPECT_EQ(renameDockInState(renamed, kOld, kNew, &again), renamed);
    EXPECT_FALSE(again);
}

TEST(DockStateRepairTest, RenameKeepsACompressedStateCompressed)
{
    bool changed = false;
    const QByteArray renamed = renameDockInState(qCompress(chartClassicLayout(), 9), kOld, kNew, &changed);
    ASSERT_TRUE(changed);
    EXPECT_FALSE(renamed.startsWith("<?xml"));
    const QByteArray inflated = qUncompress(renamed);
    EXPECT_TRUE(inflated.startsWith("<?xml"));
    EXPECT_TRUE(dockNamesInState(renamed).contains(kNew));
    EXPECT_FALSE(inflated.contains("skia-spike"));
}

TEST(DockStateRepairTest, RenameKeepsCommentsAndTheDeclaration)
{
    QByteArray layout = chartClassicLayout();
    layout.replace("<QtAdvancedDockingSystem", "<!-- saved by 1.10 --><QtAdvancedDockingSystem");
    const QByteArray renamed = renameDockInState(layout, kOld, kNew);
    EXPECT_TRUE(renamed.startsWith("<?xml version=\"1.0\""));
    EXPECT_TRUE(renamed.contains("<!-- saved by 1.10 -->"));
    EXPECT_TRUE(renamed.contains("Name=\"chartCanvasV3\""));
}

TEST(DockStateRepairTest, RenameReturnsTheInputWhenItCannotOrMustNot)
{
    const QByteArray layout = chartClassicLayout();
    QByteArray bothDocks = dockStateXml({{{kOld, QStringLiteral("chartCanvasV3")}, kOld}});
    const QByteArray truncated = layout.left(layout.indexOf("dom-v2-panel"));
    QByteArray overClaimed = qCompress(layout, 9);
    overClaimed.replace(0, 4, QByteArray::fromHex("01000001")); // 16 MiB + 1
    const struct {
        const char* name;
        QByteArray blob;
        QString oldName;
        QString newName;
    } cases[] = {
        {"empty blob", QByteArray(), kOld, kNew},
        {"empty old name", layout, QString(), kNew},
        {"empty new name", layout, kOld, QString()},
        {"same names", layout, kOld, kOld},
        {"old name absent", layout, QStringLiteral("gex-panel"), kNew},
        {"new name already taken", bothDocks, kOld, kNew},
        {"names differ in case only", layout, QStringLiteral("Chart-Canvas-Skia-Spike"), kNew},
        {"not a dock state", QByteArray("not a dock state"), kOld, kNew},
        {"XML error after the old name", truncated, kOld, kNew},
        {"inflated size claimed over 16 MiB", overClaimed, kOld, kNew},
    };
    for (const auto& c : cases) {
        bool changed = true;
        EXPECT_EQ(renameDockInState(c.blob, c.oldName, c.newName, &changed), c.blob) << c.name;
        EXPECT_FALSE(changed) << c.name;
    }
}

// -- repair --

QByteArray stateWithContainers(const QByteArray& containers, int count = 1)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<QtAdvancedDockingSystem Version=\"1\" UserVersion=\"0\" "
           "Containers=\""
        + QByteArray::number(count) + "\">\n" + containers + "</QtAdvancedDockingSystem>\n";
}

QByteArray oneDockArea(const QByteArray& dock, const QByteArray& closed = "0")
{
    return "<Area Tabs=\"1\" Current=\"" + dock + "\"><Widget Name=\"" + dock + "\" Closed=\"" + closed
        + "\"/></Area>";
}

QByteArray splitterOf(const QByteArray& panes, int count, const QByteArray& orientation = "|",
                    const QByteArray& sizes = "900 ")
{
    return "<Splitter Orientation=\"" + orientation + "\" Count=\"" + QByteArray::number(count) + "\">" + panes
        + "<Sizes>" + sizes + "</Sizes></Splitter>";
}

// `levels` one-pane splitters around the content.
QByteArray wrappedInSplitters(QByteArray content, int levels)
{
    for (int i = 0; i < levels; ++i)
        content = splitterOf(content, 1);
    return content;
}

QByteArray containerOf(const QByteArray& layout, const QByteArray& floating = "0")
{
    return "<Container Floating=\"" + floating + "\">" + layout + "</Container>";
}

// Every `Widget` name in document order, duplicates kept.
QStringList widgetNamesOf(const QByteArray& state)
{
    QStringList names;
    QXmlStreamReader reader(inflateDockState(state));
    while (!reader.atEnd() && reader.readNext() != QXmlStreamReader::Invalid) {
        if (reader.isStartElement() && reader.name() == u"Widget")
            names.append(reader.attributes().value(QLatin1String("Name")).toString());
    }
    names.sort();
    return names;
}

// Splitters holding exactly one `Splitter` or `Area` pane.
int onePaneSplitterCount(const QByteArray& state)
{
    QXmlStreamReader reader(inflateDockState(state));
    QList<int> panes;
    int found = 0;
    while (!reader.atEnd() && reader.readNext() != QXmlStreamReader::Invalid) {
        const bool pane = reader.name() == u"Splitter" || reader.name() == u"Area";
        if (reader.isStartElement() && pane) {
            if (!panes.isEmpty())
                ++panes.last();
            if (reader.name() == u"Splitter")
                panes.append(0);
        } else if (reader.isEndElement() && reader.name() == u"Splitter") {
            found += panes.takeLast() == 1 ? 1 : 0;
        }
    }
    return found;
}

enum class DockRepairForm { Unchanged, Plain, Compressed };

TEST(DockStateRepairTest, RepairTable)
{
    const QByteArray twoAreas = splitterOf(oneDockArea("watchlist-panel") + oneDockArea("dom-v2-panel"), 2, "|", "900 500 ");
    const QByteArray tidy = chartClassicLayout();
    QByteArray overClaimed = qCompress(tidy, 9);
    overClaimed.replace(0, 4, QByteArray::fromHex("01000001")); // 16 MiB + 1
    const QByteArray wrappedPair = stateWithContainers(containerOf(wrappedInSplitters(twoAreas, 2)));
    const QByteArray emptyFloat = stateWithContainers(
        containerOf(twoAreas) + containerOf(splitterOf("", 0), "1") + containerOf(wrappedInSplitters(oneDockArea("gex-panel", "1"), 1), "1"),
        3);
    const QByteArray renamedWrapped =
        renameDockInState(qCompress(stateWithContainers(containerOf(wrappedInSplitters(splitterOf(oneDockArea("chart-canvas-skia-spike")
                                                                                  + oneDockArea("dom-v2-panel"),
                                                                              2),
                                                                     1))),
                                    9),
                          kOld, kNew);
    // A dock sitting loose in a splitter would vanish with the fold.
    const QByteArray looseWidget =
        stateWithContainers(containerOf(splitterOf(wrappedInSplitters(oneDockArea("dom-v2-panel"), 1) + "<Widget Name=\"tape-panel\"/>", 1)));
    const QByteArray deep = stateWithContainers(containerOf(wrappedInSplitters(oneDockArea("dom-v2-panel"), 300)));

    const struct {
        const char* name;
        QByteArray blob;
        DockRepairForm form;
        bool parsed;
        int collapsed;
        int droppedFloats;
        int containersAfter;
        QStringList namesAfter;
    } cases[] = {
        {"plain, nothing to repair", tidy, DockRepairForm::Unchanged, true, 0, 0, 1,
         {"chart-canvas-skia-spike", "dom-v2-panel", "time-and-sales-panel"}},
        {"compressed, nothing to repair", qCompress(tidy, 9), DockRepairForm::Unchanged, true, 0, 0, 1,
         {"chart-canvas-skia-spike", "dom-v2-panel", "time-and-sales-panel"}},
        {"inflated size claimed over 16 MiB", overClaimed, DockRepairForm::Unchanged, false, 0, 0, 0, {}},
        {"garbage", QByteArray("not a dock state"), DockRepairForm::Unchanged, false, 0, 0, 0, {}},
        {"byte-order mark before the declaration", "\xEF\xBB\xBF" + tidy, DockRepairForm::Unchanged, false, 0, 0, 0, {}},
        {"XML error inside", tidy.left(tidy.indexOf("dom-v2-panel")), DockRepairForm::Unchanged, false, 0, 0, 0,
         {"chart-canvas-skia-spike", "time-and-sales-panel"}},
        {"foreign root", QByteArray(tidy).replace("QtAdvancedDockingSystem", "Other"), DockRepairForm::Unchanged, false, 0,
         0, 0, {"chart-canvas-skia-spike", "dom-v2-panel", "time-and-sales-panel"}},
        {"nesting too deep to read", deep, DockRepairForm::Unchanged, false, 0, 0, 0, {"dom-v2-panel"}},
        {"two wrapper splitters around a pair", wrappedPair, DockRepairForm::Plain, true, 2, 0, 1,
         {"dom-v2-panel", "watchlist-panel"}},
        {"three wrappers around one area keep a unit wrapper",
         stateWithContainers(containerOf(wrappedInSplitters(oneDockArea("dom-v2-panel"), 3))), DockRepairForm::Plain, true, 2, 0, 1,
         {"dom-v2-panel"}},
        {"wrapper splitter, compressed", qCompress(wrappedPair, 9), DockRepairForm::Compressed, true, 2, 0, 1,
         {"dom-v2-panel", "watchlist-panel"}},
        {"empty floating window dropped, closed dock kept", emptyFloat, DockRepairForm::Plain, true, 0, 1, 2,
         {"dom-v2-panel", "gex-panel", "watchlist-panel"}},
        {"renamed key then repaired", renamedWrapped, DockRepairForm::Compressed, true, 1, 0, 1,
         {"chartCanvasV3", "dom-v2-panel"}},
        {"a fold that would lose a dock", looseWidget, DockRepairForm::Unchanged, true, 0, 0, 0,
         {"dom-v2-panel", "tape-panel"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DockStateRepairReport report;
        report.changed = true;
        const QByteArray repaired = repairDockState(c.blob, &report);
        EXPECT_EQ(report.parsed, c.parsed);
        EXPECT_EQ(report.collapsed, c.collapsed);
        EXPECT_EQ(report.droppedFloats, c.droppedFloats);
        EXPECT_EQ(report.containersAfter, c.containersAfter);
        EXPECT_EQ(report.changed, c.form != DockRepairForm::Unchanged);
        EXPECT_EQ(widgetNamesOf(repaired), widgetNamesOf(c.blob));
        EXPECT_EQ(widgetNamesOf(repaired), c.namesAfter);
        switch (c.form) {
        case DockRepairForm::Unchanged:
            EXPECT_EQ(repaired, c.blob);
            break;
        case DockRepairForm::Plain:
            EXPECT_TRUE(repaired.startsWith("<?xml"));
            break;
        case DockRepairForm::Compressed:
            EXPECT_FALSE(repaired.startsWith("<?xml"));
            EXPECT_EQ(qUncompress(repaired), repairDockState(qUncompress(repaired)));
            break;
        }
        if (report.parsed && c.form != DockRepairForm::Unchanged) {
            EXPECT_LE(onePaneSplitterCount(repaired), report.containersAfter);
        }
        DockStateRepairReport again;
        EXPECT_EQ(repairDockState(repaired, &again), repaired);
        EXPECT_FALSE(again.changed);
    }
}

TEST(DockStateRepairTest, RepairRewritesTheTopWrapperAsAUnitSplitterAndCountsContainers)
{
    const QByteArray lone = containerOf(splitterOf(oneDockArea("dom-v2-panel"), 1, "-", "300 "));
    DockStateRepairReport report;
    EXPECT_EQ(repairDockState(stateWithContainers(lone), &report), stateWithContainers(lone));
    EXPECT_EQ(report.collapsed, 0);

    const QByteArray repaired = repairDockState(stateWithContainers(lone + containerOf("", "1"), 2), &report);
    ASSERT_TRUE(report.changed);
    EXPECT_EQ(report.containersBefore, 2);
    EXPECT_EQ(report.widgetsBefore, 1);
    EXPECT_EQ(report.widgetsAfter, 1);
    EXPECT_TRUE(repaired.contains("Containers=\"1\""));
    EXPECT_TRUE(repaired.contains("<Splitter Orientation=\"|\" Count=\"1\">"));
    EXPECT_TRUE(repaired.contains("<Sizes>0 </Sizes>"));
    EXPECT_FALSE(repaired.contains("300 "));
}

TEST(DockStateRepairTest, RepairReportsDepthAndKeepsPaneSizes)
{
    const QByteArray pair = splitterOf(oneDockArea("watchlist-panel") + oneDockArea("dom-v2-panel"), 2, "-", "120 340 ");
    DockStateRepairReport report;
    const QByteArray repaired = repairDockState(stateWithContainers(containerOf(wrappedInSplitters(pair, 3))), &report);
    EXPECT_EQ(report.depthBefore, 4);
    EXPECT_EQ(report.depthAfter, 1);
    EXPECT_TRUE(repaired.contains("<Sizes>120 340 </Sizes>"));
    EXPECT_TRUE(repaired.contains("Orientation=\"-\" Count=\"2\""));
}

TEST(DockStateRepairTest, RepairOfAnEmptyBlobReportsNothing)
{
    DockStateRepairReport report;
    report.parsed = true;
    EXPECT_TRUE(repairDockState(QByteArray(), &report).isEmpty());
    EXPECT_FALSE(report.parsed);
    EXPECT_EQ(report.widgetsBefore, 0);
}

// A sound layout of both kinds of window: the main one split into an area of two tabs (one
// closed) and an area of one, and a floating window holding the tape.
const char kSoundLayout[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    "<QtAdvancedDockingSystem Version=\"1\" UserVersion=\"0\" Containers=\"2\">"
    "<Container Floating=\"0\"><Splitter Orientation=\"|\" Count=\"2\">"
    "<Area Tabs=\"2\" Current=\"chart\" AllowedAreas=\"1f\" Flags=\"1\"><Widget Name=\"chart\" Closed=\"0\"/>"
    "<Widget Name=\"orders\" Closed=\"1\"/></Area>"
    "<Area Tabs=\"1\" Current=\"dom\"><Widget Name=\"dom\" Closed=\"0\"/></Area>"
    "<Sizes>318 318 </Sizes></Splitter></Container>"
    "<Container Floating=\"1\"><Geometry>01 d9 d0 cb 00 03</Geometry><Splitter Orientation=\"-\" Count=\"1\">"
    "<Area Tabs=\"1\" Current=\"tape\"><Widget Name=\"tape\" Closed=\"0\"/></Area><Sizes>27 </Sizes></Splitter>"
    "</Container></QtAdvancedDockingSystem>";

// The library restores only what its own save writes; a state shaped otherwise crashed it
// or never ended its restore, so the gate refuses it and names what is out of place.
TEST(DockStateRepairTest, TheGateRefusesEveryShapeTheLibraryMisreadsAndNamesIt)
{
    const QByteArray sound(kSoundLayout);
    const auto with = [&sound](const char* from, const char* to) {
        QByteArray changed = sound;
        EXPECT_TRUE(changed.contains(from)) << from;
        return changed.replace(from, to);
    };
    const QByteArray mainWindow = "<Container Floating=\"0\"><Splitter Orientation=\"|\" Count=\"2\">";
    const struct {
        const char* name;
        QByteArray state;
        QString refusal;
    } cases[] = {
        {"no Container", "<?xml version=\"1.0\"?><QtAdvancedDockingSystem Version=\"1\" Containers=\"1\"/>",
         QStringLiteral("it holds no Container")},
        {"an element after a Widget in an Area",
         with("<Widget Name=\"orders\" Closed=\"1\"/>", "<Bogus Name=\"orders\"/>"),
         QStringLiteral("its Area holds a misplaced element Bogus")},
        {"a word among the sizes", with("318 318 ", "31 x 0 "),
         QStringLiteral("a pane size \"x\" is not a whole number of pixels")},
        {"a negative size", with("318 318 ", "318 -1 "),
         QStringLiteral("a pane size \"-1\" is not a whole number of pixels")},
        {"a size past any widget", with("318 318 ", "318 16777216 "),
         QStringLiteral("a pane size \"16777216\" is not a whole number of pixels")},
        {"fewer sizes than panes", with("318 318 ", "318 "), QStringLiteral("a Splitter lists 1 sizes for 2 panes")},
        {"a count off the panes", with("Orientation=\"|\" Count=\"2\"", "Orientation=\"|\" Count=\"92\""),
         QStringLiteral("a Splitter says Count=\"92\" but holds 2 panes")},
        {"sizes before the panes", with("<Sizes>27 </Sizes>", "").replace("<Area Tabs=\"1\" Current=\"tape\">",
                                                                          "<Sizes>27 </Sizes><Area Tabs=\"1\" Current=\"tape\">"),
         QStringLiteral("a Splitter does not end with its Sizes")},
        {"an unknown orientation", with("Orientation=\"-\"", "Orientation=\"x\""),
         QStringLiteral("a Splitter's Orientation \"x\" is neither | nor -")},
        {"a dock twice in one area",
         with("<Widget Name=\"orders\" Closed=\"1\"/>", "<Widget Name=\"chart\" Closed=\"1\"/>"),
         QStringLiteral("the Widget \"chart\" appears twice in one window")},
        {"a dock in the main window and a floating one",
         with("<Widget Name=\"tape\" Closed=\"0\"/>", "<Widget Name=\"chart\" Closed=\"0\"/>")
             .replace("Current=\"tape\"", "Current=\"chart\""),
         QStringLiteral("the Widget \"chart\" appears in two windows")},
        {"a dock in two floating windows",
         dockStateXml({{{QStringLiteral("chart")}, QStringLiteral("chart")}}, floatingWindowsXml(2, "tape")),
         QStringLiteral("the Widget \"tape\" appears in two windows")},
        {"floating windows past the bound",
         dockStateXml({{{QStringLiteral("chart")}, QStringLiteral("chart")}}, floatingWindowsXml(33)),
         QStringLiteral("it opens more than 32 floating windows")},
        {"a dock in two areas of one window",
         with("<Widget Name=\"dom\" Closed=\"0\"/>", "<Widget Name=\"orders\" Closed=\"0\"/>").replace("Current=\"dom\"", "Current=\"\""),
         QStringLiteral("the Widget \"orders\" appears twice in one window")},
        {"tabs off the widgets", with("Tabs=\"2\"", "Tabs=\"3\""),
         QStringLiteral("an Area says Tabs=\"3\" but holds 2 Widgets")},
        {"a current tab it does not hold", with("Current=\"dom\"", "Current=\"tape\""),
         QStringLiteral("an Area's Current tab \"tape\" is none of its Widgets")},
        {"text inside an area", with("<Area Tabs=\"1\" Current=\"tape\">", "<Area Tabs=\"1\" Current=\"tape\">properties"),
         QStringLiteral("its Area holds stray text")},
        {"Closed neither 0 nor 1", with("Name=\"dom\" Closed=\"0\"", "Name=\"dom\" Closed=\"yes\""),
         QStringLiteral("the Widget \"dom\" is marked Closed=\"yes\", not 0 or 1")},
        {"allowed areas past every area", with("AllowedAreas=\"1f\"", "AllowedAreas=\"20\""),
         QStringLiteral("an Area's AllowedAreas \"20\" are not dock areas")},
        {"flags the library has not", with("Flags=\"1\"", "Flags=\"x\""),
         QStringLiteral("an Area's Flags \"x\" are not area flags")},
        {"a newer version", with("Version=\"1\" UserVersion", "Version=\"2\" UserVersion"),
         QStringLiteral("its Version \"2\" is not one this terminal reads")},
        {"a count that is no number", with("Containers=\"2\"", "Containers=\"two\""),
         QStringLiteral("its Containers \"two\" is not a number")},
        {"an element at the top", with(mainWindow.constData(), ("<Extra/>" + mainWindow).constData()),
         QStringLiteral("its QtAdvancedDockingSystem holds a misplaced element Extra")},
        {"the main window floating", with("<Container Floating=\"0\">", "<Container Floating=\"1\">"),
         QStringLiteral("its first Container says Floating=\"1\"")},
        {"a floating window marked as none", with("<Container Floating=\"1\">", "<Container Floating=\"0\">"),
         QStringLiteral("its floating Container says Floating=\"0\"")},
        {"a floating window without its geometry", with("<Geometry>01 d9 d0 cb 00 03</Geometry>", ""),
         QStringLiteral("a floating window has no Geometry")},
        {"a geometry that is no bytes", with("01 d9 d0 cb 00 03", "window"),
         QStringLiteral("a floating window's Geometry is not hexadecimal bytes")},
        {"an area outside a splitter",
         with("<Geometry>01 d9 d0 cb 00 03</Geometry><Splitter", "<Geometry>01 d9 d0 cb 00 03</Geometry><Area Tabs=\"0\" Current=\"\"/><Splitter"),
         QStringLiteral("a Container holds more than its one Splitter")},
        {"a widget holding an element", with("<Widget Name=\"dom\" Closed=\"0\"/>", "<Widget Name=\"dom\" Closed=\"0\"><Area/></Widget>"),
         QStringLiteral("its Widget holds a misplaced element Area")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString refusal;
        EXPECT_TRUE(dockXmlForLibrary(c.state, &refusal).isEmpty());
        EXPECT_EQ(refusal, c.refusal);
        EXPECT_TRUE(dockXmlForLibrary(qCompress(c.state, 9)).isEmpty()) << "compressed alike";
    }
}

TEST(DockStateRepairTest, TheGatePassesEveryLayoutTheLibraryWrites)
{
    const QByteArray emptyMain = "<?xml version=\"1.0\"?><QtAdvancedDockingSystem Version=\"1\" UserVersion=\"0\" "
                                 "Containers=\"1\"><Container Floating=\"0\"><Splitter Orientation=\"|\" Count=\"0\">"
                                 "<Sizes/></Splitter></Container></QtAdvancedDockingSystem>";
    // As many floating windows as a layout may open, each with a dock of its own, and a
    // dock without a name, as the library saves them.
    const QByteArray mostFloating =
        dockStateXml({{{QStringLiteral("chart")}, QStringLiteral("chart")}}, floatingWindowsXml(32));
    const QByteArray nameless = dockStateXml({{{QString()}, QString()}});
    const QByteArray states[] = {kSoundLayout, emptyMain, mostFloating, nameless, chartClassicLayout(),
                                 dockStateXml({{{QStringLiteral("a")}, {}}, {{QStringLiteral("b")}, {}}, {{QStringLiteral("c")}, {}}})};
    for (const QByteArray& state : states) {
        SCOPED_TRACE(state.constData());
        QString refusal;
        EXPECT_EQ(dockXmlForLibrary(state, &refusal), state);
        EXPECT_EQ(refusal, QString());
        EXPECT_EQ(dockXmlForLibrary(qCompress(state, 9)), state);
    }
}

// What the library's own save writes for a split, tabs, a closed dock, a floating window
// and a dock never placed passes the gate as it is.
TEST(DockStateRepairTest, TheGatePassesALayoutARealDockManagerSaved)
{
    testing_support::shellTestApp();
    QMainWindow window;
    auto* manager = new ads::CDockManager(&window);
    const auto dockNamed = [manager](const char* name) {
        auto* dock = new ads::CDockWidget(QString::fromLatin1(name));
        dock->setWidget(new QLabel(QString::fromLatin1(name)));
        return dock;
    };
    ads::CDockAreaWidget* left = manager->addDockWidget(ads::LeftDockWidgetArea, dockNamed("chart"));
    manager->addDockWidget(ads::CenterDockWidgetArea, dockNamed("orders"), left);
    manager->addDockWidget(ads::RightDockWidgetArea, dockNamed("dom"));
    manager->addDockWidget(ads::BottomDockWidgetArea, dockNamed("alerts"))->dockWidget(0)->toggleView(false);
    manager->addDockWidgetFloating(dockNamed("tape"));
    window.resize(800, 600);
    // The library saves plain or compressed by a flag of its own; the gate takes both forms.
    const QByteArray xml = inflateDockState(manager->saveState());
    ASSERT_TRUE(xml.contains("Name=\"tape\""));
    for (const QByteArray& state : {xml, qCompress(xml, 9)}) {
        QString refusal;
        EXPECT_EQ(dockXmlForLibrary(state, &refusal), xml);
        EXPECT_EQ(refusal, QString()) << xml.constData();
    }
}

// What the docking library may be given: the XML of a state read whole, and nothing,
// with a reason for the user, for a state this reader refuses.
TEST(DockStateRepairTest, OnlyAStateReadWholeGoesToTheLibraryAndARefusalSaysWhy)
{
    const QByteArray plain = dockStateXml({{{QStringLiteral("alpha")}, QStringLiteral("alpha")}});
    QByteArray wide = "<?xml version=\"1.0\"?><QtAdvancedDockingSystem Version=\"1\" Containers=\"1\">"
                      "<Container Floating=\"0\">";
    wide += QByteArray("<Widget Name=\"x\"/>").repeated(100000);
    wide += "</Container></QtAdvancedDockingSystem>";
    QByteArray claimsTooMuch = qCompress(plain);
    claimsTooMuch[0] = char(0x7f);
    struct Case {
        const char* name;
        QByteArray state;
        QByteArray xml;
        QString refusal;
    };
    const Case cases[] = {
        {"plain", plain, plain, {}},
        {"compressed", qCompress(plain, 9), plain, {}},
        {"empty", {}, {}, {}},
        // The root, its container, the splitters, the area and its widget: 256 levels.
        {"the deepest a state may nest", nestedSplitterLayout(253), qUncompress(nestedSplitterLayout(253)), {}},
        {"50,000 nested splitters", nestedSplitterState(50000), {},
         QStringLiteral("its panels nest deeper than 256 levels")},
        {"one level deeper", nestedSplitterLayout(254), {}, QStringLiteral("its panels nest deeper than 256 levels")},
        {"more elements than a layout holds", wide, {}, QStringLiteral("it holds more than 100000 elements")},
        {"cut short", plain.left(plain.size() / 2), {}, QStringLiteral("it is damaged or not a panel layout")},
        {"another document", "<?xml version=\"1.0\"?><html/>", {}, QStringLiteral("it is damaged or not a panel layout")},
        {"not compressed", QByteArray("\0\0\0\x10garbage", 11), {}, QStringLiteral("it is damaged or not a panel layout")},
        {"claims past 16 MiB", claimsTooMuch, {}, QStringLiteral("it inflates past 16 MiB")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString refusal = QStringLiteral("left over");
        EXPECT_EQ(dockXmlForLibrary(c.state, &refusal), c.xml);
        EXPECT_EQ(refusal, c.refusal);
    }
    EXPECT_LT(nestedSplitterState(50000).size(), 8 * 1024) << "a small blob";
}

} // namespace
} // namespace veltrane
