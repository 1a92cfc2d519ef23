#include "services/HelperProcessReaper.h"

#include <QCoreApplication>
#include <QPointer>
#include <QProcess>
#include <QTimer>

namespace veltrane {
namespace {

// Parent of the retired processes; goes with the application, killing what is left.
QObject& reaper()
{
    static QPointer<QObject> holder;
    if (!holder) {
        holder = new QObject(QCoreApplication::instance());
        holder->setObjectName(QStringLiteral("helper-process-reaper"));
    }
    return *holder;
}

} // namespace

void retireHelperProcess(QProcess* process, int graceMs)
{
    if (!process)
        return;
    process->disconnect();
    process->setParent(&reaper());
    if (process->state() == QProcess::NotRunning) {
        process->deleteLater();
        return;
    }
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    QObject::connect(process, &QProcess::errorOccurred, process, [process](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            process->deleteLater();
    });
    QTimer::singleShot(graceMs, process, [process] {
        if (process->state() != QProcess::NotRunning)
            process->kill();
    });
}

int retiredHelperProcessesRunning()
{
    int running = 0;
    for (const QProcess* process : reaper().findChildren<QProcess*>(Qt::FindDirectChildrenOnly))
        running += process->state() != QProcess::NotRunning ? 1 : 0;
    return running;
}

} // namespace veltrane
