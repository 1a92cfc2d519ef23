// The "Custom &Studies" menu the chart pops up: the chart presets, the studies it can add,
// grouped as the registry files them, and the overlay switches whose checks follow the main chart.

#include "shell/MainShellWindow.h"

#include "charts/ChartCanvasV3.h"
#include "dom/DomV2Window.h"
#include "profiles/FootprintV2Window.h"
#include "shell/ChartOverlaySettings.h"
#include "shell/ChartPreset.h"
#include "shell/PanelKeys.h"
#include "studies/StudyRegistry.h"
#include "ui/Translate.h"

#include <QAction>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QSignalBlocker>

namespace veltrane {

namespace {

constexpr char kStudiesMenuTitle[] = "Custom &Studies";
constexpr char kAddStudyMenuTitle[] = "&Add Study";
constexpr char kStudiesOverlaysSection[] = "Overlays";
constexpr char kPluginStudyGroup[] = "Plugin";
constexpr char kOtherStudyGroup[] = "Other";
constexpr char kPluginStudySuffix[] = "   [plugin]";
constexpr char kChartPresetsMenuTitle[] = "Chart &Presets";
constexpr char kSaveChartPresetText[] = "&Save Current Chart as Preset…";
constexpr char kManageChartPresetsText[] = "&Manage Presets…";
constexpr char kChartPresetMenuLabelField[] = "label";

// One overlay switch of the menu: its text, its key and default, the chart's side of it
// and the shell's hold on the action.
struct StudiesMenuOverlay {
    const char* text;
    const char* key;
    bool fallback;
    bool (ChartCanvasV3::*isOn)() const;
    void (ChartCanvasV3::*apply)(bool);
    QPointer<QAction> MainShellWindow::*action;
};

const StudiesMenuOverlay kStudiesMenuOverlays[] = {
    {"&Volume Profile", kOverlayVolumeProfileKey, kOverlayVolumeProfileDefault,
     &ChartCanvasV3::isVolumeProfileEnabled, &ChartCanvasV3::setVolumeProfileEnabled,
     &MainShellWindow::volumeProfileAction},
    {"Cluster &Bubbles", kOverlayBubblesKey, kOverlayBubblesDefault, &ChartCanvasV3::isClusterBubblesEnabled,
     &ChartCanvasV3::setClusterBubblesEnabled, &MainShellWindow::clusterBubblesAction},
    {"&Liquidity Heatmap", kOverlayHeatmapKey, kOverlayHeatmapDefault, &ChartCanvasV3::isHeatmapEnabled,
     &ChartCanvasV3::setHeatmapEnabled, &MainShellWindow::heatmapAction},
    {"&GEX Levels", kOverlayGexKey, kOverlayGexDefault, &ChartCanvasV3::isGexEnabled, &ChartCanvasV3::setGexEnabled,
     &MainShellWindow::gexLevelsAction},
};

const StudiesMenuOverlay* studiesMenuOverlayFor(const QString& key)
{
    for (const StudiesMenuOverlay& overlay : kStudiesMenuOverlays) {
        if (key == QLatin1String(overlay.key))
            return &overlay;
    }
    return nullptr;
}

QString studyGroupOf(const studies::StudyRegistry::Entry& entry)
{
    if (entry.plugin)
        return QString::fromLatin1(kPluginStudyGroup);
    return entry.category.empty() ? QString::fromLatin1(kOtherStudyGroup) : QString::fromStdString(entry.category);
}

} // namespace

void MainShellWindow::buildCustomStudiesMenu(QMenuBar& bar)
{
    QMenu* menu = bar.addMenu(QString::fromUtf8(kStudiesMenuTitle));
    customStudiesMenu = menu;
    addStudyMenu = menu->addMenu(QString::fromUtf8(kAddStudyMenuTitle));
    menu->addSection(QString::fromUtf8(kStudiesOverlaysSection));
    const QSettings settings;
    for (const StudiesMenuOverlay& overlay : kStudiesMenuOverlays) {
        QAction* action = menu->addAction(QString::fromUtf8(overlay.text));
        action->setCheckable(true);
        action->setChecked(settings.value(QLatin1String(overlay.key), overlay.fallback).toBool());
        const QString key = QLatin1String(overlay.key);
        connect(action, &QAction::toggled, this, [this, key](bool on) { toggleChartOverlay(key, on); });
        this->*overlay.action = action;
    }
    userChartPresetsCache = settings.value(QLatin1String(kUserChartPresetsKey)).toByteArray();
    rebuildChartPresetsMenu();
}

void MainShellWindow::rebuildChartPresetsMenu()
{
    QMenu* menu = addStudyMenu;
    if (!menu)
        return;
    // Later: a submenu may be the one whose action is running.
    for (QMenu* submenu : menu->findChildren<QMenu*>(Qt::FindDirectChildrenOnly))
        submenu->deleteLater();
    menu->clear();

    QMenu* presets = menu->addMenu(QString::fromUtf8(kChartPresetsMenuTitle));
    for (const ChartPreset& preset : builtInChartPresets()) {
        connect(presets->addAction(QString::fromUtf8(preset.label)), &QAction::triggered, this,
                [this, &preset] { applyStockChartPreset(preset); });
    }
    const QJsonArray stored = parseUserChartPresets(userChartPresetsCache);
    if (!stored.isEmpty())
        presets->addSeparator();
    for (const QJsonObject& preset : listedUserChartPresets(stored)) {
        const QString label = preset.value(QLatin1String(kChartPresetMenuLabelField)).toString();
        connect(presets->addAction(label), &QAction::triggered, this, [this, preset] { applyChartPreset(preset); });
    }
    presets->addSeparator();
    connect(presets->addAction(QString::fromUtf8(kSaveChartPresetText)), &QAction::triggered, this,
            [this] { saveChartPreset(); });
    connect(presets->addAction(QString::fromUtf8(kManageChartPresetsText)), &QAction::triggered, this,
            [this] { manageChartPresets(); });
    menu->addSeparator();

    QHash<QString, QMenu*> groups;
    for (const studies::StudyRegistry::Entry& entry : studies::StudyRegistry::instance().entries()) {
        const QString group = studyGroupOf(entry);
        QMenu*& groupMenu = groups[group];
        if (!groupMenu)
            groupMenu = menu->addMenu(group);
        QString title = QString::fromStdString(entry.title);
        if (entry.plugin)
            title += QLatin1String(kPluginStudySuffix);
        const QString typeId = QString::fromStdString(entry.id);
        connect(groupMenu->addAction(title), &QAction::triggered, this,
                [this, typeId] { addStudyToActiveChart(typeId); });
    }
}

void MainShellWindow::syncChartMenuChecks()
{
    if (!chartCanvas)
        return;
    for (const StudiesMenuOverlay& overlay : kStudiesMenuOverlays) {
        QAction* action = this->*overlay.action;
        if (!action)
            continue;
        const QSignalBlocker quiet(action);
        action->setChecked((chartCanvas->*overlay.isOn)());
    }
}

void MainShellWindow::toggleChartOverlay(const QString& settingsKey, bool on)
{
    const StudiesMenuOverlay* overlay = studiesMenuOverlayFor(settingsKey);
    if (!overlay)
        return;
    QSettings().setValue(settingsKey, on);
    if (chartCanvas)
        (chartCanvas->*overlay->apply)(on);
    for (const ExtraPanelEntry& entry : std::as_const(extraPanelRegistry)) {
        if (entry.kind != QLatin1String(kExtraChartKind))
            continue;
        if (auto* chart = qobject_cast<ChartCanvasV3*>(entry.window.data()))
            (chart->*overlay->apply)(on);
    }
    if (settingsKey != QLatin1String(kOverlayGexKey))
        return;
    // The gamma levels are one switch across charts, ladders and the footprint.
    for (const QPointer<DomV2Window>& ladder : std::as_const(domWindows)) {
        if (ladder)
            ladder->setGexEnabled(on);
    }
    if (domV2Window && !domWindows.contains(domV2Window))
        domV2Window->setGexEnabled(on);
    if (footprintV2Window) {
        footprintV2Window->showLevels = on;
        footprintV2Window->update();
    }
}

} // namespace veltrane
