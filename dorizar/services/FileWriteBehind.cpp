/*
 * Passes file work to a pool of one thread, so jobs run one after another in the order handed
 * over. The variants with a receiver post their outcome to the application object, and the
 * callback runs on the GUI thread if the receiver still lives; the others finish on the writer's
 * thread. `waitForFilesBehind` drains the pool and is also registered to run when the application
 * object goes.
 */
#include "services/FileWriteBehind.h"

#include "services/Logger.h"
#include "services/SaveFileCommit.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>
#include <QThreadPool>

#include <utility>

namespace veltrane {
namespace {

QThreadPool& fileWriter()
{
    // Created on first use and never deleted, so it is still there for the post routine.
    static QThreadPool* pool = [] {
        auto* created = new QThreadPool;
        // With a second thread, two saves of one path could finish in the wrong order and leave
        // the older bytes.
        created->setMaxThreadCount(1);
        created->setObjectName(QStringLiteral("file-writer"));
        // A file handed over before the quit is on disk before the process ends.
        qAddPostRoutine(waitForFilesBehind);
        return created;
    }();
    return *pool;
}

// `area` null: the caller logs the failure.
bool writeWhole(const QString& path, const QByteArray& bytes, const char* area)
{
    QSaveFile file(path);
    // The steps stop at the first failure. A short write counts as one too, so a partial file is
    // never committed.
    const bool written = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size()
                         && commitSaveFile(file, "writeFileBehind");
    if (!written) {
        if (area)
            logFormat(LogLevel::Error, "{}: cannot write {} — {}", area, path.toStdString(),
                      file.errorString().toStdString());
        // Drops the temporary file; whatever stood at the path before stays.
        file.cancelWriting();
    }
    return written;
}

void writeBehind(QObject* receiver, QString path, QByteArray bytes, std::function<void(bool written)> done,
                 const char* area, bool makeFolder)
{
    const QPointer<QObject> guard(receiver);
    fileWriter().start([guard, path = std::move(path), bytes = std::move(bytes), done = std::move(done), area,
                        makeFolder] {
        // The result is not tested here: a folder that could not be made shows up as a failed open
        // in `writeWhole`.
        if (makeFolder)
            QDir().mkpath(QFileInfo(path).absolutePath());
        const bool written = writeWhole(path, bytes, area);
        // Posted to the application object, which outlives every receiver; the guard is read
        // on the GUI thread only.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, done, written] {
                if (guard && done)
                    done(written);
            },
            Qt::QueuedConnection);
    });
}

} // namespace

void writeFileBehind(QObject* receiver, QString path, QByteArray bytes, std::function<void(bool written)> done,
                     const char* area)
{
    writeBehind(receiver, std::move(path), std::move(bytes), std::move(done), area, false);
}

void writeOwnFileBehind(QObject* receiver, QString path, QByteArray bytes, std::function<void(bool written)> done,
                        const char* area)
{
    writeBehind(receiver, std::move(path), std::move(bytes), std::move(done), area, true);
}

void writeFileBehind(QString path, QByteArray bytes, std::function<void(bool written)> written)
{
    fileWriter().start([path = std::move(path), bytes = std::move(bytes), written = std::move(written)] {
        const bool ok = writeWhole(path, bytes, nullptr);
        if (written)
            written(ok);
    });
}

void fileWorkBehind(QObject* receiver, std::function<QString()> work, std::function<void(const QString& error)> done)
{
    const QPointer<QObject> guard(receiver);
    fileWriter().start([guard, work = std::move(work), done = std::move(done)] {
        const QString error = work();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, done, error] {
                if (guard && done)
                    done(error);
            },
            Qt::QueuedConnection);
    });
}

void fileWorkBehind(std::function<void()> work)
{
    fileWriter().start(std::move(work));
}

// Must not be called from a job on the writer: it would wait for itself to end.
void waitForFilesBehind()
{
    fileWriter().waitForDone();
}

} // namespace veltrane
