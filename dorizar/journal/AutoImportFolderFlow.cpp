/*
 * Asks the user what to do with the watched import folder and applies the answer to the shared
 * WatchedFolderImport, which holds the folder between calls. With no folder set the flow goes
 * straight to the chooser; otherwise a choice box comes first, and only "change" leads on to the
 * chooser. Backing out of either question leaves the importer untouched and returns an empty
 * string.
 */
#include "journal/AutoImportFolderFlow.h"

#include "journal/WatchedFolderImport.h"
#include "ui/Translate.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace veltrane {
namespace {

constexpr char kAutoImportTitle[] = "Auto-Import Folder";
constexpr char kAutoImportWatching[] = "Auto-importing new export files from:\n%1";
constexpr char kAutoImportInfo[] = "Files that match a known broker export are journaled the moment they land. "
                                   "Re-importing the same file never double-counts a trade.";
// Holds a non-ASCII ellipsis, so it is read with fromUtf8 where the plain labels use fromLatin1.
constexpr char kAutoImportChange[] = "Change…";
constexpr char kAutoImportStop[] = "Stop";
constexpr char kAutoImportChoose[] = "Choose a folder to auto-import";
constexpr char kAutoImportStopped[] = "Auto-import stopped.";
constexpr char kAutoImportStarted[] = "Auto-importing new export files from %1";
constexpr char kAutoImportActiveTip[] = "Auto-importing from %1";
constexpr char kAutoImportIdleTip[] = "Watch a folder and auto-import broker export files as they land (re-importing "
                                      "the same file never double-counts).";

int askAutoImportChoice(QWidget* parent, const QString& folder)
{
    QMessageBox box(parent);
    box.setWindowTitle(translate(QString::fromLatin1(kAutoImportTitle)));
    // Translated before the folder is filled in: the lookup needs the fixed sentence with its %1,
    // not one that differs for each path.
    box.setText(translate(QString::fromLatin1(kAutoImportWatching)).arg(folder));
    box.setInformativeText(translate(QString::fromLatin1(kAutoImportInfo)));
    QPushButton* change = box.addButton(translate(QString::fromUtf8(kAutoImportChange)), QMessageBox::AcceptRole);
    QPushButton* stop = box.addButton(translate(QString::fromLatin1(kAutoImportStop)), QMessageBox::DestructiveRole);
    box.addButton(QMessageBox::Cancel);
    box.exec();
    // The box is compared by button, so anything other than Change or Stop, Escape included,
    // counts as cancel.
    return box.clickedButton() == change ? AutoImportChange
           : box.clickedButton() == stop ? AutoImportStop
                                         : AutoImportCancel;
}

} // namespace

QString runAutoImportFolderFlow(QWidget* parent, const AutoImportPrompts& prompts)
{
    WatchedFolderImport& importer = WatchedFolderImport::instance();
    const QString current = importer.folder();
    if (!current.isEmpty()) {
        // A prompt that is set replaces the real box, so the flow can run without a modal window.
        const int choice = prompts.choice ? prompts.choice(current) : askAutoImportChoice(parent, current);
        if (choice == AutoImportStop) {
            // An empty folder is how the importer is told to stop watching.
            importer.setFolder(QString());
            return translate(QString::fromLatin1(kAutoImportStopped));
        }
        if (choice != AutoImportChange)
            return {};
    }
    const QString caption = translate(QString::fromLatin1(kAutoImportChoose));
    const QString chosen = prompts.folder ? prompts.folder(caption, current)
                                          : QFileDialog::getExistingDirectory(parent, caption, current);
    // Cancelling here after "Change" keeps the old folder watched, because nothing has been set
    // yet.
    if (chosen.isEmpty())
        return {};
    importer.setFolder(chosen);
    // The path is read back from the importer, so the message names the folder it now holds.
    return translate(QString::fromLatin1(kAutoImportStarted)).arg(importer.folder());
}

QString autoImportTooltip()
{
    const WatchedFolderImport& importer = WatchedFolderImport::instance();
    if (importer.isActive())
        return translate(QString::fromLatin1(kAutoImportActiveTip)).arg(importer.folder());
    return QString::fromLatin1(kAutoImportIdleTip);
}

} // namespace veltrane
