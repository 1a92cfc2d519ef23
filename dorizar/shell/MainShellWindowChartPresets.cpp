// Chart presets: built-in recipes and the user's saved charts, applied whole to the chart
// whose studies menu was opened (the main chart from the menu bar).
// The overlay settings keys stay as they are: a preset changes the live charts only.

#include "shell/MainShellWindow.h"
#include "shell/ShellMarketDockState.h"
#include "shell/ShellTradeDockState.h"

#include "audio/SoundEngine.h"
#include "charts/ChartCanvasV3.h"
#include "dom/DomV2Window.h"
#include "profiles/FootprintV2Window.h"
#include "services/SettingsBehind.h"
#include "shell/ChartPreset.h"
#include "shell/PanelKeys.h"
#include "shell/ShellChartState.h"
#include "shell/ShellChartHelpers.h"
#include "studies/ChartStudyList.h"
#include "ui/Prompt.h"
#include "ui/Translate.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopedValueRollback>
#include <QSettings>
#include <QStatusBar>

namespace veltrane {

namespace {

constexpr char kChartPresetAppliedText[] = "Applied chart preset \"%1\"";
constexpr char kChartPresetSavedText[] = "Saved chart preset \"%1\"";
constexpr char kChartPresetDeletedText[] = "Deleted chart preset \"%1\"";
constexpr int kChartPresetMessageMs = 3000;

constexpr char kChartPresetsTitle[] = "Chart Presets";
constexpr char kOpenChartFirstText[] = "Open a chart first, then save it as a preset.";
constexpr char kSaveChartPresetTitle[] = "Save Chart Preset";
constexpr char kPresetNameLabel[] = "Preset name:";
constexpr char kManageChartPresetsTitle[] = "Manage Chart Presets";
constexpr char kNoSavedChartPresetsText[] =
    "No saved chart presets yet. Use \"Save Current Chart as Preset…\" to create one.";
constexpr char kDeleteChartPresetTitle[] = "Delete Chart Preset";
constexpr char kPresetToDeleteLabel[] = "Preset to delete:";

// These names are the format of the saved presets: saveChartPreset writes them and
// applyChartPreset and manageChartPresets read them. Renaming one makes presets already in the
// settings lose that part.
constexpr char kUserPresetLabelField[] = "label";
constexpr char kUserPresetTimeframeField[] = "timeframe";
constexpr char kUserPresetStudiesField[] = "studies";
constexpr char kUserPresetOverlaysField[] = "overlays";
constexpr char kUserPresetVpField[] = "vp";
constexpr char kUserPresetGexField[] = "gex";
constexpr char kUserPresetHeatmapField[] = "heatmap";

constexpr char kExtraLadderKindForPresets[] = "domV2";

QString chartPresetText(const char* text)
{
    return QString::fromUtf8(text);
}

// The GEX level switch of the preset's chart, the main ladder and the extra ladders; with
// `everyChart` the footprint and the extra charts too.
void setChartPresetGex(MainShellWindow* win, ChartCanvasV3& chart, bool on, bool everyChart)
{
    chart.setGexEnabled(on);
    if (win->tradeDockState->domV2Window)
        win->tradeDockState->domV2Window->setGexEnabled(on);
    for (const MainShellWindow::ExtraPanel& entry : std::as_const(win->extraPanels)) {
        // The entry's kind picks the branch and the cast then checks the window itself. A panel
        // that has been closed gives a null pointer, for which qobject_cast returns null, so it is
        // skipped.
        if (entry.kind == QLatin1String(kExtraLadderKindForPresets)) {
            if (auto* ladder = qobject_cast<DomV2Window*>(entry.window.data()))
                ladder->setGexEnabled(on);
        } else if (everyChart && entry.kind == QLatin1String(kExtraChartKind)) {
            if (auto* chart = qobject_cast<ChartCanvasV3*>(entry.window.data()))
                chart->setGexEnabled(on);
        }
    }
    if (everyChart && win->marketDockState->footprintV2Window) {
        // The switch is a plain member that repaints nothing by being set, so update() has to
        // follow.
        win->marketDockState->footprintV2Window->showLevels = on;
        win->marketDockState->footprintV2Window->update();
    }
}

} // namespace

// Changes only what the recipe names: an empty text or a negative switch leaves that part of the
// chart as it was. Studies go first, then the overlays, and the menu checks are synced once those
// are in their final state.
void MainShellWindow::applyStockChartPreset(const ChartPreset& preset)
{
    ChartCanvasV3* chart = studiesMenuTarget(this, true);
    if (!chart)
        return;
    // Holds the flag true to the end of the function, the panel opening included, and then
    // restores the value it had, even if another layout change had already set it.
    const QScopedValueRollback quietCues(layoutChangeInProgress, true);
    if (preset.clearStudies)
        chart->clearStudies();
    // Tests the first character, so "" means keep the current timeframe. The pointer itself must
    // not be null.
    if (*preset.timeframe)
        chart->setTimeframe(QString::fromUtf8(preset.timeframe));
    for (const ChartPresetStudy& study : preset.studies) {
        if (!*study.typeId)
            continue;
        // The id returned here ties the inputs below to this very study, which matters when a
        // recipe adds the same type twice.
        const quint64 id = chart->addStudy(QString::fromUtf8(study.typeId));
        // A type the registry does not know has no inputs to set.
        if (id == 0)
            continue;
        for (const ChartPresetInput& input : study.inputs) {
            ChartStudyList* list = chart->studyList();
            if (!*input.key || !list)
                continue;
            // The input is written to the study list directly, so the chart is told to discard its
            // results and compute them again; otherwise it could go on showing the study with its
            // default input.
            list->setInput(id, input.key, chartPresetInputValue(input));
            chart->invalidateStudies();
            chart->rebuildStudiesAsync();
        }
    }
    // Three states: -1 leaves the volume profile alone, 0 turns it off and 1 turns it on. The GEX
    // and heatmap switches below work the same way.
    if (preset.volumeProfile >= 0)
        chart->setVolumeProfileEnabled(preset.volumeProfile != 0);
    if (preset.gexLevels >= 0)
        setChartPresetGex(this, *chart, preset.gexLevels != 0, true);
    if (preset.heatmap >= 0)
        chart->setHeatmapEnabled(preset.heatmap != 0);
    syncChartMenuChecks();
    if (*preset.panelKey)
        openPanelByKey(QString::fromUtf8(preset.panelKey));
    // The sound waits for a workspace that is ready, while the status message is shown either way.
    if (workspaceReady)
        SoundEngine::instance().play(SoundEvent::preset_applied);
    statusBar()->showMessage(translate(chartPresetText(kChartPresetAppliedText)).arg(QString::fromUtf8(preset.label)),
                             kChartPresetMessageMs);
}

// Applies a saved preset from its JSON. Unlike a built-in recipe it always clears the studies
// first, since a saved chart stands for the complete set; a missing timeframe or overlay field
// leaves that setting as it is.
void MainShellWindow::applyChartPreset(const QJsonObject& preset)
{
    ChartCanvasV3* chart = studiesMenuTarget(this, true);
    if (!chart)
        return;
    const QScopedValueRollback quietCues(layoutChangeInProgress, true);
    chart->clearStudies();
    const QString timeframe = preset.value(QLatin1String(kUserPresetTimeframeField)).toString();
    if (!timeframe.isEmpty())
        chart->setTimeframe(timeframe);
    const QJsonValue studies = preset.value(QLatin1String(kUserPresetStudiesField));
    // The array is turned back into compact JSON text, the form restoreStudiesJson takes and the
    // counterpart of studiesJson when saving. If the field is no array, the chart stays without
    // studies.
    if (studies.isArray())
        chart->restoreStudiesJson(QJsonDocument(studies.toArray()).toJson(QJsonDocument::Compact));
    const QJsonObject overlays = preset.value(QLatin1String(kUserPresetOverlaysField)).toObject();
    // Asks whether the field is there before reading it, because toBool() on a missing value gives
    // false and would switch the overlay off.
    if (overlays.contains(QLatin1String(kUserPresetVpField)))
        chart->setVolumeProfileEnabled(overlays.value(QLatin1String(kUserPresetVpField)).toBool());
    // Passes false, so the footprint and the extra charts keep their own GEX switch; a built-in
    // recipe passes true and changes them too.
    if (overlays.contains(QLatin1String(kUserPresetGexField)))
        setChartPresetGex(this, *chart, overlays.value(QLatin1String(kUserPresetGexField)).toBool(), false);
    if (overlays.contains(QLatin1String(kUserPresetHeatmapField)))
        chart->setHeatmapEnabled(overlays.value(QLatin1String(kUserPresetHeatmapField)).toBool());
    syncChartMenuChecks();
    if (workspaceReady)
        SoundEngine::instance().play(SoundEvent::preset_applied);
    const QString label = preset.value(QLatin1String(kUserPresetLabelField)).toString();
    statusBar()->showMessage(translate(chartPresetText(kChartPresetAppliedText)).arg(label), kChartPresetMessageMs);
}

void MainShellWindow::saveChartPreset()
{
    // A QPointer, because the prompt below lets other events run and the chart can be destroyed
    // meanwhile; the pointer then reads null.
    const QPointer<ChartCanvasV3> chart = studiesMenuTarget(this, false);
    if (!chart) {
        prompt::info(this, chartPresetText(kChartPresetsTitle), chartPresetText(kOpenChartFirstText));
        return;
    }
    bool ok = false;
    const QString name = prompt::getText(this, chartPresetText(kSaveChartPresetTitle), chartPresetText(kPresetNameLabel),
                                         QLineEdit::Normal, QString(), &ok)
                             .trimmed();
    // The chart may have closed while the prompt was open.
    if (!ok || name.isEmpty() || !chart)
        return;
    // Text that doesn't parse gives an empty document, which is no array, so the preset is saved
    // with an empty study list and keeps its other fields.
    const QJsonDocument studies = QJsonDocument::fromJson(chart->studiesJson());
    const QJsonObject preset{
        {QLatin1String(kUserPresetLabelField), name},
        {QLatin1String(kUserPresetTimeframeField), chart->parts().identity.timeframe},
        {QLatin1String(kUserPresetStudiesField), studies.isArray() ? studies.array() : QJsonArray()},
        {QLatin1String(kUserPresetOverlaysField),
         QJsonObject{{QLatin1String(kUserPresetVpField), chart->parts().overlaySwitches.isVolumeProfileEnabled()},
                     {QLatin1String(kUserPresetGexField), chart->parts().overlaySwitches.isGexEnabled()},
                     {QLatin1String(kUserPresetHeatmapField), chart->isHeatmapEnabled()}}}};
    // The cached text is parsed, extended and written back whole. The new preset goes at the end,
    // and a name already in use adds another entry instead of replacing the first.
    QJsonArray presets = parseUserChartPresets(chartState->userChartPresetsCache);
    presets.append(preset);
    chartState->userChartPresetsCache = serializeUserChartPresets(presets);
    // The cache is updated before the setting is written and the menu rebuilt, so later reads in
    // this session see the new list without going back to the settings.
    writeSettingBehind(QLatin1String(kUserChartPresetsKey), chartState->userChartPresetsCache);
    rebuildChartPresetsMenu();
    statusBar()->showMessage(translate(chartPresetText(kChartPresetSavedText)).arg(name), kChartPresetMessageMs);
}

void MainShellWindow::manageChartPresets()
{
    QJsonArray presets = parseUserChartPresets(chartState->userChartPresetsCache);
    if (presets.isEmpty()) {
        prompt::info(this, chartPresetText(kManageChartPresetsTitle), chartPresetText(kNoSavedChartPresetsText));
        return;
    }
    QStringList labels;
    // One label per preset in the same order, even an empty one, so that a position in this list
    // is also the position in the array; skipping unnamed entries would make removeAt hit the
    // wrong preset.
    for (const QJsonValue& element : std::as_const(presets))
        labels.append(element.toObject().value(QLatin1String(kUserPresetLabelField)).toString());
    bool ok = false;
    // The false makes the list a pure choice with no typing, so the answer is one of the labels;
    // the index check below still guards removeAt against -1.
    const QString choice = prompt::getItem(this, chartPresetText(kDeleteChartPresetTitle),
                                           chartPresetText(kPresetToDeleteLabel), labels, 0, false, &ok);
    if (!ok || choice.isEmpty())
        return;
    const qsizetype index = labels.indexOf(choice);
    if (index < 0)
        return;
    presets.removeAt(index);
    chartState->userChartPresetsCache = serializeUserChartPresets(presets);
    writeSettingBehind(QLatin1String(kUserChartPresetsKey), chartState->userChartPresetsCache);
    rebuildChartPresetsMenu();
    statusBar()->showMessage(translate(chartPresetText(kChartPresetDeletedText)).arg(choice), kChartPresetMessageMs);
}

} // namespace veltrane
