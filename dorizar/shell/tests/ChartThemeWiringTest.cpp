/*
 * Checks that one chart theme, stored in the settings or set while the shell runs, reaches the
 * charts, grid, ladders and footprint the shell opens. A test stores a preset id, builds a
 * MainShellWindow, opens panels, and may then change the theme through the shell or Preferences.
 * The theme ids held by the live panels are compared, and one test reads a painted pixel. Light
 * mode and the ladder palette outlive the shell, so the fixture turns them back to dark.
 */
#include "shell/MainShellWindow.h"
#include "shell/ShellChartState.h"

#include "charts/ChartCanvasV3.h"
#include "charts/ChartGridPanel.h"
#include "dom/DomPalette.h"
#include "dom/DomV2Window.h"
#include "profiles/FootprintV2Window.h"
#include "settings/ChartThemeEditor.h"
#include "settings/Preferences.h"
#include "settings/SettingsDialog.h"
#include "ui/PanelChromeColors.h"
#include "ui/UiPalette.h"

#include "ShellTestSupport.h"

#include <DockWidget.h>

#include <QApplication>
#include <QImage>
#include <QSet>
#include <QSettings>
#include <QTest>
#include <QTimer>

#include <memory>

namespace veltrane {
namespace {

class ChartThemeWiringTest : public testing_support::ShellFixture {
protected:
    void TearDown() override
    {
        // The shell goes first, so none of its panels is alive while the colours are switched
        // back, and the base fixture's own TearDown runs last.
        shell.reset();
        if (isLightTheme() || domPaletteIsLight()) {
            setThemeMode(0);
            setDomLightPalette(false);
            applyLightChromeColors(false);
            applyUiPalette(qApp);
        }
        ShellFixture::TearDown();
    }

    void startShellWithStoredTheme(const char* id)
    {
        // Panels other tests left alive are not this shell's.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Taken after the deferred deletes are flushed. A widget still waiting for deletion would
        // enter the set, and once it was freed a new panel could get its address and be skipped by
        // livePanels().
        const QWidgetList existing = QApplication::allWidgets();
        widgetsBefore = QSet<QWidget*>(existing.begin(), existing.end());
        testing_support::TestSettings().setValue(QLatin1String(kChartThemeKey), QString::fromLatin1(id));
        // The setting must be stored before this line: the first test expects chartTheme to carry
        // the stored id as soon as the constructor returns.
        shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, true);
    }

    // The main chart, an extra chart, the grid, the main and an extra ladder, the footprint.
    void openChartLikePanels()
    {
        shell->onAddChartCanvasV3Panel();
        shell->onAddAnotherChartV3();
        shell->onAddChartGridPanel();
        shell->onAddDomV2Panel();
        shell->openExtraDomV2(false);
        shell->onAddFootprintV2Panel();
        QApplication::processEvents();
    }

    // Every chart-like panel of the shell paints with a theme of that id.
    void expectEveryPanelOn(const QString& id, const char* when) const
    {
        const auto charts = livePanels<ChartCanvasV3>();
        const auto ladders = livePanels<DomV2Window>();
        const auto footprints = livePanels<FootprintV2Window>();
        // A lower bound, because the grid's cells are ChartCanvasV3 widgets too and are counted
        // with the main and the extra chart. The ladder count is exact: one main, one extra.
        EXPECT_GE(charts.size(), 2) << when;
        EXPECT_EQ(ladders.size(), 2) << when;
        for (const ChartCanvasV3* chart : charts)
            EXPECT_EQ(chart->parts().look.theme.id, id) << when << ": chart";
        for (const DomV2Window* ladder : ladders)
            EXPECT_EQ(ladder->theme().id, id) << when << ": ladder";
        for (const FootprintV2Window* footprint : footprints)
            EXPECT_EQ(footprint->theme().id, id) << when << ": footprint";
        if (shell->chartState->chartGridPanel) {
            EXPECT_EQ(shell->chartState->chartGridPanel->theme().id, id) << when << ": grid";
        }
    }

    // This shell's panels, in the window's tree or in a dock taken out of it.
    template <typename Panel>
    QList<Panel*> livePanels() const
    {
        QList<Panel*> panels;
        for (QWidget* widget : QApplication::allWidgets()) {
            auto* panel = qobject_cast<Panel*>(widget);
            if (panel && !widgetsBefore.contains(widget))
                panels.append(panel);
        }
        return panels;
    }

    std::unique_ptr<MainShellWindow> shell;
    QSet<QWidget*> widgetsBefore;
};

QRgb chartPixelAtCentre(ChartCanvasV3* chart)
{
    chart->resize(400, 300);
    // A resize soon after the layout's own is a burst whose rebuild waits on a timer;
    // the picture wants this size now.
    chart->rebuildRasterSurface();
    const QImage shot = chart->grab().toImage();
    // The shot is in device pixels, so halving its own size finds the middle on a scaled screen
    // too; at scale 1 that is (200, 150). Setting the alpha byte lets callers compare with plain
    // 0xFFRRGGBB values.
    return shot.pixel(shot.width() / 2, shot.height() / 2) | 0xFF000000u;
}

TEST_F(ChartThemeWiringTest, StoredPresetReachesEveryChartLikePanelTheShellOpens)
{
    startShellWithStoredTheme("classic");
    EXPECT_EQ(shell->chartTheme.id, QStringLiteral("classic"));
    openChartLikePanels();
    expectEveryPanelOn(QStringLiteral("classic"), "opened");
}

TEST_F(ChartThemeWiringTest, ThemeSwitchRepaintsChartsAndLaddersAndDarkBringsTheUsersThemeBack)
{
    startShellWithStoredTheme("crt");
    openChartLikePanels();
    // Light mode replaces the stored crt but must not forget it: the dark switch below expects crt
    // back without the setting being written again.
    shell->applyTheme(true, false);
    expectEveryPanelOn(QStringLiteral("veltrane-light"), "light");
    EXPECT_TRUE(domPaletteIsLight()) << "ladders take their light palette with the switch";

    shell->applyTheme(false, false);
    expectEveryPanelOn(QStringLiteral("crt"), "dark again");
    EXPECT_FALSE(domPaletteIsLight());

    shell->onAddAnotherChartV3();
    expectEveryPanelOn(QStringLiteral("crt"), "a chart opened after the switch");
}

TEST_F(ChartThemeWiringTest, ThemeChosenInPreferencesReachesThePanels)
{
    startShellWithStoredTheme("veltrane");
    openChartLikePanels();
    SettingsDialog dialog(shell.get());
    // The test makes this connection itself and never shows the dialog, so it covers the signal's
    // fit with the slot and what the slot does. Both objects live in one thread, so the slot has
    // run when the emit returns.
    QObject::connect(&dialog, &SettingsDialog::chartThemeChanged, shell.get(), &MainShellWindow::applyChartThemeToAll);
    emit dialog.chartThemeChanged(*chartThemeForId(QStringLiteral("monochrome")));
    expectEveryPanelOn(QStringLiteral("monochrome"), "after Preferences");
}

TEST_F(ChartThemeWiringTest, ThemeAppliedInTheOpenPreferencesReachesThePanelsUntilCancel)
{
    startShellWithStoredTheme("veltrane");
    openChartLikePanels();
    bool previewed = false;
    // Queued before the dialog opens, because showPreferences() may not return until it closes. If
    // no dialog is up when the timer fires, previewed stays false and the wait below fails as
    // well.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<SettingsDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            ADD_FAILURE() << "Preferences is not showing";
            return;
        }
        dialog->chartThemeEditor()->choosePreset(QStringLiteral("monochrome"));
        dialog->previewChartTheme();
        expectEveryPanelOn(QStringLiteral("monochrome"), "while previewed");
        previewed = true;
        dialog->reject();
    });
    shell->showPreferences(QStringLiteral("Appearance"));
    // The dialog answers from the loop that was running.
    EXPECT_TRUE(QTest::qWaitFor([&] { return previewed; }));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    expectEveryPanelOn(QStringLiteral("veltrane"), "after Cancel");
}

TEST_F(ChartThemeWiringTest, GridCellsMadeAfterAThemeChangeTakeIt)
{
    startShellWithStoredTheme("veltrane");
    shell->onAddChartGridPanel();
    ChartGridPanel* grid = shell->chartState->chartGridPanel;
    ASSERT_NE(grid, nullptr);
    shell->applyChartThemeToAll(*chartThemeForId(QStringLiteral("crt")));
    // The argument is not a cell count: 5 gives six cells here. Four existed when the theme was
    // changed, so the two made now were not there for that call and must get crt when they are
    // created.
    grid->setGridLayout(5);
    ASSERT_EQ(grid->cells().size(), 6) << "two new cells beside the four the grid opened with";
    for (const ChartCanvasV3* cell : grid->cells())
        EXPECT_EQ(cell->parts().look.theme.id, QStringLiteral("crt"));
}

TEST_F(ChartThemeWiringTest, ChartPaintsItsBackgroundFromTheThemeItWasGiven)
{
    startShellWithStoredTheme("veltrane");
    shell->onAddChartCanvasV3Panel();
    ChartCanvasV3* chart = shell->chartCanvas;
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chartPixelAtCentre(chart), 0xFF020202u) << "house background";

    const ChartThemeRead custom = chartThemeFromJsonText(R"({"id": "custom", "bg": "#203040"})");
    ASSERT_TRUE(custom.theme.has_value());
    shell->applyChartThemeToAll(*custom.theme);
    EXPECT_EQ(chartPixelAtCentre(chart), 0xFF203040u) << "the custom theme's background";

    // Light mode wins over a custom theme too, so the centre turns white.
    shell->applyTheme(true, false);
    EXPECT_EQ(chartPixelAtCentre(chart), 0xFFFFFFFFu) << "light background";
}

} // namespace
} // namespace veltrane
