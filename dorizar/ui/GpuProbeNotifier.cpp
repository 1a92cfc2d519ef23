/*
 * Keeps one notifier, owned by the application object, and makes another if that one was deleted.
 */
#include "ui/GpuProbeNotifier.h"

#include <QCoreApplication>
#include <QPointer>

namespace veltrane {

GpuProbeNotifier* GpuProbeNotifier::instance()
{
    static QPointer<GpuProbeNotifier> notifier;
    if (!notifier)
        notifier = new GpuProbeNotifier(QCoreApplication::instance());
    return notifier;
}

} // namespace veltrane
