// Per-chart theme overrides: the stored choice of each chart dock, the chart's own
// menu choices and the Chart Appearance dialog.
#include "shell/MainShellWindow.h"

#include "charts/ChartCanvasV3.h"
#include "settings/ChartThemeEditor.h"
#include "shell/ChartThemeOverrides.h"
#include "shell/ShellPromptState.h"
#include "ui/Translate.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QJsonValue>
#include <QPointer>
#include <QVBoxLayout>

namespace veltrane {

namespace {

// Resolves a chart's theme from an override stored under its dock key, or from the shell's theme
// when there is none that works. applyChartThemeOverride loads that choice,
// connectChartThemeSignals routes the chart's menu signals, and openChartAppearanceDialog previews
// edits live before keeping or undoing them. Writers read the whole override object afresh, change
// one key and write it back, so entries of other docks survive.
constexpr char kChartAppearanceTitle[] = "Chart Appearance — %1";

// The theme a stored override names; nothing for a value that names none.
std::optional<std::pair<QString, ChartTheme>> storedChartOverride(const QJsonValue& value)
{
    // A string is the id of a known theme; an id that no longer resolves falls through to the
    // empty result.
    if (value.isString()) {
        const QString id = value.toString();
        if (const std::optional<ChartTheme> theme = chartThemeForId(id))
            return std::make_pair(id, *theme);
    } else if (value.isObject()) {
        // An object is a complete custom theme, and it gets the one custom id whatever was edited
        // in it.
        if (const std::optional<ChartTheme> theme = chartThemeFromJson(value.toObject()))
            return std::make_pair(QString::fromLatin1(ChartThemeEditor::kCustomThemeId), *theme);
    }
    return std::nullopt;
}

} // namespace

namespace {

void onChartThemeOverrideSelected(MainShellWindow* win, class ChartCanvasV3* chart, const QString& dockKey, const QString& id);
void onChartDockDestroyed(MainShellWindow* win, const QString& dockKey);

} // namespace

void MainShellWindow::applyChartThemeOverride(ChartCanvasV3* chart, const QString& dockKey)
{
    if (!chart)
        return;
    // A missing key yields an undefined value, neither string nor object, so it ends up as "no
    // override" too.
    const auto stored = storedChartOverride(readChartThemeOverrides().value(dockKey));
    // A stale override leaves the store alone: the chart follows the shell meanwhile.
    chart->setThemeOverrideId(stored ? stored->first : QString());
    chart->setTheme(stored ? stored->second : chartTheme);
}

// Call this once per chart: a second call would connect the handlers again and run them twice.
void MainShellWindow::connectChartThemeSignals(ChartCanvasV3* chart, const QString& dockKey)
{
    if (!chart)
        return;
    const QPointer<ChartCanvasV3> guarded(chart);
    // Just the key is captured, since the chart is already being destroyed when this runs.
    connect(chart, &QObject::destroyed, this, [this, dockKey] { onChartDockDestroyed(this, dockKey); });
    connect(chart, &ChartCanvasV3::themeOverrideSelected, this, [this, guarded, dockKey](const QString& id) {
        if (guarded)
            onChartThemeOverrideSelected(this, guarded, dockKey, id);
    });
    connect(chart, &ChartCanvasV3::themeCustomizeRequested, this, [this, guarded, dockKey] {
        if (guarded)
            openChartAppearanceDialog(guarded, dockKey);
    });
}

namespace {

void onChartDockDestroyed(MainShellWindow* win, const QString& dockKey)
{
    // Charts going with the shell keep their overrides for the next start.
    if (win->shellClosing)
        return;
    QJsonObject overrides = readChartThemeOverrides();
    // Skips the write when the dock had no override.
    if (!overrides.contains(dockKey))
        return;
    overrides.remove(dockKey);
    writeChartThemeOverrides(overrides);
}

void onChartThemeOverrideSelected(MainShellWindow* win, ChartCanvasV3* chart, const QString& dockKey, const QString& id)
{
    if (!chart)
        return;
    QJsonObject overrides = readChartThemeOverrides();
    // An empty id means "follow the shell": the entry is removed and the shell's current theme
    // applied.
    if (id.isEmpty()) {
        overrides.remove(dockKey);
        writeChartThemeOverrides(overrides);
        chart->setThemeOverrideId(QString());
        chart->setTheme(win->chartTheme);
        return;
    }
    const std::optional<ChartTheme> theme = chartThemeForId(id);
    // An unknown id changes neither the store nor the chart.
    if (!theme)
        return;
    overrides.insert(dockKey, id);
    writeChartThemeOverrides(overrides);
    chart->setThemeOverrideId(id);
    chart->setTheme(*theme);
}

} // namespace

void MainShellWindow::openChartAppearanceDialog(ChartCanvasV3* chart, const QString& dockKey)
{
    if (!chart)
        return;
    // The dialog runs its own event loop, in which the chart may close, so the chart is tested
    // again after it.
    const QPointer<ChartCanvasV3> guarded(chart);
    // Both values are kept to undo the live preview on cancel.
    const ChartTheme startTheme = chart->parts().look.theme;
    const QString startOverride = chart->parts().look.overrideId;

    QDialog dialog(this);
    dialog.setWindowTitle(translateUtf8(kChartAppearanceTitle).arg(chart->symbol()));
    auto* layout = new QVBoxLayout(&dialog);
    auto* editor = new ChartThemeEditor(&dialog);
    editor->setTheme(startTheme);
    editor->syncFromTheme();
    layout->addWidget(editor);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    // Connected after the editor has been filled, so loading the start theme does not count as an
    // edit.
    connect(editor, &ChartThemeEditor::themeEdited, &dialog, [guarded](const ChartTheme& edited) {
        if (guarded)
            guarded->setTheme(edited);
    });

    const int result = promptState->runChartAppearanceDialog ? promptState->runChartAppearanceDialog(dialog, *editor) : dialog.exec();
    if (!guarded)
        return;
    if (result != QDialog::Accepted) {
        guarded->setTheme(startTheme);
        guarded->setThemeOverrideId(startOverride);
        return;
    }
    const ChartTheme edited = editor->theme();
    // Both id and fingerprint must match, which also catches a custom theme whose colors changed
    // under the same id.
    const bool unchanged =
        edited.id == startTheme.id && chartThemeFingerprint(edited) == chartThemeFingerprint(startTheme);
    // Pressing OK without an edit must not pin a chart that follows the shell: writing an override
    // here would stop it from taking later shell themes.
    if (startOverride.isEmpty() && unchanged) {
        guarded->setTheme(startTheme);
        return;
    }
    // Read after the dialog closes, so overrides changed while it was open are not overwritten.
    QJsonObject overrides = readChartThemeOverrides();
    const bool custom = edited.id == QLatin1String(ChartThemeEditor::kCustomThemeId);
    // A custom theme is stored in full because its id alone could not restore it; a known one is
    // stored as its id. storedChartOverride reads both forms.
    overrides.insert(dockKey, custom ? QJsonValue(chartThemeToJson(edited)) : QJsonValue(edited.id));
    writeChartThemeOverrides(overrides);
    guarded->setThemeOverrideId(edited.id);
    guarded->setTheme(edited);
}

} // namespace veltrane
