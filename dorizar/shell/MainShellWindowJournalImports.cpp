// The journal's imports and entry reached from its menu: a broker export file picked by
// hand, a trade typed in, and the watched folder that imports new export files as they land.
#include "shell/MainShellWindow.h"
#include "shell/ShellPromptState.h"
#include "shell/ShellMenuHelpers.h"

#include "journal/AddTradeDialog.h"
#include "journal/AutoImportFolderFlow.h"
#include "journal/CsvImportDialog.h"
#include "journal/RaiseOrOpenDialog.h"

#include <QStatusBar>

namespace veltrane {

namespace {

constexpr int kAutoImportMessageMs = 6000;

} // namespace

void showAddTradeDialog(MainShellWindow* win)
{
    static QPointer<AddTradeDialog> openDialog;
    raiseOrOpenDialog(openDialog, win);
}

void onImportFillsFile(MainShellWindow* win)
{
    static QPointer<CsvImportDialog> openDialog;
    raiseOrOpenDialog(openDialog, win);
}

void onWatchImportFolder(MainShellWindow* win)
{
    const QString told = runAutoImportFolderFlow(win, {win->promptState->autoImportChoicePrompt, win->promptState->folderPrompt});
    if (!told.isEmpty())
        win->statusBar()->showMessage(told, kAutoImportMessageMs);
}

} // namespace veltrane
