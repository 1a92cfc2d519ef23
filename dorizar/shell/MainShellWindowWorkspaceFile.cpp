/*
 * Adds the workspace entries to the window menu and carries out the actions behind them: saving,
 * exporting to JSON, importing from JSON and resetting. The handlers ask for a path or a
 * confirmation first, then pass the store work to helpers that run it on the commit thread and
 * call back into the window with the outcome. Export commits the current workspace before it reads
 * the store, so the file holds the settings as just saved. Import decodes and filters the whole
 * file before the store is touched, so a file refused outright changes nothing. Import and reset
 * both drop lastWorkspaceHash once the store has changed, but only import restores the running
 * window.
 */
#include "shell/MainShellWindow.h"

#include "services/AppVersion.h"
#include "services/Logger.h"
#include "services/SaveFileCommit.h"
#include "shell/ShellCountTexts.h"
#include "shell/ShellWorkspaceSave.h"
#include "shell/ShellWorkspaceState.h"
#include "shell/WorkspaceCommit.h"
#include "shell/WorkspaceJson.h"
#include "shell/ShellMenuHelpers.h"
#include "shell/ShellPanelHelpers.h"
#include "ui/ToastManager.h"
#include "ui/Translate.h"

#include <QFile>
#include <QFileDialog>
#include <QJsonDocument>
#include <QKeySequence>
#include <QMenu>
#include <QSaveFile>
#include <QSettings>
#include <QStatusBar>

#include <algorithm>
#include <memory>

namespace veltrane {

namespace {

constexpr int kWorkspaceSavedMessageMs = 3000;
constexpr int kWorkspaceFileMessageMs = 5000;
constexpr int kWorkspaceFileToastWarning = 2;
constexpr char kWsFileWorkspaceSaved[] = "Workspace saved to user settings";
constexpr char kWsFileWorkspaceNotSaved[] = "Workspace not saved — the settings store could not be written";
constexpr char kWsFileExportTitle[] = "Export Workspace";
constexpr char kWsFileImportTitle[] = "Import Workspace";
constexpr char kWsFileWorkspaceFileName[] = "workspace.json";
constexpr char kWsFileWorkspaceFileFilter[] = "Veltrane Workspace JSON (*.json)";
// Texts with placeholders are translated first and filled afterwards, so the lookup does not
// depend on the path; a translation has to keep the %1.
constexpr char kWsFileCannotWrite[] = "Cannot write %1";
constexpr char kWsFileCannotRead[] = "Cannot read %1";
constexpr char kWsFileNotWorkspace[] = "File is not a valid Veltrane workspace JSON.";
// The limit is spelled out in the words, not filled in from kWorkspaceFileMaxBytes, so the two
// have to be changed together.
constexpr char kWsFileTooLarge[] = "%1 is larger than 16 MiB and was not imported — nothing was changed.";
constexpr char kWsFileNothingUsable[] = "%1 holds no workspace settings I can use — nothing was changed.";
constexpr char kWsFileSkippedTitle[] = "Workspace import";
constexpr char kWsFileRefusedBody[] =
    "Only layout and panel settings are taken from a file; these keep their values here: %1";
constexpr char kWsFileRefusedMore[] = "%1 and %2 more";
constexpr char kWsFileLayoutsRefusedBody[] =
    "These panel layouts were not imported, because %1; they keep their values here: %2";
constexpr char kWsFileWindowStateRefusedBody[] =
    "The arrangement of the window's tool bars was not imported, because %1; it keeps its value here.";
// Keys named in the toast and in the log line; a file can hold many.
constexpr qsizetype kWsFileRefusedShown = 12;
constexpr qsizetype kWsFileRefusedLogged = 500;
constexpr char kWsFileExported[] = "Workspace exported to %1 (%2 settings)";
constexpr char kWsFileImported[] = "Workspace imported from %1 (%2 settings)";
constexpr char kWsFileSaveEntry[] = "&Save";
constexpr char kWsFileExportEntry[] = "&Export Workspace to JSON...";
constexpr char kWsFileImportEntry[] = "&Import Workspace from JSON...";
constexpr char kWsFileResetEntry[] = "&Reset to defaults";
constexpr char kWsFileResetTitle[] = "Reset Workspace";
constexpr char kWsFileResetText[] = "Discard current panel layout and restore defaults?";
constexpr char kWsFileResetOk[] = "RESET";
constexpr char kWsFileResetDone[] = "Workspace reset — restart app to see defaults";
constexpr char kWsFileWallLayoutsEntry[] = "Wall La&youts";
constexpr char kWsFileWallModeEntry[] = "Wall &Mode";

// The first `limit` keys by name, then how many more there are.
QString namedWorkspaceKeys(const QStringList& keys, qsizetype limit)
{
    // The min keeps first() within the list, which it requires. With 15 keys and a limit of 12,
    // twelve names are joined and 3 are hidden, giving "... and 3 more"; with 12 keys or fewer,
    // hidden is zero or negative and the names stand alone.
    const QString shown = keys.first(std::min(keys.size(), limit)).join(QStringLiteral(", "));
    const qsizetype hidden = keys.size() - limit;
    return hidden > 0 ? translateUtf8(kWsFileRefusedMore).arg(shown, QString::number(hidden)) : shown;
}

// The refused keys by name and the count of unreadable ones; empty when there are none.
QString workspaceImportSkippedText(const WorkspaceImportReport& report)
{
    // Each kind of refusal adds its own line. With none, the join of an empty list is an empty
    // string, which the import takes as nothing to report.
    QStringList parts;
    if (!report.refused.isEmpty())
        parts << translateUtf8(kWsFileRefusedBody).arg(namedWorkspaceKeys(report.refused, kWsFileRefusedShown));
    if (report.skippedUnreadable > 0)
        parts << workspaceUnreadableText(report.skippedUnreadable);
    // One reason covers all the refused layouts, so it is filled in once, ahead of their names.
    if (!report.refusedLayouts.isEmpty())
        parts << translateUtf8(kWsFileLayoutsRefusedBody)
                     .arg(report.layoutRefusal, namedWorkspaceKeys(report.refusedLayouts, kWsFileRefusedShown));
    if (!report.windowStateRefusal.isEmpty())
        parts << translateUtf8(kWsFileWindowStateRefusedBody).arg(report.windowStateRefusal);
    return parts.join(QLatin1Char('\n'));
}

} // namespace

// Entries appear in the order they are added here. The window is the receiver of every connection,
// so the connections end with it.
void addWorkspaceWindowEntries(MainShellWindow* win, QMenu* windowMenu)
{
    QAction* save = windowMenu->addAction(QLatin1String(kWsFileSaveEntry));
    save->setShortcut(QKeySequence::Save);
    QObject::connect(save, &QAction::triggered, win, &MainShellWindow::onSaveWorkspace);
    windowMenu->addSeparator();
    QObject::connect(windowMenu->addAction(QLatin1String(kWsFileExportEntry)), &QAction::triggered, win,
            &MainShellWindow::onExportWorkspaceJson);
    // The platform's standard Open shortcut starts an import, as its Save shortcut stores the
    // workspace; export has no shortcut.
    QAction* import = windowMenu->addAction(QLatin1String(kWsFileImportEntry));
    import->setShortcut(QKeySequence::Open);
    QObject::connect(import, &QAction::triggered, win, &MainShellWindow::onImportWorkspaceJson);
    windowMenu->addSeparator();
    // The submenu is kept on the window before the rebuild, which is given no menu of its own to
    // fill.
    win->wallLayoutsMenu = windowMenu->addMenu(QLatin1String(kWsFileWallLayoutsEntry));
    win->rebuildWallLayoutsMenu();
    win->wallModeMenu = windowMenu->addMenu(QLatin1String(kWsFileWallModeEntry));
    // This submenu is rebuilt each time it is about to open, so its entries match the state at
    // that moment. The call below fills it a first time without waiting for that.
    QObject::connect(win->wallModeMenu, &QMenu::aboutToShow, win, &MainShellWindow::rebuildWallModeMenu);
    win->rebuildWallModeMenu();
    windowMenu->addSeparator();
    QObject::connect(windowMenu->addAction(QLatin1String(kWsFileResetEntry)), &QAction::triggered, win,
            &MainShellWindow::onResetWorkspace);
}

// The commit thread writes the store; the status bar speaks once it holds the workspace.
void MainShellWindow::onSaveWorkspace()
{
    // Before the workspace is ready the request is dropped silently: no commit is started and no
    // message appears.
    if (!workspaceReady)
        return;
    saveWorkspaceInBackground(this, true, [this](bool committed) {
        const char* text = committed ? kWsFileWorkspaceSaved : kWsFileWorkspaceNotSaved;
        // The failure text holds a dash outside Latin-1, so the bytes are read as UTF-8;
        // QLatin1String would garble it.
        statusBar()->showMessage(translate(QString::fromUtf8(text)), kWorkspaceSavedMessageMs);
    });
}

void MainShellWindow::onExportWorkspaceJson()
{
    const QString caption = translate(QLatin1String(kWsFileExportTitle));
    // A prompt set in workspaceState takes the place of the file dialog and gets the caption
    // alone, without the suggested name or the filter. An empty path from either one means
    // cancelled and ends the export before anything is saved.
    const QString path = workspaceState->saveFilePrompt ? workspaceState->saveFilePrompt(caption)
                                        : QFileDialog::getSaveFileName(this, caption, QLatin1String(kWsFileWorkspaceFileName),
                                                                       translate(QLatin1String(kWsFileWorkspaceFileFilter)));
    if (path.isEmpty())
        return;
    // The commit, the read of the store and the file's write run on the commit thread, in
    // that order; the window hears once the file is on disk.
    struct Exported {
        // Starts as false, so the window reports a failure unless the file step has set it.
        bool written = false;
        int count = 0;
    };
    // Both callbacks hold this result: the commit thread fills it and the window reads it
    // afterwards. It needs no lock because the second callback runs only after the first is done.
    const auto exported = std::make_shared<Exported>();
    saveWorkspaceInBackgroundThen(
        this, true,
        [path, exported](SettingsBatch& settings) {
            const QJsonObject document = exportWorkspaceJson(settings, QString::fromLatin1(kAppVersion));
            QSaveFile file(path);
            // The chain stops at the first step that fails. QSaveFile writes to a temporary file
            // and replaces the target only on commit, so a failed open or write leaves an earlier
            // export at this path as it was. A write error returns -1, hence the test for >= 0.
            exported->written = file.open(QIODevice::WriteOnly)
                                && file.write(QJsonDocument(document).toJson(QJsonDocument::Indented)) >= 0
                                && commitSaveFile(file, "MainShellWindow::onExportWorkspaceJson");
            // Counts the entries under "keys", not the document's other members; a missing "keys"
            // counts as 0.
            exported->count = int(document.value(QStringLiteral("keys")).toObject().size());
            // Logged here because the file object, and its error text with it, is gone once this
            // callback returns.
            if (!exported->written)
                logFormat(LogLevel::Error, "workspace: export to {} failed: {}", path.toStdString(),
                          file.errorString().toStdString());
        },
        [this, path, caption, exported](bool) {
            if (!exported->written) {
                showInfoPrompt(this, caption, translateUtf8(kWsFileCannotWrite).arg(path));
                return;
            }
            // Both values go into one arg call, which fills the placeholders in a single pass.
            // With chained calls, a path such as "a%2.json" would have its own %2 replaced by the
            // count.
            statusBar()->showMessage(translate(QLatin1String(kWsFileExported)).arg(path, QString::number(exported->count)),
                                     kWorkspaceFileMessageMs);
        });
}

void MainShellWindow::onImportWorkspaceJson()
{
    const QString caption = translate(QLatin1String(kWsFileImportTitle));
    const QString path = workspaceState->openFilePrompt ? workspaceState->openFilePrompt(caption)
                                        : QFileDialog::getOpenFileName(this, caption, QString(),
                                                                       translate(QLatin1String(kWsFileWorkspaceFileFilter)));
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        showInfoPrompt(this, caption, translateUtf8(kWsFileCannotRead).arg(path));
        return;
    }
    // The size is checked before reading, so an oversized file is never loaded into memory.
    if (file.size() > kWorkspaceFileMaxBytes) {
        logFormat(LogLevel::Warn, "workspace: import of {} refused: {} bytes", path.toStdString(), file.size());
        showInfoPrompt(this, caption, translateUtf8(kWsFileTooLarge).arg(path));
        return;
    }
    // A file that grows while it is read is still cut at the limit.
    const QByteArray bytes = file.read(kWorkspaceFileMaxBytes + 1);
    file.close();
    QJsonParseError error;
    const QJsonDocument parsed = QJsonDocument::fromJson(bytes, &error);
    // One byte more than the limit was asked for, so a result of limit + 1 bytes shows the file
    // outgrew it, while exactly the limit still passes. Valid JSON whose top level is an array is
    // refused too.
    if (bytes.size() > kWorkspaceFileMaxBytes || error.error != QJsonParseError::NoError || !parsed.isObject()) {
        showInfoPrompt(this, caption, translateUtf8(kWsFileNotWorkspace));
        return;
    }
    WorkspaceImportReport report;
    // Shared and const because the commit thread applies it after this handler has returned.
    const auto import = std::make_shared<const WorkspaceImport>(decodeWorkspaceImport(parsed.object(), &report));
    const int written = int(import->incoming.size());
    // Refused settings do not stop the import: the toast and the log name them, and the rest goes
    // on. If nothing is left, the prompt below follows the toast.
    if (const QString skipped = workspaceImportSkippedText(report); !skipped.isEmpty()) {
        // The log line names up to 500 refused keys where the toast stops at 12.
        logFormat(LogLevel::Warn, "workspace: import of {} refused {} setting(s) [{}] and skipped {} unreadable",
                  path.toStdString(), report.refused.size(), namedWorkspaceKeys(report.refused, kWsFileRefusedLogged).toStdString(),
                  report.skippedUnreadable);
        ToastManager::instance().showToast(kWorkspaceFileToastWarning, translate(QLatin1String(kWsFileSkippedTitle)), skipped);
    }
    if (written <= 0) {
        showInfoPrompt(this, caption, translateUtf8(kWsFileNothingUsable).arg(path));
        return;
    }
    // Stored on the commit thread after any commit on its way; the window restores from
    // the keys once the store holds them.
    onWorkspaceStore(
        this, [import](SettingsBatch& settings) { applyWorkspaceImport(settings, *import); },
        [this, path, written] {
            // The hash dates from before the import and no longer describes the store, so it is
            // dropped before the restore runs.
            lastWorkspaceHash.clear();
            restoreWorkspace();
            statusBar()->showMessage(translate(QLatin1String(kWsFileImported)).arg(path, QString::number(written)),
                                     kWorkspaceFileMessageMs);
        });
}

// Only the stored layout goes; the running window stays as it is until the next start.
void MainShellWindow::onResetWorkspace()
{
    // Everything that changes the store sits inside the confirmation's callback, so opening the
    // prompt alone removes nothing.
    askLayoutConfirm(this, QLatin1String(kWsFileResetTitle), QLatin1String(kWsFileResetText), QLatin1String(kWsFileResetOk), [this] {
        // On the commit thread, after any commit on its way, which would otherwise write the
        // keys back; told once the store no longer holds them.
        onWorkspaceStore(
            this,
            [keys = workspaceKeysToReset()](SettingsBatch& settings) {
                // The key list was built when this callback was created, so the commit thread
                // works from its own copy without asking the window.
                for (const QString& key : keys)
                    settings.remove(key);
                // The commit markers go in the same batch as the keys, so they do not outlast the
                // workspace they belong to.
                clearWorkspaceCommitMarkers(settings);
            },
            [this] {
                // Cleared only once the keys are gone. No restore follows, which is why the
                // message asks for a restart.
                lastWorkspaceHash.clear();
                statusBar()->showMessage(translate(QString::fromUtf8(kWsFileResetDone)), kWorkspaceFileMessageMs);
            });
    });
}

} // namespace veltrane
