/*
 * Loads study plug-ins into the shared registry at start, then polls for custom studies whose
 * compute has hung. Loading takes one of two routes, a set already prepared or a full pass over
 * the program and user folders, and fills the trust store before either one registers anything.
 * Both routes report through the same callback into the window, which logs each result and keeps
 * the untrusted ones in its quarantine list. The watchdog is separate: a timer owned by the window
 * that regularly compares a health snapshot with the current time.
 */
#include "shell/MainShellWindow.h"
#include "shell/ShellMenuHelpers.h"
#include "shell/ShellMenuState.h"

#include "services/Logger.h"
#include "studies/PluginHealth.h"
#include "studies/PluginTrustStore.h"
#include "studies/StudyPluginFolder.h"
#include "studies/StudyPluginLoader.h"
#include "studies/StudyRegistry.h"
#include "ui/Translate.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QStatusBar>
#include <QTimer>

#include <optional>
#include <utility>

namespace veltrane {

namespace {

constexpr int kStudyWatchdogIntervalMs = 5000;
constexpr int kWedgedStudyMessageMs = 8000;

} // namespace

void loadStudyPluginsAtStart(MainShellWindow* win)
{
    // The callback holds the window as a bare pointer, so the window must still exist whenever a
    // loader reports.
    const auto report = [win](const QList<studies::LoadedPlugin>& results) { win->logPluginLoadResults(results); };
    studies::PluginTrustStore& trustStore = studies::pluginTrustStore();
    // The start read, hashed and copied the libraries on a worker before the window was built.
    if (std::optional<studies::PreparedStudyPlugins> prepared = studies::takePreparedStudyPlugins()) {
        // The trust list is moved out of the prepared set here; only its folders may be read after
        // this line.
        trustStore.adopt(prepared->trustFile, std::move(prepared->trusted));
        studies::loadPreparedStudyPlugins(studies::StudyRegistry::instance(), prepared->folders, report);
        return;
    }
    // A window built without that start (a mode, a test) does the same work here.
    const QString userFolder = studies::madeStudyPluginsDir();
    trustStore.setPath(QDir(userFolder).filePath(QStringLiteral("trusted.json")));
    trustStore.load();
    studies::loadStudyPluginFolders(studies::StudyRegistry::instance(), studies::programStudyPluginsDir(), userFolder,
                                    report);
}

void MainShellWindow::logPluginLoadResults(const QList<studies::LoadedPlugin>& results)
{
    for (const studies::LoadedPlugin& result : results) {
        const std::string path = result.path.toStdString();
        // The order of the tests decides the outcome: registered wins, then untrusted, and
        // whatever is left counts as rejected and carries the error text.
        if (result.registered) {
            logFormat(LogLevel::Info, "study plugin loaded: {} ({}) from {}", result.typeId.toStdString(),
                      result.displayName.toStdString(), path);
        } else if (result.untrusted) {
            logFormat(LogLevel::Info, "study plugin QUARANTINED (untrusted): {}", path);
            // Nothing here looks for duplicates, so reporting the same untrusted plug-in twice
            // stores it twice.
            quarantinedPlugins.append(result);
        } else {
            logFormat(LogLevel::Info, "study plugin REJECTED: {} — {}", path, result.error.toStdString());
        }
    }
}

void startStudyWatchdog(MainShellWindow* win)
{
    // Call this once per window: a second call would replace the pointer while the first timer,
    // still a child of the window, kept firing.
    win->menuState->studyWatchdogTimer = new QTimer(win);
    win->menuState->studyWatchdogTimer->setInterval(kStudyWatchdogIntervalMs);
    QObject::connect(win->menuState->studyWatchdogTimer, &QTimer::timeout, win, &MainShellWindow::watchCustomStudies);
    win->menuState->studyWatchdogTimer->start();
}

// The running call is left alone: the plug-in host skips a faulted study from its next
// compute on, and nothing here unloads a library or stops a thread.
void MainShellWindow::watchCustomStudies()
{
    const auto disabled =
        studies::faultWedgedStudies(studies::pluginHealthSnapshot(), QDateTime::currentMSecsSinceEpoch());
    for (const std::string& typeId : disabled) {
        logFormat(LogLevel::Warn, "custom study '{}' disabled — compute exceeded 10s (wedged)", typeId);
        // Each message replaces the one before it, so when one tick disables several studies the
        // status bar keeps the last and the log has them all.
        statusBar()->showMessage(translate(QStringLiteral("Custom study '%1' disabled — compute exceeded 10s"))
                                     .arg(QString::fromStdString(typeId)),
                                 kWedgedStudyMessageMs);
    }
}

} // namespace veltrane
