// The journal's imports and entry reached from its menu: a broker export file picked by
// hand, a trade typed in, and the watched folder that imports new export files as they land.
#include "shell/MainShellWindow.h"
#include "shell/ShellPromptState.h"

#include "journal/AddTradeDialog.h"
#include "journal/AutoImportFolderFlow.h"
#include "journal/CsvImportDialog.h"
#include "journal/RaiseOrOpenDialog.h"

#include <QStatusBar>

namespace veltrane {

namespace {

constexpr int kAutoImportMessageMs = 6000;

} // namespace

void MainShellWindow::showAddTradeDialog()
{
    static QPointer<AddTradeDialog> openDialog;
    raiseOrOpenDialog(openDialog, this);
}

void MainShellWindow::onImportFillsFile()
{
    static QPointer<CsvImportDialog> openDialog;
    raiseOrOpenDialog(openDialog, this);
}

void MainShellWindow::onWatchImportFolder()
{
    const QString told = runAutoImportFolderFlow(this, {promptState->autoImportChoicePrompt, promptState->folderPrompt});
    if (!told.isEmpty())
        statusBar()->showMessage(told, kAutoImportMessageMs);
}

} // namespace veltrane
