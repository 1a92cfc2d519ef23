#include "shell/MainShellWindow.h"
#include "shell/ShellPromptState.h"
#include "shell/ShellMenuHelpers.h"
#include "shell/ShellWorkspaceSave.h"

#include "services/AppVersion.h"
#include "services/Logger.h"
#include "services/SettingsBehind.h"
#include "services/UpdateChecker.h"
#include "services/WinShell.h"
#include "ui/ApplicationStyle.h"
#include "ui/Prompt.h"
#include "ui/ToastManager.h"
#include "ui/Translate.h"

#include <QAction>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <QUrl>

namespace veltrane {

namespace {

constexpr char kLastSeenVersionKey[] = "app/lastSeenVersion";
constexpr int kAutomaticUpdateCheckDelayMs = 8000;
constexpr int kUpdateProgressMinimumWidth = 430;
constexpr char kDevVersionMarker[] = "dev";
constexpr char kUnversionedBuild[] = "0.0.0";

constexpr char kCheckForUpdatesText[] = "Check for &Updates...";
constexpr char kRollBackToText[] = "Roll Back to %1";
constexpr char kRollBackToPreviousText[] = "Roll Back to Previous Build";
constexpr char kUpdatedToTitle[] = "Updated to %1";
constexpr char kSeeChangelogText[] = "See the changelog for what changed.";
constexpr char kUpToDateTitle[] = "Up to date";
constexpr char kUpToDateText[] = "You're on the latest version (%1).";
constexpr char kCheckFailedTitle[] = "Update check failed";
constexpr char kCheckFailedText[] = "Couldn't check for updates.\n\n%1";
constexpr char kUpdateAvailableTitle[] = "Update available";
constexpr char kUpdateAvailableText[] = "Veltrane Dorizar %1 is available.";
constexpr char kRequiredUpdatePrefix[] = "This is a required update.\n\n";
constexpr char kDownloadButton[] = "Download";
constexpr char kQuitButton[] = "Quit";
constexpr char kLaterButton[] = "Later";
constexpr char kDownloadingLabel[] = "Downloading %1 — SHA-256 verified before install.";
constexpr char kUpdatingTitle[] = "Updating Veltrane Dorizar";
constexpr char kUpdateFailedTitle[] = "Update failed";
constexpr char kRollBackTitle[] = "Roll back";
constexpr char kRollBackConfirmText[] =
    "Go back to %1 and restart now?\n\nYour layout and journal are untouched. You can update again whenever you want.";
constexpr char kPreviousBuildLabel[] = "the previous build";
constexpr char kRollBackFailedTitle[] = "Roll back failed";
constexpr char kCouldNotRollBackText[] = "Couldn't roll back.";
constexpr char kUpdateProgressStyle[] =
    "QProgressBar{background:#0a0a0c;border:1px solid #2a2a32;border-radius:0;min-height:14px;text-align:center;"
    "color:#f0f0f0;font-size:10px;}QProgressBar::chunk{background:#ff6b35;}QLabel{color:#a0a5aa;font-size:11px;"
    "padding:4px 2px;}";

QString updateUtf8(const char* text)
{
    return QString::fromUtf8(text);
}

// Opens the offer and returns: the ladders trade on while it waits. `answered(true)` once
// "Download" was pressed, false for the other button, nothing when the window is gone first.
void openUpdateOfferBox(QWidget* parent, const UpdateInfo& info, std::function<void(bool download)> answered)
{
    auto* box = new QMessageBox(parent);
    box->setObjectName(QStringLiteral("updateOfferBox"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(updateUtf8(kUpdateAvailableTitle));
    box->setIcon(QMessageBox::Information);
    box->setText(translate(updateUtf8(kUpdateAvailableText)).arg(info.version));
    const QString notes = info.notes.trimmed();
    const QString details = info.mandatory ? updateUtf8(kRequiredUpdatePrefix) + notes : notes;
    if (!details.isEmpty())
        box->setInformativeText(details);
    QPushButton* download = box->addButton(updateUtf8(kDownloadButton), QMessageBox::AcceptRole);
    box->addButton(updateUtf8(info.mandatory ? kQuitButton : kLaterButton), QMessageBox::RejectRole);
    box->setDefaultButton(download);
    // A click, never the box's deletion with its window.
    QObject::connect(box, &QMessageBox::buttonClicked, box,
                     [download, answered = std::move(answered)](QAbstractButton* clicked) { answered(clicked == download); });
    box->open();
}

// A development or unversioned build never asks on its own; Help still can.
bool automaticUpdateChecksAllowed()
{
    if (selfUpdateDisabled()) {
        logMessage(LogLevel::Info, "update check: automatic checks disabled by VELTRANE_NO_SELF_UPDATE (Help > Check "
                                   "for Updates still available)");
        return false;
    }
    const QString version = QString::fromLatin1(kAppVersion);
    return !version.contains(QLatin1String(kDevVersionMarker)) && version != QLatin1String(kUnversionedBuild);
}

} // namespace

namespace {

void startUpdateDownload(MainShellWindow* win, const UpdateInfo& info);

} // namespace

void showInfoPrompt(MainShellWindow* win, const QString& title, const QString& text)
{
    if (win->promptState->infoPrompt)
        win->promptState->infoPrompt(title, text);
    else
        prompt::info(win, title, text);
}

void showUpdatedNotice()
{
    const QString version = QString::fromLatin1(kAppVersion);
    // Written by the settings writer, read through settingValue, which sees it on its way.
    const QString lastSeen = settingValue(QLatin1String(kLastSeenVersionKey)).toString();
    QList<SettingChange> seen;
    if (!lastSeen.isEmpty() && lastSeen != version) {
        const QString notes = settingValue(QLatin1String(kUpdatePendingNotesKey)).toString().trimmed();
        const bool notesAreOurs = settingValue(QLatin1String(kUpdatePendingNotesVersionKey)).toString() == version;
        const QString body = !notes.isEmpty() && notesAreOurs ? notes : translate(updateUtf8(kSeeChangelogText));
        ToastManager::instance().showToast(ToastManager::Info, translate(updateUtf8(kUpdatedToTitle)).arg(version), body);
        seen.append({QLatin1String(kUpdatePendingNotesKey), {}});
        seen.append({QLatin1String(kUpdatePendingNotesVersionKey), {}});
    }
    if (lastSeen != version)
        seen.append({QLatin1String(kLastSeenVersionKey), version});
    writeSettingsBehind(std::move(seen));
}

void buildUpdateEntries(MainShellWindow* win, QMenu* helpMenu)
{
    showUpdatedNotice();
    if (!win->updateChecker) {
        win->updateChecker = new UpdateChecker(QString::fromLatin1(kAppVersion), win);
        QObject::connect(win->updateChecker, &UpdateChecker::aboutToApplyUpdate, win, [win] {
            logFormat(LogLevel::Info, "update: flushing workspace before relaunch");
            // The relaunch follows the quit, whose save waits for this commit to land.
            saveWorkspaceInBackground(win, true, [](bool) {});
        });
        // The taskbar's bar follows every download, whoever started it.
        QObject::connect(win->updateChecker, &UpdateChecker::aboutToApplyUpdate, win, [] { WinShell::instance().setProgress(-1); });
        QObject::connect(win->updateChecker, &UpdateChecker::downloadProgress, win, [](qint64 received, qint64 total) {
            if (total > 0)
                WinShell::instance().setProgress(double(received) / double(total));
        });
        QObject::connect(win->updateChecker, &UpdateChecker::applyFailed, win, [] { WinShell::instance().setProgress(-1); });
        QObject::connect(win->updateChecker, &UpdateChecker::updateAvailable, win, &MainShellWindow::offerUpdate);
        QObject::connect(win->updateChecker, &UpdateChecker::upToDate, win, [win](const QString& version) {
            showInfoPrompt(win, translate(updateUtf8(kUpToDateTitle)), translate(updateUtf8(kUpToDateText)).arg(version));
        });
        QObject::connect(win->updateChecker, &UpdateChecker::checkFailed, win, [win](const TraderText& reason) {
            showInfoPrompt(win, translate(updateUtf8(kCheckFailedTitle)),
                           translate(updateUtf8(kCheckFailedText)).arg(reason.filled(translate)));
        });
    }
    QAction* check = helpMenu->addAction(updateUtf8(kCheckForUpdatesText));
    check->setObjectName(QStringLiteral("checkForUpdatesAction"));
    QObject::connect(check, &QAction::triggered, win, [win] {
        if (win->updateChecker)
            win->updateChecker->checkForUpdates(false);
    });
    if (UpdateChecker::rollbackAvailable()) {
        const QString previous = UpdateChecker::rollbackVersion();
        const QString label = previous.isEmpty() ? translate(updateUtf8(kRollBackToPreviousText))
                                                 : translate(updateUtf8(kRollBackToText)).arg(previous);
        QAction* rollBack = helpMenu->addAction(label);
        rollBack->setProperty("i18nDynamic", true);
        QObject::connect(rollBack, &QAction::triggered, win, [win, previous] { win->confirmRollback(previous); });
    }
    if (automaticUpdateChecksAllowed()) {
        // A named child rather than a bare single shot, so the schedule can be inspected.
        auto* automatic = new QTimer(win);
        automatic->setObjectName(QStringLiteral("automaticUpdateCheckTimer"));
        automatic->setSingleShot(true);
        automatic->setInterval(kAutomaticUpdateCheckDelayMs);
        QObject::connect(automatic, &QTimer::timeout, win, [win, automatic] {
            automatic->deleteLater();
            if (win->updateChecker)
                win->updateChecker->checkForUpdates(true);
        });
        automatic->start();
    }
}

void MainShellWindow::offerUpdate(const UpdateInfo& info)
{
    if (!info.mandatory && info.version == lastOfferedUpdateVersion) {
        logFormat(LogLevel::Info, "update {} already offered this session — not re-prompting", info.version.toStdString());
        return;
    }
    lastOfferedUpdateVersion = info.version;
    if (promptState->updateOfferPrompt) {
        answerUpdateOffer(info, promptState->updateOfferPrompt(info));
        return;
    }
    openUpdateOfferBox(this, info, [this, info](bool download) { answerUpdateOffer(info, download); });
}

void MainShellWindow::answerUpdateOffer(const UpdateInfo& info, bool download)
{
    if (download && !info.url.isEmpty()) {
        // Nothing is installed in place without a checksum: the browser fetches it instead.
        if (info.sha256.trimmed().isEmpty()) {
            openDesktopUrl(this, QUrl(info.url));
            return;
        }
        startUpdateDownload(this, info);
        return;
    }
    if (info.mandatory)
        close();
}

namespace {

void startUpdateDownload(MainShellWindow* win, const UpdateInfo& info)
{
    auto* progress = new QProgressDialog(updateUtf8(kDownloadingLabel).arg(info.version), QString(), 0, 100, win);
    progress->setObjectName(QStringLiteral("updateProgressDialog"));
    progress->setWindowTitle(translate(updateUtf8(kUpdatingTitle)));
    progress->setWindowModality(Qt::WindowModal);
    progress->setMinimumDuration(0);
    progress->setAutoClose(false);
    progress->setAutoReset(false);
    progress->setMinimumWidth(kUpdateProgressMinimumWidth);
    progress->setStyleSheet(dialogStyleSheet() + QLatin1String(kUpdateProgressStyle));
    // The dialog's own setValue runs the event loop while it is modal: the bar is moved instead.
    auto* bar = new QProgressBar(progress);
    bar->setRange(0, 100);
    progress->setBar(bar);
    bar->setValue(0);
    progress->show();
    QObject::connect(win->updateChecker, &UpdateChecker::downloadProgress, bar, [bar](qint64 received, qint64 total) {
        if (total <= 0)
            return;
        bar->setValue(static_cast<int>(received * 100 / total));
    });
    QObject::connect(win->updateChecker, &UpdateChecker::updateStatus, progress,
                     [progress](const TraderText& message) { progress->setLabelText(message.filled(translate)); });
    QObject::connect(win->updateChecker, &UpdateChecker::applyFailed, progress, [win, progress](const TraderText& message) {
        progress->close();
        progress->deleteLater();
        showInfoPrompt(win, translate(updateUtf8(kUpdateFailedTitle)), message.filled(translate));
    });
    win->updateChecker->downloadAndApply(info);
}

} // namespace

void MainShellWindow::confirmRollback(const QString& previousVersion)
{
    if (!updateChecker)
        return;
    const QString label = previousVersion.isEmpty() ? updateUtf8(kPreviousBuildLabel) : previousVersion;
    const QString title = translate(updateUtf8(kRollBackTitle));
    const QString text = translate(updateUtf8(kRollBackConfirmText)).arg(label);
    const auto answered = [this](bool confirmed) {
        if (!confirmed || !updateChecker)
            return;
        updateChecker->rollbackToPrevious([this](const TraderText& error) {
            showInfoPrompt(this, translate(updateUtf8(kRollBackFailedTitle)),
                           error.isEmpty() ? updateUtf8(kCouldNotRollBackText) : error.filled(translate));
        });
    };
    if (promptState->confirmPrompt) {
        answered(promptState->confirmPrompt(title, text, QString()));
        return;
    }
    // Asked without a nested loop; the dialog is the window's, so its answer never outlives it.
    prompt::ask(this, title, text, answered);
}

} // namespace veltrane
