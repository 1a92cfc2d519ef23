#pragma once

// Archives built by hand for the format and verification tests, and a book emptied for
// the export, backup and restore tests on the shared journal.db.

#include "JournalStoreFixture.h"
#include "journal/JournalArchive.h"
#include "journal/JournalDb.h"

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
