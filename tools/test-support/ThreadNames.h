#pragma once

// Threads of this process by name, read from /proc: whether a call started threads of a
// pool (Qt names its pool threads "Thread (pooled)").

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

namespace veltrane::testing_support {

inline int threadsNamed(const QByteArray& name)
{
    int count = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == name)
            ++count;
    }
    return count;
}

inline int qtPoolThreads()
{
    return threadsNamed(QByteArrayLiteral("Thread (pooled)"));
}

} // namespace veltrane::testing_support
