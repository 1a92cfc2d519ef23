// The routines behind a handful of built-in commands: Preferences, instant replay, the
// table export, the theme switch, study templates, the Renko switch and the ladder the
// keyboard-trading commands act on.

#include "shell/MainShellWindow.h"

#include "charts/ChartCanvasV3.h"
#include "charts/ChartGridPanel.h"
#include "dom/DomPalette.h"
#include "dom/DomV2Window.h"
#include "settings/AlertPrefs.h"
#include "localfeed/AlertWebhook.h"
#include "localfeed/LocalDataServer.h"
#include "panels/framework/IndexMarqueeWidget.h"
#include "panels/framework/ModelToDelimitedText.h"
#include "panels/duzatools/PnlStripWindow.h"
#include "panels/framework/TerminalPolish.h"
#include "services/DiscordPresence.h"
#include "services/FileWriteBehind.h"
#include "services/Logger.h"
#include "services/SettingsBehind.h"
#include "profiles/FootprintV2Window.h"
#include "settings/DisplayZone.h"
#include "settings/Preferences.h"
#include "settings/SettingsDialog.h"
#include "shell/ShellHelpers.h"
#include "shell/ShellPanelState.h"
#include "shell/ShellStatusStripState.h"
#include "shell/ShellPromptState.h"
#include "shell/ShellChartHelpers.h"
#include "studies/StudyRegistry.h"
#include "ui/PanelChromeColors.h"
#include "ui/Prompt.h"
#include "ui/ScaleStyleSheetFonts.h"
#include "ui/ToastManager.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/UiPrefs.h"
#include "voice/SquawkEngine.h"

#include <DockManager.h>
#include <DockWidget.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QSettings>
#include <QTabWidget>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

constexpr int kThemeMessageMs = 2500;
constexpr char kThemeDarkMessage[] = "Theme: DARK";
constexpr char kThemeLightMessage[] = "Theme: LIGHT";

constexpr char kCsvCaption[] = "Export CSV";
constexpr char kCsvProposedName[] = "veltrane-table.csv";
constexpr char kCsvFilter[] = "CSV files (*.csv)";
constexpr char kCsvExportedTitle[] = "Table exported";

constexpr char kExportTemplateCaption[] = "Export study template";
constexpr char kImportTemplateCaption[] = "Import study template";
constexpr char kTemplateFilter[] = "Study templates (*.json)";
constexpr char kTemplateFileName[] = "%1-%2-studies.json";
constexpr char kExportTemplateTitle[] = "Export Study Template";
constexpr char kNoTemplateStudiesText[] = "This chart has no studies on it yet.";
constexpr char kTemplateExportedTitle[] = "Study template exported";
constexpr char kTemplateExportedText[] = "%1 — import it on any chart.";
constexpr char kExportFailedTitle[] = "Export failed";
constexpr char kWriteFailedText[] = "Couldn't write %1.";
constexpr char kImportFailedTitle[] = "Import failed";
constexpr char kReadFailedText[] = "Couldn't read %1.";
constexpr char kImportConfirmTitle[] = "Import Study Template";
constexpr char kImportConfirmText[] = "Replace this chart's studies with the ones in %1?";
constexpr char kTemplateImportedTitle[] = "Study template imported";
constexpr char kUnknownStudyText[] =
    "This template uses the study \"%1\", which is neither built in nor a trusted plug-in.";
// A template is a short list of studies; anything larger is not one.
constexpr qint64 kMaxTemplateBytes = 4 * 1024 * 1024;

constexpr char kRenkoTimeframe[] = "K1";
constexpr char kRenkoFallbackTimeframe[] = "VOL";

constexpr char kTradeToastTitle[] = "Trade";
constexpr char kNoFocusedLadderText[] = "Keyboard trading acts on the FOCUSED DOM ladder — click a ladder first.";

// Lower bound for the application font in points, applied after the text scale.
constexpr int kMinimumFontPoints = 8;

// Temporary file, then a rename: a failed write leaves the old file as it was.
QString fileNameOf(const QString& path)
{
    // Drops the directories, so a toast shows "es-5m-studies.json" rather than the whole path.
    // Failure prompts use the full path instead.
    return QFileInfo(path).fileName();
}

// The study types a template names that neither a built-in nor a trusted plug-in gives
// (untrusted plug-ins are never registered); the template is never a reason to load one.
QString firstUnknownStudyType(const QByteArray& bytes)
{
    // Collected into a set first, so each study in the template needs one lookup rather than a
    // walk over the registry.
    QSet<QString> known;
    for (const studies::StudyRegistry::Entry& entry : studies::StudyRegistry::instance().entries())
        known.insert(QString::fromStdString(entry.id));
    // Malformed JSON, a missing "studies" key or a value that is not an array all end up as an
    // empty list here, and the function then returns an empty string.
    const QJsonArray list =
        QJsonDocument::fromJson(bytes).object().value(QStringLiteral("studies")).toArray();
    for (const QJsonValue& study : list) {
        // An entry with no "type", or one that is not an object, gives an empty string and is
        // passed over rather than reported as unknown.
        const QString type = study.toObject().value(QStringLiteral("type")).toString();
        if (!type.isEmpty() && !known.contains(type))
            return type;
    }
    return {};
}

// The file's bytes, or nothing when it cannot be read or is over the template size cap.
std::optional<QByteArray> readTemplateFile(const QString& path)
{
    QFile file(path);
    // The size is tested before reading, so an oversized file is turned away without being loaded.
    // Exactly 4 MiB (4194304 bytes) is still accepted.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxTemplateBytes)
        return std::nullopt;
    // Reading one byte past the cap reveals a file that grew after the size test, or whose
    // reported size was too small: a result of 4194305 bytes is refused, and memory use stays
    // bounded either way.
    QByteArray bytes = file.read(kMaxTemplateBytes + 1);
    if (bytes.size() > kMaxTemplateBytes)
        return std::nullopt;
    return bytes;
}

QString askFilePath(MainShellWindow* window, bool save, const QString& caption, const QString& proposed,
                    const QString& filter)
{
    // When the hook is set it replaces the file dialogs altogether and its result is used as it
    // stands. On either route an empty path means the user cancelled, which is what callers test
    // for. The proposed name goes to the save dialog only; the open dialog starts without one.
    if (window->promptState->chooseActionFilePath)
        return window->promptState->chooseActionFilePath(save, caption, proposed, filter);
    return save ? QFileDialog::getSaveFileName(window, caption, proposed, filter)
                : QFileDialog::getOpenFileName(window, caption, QString(), filter);
}

} // namespace

void MainShellWindow::showPreferences(const QString& tabName)
{
    // Modal to the shell without a loop of its own; what it changes arrives by its signals.
    auto* dialog = new SettingsDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // An empty name, or one that matches no tab, leaves the dialog on the tab it starts with. The
    // comparison ignores case and uses the tab text as displayed.
    if (!tabName.isEmpty()) {
        QTabWidget* tabs = dialog->tabs();
        for (int i = 0; i < tabs->count(); ++i) {
            if (tabs->tabText(i).compare(tabName, Qt::CaseInsensitive) == 0) {
                tabs->setCurrentIndex(i);
                break;
            }
        }
    }
    // The services read what OK stored once the settings writer has it in the file.
    connect(dialog, &SettingsDialog::preferencesApplied, this, [this, dialog] {
        // The theme name is copied when the signal arrives, because the dialog deletes itself on
        // close and may be gone when the write finishes. The follow-up runs whatever its bool
        // says.
        writeSettingsBehindThen(this, {}, [this, themeName = dialog->selectedUiTheme()](bool) {
            applyPreferencesOfTheme(themeName);
        });
    });
    // Chart themes take a separate path from the preferences above: this signal goes straight to
    // the charts without waiting for the settings writer.
    connect(dialog, &SettingsDialog::chartThemeChanged, this, &MainShellWindow::applyChartThemeToAll);
    dialog->open();
}

void MainShellWindow::applyPreferences(SettingsDialog* dialog)
{
    // A null dialog is a no-op. Otherwise only the chosen theme name is taken from it.
    if (dialog)
        applyPreferencesOfTheme(dialog->selectedUiTheme());
}

// Pushes stored settings out to the running services and widgets. Apart from the theme name,
// nothing is passed in: each service is told to reload for itself, so the settings must already be
// stored when this runs.
void MainShellWindow::applyPreferencesOfTheme(const QString& themeName)
{
    if (!themeName.isEmpty()) {
        // Any name other than "Light", in whatever case, selects the dark theme. An empty name
        // never gets this far and leaves the theme alone.
        const bool light = themeName.compare(QLatin1String("Light"), Qt::CaseInsensitive) == 0;
        // Applied only when it differs from the current theme, so pressing OK on an unrelated
        // change does not restyle the window.
        if (light != isLightTheme())
            applyTheme(light, true);
    }
    LocalDataServer::instance().applySettings();
    AlertWebhook::instance().reloadSettings();

    QFont font = QApplication::font();
    const double scale = uiTextScale();
    // Ten points is the size at scale 1. A scale of 1.25 gives 12.5, which lround takes to 13; a
    // scale of 0.7 gives 7, which the minimum lifts to 8.
    font.setPointSize(std::max<int>(kMinimumFontPoints, int(std::lround(scale * 10.0))));
    QApplication::setFont(font);
    // Scaling starts from tableStyleSheet() and not from the sheet already in force, so applying
    // preferences twice does not enlarge the fonts twice.
    qApp->setStyleSheet(scaleStyleSheetFonts(tableStyleSheet(), scale));

    applyHotkeys();
    loadVoicePreferences();
    SquawkEngine::instance().reloadSettings();
    applyChartTimeZone();
    DiscordPresence::instance().applySettings();
    // The marquee may not exist, in which case there is nothing to refresh.
    if (stripState->indexMarquee) {
        stripState->indexMarquee->setSymbols(marqueeSymbols());
        stripState->indexMarquee->update();
    }
    // The strip reads the trade-mode label switches when it paints its cache.
    if (auto* strip = qobject_cast<PnlStripWindow*>(panelState->panelKindWindows.value(QStringLiteral("PnlStrip"))))
        strip->markContentDirty();
}

void MainShellWindow::instantReplay()
{
    openInstantReplay(this);
}

// Exports the last focused table as comma-separated text. The text is taken before the file dialog
// opens, so what happens to the table meanwhile does not change the export, and an empty result
// ends the command without asking for a path.
void MainShellWindow::exportFocusedTableCsv()
{
    const QString text = viewToDelimitedText(lastFocusedItemView(), u',', true);
    if (text.isEmpty())
        return;
    const QString path = askFilePath(this, true, utf8(kCsvCaption), utf8(kCsvProposedName), translateUtf8(kCsvFilter));
    if (path.isEmpty())
        return;
    // The three leading bytes are the UTF-8 byte order mark, which lets spreadsheet programs such
    // as Excel recognise the encoding instead of assuming a local code page.
    const QByteArray bytes = QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    // The outcome is known only in the callback, so both the failure prompt and the success toast
    // wait for it. The lambda copies the path because this function has returned by then.
    writeFileBehind(
        this, path, bytes,
        [this, path](bool written) {
            if (!written) {
                prompt::info(this, utf8(kExportFailedTitle), utf8(kWriteFailedText).arg(path));
                return;
            }
            ToastManager::instance().showToast(ToastManager::Info, translate(utf8(kCsvExportedTitle)), fileNameOf(path));
        },
        "export");
}

void MainShellWindow::toggleTheme()
{
    // The target is worked out before the switch. Asking isLightTheme() again after applyTheme
    // would invert the choice and name the wrong theme in the status message.
    const bool light = !isLightTheme();
    applyTheme(light, true);
    showStatus(*this, translateUtf8(light ? kThemeLightMessage : kThemeDarkMessage), kThemeMessageMs);
}

void MainShellWindow::exportChartStudyTemplate()
{
    if (!chartCanvas)
        return;
    // The template is captured before the save dialog opens, and the chart is not touched after
    // that dialog, so closing the chart while it is open does no harm to the export.
    const QByteArray bytes = chartCanvas->exportStudyTemplate();
    if (bytes.isEmpty()) {
        prompt::info(this, utf8(kExportTemplateTitle), utf8(kNoTemplateStudiesText));
        return;
    }
    // Symbol "ES" on timeframe "5M" proposes "es-5m-studies.json".
    const QString proposed =
        utf8(kTemplateFileName).arg(chartCanvas->symbol().toLower(), chartCanvas->parts().identity.timeframe.toLower());
    const QString path = askFilePath(this, true, translateUtf8(kExportTemplateCaption), proposed,
                                     translateUtf8(kTemplateFilter));
    if (path.isEmpty())
        return;
    writeFileBehind(
        this, path, bytes,
        [this, path](bool written) {
            if (!written) {
                prompt::info(this, utf8(kExportFailedTitle), utf8(kWriteFailedText).arg(path));
                return;
            }
            ToastManager::instance().showToast(ToastManager::Info, translate(utf8(kTemplateExportedTitle)),
                                               translate(utf8(kTemplateExportedText)).arg(fileNameOf(path)));
        },
        "export");
}

// Replaces the chart's studies with those in a file. Reading comes before the confirmation, so the
// user is never asked about a file that cannot be used, and the chart is changed only after a yes.
void MainShellWindow::importChartStudyTemplate()
{
    if (!chartCanvas)
        return;
    const QString path =
        askFilePath(this, false, translateUtf8(kImportTemplateCaption), QString(), translateUtf8(kTemplateFilter));
    if (path.isEmpty())
        return;
    const std::optional<QByteArray> bytes = readTemplateFile(path);
    if (!bytes) {
        prompt::info(this, utf8(kImportFailedTitle), utf8(kReadFailedText).arg(path));
        return;
    }
    const QString name = fileNameOf(path);
    if (!prompt::confirm(this, utf8(kImportConfirmTitle), utf8(kImportConfirmText).arg(name)))
        return;
    // The dialog may have closed the chart's dock.
    if (!chartCanvas)
        return;
    // Taken just before the import, as it is the only way back if the import leaves the chart with
    // no studies.
    const QByteArray before = chartCanvas->studiesJson();
    QString error;
    // A refusal by the importer carries its own error text, which is shown as it is. The snapshot
    // is not put back on this path.
    if (!chartCanvas->importStudyTemplate(*bytes, error)) {
        prompt::info(this, utf8(kImportFailedTitle), error);
        return;
    }
    // Studies this build does not know are skipped; when that leaves nothing, the chart
    // gets its own studies back rather than none.
    if (chartCanvas->studyCount() == 0) {
        chartCanvas->restoreStudiesJson(before);
        // The type name comes from the file, so it is cut to 80 characters to keep a very long one
        // from stretching the prompt.
        const QString unknown = firstUnknownStudyType(*bytes).left(80);
        prompt::info(this, utf8(kImportFailedTitle), utf8(kUnknownStudyText).arg(unknown));
        return;
    }
    ToastManager::instance().showToast(ToastManager::Info, translate(utf8(kTemplateImportedTitle)), name);
}

// Switches between Renko and the timeframe used before it. From "5M" the first call remembers "5M"
// and sets "K1"; the next call sees the K and goes back to "5M".
void MainShellWindow::toggleRenko()
{
    if (!chartCanvas)
        return;
    const QString timeframe = chartCanvas->parts().identity.timeframe;
    // Any timeframe beginning with K counts as Renko, not just "K1". If nothing was remembered,
    // for instance because the chart started on Renko, the fallback "VOL" is used.
    if (timeframe.startsWith(u'K')) {
        chartCanvas->setTimeframe(renkoPreviousTimeframe.isEmpty() ? utf8(kRenkoFallbackTimeframe)
                                                                   : renkoPreviousTimeframe);
        return;
    }
    // Reached only for a timeframe without the K prefix, so a Renko timeframe is never stored here
    // as the one to return to.
    renkoPreviousTimeframe = timeframe;
    chartCanvas->setTimeframe(utf8(kRenkoTimeframe));
}

// Returns the focused ladder, or null after telling the user to click one. Callers must handle
// null, but need no message of their own. It does not fall back to another open ladder, since a
// trading command must not act on one the user did not pick.
DomV2Window* MainShellWindow::focusedDomForZorevav() const
{
    if (DomV2Window* ladder = focusedDomWindow())
        return ladder;
    ToastManager::instance().showToast(ToastManager::Warning, translate(utf8(kTradeToastTitle)),
                                       translate(utf8(kNoFocusedLadderText)));
    return nullptr;
}

} // namespace veltrane
