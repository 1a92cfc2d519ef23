#include "app/StartupTimers.h"

#include "app/BootSentinel.h"
#include "services/BackendAddress.h"

#include <QSettings>
#include <QString>
#include <QTimer>

namespace veltrane {

void armSessionEvent(QObject* window, int afterMs)
{
    QTimer::singleShot(afterMs, window, [] { sendActivationEvent(QStringLiteral("session_10m"), QString()); });
}

void armCleanBootMarker(QObject* context)
{
    // A start that dies before the loop turns leaves the sentinel set for the next start.
    QTimer::singleShot(0, context, [] { markCleanBootBehind(); });
}

} // namespace veltrane
