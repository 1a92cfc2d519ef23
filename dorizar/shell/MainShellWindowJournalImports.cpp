// The journal's imports and entry reached from its menu: a broker export file picked by
// hand, a trade typed in, and the watched folder that imports new export files as they land.
#include "shell/MainShellWindow.h"

#include "journal/AddTradeDialog.h"
#include "journal/WatchedFolderImport.h"
#include "ui/Translate.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>

namespace veltrane {

namespace {

constexpr char kImportFillsTitle[] = "Import Fills";
constexpr char kImportFillsFilter[] = "Broker exports (*.csv *.txt);;All files (*)";
constexpr char kImportFillsDone[] =
    "%1 (%2): %3 fill(s) imported, %4 duplicate(s) skipped, %5 round trip(s) added to the journal.";
constexpr char kImportFillsLeftOpen[] =
    "%1 position(s) the export leaves open were not booked; an export that also holds their close brings them in.";
constexpr char kImportFillsSkippedRows[] = "%1 row(s) were not fills; %2 fill row(s) could not be read.";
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

QString importFillsReport(const QString& path, const ExportFileImportResult& result)
{
    if (!result.recognised)
        return result.refusal;
    const FillImportSummary& s = result.summary;
    QString text = translate(QString::fromUtf8(kImportFillsDone))
                       .arg(QFileInfo(path).fileName(), result.formatId, QString::number(s.applied),
                            QString::number(s.duplicates), QString::number(s.roundTrips));
    if (s.openPositions > 0)
        text += QLatin1Char(' ') + translate(QString::fromUtf8(kImportFillsLeftOpen)).arg(s.openPositions);
    if (result.filtered > 0 || result.bad > 0)
        text += QLatin1Char(' ') + translate(QString::fromUtf8(kImportFillsSkippedRows)).arg(result.filtered).arg(result.bad);
    return text;
}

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
    const QString caption = translate(QString::fromLatin1(kImportFillsTitle));
    const QString path = openFilePrompt ? openFilePrompt(caption)
                                        : QFileDialog::getOpenFileName(this, caption, QString(),
                                                                       translate(QString::fromLatin1(kImportFillsFilter)));
    if (path.isEmpty())
        return;
    const ExportFileImportResult result = WatchedFolderImport::instance().importBrokerExportFile(path);
    showInfoPrompt(caption, importFillsReport(path, result));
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
