/*
 * Deletes the temporaries that interrupted writes left beside a file, recognising them by the
 * exact shape of their names. Both public sweeps end in removeLeftovers and record absolute paths
 * in one mutex-guarded set, so a path already swept when its store opened is skipped by the
 * once-only sweep. That second sweep does nothing until the process-wide flag has been set.
 */
#include "services/WriteLeftovers.h"

#include "services/Logger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSet>

#include <atomic>

#include <sys/stat.h>

namespace veltrane {
namespace {

std::atomic<bool>& heldFiles()
{
    static std::atomic<bool> held{false};
    return held;
}

struct Swept {
    QMutex mutex;
    QSet<QString> paths;
};

// Allocated once and not freed, so the mutex and set are still there for a write made during
// static destruction.
Swept& swept()
{
    static Swept* once = new Swept;
    return *once;
}

// Compares device and inode, so two spellings of one path still match; descriptor -1 matches
// nothing.
bool sameFile(const QString& path, int descriptor)
{
    struct stat open {};
    struct stat named {};
    return descriptor >= 0 && ::fstat(descriptor, &open) == 0 && ::stat(QFile::encodeName(path).constData(), &named) == 0
        && open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

int removeLeftovers(const QString& path, int ownTemporary)
{
    const QFileInfo file(path);
    const QString name = file.fileName();
    const QDir folder = file.absoluteDir();
    int removed = 0;
    // The pattern also finds names such as "journal.json.bak"; isTemporaryNameOf narrows the list.
    for (const QString& candidate : folder.entryList({name + QStringLiteral(".*")}, QDir::Files | QDir::Hidden)) {
        const QString leftover = folder.filePath(candidate);
        if (!isTemporaryNameOf(candidate, name) || sameFile(leftover, ownTemporary))
            continue;
        if (!QFile::remove(leftover)) {
            logFormat(LogLevel::Warn, "files: could not remove {}, a killed write's temporary", leftover.toStdString());
            continue;
        }
        logFormat(LogLevel::Warn, "files: removed {}, a killed write's temporary", leftover.toStdString());
        ++removed;
    }
    return removed;
}

} // namespace

bool isTemporaryNameOf(const QString& candidate, const QString& name)
{
    // For "journal.json" (12 characters) a candidate must have 12 + 1 + 6 = 19.
    constexpr int kRandomPart = 6;
    if (name.isEmpty() || candidate.size() != name.size() + 1 + kRandomPart || !candidate.startsWith(name)
        || candidate.at(name.size()) != QLatin1Char('.'))
        return false;
    // isLetterOrNumber accepts letters of other scripts too, hence the ASCII bound.
    for (const QChar c : QStringView(candidate).sliced(name.size() + 1))
        if (c.unicode() > 0x7f || !c.isLetterOrNumber())
            return false;
    return true;
}

int removeWriteLeftovers(const QString& path)
{
    {
        Swept& all = swept();
        const QMutexLocker lock(&all.mutex);
        all.paths.insert(QFileInfo(path).absoluteFilePath());
    }
    return removeLeftovers(path, -1);
}

void holdTerminalFiles()
{
    heldFiles().store(true);
}

bool holdsTerminalFiles()
{
    return heldFiles().load();
}

void sweepWriteLeftoversOnce(const QString& path, int ownTemporary)
{
    if (!holdsTerminalFiles())
        return;
    {
        Swept& all = swept();
        const QMutexLocker lock(&all.mutex);
        const QString absolute = QFileInfo(path).absoluteFilePath();
        if (all.paths.contains(absolute))
            return;
        // Recorded before the sweep, so a second thread returns at once and does not sweep the
        // same path.
        all.paths.insert(absolute);
    }
    removeLeftovers(path, ownTemporary);
}

} // namespace veltrane
