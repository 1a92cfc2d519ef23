// The journal's imports and entry reached from its menu: a broker export file picked by
// hand, a trade typed in, and the watched folder that imports new export files as they land.
#include "shell/MainShellWindow.h"

#include "journal/AddTradeDialog.h"
#include "journal/CsvImportDialog.h"
#include "journal/WatchedFolderImport.h"
#include "ui/Translate.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>

namespace veltrane {

namespace {

constexpr char kAutoImportTitle[] = "Auto-Import Folder";
constexpr char kAutoImportWatching[] = "Auto-importing new export files from:\n%1";
constexpr char kAutoImportInfo[] = "Files that match a known broker export are journaled the moment they land. "
                                   "Re-importing the same file never double-counts a trade.";
constexpr char kAutoImportChange[] = "Change…";
constexpr char kAutoImportStop[] = "Stop";
constexpr char kAutoImportChoose[] = "Choose a folder to auto-import";
constexpr char kAutoImportStopped[] = "Auto-import stopped.";
constexpr char kAutoImportStarted[] = "Auto-importing new export files from %1";
constexpr int kAutoImportMessageMs = 6000;

enum AutoImportChoice { AutoImportCancel = 0, AutoImportChange = 1, AutoImportStop = 2 };

// One modeless dialog of its kind at a time: a visible one is raised, otherwise a new one
// is made that deletes itself when it closes.
template <typename Dialog>
void raiseOrOpenJournalDialog(QPointer<Dialog>& slot, QWidget* parent)
{
    if (slot && slot->isVisible()) {
        slot->raise();
        slot->activateWindow();
        return;
    }
    auto* dialog = new Dialog(parent);
    dialog->setWindowModality(Qt::NonModal);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    slot = dialog;
    dialog->show();
}

} // namespace

void MainShellWindow::showAddTradeDialog()
{
    static QPointer<AddTradeDialog> openDialog;
    raiseOrOpenJournalDialog(openDialog, this);
}

void MainShellWindow::onImportFillsFile()
{
    static QPointer<CsvImportDialog> openDialog;
    raiseOrOpenJournalDialog(openDialog, this);
}

void MainShellWindow::onWatchImportFolder()
{
    WatchedFolderImport& importer = WatchedFolderImport::instance();
    const QString current = importer.folder();
    if (!current.isEmpty()) {
        int choice = AutoImportCancel;
        if (autoImportChoicePrompt) {
            choice = autoImportChoicePrompt(current);
        } else {
            QMessageBox box(this);
            box.setWindowTitle(translate(QString::fromLatin1(kAutoImportTitle)));
            box.setText(translate(QString::fromLatin1(kAutoImportWatching)).arg(current));
            box.setInformativeText(translate(QString::fromLatin1(kAutoImportInfo)));
            QPushButton* change = box.addButton(translate(QString::fromUtf8(kAutoImportChange)), QMessageBox::AcceptRole);
            QPushButton* stop = box.addButton(translate(QString::fromLatin1(kAutoImportStop)), QMessageBox::DestructiveRole);
            box.addButton(QMessageBox::Cancel);
            box.exec();
            choice = box.clickedButton() == change ? AutoImportChange
                     : box.clickedButton() == stop ? AutoImportStop
                                                   : AutoImportCancel;
        }
        if (choice == AutoImportStop) {
            importer.setFolder(QString());
            statusBar()->showMessage(translate(QString::fromLatin1(kAutoImportStopped)), kAutoImportMessageMs);
            return;
        }
        if (choice != AutoImportChange)
            return;
    }
    const QString caption = translate(QString::fromLatin1(kAutoImportChoose));
    const QString chosen = folderPrompt ? folderPrompt(caption, current)
                                        : QFileDialog::getExistingDirectory(this, caption, current);
    if (chosen.isEmpty())
        return;
    importer.setFolder(chosen);
    statusBar()->showMessage(translate(QString::fromLatin1(kAutoImportStarted)).arg(chosen), kAutoImportMessageMs);
}

} // namespace veltrane
