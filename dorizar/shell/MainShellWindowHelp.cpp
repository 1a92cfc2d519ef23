#include "shell/MainShellWindow.h"

#include "services/CrashLogger.h"
#include "services/FileWriteBehind.h"
#include "shell/DataSourcesDialog.h"
#include "shell/ShellHelpers.h"
#include "shell/ShellMenuHelpers.h"
#include "shell/ShellPromptState.h"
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
    const auto failed = [this, folder] {
        showStatus(*this, translate(QString::fromLatin1(kCrashFolderFailedText)).arg(folder),
                   kCrashFolderFailedMessageMs);
    };
    // Without a data folder there is nothing to show; the file manager is not asked for "".
    if (folder.isEmpty()) {
        failed();
        return;
    }
    // Made on the file writer; the file manager is asked once the folder is there.
    fileWorkBehind(
        this, [folder] { return QDir().mkpath(folder) ? QString() : QStringLiteral("not made"); },
        [this, folder, failed](const QString& error) {
            if (!error.isEmpty() || !openDesktopUrl(this, QUrl::fromLocalFile(folder)))
                failed();
        });
}

void openDataSources(MainShellWindow* win)
{
    auto* dialog = new DataSourcesDialog(win);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

} // namespace veltrane
