/*
 * Builds a journal archive in two halves, the first reading the live book and the second doing the
 * file work. takeArchiveSnapshot checks the book and records paths, options and the first manifest
 * fields; writeJournalArchive works from that record alone, so it can run on another thread. It
 * copies the database, counts rows and collects captures from the copy, fills the manifest while
 * entries go into a temporary zip, verifies the zip and renames it over the destination. The
 * store's pending writes must be committed before the first half, which snapshotJournalForArchive
 * and exportJournalArchiveAsync each arrange.
 */
#include "journal/JournalArchiveExport.h"

#include "journal/JournalDb.h"
#include "journal/TradeStore.h"
#include "services/Logger.h"
#include "services/PoolTask.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QPointer>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtGui/private/qzipwriter_p.h>

#include <atomic>
#include <cstdio>
#include <utility>

namespace veltrane {

namespace {

constexpr int kMaxCaptureNameSuffix = 9999;

// Names carry the millisecond; exports on two threads in one millisecond still differ.
QString nextSnapshotConnectionName()
{
    // The last number handed out, shared by all threads. With last at 1000 and the clock also at
    // 1000, the first caller stores 1001; a second one racing it fails the exchange, which reloads
    // `seen` as 1001, and so takes 1002. A clock that steps back cannot repeat a name either.
    static std::atomic<qint64> last{0};
    qint64 ms = QDateTime::currentMSecsSinceEpoch();
    qint64 seen = last.load();
    while (true) {
        const qint64 next = std::max(ms, seen + 1);
        if (last.compare_exchange_weak(seen, next)) {
            ms = next;
            break;
        }
    }
    return QStringLiteral("veltrane_journal_snap_%1").arg(ms);
}

// Closes the snapshot connection on every way out of the step that opened it.
class SnapshotConnection {
public:
    // The name is set even when opening fails, so the destructor still unregisters a connection
    // that never opened.
    explicit SnapshotConnection(const QString& snapshotPath) { opened_ = openSnapshotConnection(snapshotPath, &name_); }
    ~SnapshotConnection() { close(); }
    SnapshotConnection(const SnapshotConnection&) = delete;
    SnapshotConnection& operator=(const SnapshotConnection&) = delete;

    bool opened() const { return opened_; }
    const QString& name() const { return name_; }
    // May be called more than once: the cleared name marks the connection as already closed, so
    // the destructor then does nothing.
    void close()
    {
        if (!name_.isEmpty())
            closeSnapshotConnection(name_);
        name_.clear();
    }

private:
    QString name_;
    // The outcome of the opening attempt; close() leaves it as it was.
    bool opened_ = false;
};

JournalArchiveReport refused(const QString& error)
{
    JournalArchiveReport report;
    report.error = error;
    return report;
}

JournalArchiveReport discarded(const ArchiveWorkArea& work, const QString& error)
{
    work.discard();
    return refused(error);
}

// Counts in the copy rather than the live book, so the numbers describe the journal.db that is
// packed even if trades are booked meanwhile.
void countSnapshot(const QString& connection, JournalArchiveManifest& m)
{
    QSqlQuery version(QSqlDatabase::database(connection, false));
    // A version that cannot be read is recorded as 0.
    m.schemaVersion = version.exec(QStringLiteral("PRAGMA user_version")) && version.next() ? version.value(0).toInt() : 0;
    const auto rows = [&connection](const char* table, const char* condition = "") {
        return countSnapshotRows(connection, QLatin1String(table), QLatin1String(condition));
    };
    m.closedTrades = rows("trades", "close_ms > 0");
    m.openTrips = rows("open_trips");
    m.fills = rows("fills");
    m.tags = rows("tags");
    m.tagGroups = rows("tag_groups");
    m.dayNotes = rows("day_notes");
    // Links have no table of their own here: each trade with a non-zero playbook node counts as
    // one.
    m.playbookLinks = rows("trades", "playbook_node_id <> 0");
    m.playbooks = rows("playbook");
    m.levels = rows("levels");
    m.levelsArmed = rows("levels", "alert_armed <> 0");
    m.levelTouches = rows("level_touches");
}

// The first reason that applies wins: nothing to pack, then left out by option, then over budget.
// The budget is inclusive, so with a budget of 100 bytes a sum of 100 is packed and 101 is not; a
// negative budget skips the check. Captures go in all together or not at all.
void decideCaptures(const JournalExportOptions& options, const QStringList& captures, qint64 sum,
                    JournalArchiveManifest& m)
{
    m.capturesIncluded = false;
    if (captures.isEmpty()) {
        m.capturesSkippedReason = m.capturesMissing == 0
                                      ? QStringLiteral("this book has no capture images yet")
                                      : QStringLiteral("none of the images this book points at are still on this machine");
    } else if (!options.includeCaptures) {
        m.capturesSkippedReason = QStringLiteral("they were left out on purpose");
    } else if (options.captureBudgetBytes >= 0 && sum > options.captureBudgetBytes) {
        m.capturesSkippedReason = QStringLiteral("%1 of images is over this backup's %2 budget; use Export to archive them")
                                      .arg(formatByteSize(sum), formatByteSize(options.captureBudgetBytes));
    } else {
        m.capturesIncluded = true;
    }
}

// The entry name of a capture: its file name, numbered when an earlier capture took it.
QString captureEntryName(const QString& path, QSet<QString>& taken)
{
    // Images from different subfolders can share a file name, but all land in one folder of the
    // zip. A second "chart.png" becomes "chart_2.png" and a third "chart_3.png".
    const QFileInfo info(path);
    const QString plain = info.fileName();
    QString name = plain;
    if (taken.contains(name)) {
        name = plain;
        for (int n = 2; n <= kMaxCaptureNameSuffix; ++n) {
            const QString candidate = QStringLiteral("%1_%2.%3").arg(info.completeBaseName(), QString::number(n), info.suffix());
            if (!taken.contains(candidate)) {
                name = candidate;
                break;
            }
        }
    }
    // The numbered name is reserved too: once "chart_2.png" was made up for a duplicate, a file
    // really called that becomes "chart_2_2.png".
    taken.insert(name);
    return name;
}

void addCaptures(ArchiveEntryWriter& writer, const QStringList& captures, JournalArchiveManifest& m)
{
    QSet<QString> taken;
    for (const QString& path : captures) {
        const QString name = captureEntryName(path, taken);
        // The path is passed twice, as the file to read and as the origin, which ties the renamed
        // entry back to the trade's capture list.
        if (writer.addFile(path, QLatin1String(kArchiveCapturePrefix) + name, path)) {
            ++m.captureFiles;
            m.captureBytes += QFileInfo(path).size();
        } else {
            // An image that cannot be read does not fail the export; it joins those
            // collectCapturePaths already counted as missing.
            ++m.capturesMissing;
        }
    }
}

// The capture folder's canonical form with a trailing separator, so "blackbox2" is not inside "blackbox".
QString canonicalFolderPrefix(const QString& folder)
{
    // canonicalFilePath() is empty for a folder that does not exist. The prefix then stays empty
    // and isCaptureInside turns down every path.
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return canonical.isEmpty() ? QString() : canonical + QLatin1Char('/');
}

bool isCaptureInside(const QString& path, const QString& folderPrefix)
{
    if (folderPrefix.isEmpty())
        return false;
    const QFileInfo info(path);
    // Resolving the path first means that neither ".." nor a symlink inside the folder can lead to
    // a file outside it. A file that no longer exists resolves to an empty string and is turned
    // down as well.
    const QString canonical = info.canonicalFilePath();
    return !canonical.isEmpty() && canonical.startsWith(folderPrefix) && QFileInfo(canonical).isFile();
}

// Moves the finished zip to the destination in one step: rename(2) replaces the archive
// that was there atomically, so a kill leaves the old archive or the new one, never none.
QString moveArchiveIntoPlace(const JournalArchiveSnapshot& s)
{
    const QString& destination = s.destination;
    // The temporary zip lies in the destination's own folder because rename(2) cannot move a file
    // across file systems.
    if (::rename(QFile::encodeName(s.work.tempZip).constData(), QFile::encodeName(destination).constData()) != 0) {
        s.work.discard();
        return QStringLiteral("Could not move the finished archive into place at %1. Whatever was already there is "
                              "still there.")
            .arg(QDir::toNativeSeparators(destination));
    }
    // The zip has already moved, so only the work folder is left to remove.
    QDir(s.work.workDir).removeRecursively();
    return QString();
}

} // namespace

void ArchiveWorkArea::discard() const
{
    // QDir takes an empty path as the current directory, so without this check an unset work area
    // would delete whatever the program runs in.
    if (!workDir.isEmpty())
        QDir(workDir).removeRecursively();
    if (!tempZip.isEmpty() && QFileInfo::exists(tempZip))
        QFile::remove(tempZip);
}

// The files entry is appended only after the file went into the zip, so a file that cannot be read
// leaves both zip and manifest untouched. Hashing and packing read the source separately; it must
// not change in between, or the final verification refuses the archive.
bool ArchiveEntryWriter::addFile(const QString& source, const QString& entryName, const QString& origin)
{
    const QString sha = fileSha256Hex(source);
    if (sha.isEmpty())
        return false;
    QFile file(source);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    zip_.addFile(entryName, &file);
    file.close();
    manifest_.files.append({entryName, QFileInfo(source).size(), sha, origin});
    return true;
}

bool openSnapshotConnection(const QString& snapshotPath, QString* connectionName)
{
    const QString name = nextSnapshotConnectionName();
    // Handed out before the attempt to open, because the caller needs it to unregister a
    // connection that failed.
    if (connectionName)
        *connectionName = name;
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(snapshotPath);
    // Options count only when set before open(). Read-only also means a missing snapshot fails to
    // open instead of being created empty.
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    return db.open();
}

void closeSnapshotConnection(const QString& connectionName)
{
    {
        // The handle lives in a block of its own because removeDatabase() must not run while a
        // QSqlDatabase for that name still exists. The `false` keeps the lookup from opening a
        // closed connection.
        QSqlDatabase db = QSqlDatabase::database(connectionName, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
}

int32_t countSnapshotRows(const QString& connectionName, const QString& table, const QString& condition)
{
    return countKnownRows(QSqlDatabase::database(connectionName, false), table, condition);
}

QStringList collectCapturePaths(const QString& connectionName, const QString& captureFolder, int32_t* missing)
{
    QStringList paths;
    QSqlQuery q(QSqlDatabase::database(connectionName, false));
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT screenshots FROM trades WHERE screenshots <> ''")))
        return paths;
    // A restored book may point anywhere; only the capture folder's own images leave the machine.
    const QString folderPrefix = canonicalFolderPrefix(captureFolder);
    // Spans all trades, so a path shared by several is packed, or counted missing, once. If one
    // trade lists a.png and b.png, another lists b.png, and b.png is gone, the result is a.png
    // with one missing. Paths are compared as text, before symlinks are resolved.
    QSet<QString> seen;
    while (q.next()) {
        for (const QString& path : q.value(0).toString().split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            if (seen.contains(path))
                continue;
            seen.insert(path);
            if (isCaptureInside(path, folderPrefix))
                paths.append(path);
            else if (missing)
                ++*missing;
        }
    }
    return paths;
}

// Copies no data and creates no files, despite the name: it reads the live objects and works out
// paths, leaving the database copy to writeJournalArchive.
JournalArchiveSnapshot takeArchiveSnapshot(const QString& destination, const JournalExportOptions& options)
{
    JournalArchiveSnapshot s;
    s.destination = destination;
    s.options = options;
    // The error text is what marks a refusal, since taken() only tests whether it is empty; a
    // refusal must therefore never have an empty text.
    const auto refuse = [&s](const QString& error) {
        s.refusal.error = error;
        return s;
    };
    if (destination.isEmpty())
        return refuse(QStringLiteral("No destination was given for the archive."));
    JournalDb& db = JournalDb::instance();
    if (!db.isOpen() && !db.open())
        return refuse(QStringLiteral("The journal database is not open, so there is nothing I can honestly archive."));
    if (db.openTransactions() >= 1)
        return refuse(QStringLiteral("A journal write is in flight. I will not snapshot a book mid-write — try again in a moment."));

    const qint64 stamp = QDateTime::currentMSecsSinceEpoch();
    // For /b/x.zip and stamp 5000 the zip is /b/x.zip.part-5000 and the work folder
    // /b/x.zip.part-5000.work. The same stamp becomes the manifest's creation time.
    s.work.tempZip = QFileInfo(destination).absoluteFilePath() + QStringLiteral(".part-") + QString::number(stamp);
    s.work.workDir = s.work.tempZip + QStringLiteral(".work");
    s.snapshotFile = s.work.workDir + QStringLiteral("/journal.db");

    // Both paths are read here so that the worker need not touch JournalDb or TradeStore.
    s.liveDatabase = db.path();
    s.captureFolder = TradeStore::blackboxDir();
    JournalArchiveManifest& m = s.manifest;
    m.format = QLatin1String(kJournalArchiveFormat);
    m.formatVersion = kJournalArchiveFormatVersion;
    m.appVersion = QCoreApplication::applicationVersion();
    m.createdUnixMs = stamp;
    m.kind = options.kind;
    // The store's held closes (the archive's `pendingCloseWrites`).
    m.pendingCloseWrites = TradeStore::instance().pendingCloseCount();
    return s;
}

JournalArchiveSnapshot snapshotJournalForArchive(const QString& destination, const JournalExportOptions& options)
{
    // The snapshot's own connection sees only what is committed: the store's writer goes first.
    TradeStore::instance().flushWrites();
    return takeArchiveSnapshot(destination, options);
}

JournalArchiveReport writeJournalArchive(const JournalArchiveSnapshot& s)
{
    if (!s.taken())
        return s.refusal;
    // Checked before anything is created, so this refusal has nothing to discard.
    if (QFileInfo(s.destination).isDir()) {
        JournalArchiveReport refusal;
        refusal.error = QStringLiteral("%1 is a folder, not a file — give me a file name to write the archive to.")
                            .arg(QDir::toNativeSeparators(s.destination));
        return refusal;
    }
    QDir().mkpath(QFileInfo(s.destination).absolutePath());
    QDir().mkpath(s.work.workDir);
    const ArchiveWorkArea& work = s.work;
    // A working copy, since the snapshot is const. The entry writer fills it by reference, and the
    // same object is written to the zip and returned in the report.
    JournalArchiveManifest m = s.manifest;
    QString reason;
    if (!snapshotDatabaseFile(s.liveDatabase, s.snapshotFile, &reason))
        return discarded(work, QStringLiteral("Could not snapshot the journal: %1").arg(reason));

    QByteArray csv;
    QStringList captures;
    {
        // Counts, CSV and capture list all come from this one connection, so they agree with each
        // other. The block closes it before the snapshot file is hashed and packed.
        SnapshotConnection snapshot(s.snapshotFile);
        if (!snapshot.opened())
            return discarded(work, QStringLiteral("The journal snapshot could not be re-opened for verification, so I "
                                                  "will not claim it is a good archive."));
        countSnapshot(snapshot.name(), m);
        csv = writeArchiveTradesCsv(snapshot.name());
        captures = collectCapturePaths(snapshot.name(), s.captureFolder, &m.capturesMissing);
    }
    qint64 sum = 0;
    for (const QString& path : captures)
        sum += QFileInfo(path).size();
    decideCaptures(s.options, captures, sum, m);

    QFile file(work.tempZip);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return discarded(work, QStringLiteral("Could not create %1 — %2")
                                   .arg(QDir::toNativeSeparators(work.tempZip), file.errorString()));
    bool written = false;
    {
        QZipWriter zip(&file);
        zip.setCompressionPolicy(QZipWriter::AutoCompress);
        ArchiveEntryWriter writer(zip, m);
        // Unlike a capture, the database is essential: failing to read it ends the export.
        if (!writer.addFile(s.snapshotFile, QLatin1String(kArchiveDatabaseEntry), QString())) {
            zip.close();
            file.close();
            return discarded(work, QStringLiteral("Could not read the journal snapshot back to archive it."));
        }
        // The CSV exists only in memory, so its files entry is made by hand from the same bytes
        // instead of through the entry writer.
        zip.addFile(QLatin1String(kArchiveTradesEntry), csv);
        m.files.append({QLatin1String(kArchiveTradesEntry), csv.size(),
                        QString::fromLatin1(QCryptographicHash::hash(csv, QCryptographicHash::Sha256).toHex()),
                        QString()});
        if (m.capturesIncluded)
            addCaptures(writer, captures, m);
        // Must follow the last entry added, as it covers the whole files list. The manifest is
        // packed last for the same reason, and has no files entry because it cannot contain its
        // own checksum.
        m.payloadSha256 = computePayloadSha256(m.files);
        zip.addFile(QLatin1String(kArchiveManifestEntry), writeArchiveManifest(m));
        // Closing writes the zip's central directory, so the status and file errors mean something
        // only afterwards.
        zip.close();
        // The writer does not notice a short write; the file does.
        written = zip.status() == QZipWriter::NoError && file.error() == QFileDevice::NoError && file.flush();
    }
    file.close();
    // The error is checked again because closing the file can itself fail.
    if (!written || file.error() != QFileDevice::NoError)
        return discarded(work, QStringLiteral("Writing the archive failed — the disk may be full. Nothing at the "
                                              "destination was changed."));

    // Reads the finished zip back while the old archive is still in place, so a bad result costs
    // only the temporary files.
    const JournalArchiveReport proof = verifyJournalArchive(work.tempZip);
    if (!proof.ok) {
        // Hitting the read ceiling means the database is too large to read back, not that the zip
        // is damaged, so that error is passed on unwrapped. The flag is copied by hand because
        // discarded() starts a fresh report.
        JournalArchiveReport report = discarded(
            work, proof.readCeilingHit ? proof.error
                                       : QStringLiteral("The archive did not verify (%1) — it was discarded and "
                                                        "nothing was overwritten.")
                                             .arg(proof.error));
        report.readCeilingHit = proof.readCeilingHit;
        return report;
    }

    const QString moveError = moveArchiveIntoPlace(s);
    // Uses refused() rather than discarded() because moveArchiveIntoPlace has already cleaned up.
    if (!moveError.isEmpty())
        return refused(moveError);

    JournalArchiveReport report;
    report.ok = true;
    report.path = s.destination;
    report.bytes = QFileInfo(s.destination).size();
    report.manifest = m;
    logFormat(LogLevel::Info, "Journal archive written: {} ({} trades, {} captures)",
              QDir::toNativeSeparators(s.destination).toStdString(), m.closedTrades, m.captureFiles);
    return report;
}

JournalArchiveReport exportJournalArchive(const QString& destination, const JournalExportOptions& options)
{
    return writeJournalArchive(snapshotJournalForArchive(destination, options));
}

void exportJournalArchiveAsync(QObject* receiver, const QString& destination, const JournalExportOptions& options,
                               std::function<void(const JournalArchiveReport&)> done)
{
    // Taken once the writes booked before it are committed: nothing here waits for the writer.
    const QPointer<QObject> guard(receiver);
    // Destination and options are captured by value, as the caller may have returned before this
    // runs. The lambda is mutable so that `done` can be moved on to the pool task, which means it
    // can run only once.
    TradeStore::instance().whenBooked([guard, destination, options, done = std::move(done)]() mutable {
        // The receiver may have been destroyed while the writes were pending; the export is then
        // dropped before anything is created, and `done` is not called.
        if (!guard)
            return;
        JournalArchiveSnapshot snapshot = takeArchiveSnapshot(destination, options);
        runOnPool(
            guard.data(), [snapshot = std::move(snapshot)] { return writeJournalArchive(snapshot); },
            [done = std::move(done)](JournalArchiveReport report) { done(report); });
    });
}

} // namespace veltrane
