#pragma once

// Archives built by hand for the format and verification tests, and a book emptied for
// the export, backup and restore tests on the shared journal.db.

#include "JournalStoreFixture.h"
#include "journal/JournalArchive.h"
#include "journal/JournalDb.h"
#include "journal/JournalRestore.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QPair>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtGui/private/qzipwriter_p.h>

#include <gtest/gtest.h>

namespace veltrane::testing_support {

using ZipEntries = QList<QPair<QString, QByteArray>>;

inline QString sha256Of(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

inline bool writeZip(const QString& path, const ZipEntries& entries)
{
    QZipWriter zip(path);
    zip.setCompressionPolicy(QZipWriter::AutoCompress);
    for (const auto& [name, bytes] : entries)
        zip.addFile(name, bytes);
    zip.close();
    return zip.status() == QZipWriter::NoError;
}

inline quint32 zipField32(const QByteArray& zip, qsizetype at)
{
    quint32 value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | quint8(zip[at + i]);
    return value;
}

inline quint16 zipField16(const QByteArray& zip, qsizetype at)
{
    return quint16(quint8(zip[at]) | (quint8(zip[at + 1]) << 8));
}

inline void setZipField32(QByteArray& zip, qsizetype at, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        zip[at + i] = char((value >> (8 * i)) & 0xff);
}

// Where the central directory records the entry of that name; -1 when it has none.
inline qsizetype centralEntryOf(const QByteArray& zip, const QString& name)
{
    const qsizetype end = zip.lastIndexOf(QByteArray("PK\x05\x06", 4));
    if (end < 0)
        return -1;
    qsizetype at = zipField32(zip, end + 16);
    for (int i = 0; i < zipField16(zip, end + 10); ++i) {
        const quint16 nameBytes = zipField16(zip, at + 28);
        if (zip.mid(at + 46, nameBytes) == name.toUtf8())
            return at;
        at += 46 + nameBytes + zipField16(zip, at + 30) + zipField16(zip, at + 32);
    }
    return -1;
}

// Where a size sits in an entry's central header; its local header holds it 2 bytes earlier.
enum class ZipSizeField : qsizetype { Compressed = 20, Inflated = 24 };

// Rewrites a size an entry's central and local headers record, each its own, as a forger
// would; false when the zip has no entry of that name.
inline bool forgeZipSize(QByteArray& zip, const QString& name, ZipSizeField field, quint32 central, quint32 local)
{
    const qsizetype at = centralEntryOf(zip, name);
    if (at < 0)
        return false;
    setZipField32(zip, at + qsizetype(field), central);
    setZipField32(zip, zipField32(zip, at + 42) + qsizetype(field) - 2, local);
    return true;
}

// The inflated size both headers record.
inline bool forgeRecordedSize(QByteArray& zip, const QString& name, quint32 claimed)
{
    return forgeZipSize(zip, name, ZipSizeField::Inflated, claimed, claimed);
}

inline quint32 compressedSizeOf(const QByteArray& zip, const QString& name)
{
    const qsizetype at = centralEntryOf(zip, name);
    return at < 0 ? 0 : zipField32(zip, at + 20);
}

// A manifest that describes the payload entries as they are.
inline JournalArchiveManifest manifestFor(const ZipEntries& payload)
{
    JournalArchiveManifest m;
    m.format = QLatin1String(kJournalArchiveFormat);
    m.formatVersion = kJournalArchiveFormatVersion;
    m.createdUnixMs = 1767323045000;
    m.kind = QStringLiteral("export");
    for (const auto& [name, bytes] : payload)
        m.files.append({name, bytes.size(), sha256Of(bytes), QString()});
    m.payloadSha256 = computePayloadSha256(m.files);
    return m;
}

// The payload, then the manifest written for it.
inline bool writeArchive(const QString& path, const ZipEntries& payload, const JournalArchiveManifest& manifest)
{
    ZipEntries entries = payload;
    entries.append({QLatin1String(kArchiveManifestEntry), writeArchiveManifest(manifest)});
    return writeZip(path, entries);
}

inline ZipEntries smallPayload()
{
    return {{QStringLiteral("journal.db"), QByteArray(3000, 'd')},
            {QStringLiteral("trades.csv"), QByteArray("trade_id\n")},
            {QStringLiteral("captures/a.png"), QByteArray(700, 'p')}};
}

// The small payload with `entry` holding `bytes` zeros, its manifest truthful: an archive
// that deflates to a thousandth of what it holds.
inline bool writeArchiveOfZeros(const QString& path, const QString& entry, qsizetype bytes)
{
    ZipEntries payload = smallPayload();
    for (auto& [name, content] : payload) {
        if (name == entry)
            content = QByteArray(bytes, '\0');
    }
    return writeArchive(path, payload, manifestFor(payload));
}

// The process's peak resident memory in bytes, -1 when unknown. Linux keeps the mark and
// lowers it to what is resident now on request, so a test bounds the worst a piece of work
// took without counting what came before.
inline qint64 peakResidentBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

inline bool resetPeakResident()
{
    QFile marks(QStringLiteral("/proc/self/clear_refs"));
    return marks.open(QIODevice::WriteOnly) && marks.write("5") == 1;
}

// The staging disk's free bytes as the test gives them, for the scope.
class ScopedRoomProbe {
public:
    explicit ScopedRoomProbe(JournalRestoreRoomProbe probe) { setJournalRestoreRoomProbeForTests(std::move(probe)); }
    ~ScopedRoomProbe() { setJournalRestoreRoomProbeForTests({}); }
    ScopedRoomProbe(const ScopedRoomProbe&) = delete;
    ScopedRoomProbe& operator=(const ScopedRoomProbe&) = delete;
};

inline QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool writeAll(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// The small payload with `entry` holding `inflated` bytes of filler while its zip headers
// and the manifest record only `claimed`: a few kilobytes on disk that inflate to megabytes.
inline bool writeArchiveInflatingPastItsClaim(const QString& path, const QString& entry, qsizetype inflated,
                                             quint32 claimed)
{
    ZipEntries entries = smallPayload();
    JournalArchiveManifest m = manifestFor(entries);
    for (auto& [name, bytes] : entries) {
        if (name == entry)
            bytes = QByteArray(inflated, '\0');
    }
    for (JournalArchiveFile& file : m.files) {
        if (file.path == entry)
            file = {file.path, claimed, sha256Of(QByteArray(claimed, '\0')), {}};
    }
    m.payloadSha256 = computePayloadSha256(m.files);
    // The manifest's own bulk is whitespace after the document, which still reads as JSON.
    const QByteArray filler = entry == QLatin1String(kArchiveManifestEntry) ? QByteArray(inflated, ' ') : QByteArray();
    entries.append({QLatin1String(kArchiveManifestEntry), writeArchiveManifest(m) + filler});
    if (!writeZip(path, entries))
        return false;
    QByteArray zip = readAll(path);
    return forgeRecordedSize(zip, entry, claimed) && writeAll(path, zip);
}

inline QSqlDatabase journalConnection()
{
    return QSqlDatabase::database(QLatin1String(JournalDb::kConnectionName), false);
}

// The shared store on a journal.db whose book tables are empty.
class EmptyBookFixture : public JournalStoreFixture {
protected:
    void SetUp() override
    {
        JournalStoreFixture::SetUp();
        QSqlQuery q(journalConnection());
        for (const char* table : {"trade_tags", "fills", "trades", "open_trips", "day_notes"})
            ASSERT_TRUE(q.exec(QStringLiteral("DELETE FROM ") + QLatin1String(table))) << table;
    }

    static JournalFill archiveFill(int64_t ms, double price, int32_t qty)
    {
        JournalFill f;
        f.unixMs = ms;
        f.price = price;
        f.qty = qty;
        return f;
    }

    // A closed long of one contract, stored straight into journal.db.
    static int64_t storeClosedTrade(const QString& symbol, int64_t openMs, int64_t closeMs,
                                    const QStringList& screenshots = {}, const QString& note = {},
                                    int32_t direction = 1)
    {
        JournalTrade t;
        t.account = QStringLiteral("PAPER");
        t.symbol = symbol;
        t.direction = direction;
        t.entryFills = {archiveFill(openMs, 100.0, 1)};
        t.exitFills = {archiveFill(closeMs, 101.5, -1)};
        t.qtyMax = 1;
        t.grossPnl = 1.5;
        t.netPnl = 1.5;
        t.openMs = openMs;
        t.closeMs = closeMs;
        t.screenshots = screenshots;
        t.note = note;
        return JournalDb::instance().insertTrade(t);
    }
};

} // namespace veltrane::testing_support
