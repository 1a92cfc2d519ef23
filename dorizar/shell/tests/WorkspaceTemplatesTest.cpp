/*
 * Follows workspace templates from the welcome chooser and the templates dialog to the panels they
 * open, and back to the small sketches shown beside them. Applying a template opens its docks and,
 * after a delay, stores the docking state under an id such as "tpl-quant". readTemplateWireframe
 * turns that state into tiles, renderTemplateWireframe paints and caches them, and the dialog uses
 * the pictures as row icons. Theme mode and the sketch cache outlive a single test, so tests set
 * the mode they need and compare cache sizes by difference.
 */
#include "RegisteredCommandsFixture.h"
#include "ShellTestSupport.h"

#include "charts/ChartCanvasV3.h"
#include "settings/onboarding/FirstVoyage.h"
#include "settings/onboarding/tests/WelcomeWalk.h"
#include "shell/CommandRegistry.h"
#include "shell/ShellWorkspaceState.h"
#include "shell/TemplateWireframe.h"
#include "shell/WorkspaceTemplatesDialog.h"
#include "ui/UiPalette.h"
#include "services/SettingsBehind.h"

#include <DockManager.h>
#include <DockWidget.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QDialog>
#include <QImage>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include "ScopedSettingsStore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace veltrane {
namespace {

// -- the welcome chooser over the shell --

class WelcomeDuzaTilesTest : public testing_support::SkippedStartupShellFixture {};

// The options pick reaches the shell as its duza preset, and the review card shows what
// that duza opens.
TEST_F(WelcomeDuzaTilesTest, ChooserShowsTheDuzaPanelsAndOpensThePickedDuza)
{
    QString picked;
    FirstVoyage::promptWelcome(
        shell.get(), [&picked](const QString& id) { picked = id; }, {}, {});
    // A QPointer turns null when its object is deleted, which is how the end of the test can tell
    // that the chooser is gone.
    QPointer<WelcomeChooser> chooser = FirstVoyage::openChooser();
    ASSERT_NE(chooser, nullptr);
    testing_support::walkWelcomeToReview(*chooser, 1, {0}); // options, SPX
    EXPECT_EQ(duzaLabel(duzaPresetForInstruments(chooser->collectPicks().instruments)), QStringLiteral("OPTIONS DUZA"));

    // The panel chips are painted below the picks' rows: deep ground on the card.
    chooser->advanceAnimation(40); // the chips' entrance has run its course
    const QImage painted = chooser->grab().toImage();
    const QRgb chipGround = uiPalette().panelBackground.rgb();
    bool sawChip = false;
    // Looks for one pixel of exactly the chip colour in the band between the picks and the card's
    // dark area, and stops at the first hit, so the test does not depend on where the chips fall.
    for (int y = 200; y < chooser->darkRect().top() - 18 && !sawChip; ++y) {
        for (int x = 32; x < 300 && !sawChip; ++x)
            sawChip = painted.pixel(x, y) == chipGround;
    }
    EXPECT_TRUE(sawChip);

    // Advancing from the review card hands the preset id to the callback and ends the chooser.
    chooser->advance();
    EXPECT_EQ(picked, QStringLiteral("options-duza"));
    // Deferred deletions wait for an event loop, and none is running here, so they are sent
    // explicitly before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(chooser, nullptr);
}

// A profile whose tour was cut short gets one chooser at its next start: the tour's, which
// the Welcome menu raises instead of opening another; the extras are asked only once no
// tour is owed.
TEST_F(WelcomeDuzaTilesTest, ATourStillOwedShowsItsOneChooserAndTheExtrasWait)
{
    testing_support::TestSettings settings;
    settings.setValue(QLatin1String(FirstVoyage::kHasLaunchedBeforeKey), true);
    // The mark and the asked flag decide together. "pending" gives no extras, "done" gives extras
    // owed, and "done" with the asked flag set gives none again, as the checks further down walk
    // through.
    settings.setValue(QLatin1String(FirstVoyage::kVoyageMarkKey), QStringLiteral("pending"));
    EXPECT_FALSE(FirstVoyage::extrasAskOwed(settings));

    VoyageHooks hooks;
    hooks.applyPreset = [](const QString&) {};
    auto* voyage = new FirstVoyage(shell.get(), std::move(hooks), true);
    voyage->begin();
    QPointer<WelcomeChooser> tourChooser = voyage->tourChooser();
    ASSERT_NE(tourChooser, nullptr);
    EXPECT_EQ(FirstVoyage::openChooser(), tourChooser.data());
    // Asking again while the tour's chooser is open must reuse it, so the count by object name
    // stays at one.
    FirstVoyage::promptWelcome(shell.get(), {}, {}, {});
    EXPECT_EQ(shell->findChildren<QWidget*>(QStringLiteral("welcomeChooser")).size(), 1);

    settings.setValue(QLatin1String(FirstVoyage::kVoyageMarkKey), QStringLiteral("done"));
    EXPECT_TRUE(FirstVoyage::extrasAskOwed(settings));
    settings.setValue(QLatin1String(FirstVoyage::kExtrasAskedKey), true);
    EXPECT_FALSE(FirstVoyage::extrasAskOwed(settings));
    tourChooser->finish(true);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(tourChooser, nullptr);
}

// -- wireframes --

QByteArray wireframeXml(const QByteArray& body, const char* version = "1")
{
    return QByteArray("<?xml version=\"1.0\"?>\n<QtAdvancedDockingSystem Version=\"") + version + "\">" + body
        + "</QtAdvancedDockingSystem>";
}

// One splitter with two areas: the first holds docks a and b, the second c. That is why the
// expected tiles in the cases end in 2 and 1 open docks.
QByteArray twoAreas(const char* orientation, const char* sizes)
{
    return QByteArray("<Container Floating=\"0\"><Splitter Orientation=\"") + orientation
        + "\"><Area><Widget Name=\"a\"/><Widget Name=\"b\"/></Area><Area><Widget Name=\"c\"/></Area><Sizes>" + sizes
        + "</Sizes></Splitter></Container>";
}

// Tiles are given as x, y, width, height and open docks, with positions and sizes as fractions of
// the whole container, so a full-width tile has width 1.
TEST(TemplateWireframeTest, LayoutIsReadFromTheDockedContainer)
{
    struct Case {
        const char* name;
        QByteArray state;
        QList<WireframeTile> tiles;
    };
    // Sizes 900 and 500 add up to 1400, so the left tile gets 900/1400 = 9/14 of the width and the
    // right one the remaining 5/14.
    const double nine = 9.0 / 14.0;
    // Sizes count only if there is one per child and their sum is usable: "900" for two children,
    // or "0 -3", falls back to halves. Version 0 swaps the meaning of the orientation sign, so "|"
    // gives two stacked halves there. For "stacked", 1 and 3 become heights of 0.25 and 0.75. The
    // truncated case is cut inside the first Widget tag and must give no tiles at all, not a
    // partial layout.
    const Case cases[] = {
        {"sizes share the width", wireframeXml(twoAreas("|", "900 500 ")), {{0, 0, nine, 1, 2}, {nine, 0, 1 - nine, 1, 1}}},
        {"a wrong count splits evenly", wireframeXml(twoAreas("|", "900")), {{0, 0, 0.5, 1, 2}, {0.5, 0, 0.5, 1, 1}}},
        {"no positive size splits evenly", wireframeXml(twoAreas("|", "0 -3")),
         {{0, 0, 0.5, 1, 2}, {0.5, 0, 0.5, 1, 1}}},
        {"version 0 reads orientation inverted", wireframeXml(twoAreas("|", "1 1"), "0"),
         {{0, 0, 1, 0.5, 2}, {0, 0.5, 1, 0.5, 1}}},
        {"stacked", wireframeXml(twoAreas("-", "1 3")), {{0, 0, 1, 0.25, 2}, {0, 0.25, 1, 0.75, 1}}},
        {"floating container skipped",
         wireframeXml("<Container Floating=\"1\"><Area><Widget Name=\"f\"/></Area></Container>" + twoAreas("|", "1 1")),
         {{0, 0, 0.5, 1, 2}, {0.5, 0, 0.5, 1, 1}}},
        {"closed docks leave no tile",
         wireframeXml("<Container><Area><Widget Name=\"x\" Closed=\"1\"/></Area></Container>"),
         {}},
        {"compressed", qCompress(wireframeXml(twoAreas("|", "1 1")), 9), {{0, 0, 0.5, 1, 2}, {0.5, 0, 0.5, 1, 1}}},
        {"not xml", QByteArray("garbage"), {}},
        {"other root", QByteArray("<?xml version=\"1.0\"?><Other/>"), {}},
        {"truncated", wireframeXml(twoAreas("|", "1 1")).left(120), {}},
        {"empty", QByteArray(), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TemplateWireframe wireframe = readTemplateWireframe(c.state);
        // A sketch is valid exactly when it has a tile, so a well-formed state whose docks are all
        // closed is as invalid as garbage.
        EXPECT_EQ(wireframe.valid, !c.tiles.isEmpty());
        // Has to stop the test on a mismatch, because the loop below indexes both lists by the
        // same counter.
        ASSERT_EQ(wireframe.tiles.size(), c.tiles.size());
        for (qsizetype i = 0; i < c.tiles.size(); ++i) {
            EXPECT_NEAR(wireframe.tiles[i].x, c.tiles[i].x, 1e-9);
            EXPECT_NEAR(wireframe.tiles[i].y, c.tiles[i].y, 1e-9);
            EXPECT_NEAR(wireframe.tiles[i].width, c.tiles[i].width, 1e-9);
            EXPECT_NEAR(wireframe.tiles[i].height, c.tiles[i].height, 1e-9);
            EXPECT_EQ(wireframe.tiles[i].openDocks, c.tiles[i].openDocks);
        }
    }
}

TEST(TemplateWireframeTest, LargestTileIsAccentedAndTabMarksOnlyAtTheDialogSize)
{
    // Pixmaps need a running GUI application, so it is created before the first render.
    testing_support::shellTestApp();
    // Exact colours are compared below, so the look is fixed first instead of taken from whichever
    // test ran before.
    setThemeMode(0);
    const QByteArray state = wireframeXml(twoAreas("|", "900 500 "));
    const QRgb accent = qRgb(0xff, 0x6b, 0x35);
    const QRgb dimmed = qRgb(0xc7, 0x53, 0x29);
    const QRgb background = qRgb(0x05, 0x05, 0x08);
    const QRgb frame = qRgb(0x1a, 0x1a, 0x1e);

    // The frame takes one pixel on each side, which leaves 94 of the 96 for the tiles. 94 * 9/14
    // is about 60.4, hence the left tile's far edge at x 60.
    const QImage big = renderTemplateWireframe(state, QSize(96, 54), 1.0).toImage();
    ASSERT_EQ(big.size(), QSize(96, 54));
    EXPECT_EQ(big.pixel(0, 0), frame);
    // Left tile (9/14 of 94 px): edges at x 1 and 60; the right one at 61 and 94.
    EXPECT_EQ(big.pixel(1, 27), accent);
    EXPECT_EQ(big.pixel(94, 27), dimmed);
    EXPECT_EQ(big.pixel(30, 27), background);
    // Two docks in the left area: marks 3.5 px below its top edge.
    EXPECT_EQ(big.pixel(4, 4), accent);
    EXPECT_EQ(big.pixel(8, 4), accent);
    // Marks sit at x 4 and x 8 for the two docks, so a third would show up here.
    EXPECT_EQ(big.pixel(12, 4), background) << "one mark per open dock";

    const QImage icon = renderTemplateWireframe(state, QSize(16, 10), 1.0).toImage();
    EXPECT_EQ(icon.pixel(1, 5), accent);
    EXPECT_NE(icon.pixel(4, 4), accent) << "no tab marks below 24 px";

    // An empty state still gives a framed picture: the pixel that was the left tile's edge above
    // is plain background now.
    const QImage blank = renderTemplateWireframe(QByteArray(), QSize(96, 54), 1.0).toImage();
    EXPECT_EQ(blank.pixel(0, 0), frame);
    EXPECT_EQ(blank.pixel(1, 27), background);
}

TEST(TemplateWireframeTest, ALookSwitchRedrawsCachedSketches)
{
    testing_support::shellTestApp();
    const QByteArray state = wireframeXml(twoAreas("|", "1 1"));
    // This render fills the cache under mode 0. The same state, size and ratio are then asked for
    // under mode 1, where the dark picture must not come back.
    setThemeMode(0);
    EXPECT_EQ(renderTemplateWireframe(state, QSize(96, 54), 1.0).toImage().pixel(30, 27), qRgb(0x05, 0x05, 0x08));
    setThemeMode(1);
    const QImage light = renderTemplateWireframe(state, QSize(96, 54), 1.0).toImage();
    // Put back before the comparisons, so later tests start from mode 0 again.
    setThemeMode(0);
    EXPECT_EQ(light.pixel(30, 27), qRgb(0xff, 0xff, 0xff));
    EXPECT_EQ(light.pixel(1, 27), qRgb(0xc2, 0x41, 0x0c));
}

TEST(TemplateWireframeTest, CacheKeysFollowBlobSizeAndRatio)
{
    testing_support::shellTestApp();
    const QByteArray plain = wireframeXml(twoAreas("|", "1 1"));
    // The key is a part for the blob, the logical size and the pixel ratio, with a whole ratio
    // written without decimals: "@2" but "@1.5". An empty blob has the fixed part "empty".
    EXPECT_EQ(templateWireframeCacheKey(QByteArray(), QSize(96, 54), 1.0), QStringLiteral("empty|96x54@1"));
    EXPECT_TRUE(templateWireframeCacheKey(plain, QSize(96, 54), 2.0).endsWith(QStringLiteral("|96x54@2")));
    EXPECT_TRUE(templateWireframeCacheKey(plain, QSize(16, 10), 1.5).endsWith(QStringLiteral("|16x10@1.5")));
    // The key follows the stored bytes, not the layout they describe, so the compressed form of
    // the same state gets its own entry.
    EXPECT_NE(templateWireframeCacheKey(plain, QSize(96, 54), 1.0),
              templateWireframeCacheKey(qCompress(plain, 9), QSize(96, 54), 1.0));

    renderTemplateWireframe(plain, QSize(96, 54), 1.0);
    // Taken after a first render, so the entry for ratio 1 is already counted whatever earlier
    // tests left in the cache.
    const int before = templateWireframeCacheSize();
    renderTemplateWireframe(plain, QSize(96, 54), 1.0);
    EXPECT_EQ(templateWireframeCacheSize(), before) << "a second render is taken from the cache";
    // Ratio 2 gives a pixmap of 96 * 2 by 54 * 2 device pixels and needs a new entry, since the
    // picture for ratio 1 would look coarse at that density.
    const QPixmap twice = renderTemplateWireframe(plain, QSize(96, 54), 2.0);
    EXPECT_EQ(twice.size(), QSize(192, 108));
    EXPECT_EQ(templateWireframeCacheSize(), before + 1);
}

TEST(TemplateWireframeTest, StoringNeedsAnIdAndABlob)
{
    testing_support::shellTestApp();
    testing_support::TestSettings().remove(QStringLiteral("presetWireframes"));
    storeTemplateWireframe(QStringLiteral("tpl-quant"), QByteArray("state"));
    // An empty blob is ignored rather than stored, so it cannot wipe the layout kept under the
    // same id.
    storeTemplateWireframe(QStringLiteral("tpl-quant"), QByteArray());
    storeTemplateWireframe(QString(), QByteArray("other"));
    EXPECT_EQ(loadTemplateWireframe(QStringLiteral("tpl-quant")), QByteArray("state"));
    EXPECT_TRUE(loadTemplateWireframe(QString()).isEmpty());
    // Stores reach the file in the background, though loading already returns the new value.
    // Removing the group before they land would let a late write bring it back for the next test.
    waitForSettingsBehind();
    testing_support::TestSettings().remove(QStringLiteral("presetWireframes"));
}

// -- the dialog --

class WorkspaceTemplatesDialogTest : public testing_support::ShellFixture {};

TEST_F(WorkspaceTemplatesDialogTest, RowsShowTemplatesWithTheirLastLayout)
{
    // Stored before the dialog is built, for the template in row 1. Row 0 has no layout, so its
    // icon serves as the blank one to compare with.
    storeTemplateWireframe(QStringLiteral("tpl-swing-trader"), wireframeXml(twoAreas("|", "1 1")));
    WorkspaceTemplatesDialog dialog({});
    QListWidget* list = dialog.templateList();
    ASSERT_EQ(list->count(), 5);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Apply Workspace Template"));
    EXPECT_EQ(list->currentRow(), 0);
    EXPECT_TRUE(list->item(0)->text().startsWith(QStringLiteral("Scalper\nChart + DOM + T&S")));
    EXPECT_EQ(list->item(2)->foreground().color(), QColor(QStringLiteral("#E0479E")));
    const QImage blank = list->item(0)->icon().pixmap(QSize(96, 54)).toImage();
    const QImage swing = list->item(1)->icon().pixmap(QSize(96, 54)).toImage();
    EXPECT_NE(blank, swing) << "a template applied here shows its layout";
}

TEST_F(WorkspaceTemplatesDialogTest, ApplyDoubleClickAndCancel)
{
    struct Case {
        const char* name;
        int row;
        int action; // 0 Apply, 1 double-click, 2 Cancel
        // Empty means the callback did not run, which a plain int could not tell from the valid
        // template value 0.
        std::optional<int> applied;
        int result;
    };
    // With no row selected, Apply still closes the dialog as accepted but hands nothing over, so a
    // caller cannot take Accepted as proof that a template was chosen.
    const Case cases[] = {
        {"apply", 3, 0, 3, QDialog::Accepted},
        {"double-click", 2, 1, 2, QDialog::Accepted},
        {"cancel", 1, 2, std::nullopt, QDialog::Rejected},
        {"no row", -1, 0, std::nullopt, QDialog::Accepted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<int> applied;
        // The callback runs during the click or double-click itself, which is why the result can
        // be compared right after it.
        WorkspaceTemplatesDialog dialog([&applied](WorkspaceTemplatesDialog::Template value) { applied = value; });
        QListWidget* list = dialog.templateList();
        list->setCurrentRow(c.row);
        auto* buttons = dialog.findChild<QDialogButtonBox*>();
        ASSERT_NE(buttons, nullptr);
        EXPECT_EQ(buttons->button(QDialogButtonBox::Ok)->text(), QStringLiteral("Apply"));
        if (c.action == 0)
            buttons->button(QDialogButtonBox::Ok)->click();
        else if (c.action == 1)
            emit list->itemDoubleClicked(list->item(c.row));
        else
            buttons->button(QDialogButtonBox::Cancel)->click();
        EXPECT_EQ(applied, c.applied);
        EXPECT_EQ(dialog.result(), c.result);
    }
}

// -- the shell --

class WorkspaceTemplatesShellTest : public testing_support::RegisteredCommandsFixture {
protected:
    // Matches part of the object name in any case, so several docks of one kind are all counted.
    // Closed docks stay in the manager's map and have to be left out.
    int openDocksNamed(const QString& part) const
    {
        int count = 0;
        for (ads::CDockWidget* dock : shell->dockManager->dockWidgetsMap()) {
            if (dock->objectName().contains(part, Qt::CaseInsensitive) && !dock->isClosed())
                ++count;
        }
        return count;
    }
};

TEST_F(WorkspaceTemplatesShellTest, QuantAddsItsPanelsBesideOpenOnesAndSketchesTheLayout)
{
    // Even with no delay the capture runs from the event loop, not inside applyWorkspaceTemplate,
    // so the layout is still missing right after the call and present once events have run.
    shell->workspaceState->templateCaptureDelayMs = 0;
    // A workspace of a chart, a ladder, a data panel and the journal.
    shell->onAddChartCanvasV3Panel();
    shell->onAddSectorHeatmapPanel();
    shell->onAddJournalPanel();
    shell->onAddDomV2Panel();
    const int dataPanels = openDocksNamed(QStringLiteral("sector-heatmap"));
    ASSERT_EQ(dataPanels, 1);
    ASSERT_EQ(openDocksNamed(QStringLiteral("journal")), 1);
    // Kept as a starting count because the workspace may hold more than one ladder. What matters
    // is that applying the template leaves the number as it was.
    const int ladders = openDocksNamed(QStringLiteral("dom-v2"));
    ASSERT_GE(ladders, 1);

    shell->applyWorkspaceTemplate(WorkspaceTemplatesDialog::Quant);

    EXPECT_NE(shell->chartCanvas, nullptr);
    EXPECT_EQ(openDocksNamed(QStringLiteral("journal")), 1) << "the open journal is brought forward, not doubled";
    EXPECT_EQ(openDocksNamed(QStringLiteral("dom-v2")), ladders) << "a template closes nothing";
    EXPECT_EQ(openDocksNamed(QStringLiteral("sector-heatmap")), dataPanels);
    EXPECT_GE(openDocksNamed(QStringLiteral("cointegration")), 1);
    EXPECT_GE(openDocksNamed(QStringLiteral("hmm-regime")), 1);
    EXPECT_EQ(shell->statusBar()->currentMessage(), QStringLiteral("Workspace template applied"));
    EXPECT_TRUE(loadTemplateWireframe(QStringLiteral("tpl-quant")).isEmpty()) << "captured after the delay";
    QTest::qWait(1);
    QCoreApplication::processEvents();
    const QByteArray stored = loadTemplateWireframe(QStringLiteral("tpl-quant"));
    ASSERT_FALSE(stored.isEmpty());
    EXPECT_TRUE(readTemplateWireframe(stored).valid);
}

TEST_F(WorkspaceTemplatesShellTest, OutOfRangeValueOpensNothingAndStoresNothing)
{
    shell->workspaceState->templateCaptureDelayMs = 0;
    const int docks = int(shell->dockManager->dockWidgetsMap().size());
    // The dialog lists five templates, so 7 names none of them. It must be ignored as a whole: no
    // docks and no stored layout.
    shell->applyWorkspaceTemplate(7);
    QTest::qWait(1);
    QCoreApplication::processEvents();
    EXPECT_EQ(int(shell->dockManager->dockWidgetsMap().size()), docks);
    // Without this wait a write still under way would be missed and the check below would pass too
    // early.
    waitForSettingsBehind();
    EXPECT_FALSE(testing_support::TestSettings().childGroups().contains(QStringLiteral("presetWireframes")));
}

TEST_F(WorkspaceTemplatesShellTest, CommandOpensTheDialogAndTheChosenTemplateApplies)
{
    shell->workspaceState->templateCaptureDelayMs = 0;
    registerFresh();
    bool chosen = false;
    // Queued before the command runs, so that it fires once the dialog is up, even if the command
    // blocks in the dialog's own event loop. If another modal window, or none, is active, chosen
    // stays false and the wait below fails.
    QTimer::singleShot(0, [&chosen] {
        auto* dialog = qobject_cast<WorkspaceTemplatesDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // The template's value doubles as its row in the list.
        dialog->templateList()->setCurrentRow(WorkspaceTemplatesDialog::SwingTrader);
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        // Set after the click returns, so the wait cannot end before the dialog has dealt with the
        // choice.
        chosen = true;
    });
    ASSERT_TRUE(CommandRegistry::instance()->execute(QStringLiteral("workspace.applyTemplate")));
    // Chosen from the loop that was running.
    ASSERT_TRUE(QTest::qWaitFor([&chosen] { return chosen; }));
    EXPECT_NE(shell->chartCanvas, nullptr);
    EXPECT_GE(openDocksNamed(QStringLiteral("watchlist")), 1);
    EXPECT_GE(openDocksNamed(QStringLiteral("trade-plan")), 1);
}

} // namespace
} // namespace veltrane
