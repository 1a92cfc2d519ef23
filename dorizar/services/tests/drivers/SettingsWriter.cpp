// A stand-in for the terminal's use of its settings, for the tests that kill it mid-write.
//   write: lands a change in the settings store without end, through the settings writer,
//          until it is killed; "landed <n>" once the file holds count n;
//   start: what a start-up after a kill does: sweeps what the killed run left, prints each
//          name the sweep left beside the store ("left <name>") and the count the store
//          holds ("count <n>"), then lands one change.
#include "services/Logger.h"
#include "services/SettingsBehind.h"
#include "services/SettingsLocks.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include <cstdio>
#include <cstring>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Veltrane Zorevav"));
    QCoreApplication::setApplicationName(QStringLiteral("Veltrane Dorizar"));
    const char* role = argc > 1 ? argv[1] : "";

    if (std::strcmp(role, "write") == 0) {
        std::puts("writing");
        std::fflush(stdout);
        for (qint64 n = 0;; ++n) {
            veltrane::SettingsBatch settings;
            settings.setValue(QStringLiteral("writer/count"), n);
            settings.setValue(QStringLiteral("writer/padding"), QString(256, QLatin1Char('x')));
            if (settings.syncNow()) {
                std::printf("landed %lld\n", static_cast<long long>(n));
                std::fflush(stdout);
            }
        }
    }
    if (std::strcmp(role, "start") == 0) {
        veltrane::initLogging();
        veltrane::sweepSettingsLeftovers(veltrane::settingsFolders());
        const QFileInfo store(veltrane::settingsStoreFileName());
        for (const QString& name : store.absoluteDir().entryList(QDir::Files | QDir::Hidden))
            if (name != store.fileName())
                std::printf("left %s\n", qPrintable(name));
        std::printf("count %lld\n", veltrane::settingValue(QStringLiteral("writer/count"), -1).toLongLong());
        std::fflush(stdout);
        veltrane::SettingsBatch settings;
        settings.setValue(QStringLiteral("start/done"), true);
        const bool ok = settings.syncNow()
                        && QSettings(store.absoluteFilePath(), QSettings::IniFormat).value(QStringLiteral("start/done")).toBool();
        veltrane::shutdownLogging();
        return ok ? 0 : 1;
    }
    std::fprintf(stderr, "usage: %s write|start\n", argv[0]);
    return 2;
}
