// Charts that keep a theme of their own: the stored overrides under each chart dock's
// key, the chart's own choices, the Appearance dialog, and a restart.
#include "ShellTestSupport.h"
#include "services/SettingsBehind.h"

#include "charts/ChartCanvasV3.h"
#include "settings/ChartThemeEditor.h"
#include "shell/ChartThemeOverrides.h"
#include "shell/ShellPromptState.h"
#include "ui/UiPalette.h"

#include <DockWidget.h>

#include <QDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMenu>

namespace veltrane {
namespace {

using testing_support::ShellFixture;

// Member name of the main chart in the stored overrides. Extra charts use the object name of their
// dock, such as "chartV3extra#4".
constexpr char kMainChartKey[] = "chartCanvasV3";

// Builds its shell on demand, so a test can write settings or set the theme mode before the window
// exists.
class ChartThemeOverridesTest : public ShellFixture {
protected:
    void TearDown() override
    {
        // The window goes first, so it does not see the mode change. The mode outlives the shell
        // and is put back to 0 because a test may have switched to the light look.
        shell.reset();
        setThemeMode(0);
        ShellFixture::TearDown();
    }

    // Whatever the chart should find at its opening must be stored before this call.
    ChartCanvasV3* startShellWithMainChart()
    {
        shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, true);
        shell->onAddChartCanvasV3Panel();
        return shell->chartCanvas;
    }

    // The shell goes as at quit, and comes back with its main chart.
    ChartCanvasV3* restart()
    {
        // Set by hand because reset() destroys the window without a close event.
        shell->shellClosing = true;
        shell.reset();
        // The earlier chart is gone by now, so callers must continue with the returned pointer.
        return startShellWithMainChart();
    }

    // Returns the raw bytes, so a test can notice even a rewrite that means the same. A missing
    // key gives an empty array.
    static QByteArray storedBytes()
    {
        waitForSettingsBehind();
        return testing_support::TestSettings().value(QLatin1String(kChartThemeOverridesKey)).toByteArray();
    }
    // Tells a missing key from one that is present with an empty value, which storedBytes() can't
    // do.
    static bool storeHasKey()
    {
        waitForSettingsBehind();
        return testing_support::TestSettings().contains(QLatin1String(kChartThemeOverridesKey));
    }

    std::unique_ptr<MainShellWindow> shell;
};

// Samples the middle of the chart as drawn. The raster surface is rebuilt after the resize so that
// the image has the current colours. The alpha byte is forced to FF, so the result can be compared
// with an opaque colour such as 0xFF405060.
QRgb chartCentre(ChartCanvasV3* chart)
{
    chart->resize(400, 300);
    chart->rebuildRasterSurface();
    const QImage shot = chart->grab().toImage();
    return shot.pixel(shot.width() / 2, shot.height() / 2) | 0xFF000000u;
}

// The name becomes part of the test's name, so it may hold only letters, digits and underscores.
struct StoredOverrideCase {
    const char* name;
    QByteArray stored;
    const char* expectedOverrideId;  // empty: follows the shell
    const char* expectedThemeId;
};

class StoredOverrideTest : public ChartThemeOverridesTest,
                           public ::testing::WithParamInterface<StoredOverrideCase> {};

TEST_P(StoredOverrideTest, ChartOpensWithTheThemeItsStoredValueNames)
{
    const StoredOverrideCase& c = GetParam();
    // A null value means that the key is not written at all, which is how the first case gets an
    // empty store.
    if (!c.stored.isNull())
        testing_support::TestSettings().setValue(QLatin1String(kChartThemeOverridesKey), c.stored);
    ChartCanvasV3* chart = startShellWithMainChart();
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->parts().look.overrideId, QString::fromLatin1(c.expectedOverrideId));
    EXPECT_EQ(chart->parts().look.theme.id, QString::fromLatin1(c.expectedThemeId));
    // Holds for unreadable values too: they are ignored and stay in the store byte for byte.
    EXPECT_EQ(storedBytes(), c.stored) << "opening a chart never rewrites the store";
}

// An override counts when this chart's own member holds a known theme id or an object that reads
// as a theme. In the other cases the override id stays empty and the chart shows the shell's
// theme, so one bad value does not keep the chart from opening.
INSTANTIATE_TEST_SUITE_P(
    Cases, StoredOverrideTest,
    ::testing::Values(StoredOverrideCase{"nothing_stored", QByteArray(), "", "veltrane"},
                    StoredOverrideCase{"preset_id", R"({"chartCanvasV3":"classic"})", "classic", "classic"},
                    StoredOverrideCase{"other_dock_only", R"({"chartV3extra#4":"crt"})", "", "veltrane"},
                    StoredOverrideCase{"custom_object", R"({"chartCanvasV3":{"id":"custom","bg":"#203040"}})",
                                       "custom", "custom"},
                    StoredOverrideCase{"unknown_id", R"({"chartCanvasV3":"sepia"})", "", "veltrane"},
                    StoredOverrideCase{"object_not_a_theme", R"({"chartCanvasV3":{"bg":"green"}})", "", "veltrane"},
                    StoredOverrideCase{"number_value", R"({"chartCanvasV3":7})", "", "veltrane"},
                    StoredOverrideCase{"bad_text", "{not json", "", "veltrane"},
                    StoredOverrideCase{"array_top_level", R"(["classic"])", "", "veltrane"}),
    [](const ::testing::TestParamInfo<StoredOverrideCase>& info) { return std::string(info.param.name); });

TEST_F(ChartThemeOverridesTest, ChosenOverrideSurvivesLookSwitchesAndARestart)
{
    ChartCanvasV3* chart = startShellWithMainChart();
    ASSERT_NE(chart, nullptr);
    // Emitting the signal takes the place of a choice in the chart's menu. The shell handles it
    // before the next line, so the theme and the store can be checked at once.
    emit chart->themeOverrideSelected(QStringLiteral("classic"));
    EXPECT_EQ(chart->parts().look.theme.id, QStringLiteral("classic"));
    EXPECT_EQ(readChartThemeOverrides().value(QLatin1String(kMainChartKey)).toString(), QStringLiteral("classic"));

    // A second chart without an override shows that the shell's look did change. Otherwise the
    // first one keeping its theme would prove nothing.
    shell->onAddAnotherChartV3();
    ASSERT_FALSE(shell->extraPanels.isEmpty());
    auto* follower = qobject_cast<ChartCanvasV3*>(shell->extraPanels.last().window.data());
    ASSERT_NE(follower, nullptr);

    shell->applyTheme(true, false);
    EXPECT_EQ(chart->parts().look.theme.id, QStringLiteral("classic"))
        << "an override keeps its theme in the light look";
    EXPECT_EQ(follower->parts().look.theme.id, QStringLiteral("veltrane-light"));
    shell->applyTheme(false, false);
    EXPECT_EQ(chart->parts().look.theme.id, QStringLiteral("classic"));
    EXPECT_EQ(follower->parts().look.theme.id, QStringLiteral("veltrane"));

    // Reassigned because the restart destroys the old chart together with its window.
    chart = restart();
    EXPECT_EQ(chart->parts().look.overrideId, QStringLiteral("classic"));
    EXPECT_EQ(chart->parts().look.theme.id, QStringLiteral("classic"));
}

TEST_F(ChartThemeOverridesTest, UnderTheLightLookAStoredIdGivesTheLightTheme)
{
    testing_support::TestSettings().setValue(QLatin1String(kChartThemeOverridesKey), QByteArray(R"({"chartCanvasV3":"crt"})"));
    // Set before the shell is built, so the chart opens under the light look. The stored id is
    // still reported as the override, although the theme shown is the light one.
    setThemeMode(1);
    ChartCanvasV3* chart = startShellWithMainChart();
    EXPECT_EQ(chart->parts().look.overrideId, QStringLiteral("crt"));
    EXPECT_EQ(chart->parts().look.theme.id, QStringLiteral("veltrane-light"));
}

TEST_F(ChartThemeOverridesTest, FollowingTheShellAgainRemovesOnlyThatChartsMemberAndTheLastRemovesTheKey)
{
    // The second member belongs to a chart that isn't open here. It must survive when the main
    // chart gives up its own.
    testing_support::TestSettings().setValue(QLatin1String(kChartThemeOverridesKey),
                         QByteArray(R"({"chartCanvasV3":"crt","chartV3extra#9":"monochrome"})"));
    ChartCanvasV3* chart = startShellWithMainChart();
    ASSERT_EQ(chart->parts().look.theme.id, QStringLiteral("crt"));

    emit chart->themeOverrideSelected(QString());
    EXPECT_TRUE(chart->parts().look.overrideId.isEmpty());
    // Compared with the shell's current theme instead of a fixed id, since that is what the chart
    // follows now.
    EXPECT_EQ(chart->parts().look.theme.id, shell->chartTheme.id);
    const QJsonObject left = readChartThemeOverrides();
    EXPECT_FALSE(left.contains(QLatin1String(kMainChartKey)));
    EXPECT_EQ(left.value(QStringLiteral("chartV3extra#9")).toString(), QStringLiteral("monochrome"));

    // Leaves the main chart's member as the only one, so removing it empties the object. The key
    // must then disappear and not stay behind with an empty object.
    writeChartThemeOverrides(QJsonObject{{QLatin1String(kMainChartKey), QStringLiteral("classic")}});
    emit chart->themeOverrideSelected(QString());
    EXPECT_FALSE(storeHasKey()) << "the last member gone takes the key with it";

    emit chart->themeOverrideSelected(QStringLiteral("no-such-theme"));
    EXPECT_FALSE(storeHasKey()) << "an id that names no theme changes nothing";
    EXPECT_TRUE(chart->parts().look.overrideId.isEmpty());
}

TEST_F(ChartThemeOverridesTest, ClosingAChartWhileRunningForgetsItsOverrideButQuittingKeepsIt)
{
    ChartCanvasV3* chart = startShellWithMainChart();
    shell->onAddAnotherChartV3();
    // Taken as a copy, so the entry stays usable whatever happens to the shell's list when the
    // chart is deleted.
    const MainShellWindow::ExtraPanel entry = shell->extraPanels.last();
    auto* extra = qobject_cast<ChartCanvasV3*>(entry.window.data());
    ASSERT_NE(extra, nullptr);
    // Read while the dock still exists, because the check after the deletion needs it.
    const QString extraKey = entry.dock->objectName();
    ASSERT_TRUE(extraKey.startsWith(QStringLiteral("chartV3extra#")));
    emit extra->themeOverrideSelected(QStringLiteral("crt"));
    emit chart->themeOverrideSelected(QStringLiteral("monochrome"));

    // The shell is still running, so this counts as the user closing one chart, and only that
    // chart's member goes.
    delete extra;
    EXPECT_FALSE(readChartThemeOverrides().contains(extraKey));
    EXPECT_TRUE(readChartThemeOverrides().contains(QLatin1String(kMainChartKey)));

    // The closing flag is not set here, so the window's destruction alone must not be taken for
    // its charts being closed one by one.
    shell.reset();
    EXPECT_EQ(readChartThemeOverrides().value(QLatin1String(kMainChartKey)).toString(), QStringLiteral("monochrome"))
        << "charts going with the window keep theirs";
}

// The chart menu's "Appearance" submenu; null when it has none.
QMenu* chartThemeAppearanceMenu(const QMenu& menu)
{
    for (QAction* action : menu.actions()) {
        if (action->menu() && action->text() == QStringLiteral("Appearance"))
            return action->menu();
    }
    return nullptr;
}

TEST_F(ChartThemeOverridesTest, AppearanceMenuOffersThePresetsAndMarksTheOverride)
{
    ChartCanvasV3* chart = startShellWithMainChart();
    emit chart->themeOverrideSelected(QStringLiteral("crt"));
    QMenu parent;
    // The menu is filled but never shown, so no event loop runs and its actions can be triggered
    // directly.
    chart->buildContextMenu(parent, QPoint(10, 10));
    QMenu* menu = chartThemeAppearanceMenu(parent);
    ASSERT_NE(menu, nullptr) << "the shell listens for overrides";
    // All checked entries are collected, so the comparison also fails when a second one is marked.
    QStringList checked;
    QAction* global = nullptr;
    for (QAction* action : menu->actions()) {
        if (action->isChecked())
            checked << action->text();
        if (action->text() == QStringLiteral("Use Global Theme"))
            global = action;
    }
    EXPECT_EQ(checked, QStringList{QStringLiteral("CRT Phosphor")});
    ASSERT_NE(global, nullptr);
    global->trigger();
    EXPECT_TRUE(chart->parts().look.overrideId.isEmpty());

    // This chart has no shell connected to its signals, so there is nothing that could store a
    // choice.
    ChartCanvasV3 loose(nullptr);
    QMenu looseMenu;
    loose.buildContextMenu(looseMenu, QPoint(10, 10));
    // Shows that the menu was built, so the missing submenu below isn't just the result of an
    // empty menu.
    EXPECT_FALSE(looseMenu.actions().isEmpty());
    EXPECT_EQ(chartThemeAppearanceMenu(looseMenu), nullptr) << "nobody to keep an override";
}

TEST_F(ChartThemeOverridesTest, AppearanceOkWithoutChangesStoresNothing)
{
    ChartCanvasV3* chart = startShellWithMainChart();
    // Takes the place of running the dialog. The returned code is treated as the user's answer,
    // and the editor can be changed before returning, as live edits would.
    shell->promptState->runChartAppearanceDialog = [](QDialog& dialog, ChartThemeEditor&) {
        EXPECT_TRUE(dialog.windowTitle().startsWith(QStringLiteral("Chart Appearance — ")));
        return int(QDialog::Accepted);
    };
    emit chart->themeCustomizeRequested();
    EXPECT_FALSE(storeHasKey());
    EXPECT_TRUE(chart->parts().look.overrideId.isEmpty());
}

TEST_F(ChartThemeOverridesTest, AppearanceCancelAfterLiveEditsPutsTheStartingColoursBack)
{
    ChartCanvasV3* chart = startShellWithMainChart();
    emit chart->themeOverrideSelected(QStringLiteral("classic"));
    // A copy, because the chart's own theme changes during the preview.
    const ChartTheme start = chart->parts().look.theme;
    const QRgb startPixel = chartCentre(chart);
    // Zero can't equal the opaque colour expected later, so the check also fails if the dialog
    // hook never runs.
    QRgb previewPixel = 0;
    shell->promptState->runChartAppearanceDialog = [&](QDialog&, ChartThemeEditor& editor) {
        editor.setRowColor(0, 0xFF405060);  // the background row
        // Sampled while the dialog is still open, since cancelling puts the old colours back.
        previewPixel = chartCentre(chart);
        return int(QDialog::Rejected);
    };
    emit chart->themeCustomizeRequested();
    EXPECT_EQ(previewPixel, 0xFF405060u) << "the chart previews the edit live";
    EXPECT_EQ(chart->parts().look.theme, start);
    EXPECT_EQ(chart->parts().look.overrideId, QStringLiteral("classic"));
    // The pixel is checked as well as the theme, so a chart that had the old theme back but was
    // still drawn in the preview colour would fail.
    EXPECT_EQ(chartCentre(chart), startPixel);
}

TEST_F(ChartThemeOverridesTest, AppearanceCustomColoursAreStoredWholeAndShownAfterARestart)
{
    ChartCanvasV3* chart = startShellWithMainChart();
    shell->promptState->runChartAppearanceDialog = [](QDialog&, ChartThemeEditor& editor) {
        // Makes sure that row 0 is the background, the colour which the pixel check after the
        // restart depends on.
        EXPECT_EQ(editor.colorRowName(0), QStringLiteral("bg"));
        editor.setRowColor(0, 0xFF123456);
        return int(QDialog::Accepted);
    };
    emit chart->themeCustomizeRequested();
    EXPECT_EQ(chart->parts().look.overrideId, QStringLiteral("custom"));
    const QJsonValue stored = readChartThemeOverrides().value(QLatin1String(kMainChartKey));
    // Custom colours are kept as an object, unlike a preset, which is stored as its id.
    ASSERT_TRUE(stored.isObject());
    EXPECT_EQ(stored.toObject().value(QStringLiteral("id")).toString(), QStringLiteral("custom"));

    chart = restart();
    EXPECT_EQ(chart->parts().look.overrideId, QStringLiteral("custom"));
    EXPECT_EQ(chartCentre(chart), 0xFF123456u);
}

TEST_F(ChartThemeOverridesTest, AppearanceResultIsDroppedWhenTheChartClosesMeanwhile)
{
    ChartCanvasV3* chart = startShellWithMainChart();
    shell->promptState->runChartAppearanceDialog = [&](QDialog&, ChartThemeEditor& editor) {
        // The chart goes away while its dialog is open. The edit that follows and the accepted
        // result must both cope with a chart that no longer exists.
        delete chart;
        editor.setRowColor(0, 0xFF010203);
        return int(QDialog::Accepted);
    };
    // Called directly, so the chart isn't in the middle of emitting a signal when the hook deletes
    // it. The key is passed along and doesn't have to be read from the chart.
    shell->openChartAppearanceDialog(chart, QString::fromLatin1(kMainChartKey));
    EXPECT_FALSE(storeHasKey());
}

} // namespace
} // namespace veltrane
