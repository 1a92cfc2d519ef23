// The "Custom &Studies" menu the chart pops up: the chart presets, the studies it can add,
// grouped as the registry files them, and the overlay switches whose checks follow the main chart.

#include "shell/MainShellWindow.h"
#include "shell/ShellMarketDockState.h"
#include "shell/ShellTradeDockState.h"

#include "charts/ChartCanvasV3.h"
#include "dom/DomV2Window.h"
#include "profiles/FootprintV2Window.h"
#include "services/SettingsBehind.h"
#include "shell/ChartOverlaySettings.h"
#include "shell/ChartPreset.h"
#include "shell/PanelKeys.h"
#include "shell/ShellChartState.h"
#include "shell/ShellPromptState.h"
#include "shell/ShellChartHelpers.h"
#include "shell/ShellMenuHelpers.h"
#include "studies/StudyConfigDialog.h"
#include "studies/StudyEditorWindow.h"
#include "studies/StudyPluginsDialog.h"
#include "studies/StudyRegistry.h"
#include "ui/LiteralMenuText.h"
#include "ui/Prompt.h"
#include "ui/Translate.h"

#include <QAction>
#include <QActionGroup>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QSignalBlocker>
#include <QTimer>

namespace veltrane {

namespace {

// Builds the menu from static tables that pair an entry's text with a setter and, for overlays, a
// settings key. buildCustomStudiesMenu walks the tables once, restores stored choices onto the
// main chart and leaves the Add Study submenu to rebuildChartPresetsMenu, which refills it after
// plugin changes and after the editor loads a study. A changed overlay check goes through
// toggleChartOverlay, which stores it and pushes it to the charts from everyChart.
// applyMenuChartOverlays and applyMenuLadderSwitches replay the checks onto a single chart or
// ladder. Entries that act on one chart ask studiesMenuTarget for it and must cope with null.
constexpr char kStudiesMenuTitle[] = "Custom &Studies";
constexpr char kAddStudyMenuTitle[] = "&Add Study";
constexpr char kStudiesOverlaysSection[] = "Overlays";
constexpr char kStudiesDomSection[] = "Order-Flow DOM";
constexpr char kGammaLadderPositionMenuTitle[] = "Gamma Ladder Position";
constexpr char kPluginStudyGroup[] = "Plugin";
constexpr char kOtherStudyGroup[] = "Other";
constexpr char kPluginStudySuffix[] = "   [plugin]";
constexpr char kChartPresetsMenuTitle[] = "Chart &Presets";
constexpr char kSaveChartPresetText[] = "&Save Current Chart as Preset…";
constexpr char kManageChartPresetsText[] = "&Manage Presets…";
constexpr char kChartPresetMenuLabelField[] = "label";
constexpr char kRemoveStudyText[] = "&Remove Study...";
constexpr char kConfigureStudyText[] = "&Configure Study...";
constexpr char kWindTunnelText[] = "&Wind Tunnel — Test a Study on Recorded Tape...";
constexpr char kClearStudiesText[] = "&Clear All Studies";
constexpr char kStudyEditorText[] = "Study &Editor...";
constexpr char kManagePluginsText[] = "&Manage Plugins...";
constexpr char kNoStudiesTitle[] = "Custom Studies";
constexpr char kNoStudiesText[] = "No active studies. Add one from Custom Studies › Add Study.";
constexpr char kRemoveStudyTitle[] = "Remove Study";
constexpr char kRemoveStudyLabel[] = "Active studies:";
constexpr char kConfigureStudyTitle[] = "Configure Study";
constexpr char kConfigureStudyLabel[] = "Study to configure:";

// One overlay switch of the menu: its text, its key and default, the chart's side of it
// and the shell's hold on the action (null when the shell keeps none). `synced` switches
// take their checks from the main chart when the menu pops up.
struct StudiesMenuOverlay {
    const char* text;
    // The key is also the row's identity: studiesMenuOverlayFor searches by it and the build loop
    // compares it to find the rows that need extra work.
    const char* key;
    // Used as the check when settings hold nothing under the key.
    bool fallback;
    // Read for synced rows alone, in syncChartMenuChecks.
    bool (ChartOverlaySwitches::*isOn)() const;
    // A member pointer rather than a bound call, so one row can drive whichever chart is at hand.
    void (ChartCanvasV3::*apply)(bool);
    // Points at the shell's member, not at the action. Test it for null before applying it to a
    // shell, then test the QPointer it leads to, which is empty until the menu is built.
    QPointer<QAction> MainShellWindow::*action;
    // A row set to true must also name an action, because syncChartMenuChecks follows the member
    // pointer without a null test. The reverse is not required: the gamma ladder has an action and
    // is not synced.
    bool synced;
};

// In menu order; the gamma ladder's position submenu follows "Gamma &Ladder".
const StudiesMenuOverlay kStudiesMenuOverlays[] = {
    {"&Volume Profile", kOverlayVolumeProfileKey, kOverlayVolumeProfileDefault,
     &ChartOverlaySwitches::isVolumeProfileEnabled, &ChartCanvasV3::setVolumeProfileEnabled,
     &MainShellWindow::volumeProfileAction, true},
    {"Session Volume Profile", kOverlaySessionVolumeProfileKey, false,
     &ChartOverlaySwitches::isSessionVolumeProfileEnabled, &ChartCanvasV3::setSessionVolumeProfileEnabled, nullptr,
     false},
    {"Naked POC Rays", kOverlayNakedPocKey, false, &ChartOverlaySwitches::isNakedPocEnabled,
     &ChartCanvasV3::setNakedPocEnabled, nullptr, false},
    {"Developing POC/VAH/VAL", kOverlayDevelopingVaKey, false, &ChartOverlaySwitches::isDevelopingVaEnabled,
     &ChartCanvasV3::setDevelopingVaEnabled, nullptr, false},
    {"Cluster &Bubbles", kOverlayBubblesKey, kOverlayBubblesDefault, &ChartOverlaySwitches::isClusterBubblesEnabled,
     &ChartCanvasV3::setClusterBubblesEnabled, &MainShellWindow::clusterBubblesAction, true},
    {"&Liquidity Heatmap", kOverlayHeatmapKey, kOverlayHeatmapDefault, &ChartOverlaySwitches::isHeatmapEnabled,
     &ChartCanvasV3::setHeatmapEnabled, &MainShellWindow::heatmapAction, true},
    {"Gamma &Ladder", kOverlayGammaLadderKey, true, &ChartOverlaySwitches::isGammaLadderEnabled,
     &ChartCanvasV3::setGammaLadderEnabled, &MainShellWindow::gammaLadderAction, false},
    {"Session S&tats", kOverlaySessionStatsKey, true, &ChartOverlaySwitches::isSessionStatsEnabled,
     &ChartCanvasV3::setSessionStatsEnabled, nullptr, false},
    {"&GEX Levels", kOverlayGexKey, kOverlayGexDefault, &ChartOverlaySwitches::isGexEnabled,
     &ChartCanvasV3::setGexEnabled, &MainShellWindow::gexLevelsAction, true},
    {"Price &Limits", kOverlayPriceLimitsKey, false, &ChartOverlaySwitches::isPriceLimitsEnabled,
     &ChartCanvasV3::setPriceLimitsEnabled, nullptr, false},
};

// One place the gamma ladder can take; the number is what gets stored and handed to the chart.
struct GammaLadderPositionEntry {
    const char* text;
    int value;
};
// The numbers are saved in settings, so rows may change order or text, but renumbering one would
// change what an already stored choice selects.
constexpr GammaLadderPositionEntry kGammaLadderPositions[] = {{"Right gutter", 0}, {"Center (full)", 1}, {"Left edge", 2}};

// The ladder switches are not stored: each starts as listed.
struct StudiesMenuLadderSwitch {
    const char* text;
    // The check the entry gets at build time; with no settings key in the row, a change lasts as
    // long as the action does.
    bool checked;
    void (DomV2Window::*apply)(bool);
    // Required in each row, unlike in the overlay table: the code that uses it has no null test
    // for the member pointer.
    QPointer<QAction> MainShellWindow::*action;
};

const StudiesMenuLadderSwitch kStudiesMenuLadderSwitches[] = {
    {"&MTF Value Area", false, &DomV2Window::setMtfVaEnabled, &MainShellWindow::mtfValueAreaAction},
    {"1-Min &Footprint", true, &DomV2Window::setFootprintEnabled, &MainShellWindow::domFootprintAction},
    {"Cluster &Bubbles", false, &DomV2Window::setClusterBubblesEnabled, &MainShellWindow::domBubblesAction},
    {"MA&G-7 (meter + footprint)", true, &DomV2Window::setMag7Enabled, &MainShellWindow::mag7Action},
};

// Finds the row for a settings key, or null when the menu has no such overlay. The pointer leads
// into the static table, so it stays valid after the call.
const StudiesMenuOverlay* studiesMenuOverlayFor(const QString& key)
{
    for (const StudiesMenuOverlay& overlay : kStudiesMenuOverlays) {
        if (key == QLatin1String(overlay.key))
            return &overlay;
    }
    return nullptr;
}

// Every extra dock of the kind whose window is a live `Window`, in list order.
template <typename Window, typename Apply>
void forEachStudiesMenuExtra(const QList<MainShellWindow::ExtraPanel>& extras, const char* kind, Apply apply)
{
    for (const MainShellWindow::ExtraPanel& entry : extras) {
        if (entry.kind != QLatin1String(kind))
            continue;
        // The cast gives null both for a window that is already gone and for one of another class,
        // so either is skipped without a further test.
        if (auto* window = qobject_cast<Window*>(entry.window.data()))
            apply(*window);
    }
}

QString studyGroupOf(const studies::StudyRegistry::Entry& entry)
{
    // Being a plugin outweighs the category: a plugin filed under "Volume" still lands in the
    // Plugin group.
    if (entry.plugin)
        return QString::fromLatin1(kPluginStudyGroup);
    return entry.category.empty() ? QString::fromLatin1(kOtherStudyGroup) : QString::fromStdString(entry.category);
}

// Declared ahead because buildCustomStudiesMenu uses both before their bodies. The later unnamed
// namespace blocks are the same namespace within this source, so the definitions match.
void buildGammaLadderPositionMenu(MainShellWindow* win, class QMenu& menu);
void applyLadderSwitch(MainShellWindow* win, void (DomV2Window::*apply)(bool), bool on);

// Opens the plugin manager with the paths of the quarantined plugins and keeps the shell's
// quarantine list and the Add Study menu in step with what the user does there.
void showStudyPluginsDialog(MainShellWindow* win)
{
    QStringList blockedPaths;
    for (const studies::LoadedPlugin& plugin : win->quarantinedPlugins)
        blockedPaths.append(plugin.path);
    auto* dialog = new StudyPluginsDialog(blockedPaths, win);
    // The shell is the context object, so the handler goes away with it; the dialog is the sender
    // and therefore exists while its own signal is handled.
    QObject::connect(dialog, &StudyPluginsDialog::pluginsChanged, win, [win, dialog] {
        const QStringList loaded = dialog->loadedPaths();
        // A plugin that loaded leaves the quarantine list. With a and b quarantined and b now
        // loaded, only a remains, and the next dialog opened lists just a.
        win->quarantinedPlugins.removeIf(
            [&loaded](const studies::LoadedPlugin& plugin) { return loaded.contains(plugin.path); });
        // Plugin studies come from the registry when the menu is filled, so it has to be refilled
        // for a change to show.
        win->rebuildChartPresetsMenu();
    });
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // When this hook is set it takes over showing the dialog. Otherwise open() returns at once,
    // and results arrive through pluginsChanged, not through a return value.
    if (win->promptState->runModalBox) {
        win->promptState->runModalBox(dialog);
        return;
    }
    dialog->open();
}

} // namespace

void buildCustomStudiesMenu(MainShellWindow* win, QMenuBar& bar)
{
    QMenu* menu = bar.addMenu(QString::fromUtf8(kStudiesMenuTitle));
    // Kept so the hide handler can ask whether the menu is open again by the time its deferred
    // call runs.
    win->customStudiesMenu = menu;
    // A chosen entry runs right after the menu hides, so the chart that opened it is let go
    // only after that; a menu opened again meanwhile keeps its own chart.
    QObject::connect(menu, &QMenu::aboutToHide, win, [win] {
        QTimer::singleShot(0, win, [win] {
            if (!win->customStudiesMenu || !win->customStudiesMenu->isVisible())
                win->chartState->studiesMenuChart = nullptr;
        });
    });
    // Left empty here; the rebuild at the end of this function fills it.
    win->addStudyMenu = menu->addMenu(QString::fromUtf8(kAddStudyMenuTitle));
    menu->addSection(QString::fromUtf8(kStudiesOverlaysSection));
    const SettingsBatch settings;
    for (const StudiesMenuOverlay& overlay : kStudiesMenuOverlays) {
        const QString key = QLatin1String(overlay.key);
        // Session Stats is the row right after Gamma Ladder, so adding the submenu before it puts
        // the submenu directly under the ladder's switch. Another row placed between the two would
        // come between the switch and its positions.
        if (key == QLatin1String(kOverlaySessionStatsKey))
            buildGammaLadderPositionMenu(win, *menu);
        QAction* action = menu->addAction(QString::fromUtf8(overlay.text));
        action->setCheckable(true);
        const bool on = settingValue(key, overlay.fallback).toBool();
        // Set before the signal is connected, so restoring a stored choice does not write it back
        // or run through the other charts.
        action->setChecked(on);
        // toggled also fires when code changes the check, which setGammaLadderPosition relies on
        // to switch the ladder on. The key is captured by value because the local is gone after
        // this pass.
        QObject::connect(action, &QAction::toggled, win, [win, key](bool checked) { win->toggleChartOverlay(key, checked); });
        if (overlay.action)
            win->*overlay.action = action;
        // No handler has run for the restored check, so the main chart is told directly. Without a
        // main chart the step is skipped.
        if (win->chartCanvas)
            (win->chartCanvas->*overlay.apply)(on);
        // Gamma levels show in the ladder and the footprint too, so the restored choice goes to
        // those windows if they already exist.
        if (key == QLatin1String(kOverlayGexKey)) {
            if (win->tradeDockState->domV2Window)
                win->tradeDockState->domV2Window->setGexEnabled(on);
            if (win->marketDockState->footprintV2Window)
                win->marketDockState->footprintV2Window->setGexEnabled(on);
        }
    }
    // rebuildChartPresetsMenu parses this cache instead of reading settings, so it must be filled
    // before the rebuild below.
    win->chartState->userChartPresetsCache = settingValue(QLatin1String(kUserChartPresetsKey)).toByteArray();

    menu->addSection(QString::fromUtf8(kStudiesDomSection));
    for (const StudiesMenuLadderSwitch& ladderSwitch : kStudiesMenuLadderSwitches) {
        QAction* action = menu->addAction(QString::fromUtf8(ladderSwitch.text));
        action->setCheckable(true);
        // Checked before the connection is made, so nothing reaches a ladder here;
        // applyMenuLadderSwitches carries these starting checks to a ladder.
        action->setChecked(ladderSwitch.checked);
        const auto apply = ladderSwitch.apply;
        // The member pointer is copied into the handler, and the ladders are looked up at click
        // time, so ones opened after the menu was built are reached as well.
        QObject::connect(action, &QAction::toggled, win, [win, apply](bool on) { applyLadderSwitch(win, apply, on); });
        win->*ladderSwitch.action = action;
    }

    menu->addSeparator();
    QObject::connect(menu->addAction(QString::fromUtf8(kRemoveStudyText)), &QAction::triggered, win,
            &MainShellWindow::promptRemoveStudy);
    QObject::connect(menu->addAction(QString::fromUtf8(kConfigureStudyText)), &QAction::triggered, win,
            &MainShellWindow::promptConfigureStudy);
    QObject::connect(menu->addAction(QString::fromUtf8(kWindTunnelText)), &QAction::triggered, win,
            &MainShellWindow::openWindTunnel);
    // The target is looked up when the entry is chosen, not when the menu is built, and the entry
    // does nothing if there is none.
    QObject::connect(menu->addAction(QString::fromUtf8(kClearStudiesText)), &QAction::triggered, win, [win] {
        if (ChartCanvasV3* chart = studiesMenuTarget(win, false))
            chart->clearStudies();
    });
    menu->addSeparator();
    QObject::connect(menu->addAction(QString::fromUtf8(kStudyEditorText)), &QAction::triggered, win,
            &MainShellWindow::showStudyEditor);
    QObject::connect(menu->addAction(QString::fromUtf8(kManagePluginsText)), &QAction::triggered, win,
                     [win] { showStudyPluginsDialog(win); });
    // Runs last because it needs both addStudyMenu and the preset cache set above.
    win->rebuildChartPresetsMenu();
}

namespace {

// Adds the submenu of ladder positions, checks the stored one and passes it to the main chart.
void buildGammaLadderPositionMenu(MainShellWindow* win, QMenu& menu)
{
    QMenu* positions = menu.addMenu(QString::fromLatin1(kGammaLadderPositionMenuTitle));
    // An action group is exclusive by default, so checking one position unchecks the previous one.
    // Its parent is the submenu, which deletes it in turn.
    auto* group = new QActionGroup(positions);
    const int stored = settingValue(QLatin1String(kOverlayGammaLadderPosKey), kOverlayGammaLadderPosDefault).toInt();
    for (const GammaLadderPositionEntry& entry : kGammaLadderPositions) {
        QAction* action = positions->addAction(QString::fromLatin1(entry.text));
        action->setCheckable(true);
        // A stored 1 checks "Center (full)"; a number that matches no row leaves the whole group
        // unchecked.
        action->setChecked(entry.value == stored);
        group->addAction(action);
        const int value = entry.value;
        // triggered fires once for the entry the user picks. toggled would fire twice on a move
        // from Center to Left, once for the entry losing its check, and would set the old position
        // too.
        QObject::connect(action, &QAction::triggered, win, [win, value] { win->setGammaLadderPosition(value); });
    }
    if (win->chartCanvas)
        win->chartCanvas->setGammaLadderPos(stored);
}

} // namespace

// Empties the Add Study submenu and fills it again: the presets first, then one submenu for each
// study group. It can be called at any time and does nothing before the menu exists.
void MainShellWindow::rebuildChartPresetsMenu()
{
    QMenu* menu = addStudyMenu;
    if (!menu)
        return;
    // Later: a submenu may be the one whose action is running.
    for (QMenu* submenu : menu->findChildren<QMenu*>(Qt::FindDirectChildrenOnly))
        submenu->deleteLater();
    // clear() deletes the actions the menu owns but not the submenus, whose entries belong to the
    // submenus themselves. That is why they are released separately above.
    menu->clear();

    QMenu* presets = menu->addMenu(QString::fromUtf8(kChartPresetsMenuTitle));
    for (const ChartPreset& preset : builtInChartPresets()) {
        // The handler keeps a reference to the preset, so the list from builtInChartPresets must
        // outlive the menu. User presets below are copied instead.
        connect(presets->addAction(QString::fromUtf8(preset.label)), &QAction::triggered, this,
                [this, &preset] { applyStockChartPreset(preset); });
    }
    const QJsonArray stored = parseUserChartPresets(chartState->userChartPresetsCache);
    if (!stored.isEmpty())
        presets->addSeparator();
    // These objects live in a list that ends with the loop, hence the copy in each handler.
    for (const QJsonObject& preset : listedUserChartPresets(stored)) {
        const QString label = preset.value(QLatin1String(kChartPresetMenuLabelField)).toString();
        // User text goes through literalMenuText because Qt reads a bare & in menu text as a
        // shortcut mark: a preset called "S&P" would lose its ampersand.
        connect(presets->addAction(literalMenuText(label)), &QAction::triggered, this,
                [this, preset] { applyChartPreset(preset); });
    }
    presets->addSeparator();
    connect(presets->addAction(QString::fromUtf8(kSaveChartPresetText)), &QAction::triggered, this,
            [this] { saveChartPreset(); });
    connect(presets->addAction(QString::fromUtf8(kManageChartPresetsText)), &QAction::triggered, this,
            [this] { manageChartPresets(); });
    menu->addSeparator();

    // Maps a group name to its submenu for this fill only. Submenus appear in the order their
    // groups are first met in the registry.
    QHash<QString, QMenu*> groups;
    for (const studies::StudyRegistry::Entry& entry : studies::StudyRegistry::instance().entries()) {
        const QString group = studyGroupOf(entry);
        // A reference into the hash, so creating the submenu also records it. The first "Volume"
        // study finds null and adds the submenu; the second finds it and just adds its entry.
        QMenu*& groupMenu = groups[group];
        if (!groupMenu)
            groupMenu = menu->addMenu(literalMenuText(group));
        QString title = QString::fromStdString(entry.title);
        if (entry.plugin)
            title += QLatin1String(kPluginStudySuffix);
        // The handler holds a copy of the id rather than the entry, so it does not depend on the
        // registry's list staying as it was.
        const QString typeId = QString::fromStdString(entry.id);
        connect(groupMenu->addAction(literalMenuText(title)), &QAction::triggered, this,
                [this, typeId] { addStudyToActiveChart(this, typeId); });
    }
}

// Makes the synced checks show the state of the chart the menu acts on; with no such chart they
// stay as they are.
void MainShellWindow::syncChartMenuChecks()
{
    const ChartCanvasV3* chart = studiesMenuTarget(this, false);
    if (!chart)
        return;
    for (const StudiesMenuOverlay& overlay : kStudiesMenuOverlays) {
        // The member pointer is followed for synced rows alone, since other rows may have none.
        QAction* action = overlay.synced ? (this->*overlay.action).data() : nullptr;
        if (!action)
            continue;
        // Without the blocker, setChecked would emit toggled, and toggleChartOverlay would store
        // this one chart's state and force it on the others.
        const QSignalBlocker quiet(action);
        action->setChecked((chart->parts().overlaySwitches.*overlay.isOn)());
    }
}

// Stores one overlay choice and applies it to the open charts. An unknown key returns before
// anything is written.
void MainShellWindow::toggleChartOverlay(const QString& settingsKey, bool on)
{
    const StudiesMenuOverlay* overlay = studiesMenuOverlayFor(settingsKey);
    if (!overlay)
        return;
    writeSettingBehind(settingsKey, on);
    for (ChartCanvasV3* chart : everyChart(this))
        (chart->*overlay->apply)(on);
    const bool gex = settingsKey == QLatin1String(kOverlayGexKey);
    // The gamma levels are one switch across charts, ladders and the footprint.
    if (gex && tradeDockState->domV2Window)
        tradeDockState->domV2Window->setGexEnabled(on);
    if (gex && marketDockState->footprintV2Window)
        marketDockState->footprintV2Window->setGexEnabled(on);
    // Extra ladders are found through the panel list, as the dock state's pointer covers just the
    // one ladder.
    if (gex)
        forEachStudiesMenuExtra<DomV2Window>(extraPanels, kExtraLadderKind,
                                            [on](DomV2Window& ladder) { ladder.setGexEnabled(on); });
}

// Stores and applies the position without checking its range, so callers must pass a value from
// kGammaLadderPositions.
void MainShellWindow::setGammaLadderPosition(int position)
{
    writeSettingBehind(QLatin1String(kOverlayGammaLadderPosKey), position);
    // Charts get the position before the switch below is turned on, so the ladder first appears in
    // its new place. Checking that action runs toggleChartOverlay, which stores the switch as
    // well.
    for (ChartCanvasV3* chart : everyChart(this))
        chart->setGammaLadderPos(position);
    // A chosen place means the ladder is wanted: its toggle turns it on everywhere.
    if (gammaLadderAction && !gammaLadderAction->isChecked())
        gammaLadderAction->setChecked(true);
}

namespace {

// Sends one ladder switch to the main ladder, if open, and then to the extra ones. Nothing is
// written to settings.
void applyLadderSwitch(MainShellWindow* win, void (DomV2Window::*apply)(bool), bool on)
{
    if (win->tradeDockState->domV2Window)
        (win->tradeDockState->domV2Window->*apply)(on);
    forEachStudiesMenuExtra<DomV2Window>(win->extraPanels, kExtraLadderKind,
                                        [apply, on](DomV2Window& ladder) { (ladder.*apply)(on); });
}

} // namespace

// Brings one chart in line with the menu, using stored settings first and the live checks second.
void applyMenuChartOverlays(MainShellWindow* win, ChartCanvasV3* chart)
{
    if (!chart)
        return;
    // This comes first so the checks below have the last word. Rows without a shell action, such
    // as Naked POC Rays, get no second pass.
    applyChartOverlaySettings(chart);
    for (const StudiesMenuOverlay& overlay : kStudiesMenuOverlays) {
        if (const QAction* action = overlay.action ? (win->*overlay.action).data() : nullptr)
            (chart->*overlay.apply)(action->isChecked());
    }
}

// Brings one ladder in line with the current checks of the Order-Flow DOM section.
void applyMenuLadderSwitches(MainShellWindow* win, DomV2Window* ladder)
{
    if (!ladder)
        return;
    for (const StudiesMenuLadderSwitch& ladderSwitch : kStudiesMenuLadderSwitches) {
        if (const QAction* action = win->*ladderSwitch.action)
            (ladder->*ladderSwitch.apply)(action->isChecked());
    }
    // Gamma levels are an overlay row rather than a ladder row, so the loop above does not cover
    // them.
    if (win->gexLevelsAction)
        ladder->setGexEnabled(win->gexLevelsAction->isChecked());
}

namespace {

// The study the user picked from the chart's studies; 0 when there was none to pick, after
// telling so, or when the choice was cancelled.
quint64 chooseChartStudy(MainShellWindow& shell, const ChartCanvasV3* chart, const char* title, const char* label)
{
    // A copy of the list, so labels and ids still match after the prompt even if the chart's
    // studies change meanwhile. A null chart counts as one without studies.
    const QList<ChartCanvasV3::ActiveStudy> studies =
        chart ? chart->activeStudies() : QList<ChartCanvasV3::ActiveStudy>();
    if (studies.isEmpty()) {
        showInfoPrompt(&shell, translate(QString::fromLatin1(kNoStudiesTitle)),
                             translate(QString::fromUtf8(kNoStudiesText)));
        return 0;
    }
    QStringList labels;
    for (const ChartCanvasV3::ActiveStudy& study : studies)
        labels << study.label;
    bool ok = false;
    const QString choiceTitle = translate(QString::fromLatin1(title));
    const QString choiceLabel = translate(QString::fromLatin1(label));
    // The styled prompt answers its first item on cancel: only an accepted choice counts.
    const QString answer = shell.promptState->studyChoicePrompt
        ? shell.promptState->studyChoicePrompt(choiceTitle, choiceLabel, labels, &ok)
        : prompt::getItem(&shell, choiceTitle, choiceLabel, labels, 0, false, &ok);
    // Covers a cancelled prompt and an accepted but empty answer alike.
    if (!ok || answer.isEmpty())
        return 0;
    // The prompt returns just the label, so it is mapped back to an id here. If two studies share
    // a label, the first in the list is the one chosen.
    for (const ChartCanvasV3::ActiveStudy& study : studies) {
        if (study.label == answer)
            return study.id;
    }
    return 0;
}

} // namespace

// The chart is taken before the prompt: it may close while the prompt is open.
void MainShellWindow::promptRemoveStudy()
{
    const QPointer<ChartCanvasV3> chart = studiesMenuTarget(this, false);
    // An id of 0 means nothing was chosen, and the QPointer is tested again afterwards because the
    // prompt may have outlasted the chart.
    const quint64 id = chooseChartStudy(*this, chart, kRemoveStudyTitle, kRemoveStudyLabel);
    if (id != 0 && chart)
        chart->removeStudy(id);
}

// Takes the same path as promptRemoveStudy, but hands the chosen study to a configuration dialog
// parented to the shell.
void MainShellWindow::promptConfigureStudy()
{
    const QPointer<ChartCanvasV3> chart = studiesMenuTarget(this, false);
    const quint64 id = chooseChartStudy(*this, chart, kConfigureStudyTitle, kConfigureStudyLabel);
    if (id != 0 && chart)
        runStudyConfigDialog(this, new StudyConfigDialog(chart, id, this));
}

void MainShellWindow::showStudyEditor()
{
    // The editor is created on first use and its signals are connected in this branch, so
    // reopening it does not connect them twice and run the handlers twice.
    if (!studyEditor) {
        auto* editor = new StudyEditorWindow(this);
        // Closing hides it: the one editor keeps its text for the next opening.
        editor->setAttribute(Qt::WA_DeleteOnClose, false);
        studyEditor = editor;
        connect(editor, &StudyEditorWindow::studyLoaded, this, [this](const QString& typeId) {
            // The menu is refilled first so that a newly loaded type is listed even when no chart
            // is available to add it to.
            rebuildChartPresetsMenu();
            ensureMainChartDock(this);
            if (chartCanvas)
                chartCanvas->addOrReloadStudy(typeId);
        });
        connect(editor, &StudyEditorWindow::windTunnelRequested, this, &MainShellWindow::runStudyInWindTunnel);
    }
    // show() alone would leave an already open editor behind other windows, so it is also raised
    // and activated.
    studyEditor->show();
    studyEditor->raise();
    studyEditor->activateWindow();
}

// Puts the study on the main chart if it is not there yet, then opens the wind tunnel for that
// pair.
void MainShellWindow::runStudyInWindTunnel(const QString& typeId)
{
    ensureMainChartDock(this);
    ChartCanvasV3* chart = chartCanvas;
    if (!chart)
        return;
    // A study already on the chart is used as it is, without being reloaded.
    if (chart->hasStudy(typeId)) {
        openWindTunnelDock(chart, typeId);
        return;
    }
    // A result of 0 means the study was not added, so no wind tunnel opens for it.
    if (chart->addOrReloadStudy(typeId) != 0)
        openWindTunnelDock(chart, typeId);
}

} // namespace veltrane
