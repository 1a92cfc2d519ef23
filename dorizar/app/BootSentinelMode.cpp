/*
 * Runs the sentinel functions in sequence on one INI file and counts the results that differ from
 * the expected streaks. A crash is played by simply not calling clearBootSentinel before the next
 * boot(), so each check depends on the keys the previous one left, and their order matters. The
 * mode entry supplies the scratch path and passes the failure count back.
 */
#include "app/BootSentinelMode.h"

#include "app/BootSentinel.h"
#include "selftest/CheckReporter.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <memory>

namespace veltrane {

namespace {

// One launch's view of the store: the file read again, as a new launch reads it.
std::unique_ptr<SettingsBatch> boot(const QString& path)
{
    reopenSettingsStore(path);
    return std::make_unique<SettingsBatch>(path);
}

} // namespace

int runBootSentinelChecks(const QString& path, std::FILE* out)
{
    reopenSettingsStore(path);
    QFile::remove(path);
    CheckReporter bootsentinelCheck(QStringLiteral("bootsentinel"), out);
    {
        const auto first = boot(path);
        bootsentinelCheck.check(readBootSentinel(*first) == 0, QStringLiteral("first-boot-streak-0"));
        bootsentinelCheck.check(first->value(QLatin1String(kBootInProgressKey)).toBool(),
                                QStringLiteral("flag-armed-and-persisted"));
    }
    // The first boot left the in-progress flag set and stored no streak, so this read gives 0 + 1
    // = 1 and saves it; the next one gives 1 + 1 = 2.
    bootsentinelCheck.check(readBootSentinel(*boot(path)) == 1, QStringLiteral("crash-then-next-boot-streak-1"));
    bootsentinelCheck.check(readBootSentinel(*boot(path)) == 2, QStringLiteral("second-consecutive-streak-2"));
    {
        // Clears without reading the sentinel first, so both keys left by the streak of 2 are
        // there to be removed.
        const auto clean = boot(path);
        clearBootSentinel(*clean);
        bootsentinelCheck.check(!clean->value(QLatin1String(kBootInProgressKey), false).toBool(),
                                QStringLiteral("clean-boot-clears-flag"));
        bootsentinelCheck.check(clean->value(QLatin1String(kBootDirtyStreakKey), 0).toInt() == 0,
                                QStringLiteral("clean-boot-resets-streak"));
    }
    bootsentinelCheck.check(readBootSentinel(*boot(path)) == 0, QStringLiteral("clean-then-next-boot-streak-0"));
    reopenSettingsStore(path);
    QFile::remove(path);

    const int failures = bootsentinelCheck.failures();
    std::fprintf(out, "bootsentinel: %s (%d failure(s))\n", failures == 0 ? "ALL PASS" : "FAILED", failures);
    std::fflush(out);
    return failures;
}

int runBootSentinelMode(std::FILE* out)
{
    // A folder of our own under the temporary folder: a fixed name there could be planted.
    QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/veltrane-bootsentinel-XXXXXX"));
    // Returns 1, as a failed check would, so a run that tested nothing does not count as a pass.
    if (!folder.isValid()) {
        std::fprintf(out, "bootsentinel: FAIL cannot create scratch dir\n");
        return 1;
    }
    return runBootSentinelChecks(QDir(folder.path()).filePath(QString::fromLatin1(kBootSentinelTestFile)), out);
}

} // namespace veltrane
