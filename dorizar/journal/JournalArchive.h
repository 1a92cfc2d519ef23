// A journal archive: one zip of journal.db, trades.csv, the chart captures the trades
// point at and a manifest.json of sizes and SHA-256 checksums, so the book can be proved
// complete before anything trusts it. The functions keep no state; they run on any
// thread except where a connection name ties them to the thread that opened it.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

class QIODevice;

namespace veltrane {

class ArchiveZipReader;

inline constexpr char kJournalArchiveFormat[] = "veltrane-journal-archive";
inline constexpr int kJournalArchiveFormatVersion = 1;
inline constexpr char kArchiveDatabaseEntry[] = "journal.db";
inline constexpr char kArchiveTradesEntry[] = "trades.csv";
inline constexpr char kArchiveManifestEntry[] = "manifest.json";
inline constexpr char kArchiveCapturePrefix[] = "captures/";

// The most each kind of entry may hold, whatever the archive claims.
inline constexpr qint64 kMaxArchiveManifestBytes = qint64(16) << 20;
inline constexpr qint64 kMaxArchiveTradesBytes = qint64(1) << 30;
inline constexpr qint64 kMaxArchiveCaptureBytes = qint64(256) << 20;
// Where the reader once stopped (a signed 32-bit size); a backup past it stops as before.
inline constexpr qint64 kMaxArchiveDatabaseBytes = 0x7fffffff;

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
    // journal.db records a size past what this build reads back, so it could not be proved.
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

// The most an entry of this name may hold: the manifest, the trades and each capture
// have a bound of their own, journal.db the ceiling past which a backup stops.
qint64 archiveEntryCap(const QString& name);
// Proves one entry's size and checksum, hashed as it streams and never held whole. The
// size the zip's directory records must agree with the manifest's and stay within the
// entry's cap before anything is read, and the read stops one byte past it, so a forged
// header never decides how much it reads. With `out`, the bytes are written there as they
// stream (a failed write is refused as not staged); they are proved only when it returns true.
bool verifyArchiveEntry(ArchiveZipReader& reader, const JournalArchiveFile& entry, QIODevice* out, QString* error,
                        bool* readCeilingHit = nullptr);
// The refusal of an entry that inflates past the size its zip entry records.
QString archivePastClaimText(const QString& name, qint64 claimed);
QString archiveCorruptText(const QString& name);
QString archiveNotStagedText(const QString& name);
QString fileSha256Hex(const QString& path);
// The manifest in lines for the dialog, in the language shown (GUI thread).
QStringList describeArchive(const JournalArchiveManifest& manifest);
QString formatByteSize(qint64 bytes);

// What a proof does besides reading the archive.
struct ArchiveProofSteps {
    // Asked once the manifest is read and before any entry is: a text refuses the archive.
    std::function<QString(const JournalArchiveManifest&)> admit;
    // When set (a folder holding a captures/ folder), each entry is written under it as it
    // is proved, through a save file that is kept only when the entry proves.
    QString writeInto;
};

// Proves that the file is a complete, unaltered journal archive, or says why not. Writes
// nothing but what `steps` asks for.
JournalArchiveReport verifyJournalArchive(const QString& path, const ArchiveProofSteps& steps = {});

} // namespace veltrane
