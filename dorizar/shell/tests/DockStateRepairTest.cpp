#include "shell/DockStateRepair.h"

#include "DockStateFixture.h"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

using testing_support::chartClassicLayout;
using testing_support::dockStateXml;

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

} // namespace
} // namespace veltrane
