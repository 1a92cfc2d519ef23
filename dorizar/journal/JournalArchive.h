// A journal archive: one zip of journal.db, trades.csv, the chart captures the trades
// point at and a manifest.json of sizes and SHA-256 checksums, so the book can be proved
// complete before anything trusts it. The functions keep no state; they run on any
// thread except where a connection name ties them to the thread that opened it.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

class QZipReader;

namespace veltrane {

inline constexpr char kJournalArchiveFormat[] = "veltrane-journal-archive";
inline constexpr int kJournalArchiveFormatVersion = 1;
inline constexpr char kArchiveDatabaseEntry[] = "journal.db";
inline constexpr char kArchiveTradesEntry[] = "trades.csv";
inline constexpr char kArchiveManifestEntry[] = "manifest.json";
inline constexpr char kArchiveCapturePrefix[] = "captures/";

struct JournalArchiveFile {
    QString path;
    qint64 bytes = 0;
    QString sha256;
    // Where the trade's capture list names the image on the machine that wrote it.
    QString origin;

    bool operator==(const JournalArchiveFile&) const = default;
};

struct JournalArchiveManifest {
    QString format;
    int32_t formatVersion = 0;
    QString appVersion;
    int32_t schemaVersion = 0;
    qint64 createdUnixMs = 0;
    QString kind;
    bool capturesIncluded = false;
    QString capturesSkippedReason;
    int32_t closedTrades = 0;
    int32_t openTrips = 0;
    int32_t fills = 0;
    int32_t tags = 0;
    int32_t tagGroups = 0;
    int32_t dayNotes = 0;
    int32_t playbookLinks = 0;
    int32_t playbooks = 0;
    int32_t levels = 0;
    int32_t levelsArmed = 0;
    int32_t levelTouches = 0;
    int32_t captureFiles = 0;
    qint64 captureBytes = 0;
    int32_t capturesMissing = 0;
    int32_t pendingCloseWrites = 0;
    QList<JournalArchiveFile> files;
    QString payloadSha256;

    bool operator==(const JournalArchiveManifest&) const = default;
};

struct JournalArchiveReport {
    bool ok = false;
    QString error;
    QString path;
    qint64 bytes = 0;
    JournalArchiveManifest manifest;
    // An entry could not be proved because the zip reader returned nothing for it.
    bool readCeilingHit = false;
};

bool isAllowedArchiveEntry(const QString& name);
QString computePayloadSha256(const QList<JournalArchiveFile>& files);
QByteArray writeArchiveManifest(const JournalArchiveManifest& manifest);
JournalArchiveManifest readArchiveManifest(const QByteArray& bytes, bool* accepted = nullptr);
// Built through the named connection, which must belong to the calling thread.
QByteArray writeArchiveTradesCsv(const QString& connectionName);
// Quoted when it holds a separator, a quote or a line break; a text a spreadsheet would
// run as a formula is shown as text instead.
QString archiveCsvField(const QString& text);

// Entry name to its size as the zip's central directory records it.
QHash<QString, qint64> archiveDirectorySizes(const QZipReader& reader);
// Proves one entry's size and checksum. The size the zip's directory records is compared
// with the manifest's before anything is read, so a forged header never decides how much
// memory the read takes; `directory` is looked up from the reader when not given.
bool verifyArchiveEntry(const QZipReader& reader, const JournalArchiveFile& entry, QByteArray* bytesOut,
                        QString* error, bool* readCeilingHit = nullptr,
                        const QHash<QString, qint64>* directory = nullptr);
QString fileSha256Hex(const QString& path);
QStringList describeArchive(const JournalArchiveManifest& manifest);
QString formatByteSize(qint64 bytes);

// Proves that the file is a complete, unaltered journal archive, or says why not. Reads only.
JournalArchiveReport verifyJournalArchive(const QString& path);

} // namespace veltrane
