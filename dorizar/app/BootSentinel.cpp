#include "app/BootSentinel.h"

#include "services/BackendAddress.h"
#include "services/Logger.h"
#include "services/SettingsBehind.h"
#include "shell/WorkspaceBackup.h"
#include "shell/WorkspaceCommit.h"

#include <QMetaObject>
#include <QSettings>

namespace veltrane {

namespace {

// Without a committed snapshot the raw dock layout is the only copy of the workspace the
// repair is about to drop, so it goes into the backup group in the snapshot's own form.
void backUpBeforeRepair(SettingsBatch& settings, int version)
{
    const QString group = QString::fromLatin1(kWorkspaceBackupGroup);
    if (backupWorkspaceBeforeVersionChange(settings, group, version, version))
        return;
    const QVariant dockState = settings.value(kDockStateKey);
    if (dockState.isValid())
        writeWorkspaceBackup(settings, group, serializeWorkspaceSnapshot({{kDockStateKey, dockState}}), version,
                             version);
}

// The streak this launch continues: 0 after a clean previous launch.
int streakOf(const SettingsBatch& settings)
{
    if (!settings.value(kBootInProgressKey, false).toBool())
        return 0;
    return settings.value(kBootDirtyStreakKey, 0).toInt() + 1;
}

void logDirtyBoot(int streak)
{
    logFormat(LogLevel::Warn,
              "DIRTY BOOT detected (consecutive streak {}): the previous launch did not reach a live window "
              "(crash/kill during startup).",
              streak);
    if (streak == 1)
        logMessage(LogLevel::Info, "DIRTY BOOT: single interrupted boot — KEEPING the saved layout (a real crash "
                                   "loop would drop it on the next strike).");
}

// The window's own state is restored before the launch can reach a live window, and Qt
// restores it without bounds: one that may have held the last launch up goes at once.
bool dropsWindowState(const SettingsBatch& settings, int streak)
{
    if (streak == 0 || !settings.contains(QLatin1String(kMainStateKey)))
        return false;
    logMessage(LogLevel::Warn, "DIRTY BOOT: the previous launch did not finish its restore — dropped the saved "
                               "window state (tool bars) so this start cannot hang on it again.");
    return true;
}

} // namespace

int readBootSentinel(SettingsBatch& settings)
{
    const int streak = streakOf(settings);
    if (streak > 0)
        settings.setValue(kBootDirtyStreakKey, streak);
    settings.setValue(kBootInProgressKey, true);
    settings.sync();
    return streak;
}

void clearBootSentinel(SettingsBatch& settings)
{
    settings.remove(kBootInProgressKey);
    settings.remove(kBootDirtyStreakKey);
    settings.sync();
}

int guardAgainstCrashLoop(SettingsBatch& settings)
{
    const int streak = readBootSentinel(settings);
    if (streak == 0)
        return 0;
    logDirtyBoot(streak);
    if (dropsWindowState(settings, streak)) {
        settings.remove(QLatin1String(kMainStateKey));
        settings.sync();
    }
    if (streak == 1)
        return streak;
    backUpBeforeRepair(settings, settings.value(kWorkspaceVersionKey, 0).toInt());
    settings.remove(kDockStateKey);
    settings.sync();
    logMessage(LogLevel::Warn,
               "DIRTY BOOT self-heal: crash loop confirmed — backed up then dropped the saved dock layout so we "
               "start clean instead of re-crashing on the same blob.");
    return streak;
}

int guardAgainstCrashLoopBehind(QObject* context, std::function<void()> marked)
{
    SettingsBatch settings;
    const int streak = streakOf(settings);
    // A crash loop is repaired before anything is built, however long the disk takes.
    if (streak > 1) {
        guardAgainstCrashLoop(settings);
        QMetaObject::invokeMethod(context, std::move(marked), Qt::QueuedConnection);
        return streak;
    }
    if (streak == 1)
        logDirtyBoot(streak);
    QList<SettingChange> changes{{QLatin1String(kBootInProgressKey), true}};
    if (streak == 1)
        changes.append({QLatin1String(kBootDirtyStreakKey), streak});
    if (dropsWindowState(settings, streak))
        changes.append({QLatin1String(kMainStateKey), {}});
    writeSettingsBehind(std::move(changes), [context, marked = std::move(marked)](bool) {
        QMetaObject::invokeMethod(context, marked, Qt::QueuedConnection);
    });
    return streak;
}

void markCleanBootBehind()
{
    writeSettingsBehind({{QLatin1String(kBootInProgressKey), {}},
                         {QLatin1String(kBootDirtyStreakKey), {}},
                         {QLatin1String(kBootPhaseKey), QStringLiteral("live")}},
                        [](bool written) {
                            if (written)
                                logMessage(LogLevel::Info, "clean boot: dirty-boot sentinel cleared");
                        });
}

void markCleanBoot(SettingsBatch& settings)
{
    clearBootSentinel(settings);
    settings.setValue(kBootPhaseKey, QStringLiteral("live"));
    settings.sync();
    logMessage(LogLevel::Info, "clean boot: dirty-boot sentinel cleared");
}

} // namespace veltrane
