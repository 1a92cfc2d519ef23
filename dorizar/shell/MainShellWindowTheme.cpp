// The light and dark look of the whole interface, and the display zone's redraw.
#include "shell/MainShellWindow.h"

#include "charts/ChartCanvasV3.h"
#include "charts/ChartGridPanel.h"
#include "dom/DomPalette.h"
#include "dom/DomV2Window.h"
#include "panels/duzatools/ReconTapeWindow.h"
#include "panels/framework/EconCalendarWindow.h"
#include "panels/framework/NewsPanelWindow.h"
#include "panels/fundamentals/CorporateBlueprintPalette.h"
#include "panels/gamma/GexProfileWindow.h"
#include "panels/worldmap/WorldMapWindow.h"
#include "profiles/FootprintV2Window.h"
#include "profiles/TimeSalesWindow.h"
#include "profiles/TpoV2Window.h"
#include "replay/GameFilmWindow.h"
#include "panels/duzatools/ReplayWindow.h"
#include "settings/DisplayZone.h"
#include "settings/Preferences.h"
#include "shell/ShellHelpers.h"
#include "shell/ShellMarketDockState.h"
#include "shell/ShellPanelState.h"
#include "shell/ShellTradeDockState.h"
#include "shell/ShellContextState.h"
#include "shell/ShellMenuHelpers.h"
#include "ui/PanelChromeColors.h"
#include "ui/ScaleStyleSheetFonts.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/UiPrefs.h"
#include "panels/boards/MarketClockWindow.h"

#include <DockManager.h>
#include <DockWidget.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QSet>
#include "services/SettingsBehind.h"

#include <QSettings>
#include <QShortcut>
#include <QStyle>
#include <QTableView>

namespace veltrane {

namespace {

// These two words are written to the settings store by applyTheme, so changing them affects
// choices already saved. They are not display text.
constexpr char kThemeLightValue[] = "light";
constexpr char kThemeDarkValue[] = "dark";
// The caption names the look now in force, not the one a switch would bring.
constexpr char kThemeToggleLightCaption[] = "◑ LIGHT";
constexpr char kThemeToggleDarkCaption[] = "◐ DARK";
// Ctrl+Shift+L belongs to the Alerts panel; this key is bound to nothing else.
constexpr char kThemeToggleTip[] =
    "Switch between dark and light chrome (Ctrl+Alt+Shift+L). Dark is the default; your choice is remembered.";
constexpr char kThemeShortcutKeys[] = "Ctrl+Alt+Shift+L";

// The shell's panels of a kind, each once: in the window's tree, or in a dock that is
// closed and so out of it but kept for reopening.
template <typename Panel>
QSet<Panel*> shellPanelsOfKind(const MainShellWindow& shell)
{
    // The window's own tree is only the first root. Docks known to the dock manager, the singleton
    // docks and the extra panels are added because a closed or detached one may not be reachable
    // from the window.
    QList<const QObject*> roots{&shell};
    if (shell.dockManager) {
        for (ads::CDockWidget* dock : shell.dockManager->dockWidgetsMap())
            roots.append(dock);
    }
    for (const QPointer<ads::CDockWidget>& dock : shell.panelState->singletonDocks) {
        if (dock)
            roots.append(dock.data());
    }
    for (const MainShellWindow::ExtraPanel& entry : shell.extraPanels) {
        if (entry.window)
            roots.append(entry.window.data());
    }
    // The roots overlap: a chart in an open dock can be found from the window and again from its
    // dock. The set keeps one entry for it, but gives no fixed order of visits.
    QSet<Panel*> panels;
    for (const QObject* root : roots) {
        // findChildren leaves out the object it is called on, so a root that is itself a Panel,
        // such as an extra panel's window, is caught only by this cast.
        if (auto* self = qobject_cast<Panel*>(const_cast<QObject*>(root)))
            panels.insert(self);
        for (Panel* panel : root->findChildren<Panel*>())
            panels.insert(panel);
    }
    return panels;
}

void repaintWidgetTree(QWidget* root)
{
    root->update();
    for (QWidget* child : root->findChildren<QWidget*>())
        child->update();
}

// Column 0 shows times: its header names the zone, its cells the converted times.
void refreshTimeColumn(QAbstractItemModel* model)
{
    if (!model)
        return;
    emit model->headerDataChanged(Qt::Horizontal, 0, 0);
    const int rows = model->rowCount();
    // With 200 rows the signal covers rows 0 to 199. An empty model is skipped, since its last row
    // would be -1 and give an invalid index.
    if (rows > 0)
        emit model->dataChanged(model->index(0, 0), model->index(rows - 1, 0), {Qt::DisplayRole});
}

} // namespace

// Sets the same three palettes as applyTheme but touches no widget and stores nothing. It reads
// the current theme mode, so that must be settled before the call.
void applyStartupPalettes()
{
    const bool light = isLightTheme();
    setDomLightPalette(light);
    applyLightChromeColors(light);
    corporateBlueprintPalette(light);
}

void MainShellWindow::applyTheme(bool light, bool persist)
{
    // The mode goes first because later steps read it back through isLightTheme, as the toggle
    // caption does.
    setThemeMode(light ? 1 : 0);
    // Back in the dark look the user's own chart theme returns, not only the house one.
    applyChartThemeToAll(light ? lightChartTheme() : loadChartTheme());
    setDomLightPalette(light);
    applyLightChromeColors(light);
    corporateBlueprintPalette(light);
    if (panelState->worldMapWindow) {
        // The base picture is marked stale before the repaint is requested, so that the repaint
        // does not reuse the one drawn in the old colours.
        panelState->worldMapWindow->basePictureDirty = true;
        panelState->worldMapWindow->requestRepaint();
    }
    applyUiPalette(qApp);
    if (qApp)
        qApp->setStyleSheet(scaleStyleSheetFonts(tableStyleSheet(), uiTextScale()));
    // With persist false the look changes for this run only and the stored choice stays as it was.
    if (persist) {
        writeSettingBehindIn(QLatin1String(kThemeStoreOrganisation), QLatin1String(kThemeStoreApplication),
                             QLatin1String(kThemeSettingKey), QLatin1String(light ? kThemeLightValue : kThemeDarkValue));
    }
    updateThemeToggleCaption();
    const QWidgetList tops = QApplication::topLevelWidgets();
    for (QWidget* top : tops)
        retintWidgetTree(top);
    // Changing the palette does not make a style re-evaluate what it set up for a widget; unpolish
    // followed by polish does, for hidden widgets too.
    for (QWidget* widget : QApplication::allWidgets()) {
        if (QStyle* style = widget->style()) {
            style->unpolish(widget);
            style->polish(widget);
        }
    }
    // A style sheet set on a widget takes precedence over the application's, so the dock manager's
    // own is cleared to let the new one show. The emptiness test avoids a needless restyle.
    if (dockManager && !dockManager->styleSheet().isEmpty())
        dockManager->setStyleSheet(QString());
    // Repainting comes last, once palettes, style sheets and polish are all in place. update()
    // only queues a paint, so repeated requests for one widget are merged.
    for (QWidget* top : tops) {
        if (top)
            repaintWidgetTree(top);
    }
}

void MainShellWindow::updateThemeToggleCaption()
{
    // The label is null until installThemeToggle has made it, so a theme can be applied earlier
    // without harm.
    if (themeLabel)
        themeLabel->setText(translateUtf8(isLightTheme() ? kThemeToggleLightCaption : kThemeToggleDarkCaption));
}

void installThemeToggle(MainShellWindow* win)
{
    QWidget* corner = ensureMenuBarCorner(win);
    // The label also marks the work as done: a second call stops here and adds neither another
    // label nor another shortcut.
    if (!corner || win->themeLabel)
        return;
    win->themeLabel = new QLabel(corner);
    win->themeLabel->setContentsMargins(10, 0, 10, 0);
    win->themeLabel->setCursor(Qt::PointingHandCursor);
    win->themeLabel->setToolTip(QString::fromUtf8(kThemeToggleTip));
    win->themeLabel->setProperty("i18nToolTip", QString::fromUtf8(kThemeToggleTip));
    // QLabel has no clicked signal, so its mouse events are routed through the window's event
    // filter.
    win->themeLabel->installEventFilter(win);
    corner->layout()->addWidget(win->themeLabel);
    win->updateThemeToggleCaption();

    auto* shortcut = new QShortcut(QKeySequence(QString::fromLatin1(kThemeShortcutKeys)), win);
    shortcut->setContext(Qt::WindowShortcut);
    // The new look is the opposite of the one in force when the key is pressed: from light this
    // calls applyTheme(false, true), which stores "dark".
    QObject::connect(shortcut, &QShortcut::activated, win, [win] { win->applyTheme(!isLightTheme(), true); });
}

void MainShellWindow::applyChartThemeToAll(const ChartTheme& theme)
{
    // The window's copy is updated first, so it holds the new theme even when no panel is open.
    chartTheme = theme;
    // Grid cells and replay films' charts have no override and follow like any other.
    for (ChartCanvasV3* chart : shellPanelsOfKind<ChartCanvasV3>(*this)) {
        // A chart with an override id keeps its own theme; an empty id means it follows the shell.
        if (chart->parts().look.overrideId.isEmpty())
            chart->setTheme(theme);
    }
    for (ChartGridPanel* grid : shellPanelsOfKind<ChartGridPanel>(*this))
        grid->setTheme(theme);
    for (DomV2Window* ladder : shellPanelsOfKind<DomV2Window>(*this))
        ladder->setTheme(theme);
    for (TpoV2Window* tpo : shellPanelsOfKind<TpoV2Window>(*this))
        tpo->setTheme(theme);
    for (FootprintV2Window* footprint : shellPanelsOfKind<FootprintV2Window>(*this))
        footprint->setTheme(theme);
    // The gamma picture is rebuilt whether or not its colours changed.
    for (GexProfileWindow* gamma : shellPanelsOfKind<GexProfileWindow>(*this)) {
        // The theme is a plain field here, so assigning it triggers nothing and the content must
        // be marked dirty separately.
        gamma->theme = theme;
        gamma->markContentDirty();
    }
}

void MainShellWindow::applyChartTimeZone()
{
    // The zone must be in force before anything below redraws, or the panels would format their
    // times in the old one.
    applyDisplayZonePreferences();
    for (ChartCanvasV3* chart : shellPanelsOfKind<ChartCanvasV3>(*this)) {
        // A repaint alone could show the frame already built with the old times, so the frame is
        // marked dirty first.
        chart->markFrameDirty();
        chart->update();
    }
    for (const ExtraPanel& entry : std::as_const(extraPanels)) {
        if (!entry.window)
            continue;
        if (auto* film = qobject_cast<GameFilmWindow*>(entry.window.data())) {
            film->refreshHeader();
            // A hidden scorecard is not refreshed here, while the header always is.
            if (film->scorecardVisible())
                film->refreshScorecard();
        }
        entry.window->update();
    }
    if (marketDockState->timeSalesWindow)
        refreshTimeColumn(marketDockState->timeSalesWindow->model());
    if (tradeDockState->reconTapeWindow)
        tradeDockState->reconTapeWindow->update();
    if (panelState->marketClockWindow)
        panelState->marketClockWindow->update();
    if (marketDockState->gexProfileWindow)
        marketDockState->gexProfileWindow->update();
    // The day words and the time window follow the new zone.
    if (marketDockState->econCalendarWindow)
        marketDockState->econCalendarWindow->applyFilters();
    if (panelState->replayWindow)
        panelState->replayWindow->updateRangeLabel();
    if (contextState->newsPanelWindow)
        contextState->newsPanelWindow->tableView()->viewport()->update();
}

} // namespace veltrane
