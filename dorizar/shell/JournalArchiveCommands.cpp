/*
 * Puts two journal actions into the command registry and turns their outcomes into toasts.
 * registerJournalArchiveCommands hands each id, title and action to addArchiveCommand, which wraps
 * the action in a callback that holds the window weakly. Running a command then starts an export
 * or a backup, both given toastReport to call with the result.
 */
#include "shell/JournalArchiveCommands.h"

#include "journal/JournalArchiveExport.h"
#include "journal/JournalBackup.h"
#include "shell/CommandRegistry.h"
#include "shell/MainShellWindow.h"
#include "shell/ShellPromptState.h"
#include "ui/ToastManager.h"
#include "ui/Translate.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>

#include <functional>

namespace veltrane {

namespace {

constexpr char kExportCommandId[] = "journal.archive.export";
// The ellipsis is not ASCII, so the title has to be read with fromUtf8; Latin-1 would garble it.
constexpr char kExportCommandTitle[] = "Journal: Export Archive…";
constexpr char kBackupCommandId[] = "journal.archive.backupNow";
constexpr char kBackupCommandTitle[] = "Journal: Back Up Now";
constexpr char kJournalCategory[] = "Journal";
constexpr char kExportCaption[] = "Export the journal";
constexpr char kExportProposedName[] = "veltrane-journal.zip";
constexpr char kExportFilter[] = "Journal archive (*.zip)";
constexpr char kArchiveToastTitle[] = "Journal archive";
constexpr char kArchiveWrittenText[] = "Written and verified: %1";

void toastReport(const JournalArchiveReport& report)
{
    const QString title = translate(QString::fromUtf8(kArchiveToastTitle));
    // Success shows the bare file name, so a path ending in backups/a.zip reads a.zip; a failure
    // shows the report's own error text, not translated here.
    if (report.ok)
        ToastManager::instance().showToast(ToastManager::Info, title,
                                           translate(QString::fromUtf8(kArchiveWrittenText)).arg(QFileInfo(report.path).fileName()));
    else
        ToastManager::instance().showToast(ToastManager::Error, title, report.error);
}

void exportArchive(MainShellWindow& shell)
{
    const QString caption = translate(QString::fromUtf8(kExportCaption));
    const QString proposed = QString::fromUtf8(kExportProposedName);
    const QString filter = translate(QString::fromUtf8(kExportFilter));
    // A chooser set in the prompt state takes the place of the native dialog.
    const QString path = shell.promptState->chooseActionFilePath ? shell.promptState->chooseActionFilePath(true, caption, proposed, filter)
                                                    : QFileDialog::getSaveFileName(&shell, caption, proposed, filter);
    // A cancelled dialog gives an empty path, and then nothing is exported and no toast appears.
    if (!path.isEmpty())
        exportJournalArchiveAsync(&shell, path, JournalExportOptions(), toastReport);
}

void addArchiveCommand(MainShellWindow* shell, const char* id, const char* title,
                       std::function<void(MainShellWindow&)> action)
{
    // The registry is a singleton and may outlive the window: this pointer turns null with it, and
    // the command then does nothing.
    const QPointer<MainShellWindow> self(shell);
    CommandRegistry::instance()->registerCommand({QString::fromUtf8(id), QString::fromUtf8(title),
                                                  QString::fromUtf8(kJournalCategory), QString(),
                                                  [self, action = std::move(action)] {
                                                      if (self)
                                                          action(*self);
                                                  }});
}

} // namespace

void registerJournalArchiveCommands(MainShellWindow* shell)
{
    addArchiveCommand(shell, kExportCommandId, kExportCommandTitle, exportArchive);
    addArchiveCommand(shell, kBackupCommandId, kBackupCommandTitle,
                      [](MainShellWindow&) { JournalBackup::instance().startGeneration(true, toastReport); });
}

} // namespace veltrane
