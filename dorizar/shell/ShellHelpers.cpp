#include "shell/ShellHelpers.h"

#include "services/Logger.h"
#include "shell/DockStateRepair.h"

#include <QMainWindow>
#include <QStatusBar>
#include <QtGlobal>

namespace veltrane {

QString buildStamp()
{
    return QStringLiteral(__DATE__ " " __TIME__);
}

bool devModeEnabled()
{
    static const bool enabled = devModeFromEnvironment();
    return enabled;
}

bool devModeFromEnvironment()
{
    return qEnvironmentVariableIsSet("VELTRANE_DEV");
}

QString dockTitleWithSymbol(const QString& title, const QString& symbol)
{
    const QString trimmed = symbol.trimmed();
    if (trimmed.isEmpty())
        return title;
    return title + QStringLiteral(" \u00B7 ") + trimmed;
}

QByteArray migrateChartClassicSlot(const QByteArray& dockState)
{
    bool changed = false;
    QByteArray migrated = renameDockInState(dockState, QLatin1String(kChartClassicSlot),
                                            QLatin1String(kChartV3Slot), &changed);
    if (changed)
        logMessage(LogLevel::Info, kChartClassicMigratedLog);
    return migrated;
}

void showStatus(QMainWindow& window, const QString& text, int ms)
{
    window.statusBar()->showMessage(text, ms);
}

} // namespace veltrane
