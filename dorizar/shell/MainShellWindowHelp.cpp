#include "shell/MainShellWindow.h"

#include "services/CrashLogger.h"
#include "shell/DataSourcesDialog.h"
#include "shell/ShellHelpers.h"
#include "shell/ShellPromptState.h"
#include "shell/ShellMenuHelpers.h"
#include "ui/Translate.h"

#include <QDesktopServices>
#include <QDir>
#include <QUrl>

namespace veltrane {

namespace {

constexpr char kCrashFolderFailedText[] = "Could not open crash log folder: %1";
constexpr int kCrashFolderFailedMessageMs = 6000;

} // namespace

bool openDesktopUrl(MainShellWindow* win, const QUrl& url)
{
    return win->promptState->urlOpener ? win->promptState->urlOpener(url) : QDesktopServices::openUrl(url);
}

void MainShellWindow::openCrashLogFolder()
{
    const QString folder = crashLogDir();
    // Without a data folder there is nothing to show; the file manager is not asked for "".
    const bool opened = !folder.isEmpty() && QDir().mkpath(folder) && openDesktopUrl(this, QUrl::fromLocalFile(folder));
    if (!opened)
        showStatus(*this, translate(QString::fromLatin1(kCrashFolderFailedText)).arg(folder),
                   kCrashFolderFailedMessageMs);
}

void openDataSources(MainShellWindow* win)
{
    DataSourcesDialog dialog(win);
    dialog.setModal(true);
    dialog.exec();
}

} // namespace veltrane
