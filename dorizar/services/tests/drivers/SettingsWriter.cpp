// A stand-in for the terminal's use of its settings, for the tests that kill it mid-write.
//   write: rewrites the settings store without end, until it is killed;
//   start: what a start-up after a kill does: clears the empty locks, then writes once.
#include "services/Logger.h"
#include "services/SettingsLocks.h"

#include <QCoreApplication>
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
            QSettings settings;
            settings.setValue(QStringLiteral("writer/count"), n);
            settings.setValue(QStringLiteral("writer/padding"), QString(256, QLatin1Char('x')));
        }
    }
    if (std::strcmp(role, "start") == 0) {
        veltrane::initLogging();
        veltrane::removeEmptySettingsLocks(veltrane::settingsFolders());
        QSettings settings;
        settings.setValue(QStringLiteral("start/done"), true);
        settings.sync();
        const bool ok = settings.status() == QSettings::NoError && QSettings().value(QStringLiteral("start/done")).toBool();
        veltrane::shutdownLogging();
        return ok ? 0 : 1;
    }
    std::fprintf(stderr, "usage: %s write|start\n", argv[0]);
    return 2;
}
