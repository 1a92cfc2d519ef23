/*
 * Converts the journal archive's manifest to and from JSON, renders the closed trades of a SQLite
 * journal as CSV, and checks stored entries against what the manifest claims. The manifest ties
 * these together: it lists a size and SHA-256 for each file, and computePayloadSha256 folds those
 * digests into one. On the way back, readArchiveManifest judges the manifest's form alone. Entry
 * names and contents are separate checks, made by isAllowedArchiveEntry and verifyArchiveEntry.
 * The functions keep no state between calls and report failure through return values, out
 * parameters or the log.
 */
#include "journal/JournalArchive.h"

#include "journal/JournalArchiveZip.h"
#include "journal/JournalCountTexts.h"
#include "services/CsvEscape.h"
#include "services/GuiThreadWork.h"
#include "services/Logger.h"
#include "ui/Translate.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <cmath>
#include <limits>

namespace veltrane {

namespace {

// Goes into the manifest for a person who opens the archive by hand; readArchiveManifest does not
// read it back.
constexpr char kArchiveReadme[] =
    "journal.db is SQLite. trades.csv is every CLOSED round trip and opens in any spreadsheet. captures/ are the "
    "chart images the trades reference. This is your record; nothing here needs Veltrane to read.";

// These 26 names must stay in the order of the fields in archiveCsvRow. Nothing checks the two
// against each other, so a column is added or moved in both places.
constexpr char kArchiveCsvHeader[] =
    "trade_id,account,symbol,side,qty_max,multiplier,opened_utc,closed_utc,hold_ms,avg_entry,avg_exit,fills,"
    "gross_pnl,fees,net_pnl,planned_stop,planned_target,initial_risk,r_multiple,mfe,mae,rating,tags,playbook,"
    "captures,note";

// archiveCsvRow reads the 25 result columns by position, so a new one belongs at the end. The
// average prices are weighted by quantity: 2 at 100 and 1 at 103 give 303 / 3 = 101. ABS keeps the
// sign of a quantity out of the weight. A trade without fills on one side yields NULL there, which
// becomes an empty field. The filter on close_ms leaves open trips out.
constexpr char kArchiveTradesSql[] =
    "SELECT t.id, t.account, t.symbol, t.direction, t.qty_max, t.multiplier, t.open_ms, t.close_ms, t.gross_pnl, "
    "t.fees, t.net_pnl, t.planned_stop, t.planned_target, t.initial_risk, t.r_multiple, t.mfe, t.mae, t.rating, "
    "t.playbook_label, t.note, t.screenshots, (SELECT SUM(f.price*ABS(f.qty))/SUM(ABS(f.qty)) FROM fills f    "
    "WHERE f.trade_id=t.id AND f.is_exit=0), (SELECT SUM(f.price*ABS(f.qty))/SUM(ABS(f.qty)) FROM fills f    "
    "WHERE f.trade_id=t.id AND f.is_exit=1), (SELECT COUNT(*) FROM fills f WHERE f.trade_id=t.id), (SELECT "
    "COALESCE(GROUP_CONCAT(g.name,'|'),'') FROM trade_tags tt    JOIN tags g ON g.id=tt.tag_id WHERE "
    "tt.trade_id=t.id) FROM trades t WHERE t.close_ms > 0 ORDER BY t.close_ms";

// The digits come out in lower case, and digests are compared as plain strings, so other code that
// writes digests has to use the same case.
QString sha256Hex(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Zero or less means that no time was recorded and gives an empty string, not a date in 1970.
// Milliseconds are dropped: 1500 reads 1970-01-01T00:00:01Z.
QString isoUtcSeconds(qint64 unixMs)
{
    if (unixMs <= 0)
        return QString();
    return QDateTime::fromMSecsSinceEpoch(unixMs, Qt::UTC).toString(Qt::ISODate);
}

// Fractions are cut towards zero, so 12.9 gives 12 and -12.9 gives -12. A missing value or one
// that is not a number reads as 0. Values outside the range stop at its ends, because converting
// such a double to an integer is undefined.
qint64 jsonInt64(const QJsonValue& value)
{
    const double number = std::trunc(value.toDouble());
    // Written as a negated comparison so that NaN lands here too; it is not below zero and becomes
    // 0.
    if (!(number > double(std::numeric_limits<qint64>::min())))
        return number < 0 ? std::numeric_limits<qint64>::min() : 0;
    // The largest qint64 has no exact double and rounds up to 2^63, which is already out of range.
    // That is why equality counts as too large.
    if (number >= double(std::numeric_limits<qint64>::max()))
        return std::numeric_limits<qint64>::max();
    return qint64(number);
}

int32_t jsonInt32(const QJsonValue& value)
{
    // Clamping keeps a huge number from wrapping into a plausible one: a plain cast would
    // typically turn a format version of 4294967297 into 1.
    return int32_t(std::clamp<qint64>(jsonInt64(value), std::numeric_limits<int32_t>::min(),
                                      std::numeric_limits<int32_t>::max()));
}

// A NULL real reads as an empty field.
QString realField(const QVariant& value, char format, int precision)
{
    // This keeps a planned stop that was never set apart from one stored as 0.
    return value.isNull() ? QString() : QString::number(value.toDouble(), format, precision);
}

// The column holds one path per line. Only the file names go out, joined with a bar, so the CSV
// does not carry the folders of this machine: /a/x.png and /b/y.png become x.png|y.png.
QString captureNamesField(const QString& screenshots)
{
    QStringList names;
    for (const QString& path : screenshots.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        names.append(QFileInfo(path).fileName());
    return names.join(QLatin1Char('|'));
}

QString archiveCsvRow(const QSqlQuery& q)
{
    const qint64 openMs = q.value(6).toLongLong();
    const qint64 closeMs = q.value(7).toLongLong();
    // The order is that of kArchiveCsvHeader, while the indexes are positions in
    // kArchiveTradesSql, which is why they jump. Text goes through archiveCsvField; the numbers
    // need no escaping, since QString::number writes no grouping commas. The hold time is derived
    // here and stays empty without an open time, where the difference would be meaningless.
    const QStringList fields = {
        QString::number(q.value(0).toLongLong()),
        archiveCsvField(q.value(1).toString()),
        archiveCsvField(q.value(2).toString()),
        q.value(3).toDouble() > 0 ? QStringLiteral("LONG") : QStringLiteral("SHORT"),
        realField(q.value(4), 'g', 12),
        realField(q.value(5), 'g', 12),
        isoUtcSeconds(openMs),
        isoUtcSeconds(closeMs),
        openMs > 0 ? QString::number(closeMs - openMs) : QString(),
        realField(q.value(21), 'g', 12),
        realField(q.value(22), 'g', 12),
        QString::number(q.value(23).toLongLong()),
        realField(q.value(8), 'f', 2),
        realField(q.value(9), 'f', 2),
        realField(q.value(10), 'f', 2),
        realField(q.value(11), 'g', 12),
        realField(q.value(12), 'g', 12),
        realField(q.value(13), 'f', 2),
        realField(q.value(14), 'f', 3),
        realField(q.value(15), 'f', 2),
        realField(q.value(16), 'f', 2),
        QString::number(q.value(17).toInt()),
        archiveCsvField(q.value(24).toString()),
        archiveCsvField(q.value(18).toString()),
        archiveCsvField(captureNamesField(q.value(20).toString())),
        archiveCsvField(q.value(19).toString()),
    };
    return fields.join(QLatin1Char(','));
}

} // namespace

// An allow-list: the three fixed names, or one file directly under the capture prefix. The
// comparison is exact, including case.
bool isAllowedArchiveEntry(const QString& name)
{
    if (name == QLatin1String(kArchiveDatabaseEntry) || name == QLatin1String(kArchiveTradesEntry)
        || name == QLatin1String(kArchiveManifestEntry))
        return true;
    if (!name.startsWith(QLatin1String(kArchiveCapturePrefix)))
        return false;
    // sizeof counts the terminating zero, hence the minus one. What remains must be a bare file
    // name: the prefix followed by a.png passes, while x/a.png, a name with a backslash, a lone
    // ".." or nothing at all is refused, so the name cannot lead out of the capture folder.
    const QString rest = name.mid(int(sizeof(kArchiveCapturePrefix)) - 1);
    return !rest.isEmpty() && !rest.contains(QLatin1Char('/')) && !rest.contains(QLatin1Char('\\'))
           && rest != QLatin1String(".") && rest != QLatin1String("..");
}

// Builds one line per file from its digest, two spaces and its path. Renaming a file therefore
// changes the result as much as changing its content does.
QString computePayloadSha256(const QList<JournalArchiveFile>& files)
{
    QStringList lines;
    lines.reserve(files.size());
    for (const JournalArchiveFile& file : files)
        lines.append(file.sha256 + QStringLiteral("  ") + file.path);
    // Sorting makes the checksum independent of the order in the list. This comparison goes by
    // code units; one that follows the locale could give different checksums on different
    // machines.
    std::sort(lines.begin(), lines.end());
    return sha256Hex(lines.join(QLatin1Char('\n')).toUtf8());
}

// The keys must match the literals in readArchiveManifest, because a key missing there reads as
// zero or empty without an error. The payload checksum is written as it stands in the manifest, so
// the caller has to fill it in first. createdUtc repeats createdUnixMs for human readers and is
// ignored on reading.
QByteArray writeArchiveManifest(const JournalArchiveManifest& m)
{
    QJsonArray files;
    for (const JournalArchiveFile& file : m.files) {
        QJsonObject entry{{QStringLiteral("path"), file.path},
                          {QStringLiteral("bytes"), file.bytes},
                          {QStringLiteral("sha256"), file.sha256}};
        // Leaving the key out loses nothing: an absent key reads back as the same empty string.
        if (!file.origin.isEmpty())
            entry.insert(QStringLiteral("origin"), file.origin);
        files.append(entry);
    }
    const QJsonObject counts{
        {QStringLiteral("closedTrades"), m.closedTrades},     {QStringLiteral("openTrips"), m.openTrips},
        {QStringLiteral("fills"), m.fills},                   {QStringLiteral("tags"), m.tags},
        {QStringLiteral("tagGroups"), m.tagGroups},           {QStringLiteral("dayNotes"), m.dayNotes},
        {QStringLiteral("playbookLinks"), m.playbookLinks},   {QStringLiteral("playbooks"), m.playbooks},
        {QStringLiteral("levels"), m.levels},                 {QStringLiteral("levelsArmed"), m.levelsArmed},
        {QStringLiteral("levelTouches"), m.levelTouches},     {QStringLiteral("captureFiles"), m.captureFiles},
        {QStringLiteral("captureBytes"), m.captureBytes},     {QStringLiteral("capturesMissing"), m.capturesMissing},
        {QStringLiteral("pendingCloseWrites"), m.pendingCloseWrites},
    };
    QJsonObject root{
        {QStringLiteral("format"), m.format},
        {QStringLiteral("formatVersion"), m.formatVersion},
        {QStringLiteral("appVersion"), m.appVersion},
        {QStringLiteral("schemaVersion"), m.schemaVersion},
        {QStringLiteral("createdUnixMs"), m.createdUnixMs},
        {QStringLiteral("createdUtc"), isoUtcSeconds(m.createdUnixMs)},
        {QStringLiteral("kind"), m.kind},
        {QStringLiteral("capturesIncluded"), m.capturesIncluded},
        {QStringLiteral("counts"), counts},
        {QStringLiteral("files"), files},
        {QStringLiteral("payloadSha256"), m.payloadSha256},
        {QStringLiteral("readme"), QString::fromUtf8(kArchiveReadme)},
    };
    if (!m.capturesSkippedReason.isEmpty())
        root.insert(QStringLiteral("capturesSkippedReason"), m.capturesSkippedReason);
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

// Bytes that do not parse to a JSON object give a default manifest. Otherwise the fields are
// filled even when the manifest is refused, so the caller must go by `accepted` and not by the
// content.
JournalArchiveManifest readArchiveManifest(const QByteArray& bytes, bool* accepted)
{
    if (accepted)
        *accepted = false;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return JournalArchiveManifest();

    const QJsonObject root = document.object();
    const QJsonObject counts = root.value(QStringLiteral("counts")).toObject();
    // If "counts" is missing or no object, the lookup runs on an empty object and each count
    // becomes 0.
    const auto count = [&counts](const char* key) { return jsonInt32(counts.value(QLatin1String(key))); };
    JournalArchiveManifest m;
    m.format = root.value(QStringLiteral("format")).toString();
    m.formatVersion = jsonInt32(root.value(QStringLiteral("formatVersion")));
    m.appVersion = root.value(QStringLiteral("appVersion")).toString();
    m.schemaVersion = jsonInt32(root.value(QStringLiteral("schemaVersion")));
    m.createdUnixMs = jsonInt64(root.value(QStringLiteral("createdUnixMs")));
    m.kind = root.value(QStringLiteral("kind")).toString();
    m.capturesIncluded = root.value(QStringLiteral("capturesIncluded")).toBool();
    m.capturesSkippedReason = root.value(QStringLiteral("capturesSkippedReason")).toString();
    m.closedTrades = count("closedTrades");
    m.openTrips = count("openTrips");
    m.fills = count("fills");
    m.tags = count("tags");
    m.tagGroups = count("tagGroups");
    m.dayNotes = count("dayNotes");
    m.playbookLinks = count("playbookLinks");
    m.playbooks = count("playbooks");
    m.levels = count("levels");
    m.levelsArmed = count("levelsArmed");
    m.levelTouches = count("levelTouches");
    m.captureFiles = count("captureFiles");
    m.captureBytes = jsonInt64(counts.value(QStringLiteral("captureBytes")));
    m.capturesMissing = count("capturesMissing");
    m.pendingCloseWrites = count("pendingCloseWrites");
    // An element of the wrong type is not dropped; it becomes a file with an empty path and zero
    // bytes. A missing list leaves `files` empty, which is refused below.
    for (const QJsonValue& value : root.value(QStringLiteral("files")).toArray()) {
        const QJsonObject entry = value.toObject();
        m.files.append({entry.value(QStringLiteral("path")).toString(), jsonInt64(entry.value(QStringLiteral("bytes"))),
                        entry.value(QStringLiteral("sha256")).toString(),
                        entry.value(QStringLiteral("origin")).toString()});
    }
    m.payloadSha256 = root.value(QStringLiteral("payloadSha256")).toString();

    // The version has to match exactly, so older and newer formats are both refused. The payload
    // checksum must be present but is not compared with the files here.
    if (accepted)
        *accepted = m.format == QLatin1String(kJournalArchiveFormat) && m.formatVersion == kJournalArchiveFormatVersion
                    && m.createdUnixMs > 0 && !m.files.isEmpty() && !m.payloadSha256.isEmpty();
    return m;
}

QString archiveCsvField(const QString& text)
{
    // The separator has to stay the comma that joins the header and the rows.
    return csvEscape(text, QLatin1Char(','));
}

// The connection must already be open, because the `false` below keeps database() from opening it,
// and Qt ties a connection to the thread that made it. If the query fails, the result is the
// header line alone and the reason goes to the log.
QByteArray writeArchiveTradesCsv(const QString& connectionName)
{
    QByteArray csv = QByteArray(kArchiveCsvHeader) + '\n';
    QSqlQuery q(QSqlDatabase::database(connectionName, false));
    // Has to be set before exec. The rows are read once from first to last, so the query need not
    // keep them for going back.
    q.setForwardOnly(true);
    if (!q.exec(QString::fromLatin1(kArchiveTradesSql))) {
        logFormat(LogLevel::Warn, "Journal archive: trades.csv query failed — {}", q.lastError().text().toStdString());
        return csv;
    }
    while (q.next()) {
        csv += archiveCsvRow(q).toUtf8();
        csv += '\n';
    }
    return csv;
}

// Any name other than the three fixed ones gets the capture limit, so this does not decide whether
// a name is allowed.
qint64 archiveEntryCap(const QString& name)
{
    if (name == QLatin1String(kArchiveDatabaseEntry))
        return kMaxArchiveDatabaseBytes;
    if (name == QLatin1String(kArchiveTradesEntry))
        return kMaxArchiveTradesBytes;
    if (name == QLatin1String(kArchiveManifestEntry))
        return kMaxArchiveManifestBytes;
    return kMaxArchiveCaptureBytes;
}

// Checks the cheap facts first: presence, size, then limit, and only then streams and hashes the
// content. `out` may be null to verify without keeping the data. After a failure it may already
// hold part of the entry, which the caller has to discard. `readCeilingHit` is only ever set to
// true, so it must start out false.
bool verifyArchiveEntry(ArchiveZipReader& reader, const JournalArchiveFile& entry, QIODevice* out, QString* error,
                        bool* readCeilingHit)
{
    const auto fail = [error](const QString& message) {
        if (error)
            *error = message;
        return false;
    };
    const auto truncated = [&](qint64 readBytes) {
        return fail(QStringLiteral("%1 read back as %2 of the %3 the manifest records — the archive is truncated")
                        .arg(entry.path, formatByteSize(readBytes), formatByteSize(entry.bytes)));
    };

    // A claim that disagrees with the manifest is refused before it is read.
    const ArchiveZipEntry* stored = reader.find(entry.path);
    // An absent entry counts as 0 bytes and is reported with the same truncation message.
    const qint64 recorded = stored ? stored->bytes : 0;
    if (!stored || recorded != entry.bytes)
        return truncated(recorded);
    // The sizes agree by now, so this limits both claims at once. The database gets its own
    // message and flag, which lets the caller tell an entry too large for the reader from a
    // damaged one.
    if (entry.bytes > archiveEntryCap(entry.path)) {
        if (entry.path != QLatin1String(kArchiveDatabaseEntry))
            return fail(QStringLiteral("%1 records %2, more than this format allows for it — I will not read it. Your "
                                       "journal is untouched.")
                            .arg(entry.path, formatByteSize(entry.bytes)));
        if (readCeilingHit)
            *readCeilingHit = true;
        return fail(QStringLiteral("%1 is %2 and this build's zip reader cannot read an entry that large back — I "
                                   "will not hand you an archive I could not prove. Your journal is untouched.")
                        .arg(entry.path, formatByteSize(entry.bytes)));
    }

    QCryptographicHash hash(QCryptographicHash::Sha256);
    // A short write returns false, which stops the stream and surfaces below as Stopped. Without
    // `out` the chunk is hashed and nothing can stop it here.
    const auto take = [&hash, out](QByteArrayView chunk) {
        hash.addData(chunk);
        return !out || out->write(chunk.data(), chunk.size()) == chunk.size();
    };
    qint64 produced = 0;
    switch (reader.stream(*stored, take, &produced)) {
    case ArchiveEntryRead::Read:
        break;
    case ArchiveEntryRead::PastClaim:
        return fail(archivePastClaimText(entry.path, entry.bytes));
    case ArchiveEntryRead::Short:
    case ArchiveEntryRead::Missing:
        return truncated(produced);
    case ArchiveEntryRead::Damaged:
        return fail(archiveCorruptText(entry.path));
    case ArchiveEntryRead::Stopped:
        return fail(archiveNotStagedText(entry.path));
    }
    // A matching length proves little: one changed byte leaves the size as it was and is caught
    // here.
    if (QString::fromLatin1(hash.result().toHex()) != entry.sha256)
        return fail(archiveCorruptText(entry.path));
    return true;
}

QString archivePastClaimText(const QString& name, qint64 claimed)
{
    return QStringLiteral("%1 holds more than the %2 its zip entry records — the archive is damaged or forged, and I "
                          "stopped reading it there. Your journal is untouched.")
        .arg(name, formatByteSize(claimed));
}

QString archiveCorruptText(const QString& name)
{
    return QStringLiteral("%1 failed its checksum — the archive is corrupt").arg(name);
}

// Worded as a possibility because the stopped stream tells that a write fell short, not why.
QString archiveNotStagedText(const QString& name)
{
    return QStringLiteral("Could not stage %1 — the disk may be full. Your journal is untouched.").arg(name);
}

// An empty result means the file could not be opened or read. An empty file still gives a full
// digest of 64 digits, so the two cannot be confused.
QString fileSha256Hex(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    // Reported before hashing because the whole file is read in this call, blocking the calling
    // thread meanwhile.
    noteGuiThreadWork(BlockingWork::Hash, file.size(), "fileSha256Hex");
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return QString();
    return QString::fromLatin1(hash.result().toHex());
}

// Repeats what the manifest says and recounts nothing, so its lines are no better than the
// manifest they come from.
QStringList describeArchive(const JournalArchiveManifest& m)
{
    // The reason images were left out comes with the manifest, in the words it was written in.
    QStringList lines;
    lines.append(translate(QStringLiteral("Taken %1 UTC")).arg(isoUtcSeconds(m.createdUnixMs).replace(QLatin1Char('T'), QLatin1Char(' '))));
    lines.append(archiveBookText(m.closedTrades, m.fills, m.openTrips));
    lines.append(archiveTagsText(m.tags, m.tagGroups, m.dayNotes, m.playbookLinks));
    lines.append(archiveSavedText(m.playbooks, m.levels, m.levelsArmed, m.levelTouches));
    if (m.capturesIncluded) {
        lines.append(translate(QStringLiteral("%1 capture images (%2)")).arg(QString::number(m.captureFiles), formatByteSize(m.captureBytes)));
    } else {
        const QString why = m.capturesSkippedReason.isEmpty() ? translate(QStringLiteral("this archive does not record why"))
                                                              : translateOrKeep(m.capturesSkippedReason);
        lines.append(translate(QStringLiteral("No capture images in this archive — %1")).arg(why));
    }
    // This line and the next appear only for counts above zero, so a complete archive is described
    // without warnings.
    if (m.capturesMissing > 0)
        lines.append(translate(QStringLiteral("%1 capture images a trade still points at were already gone from this machine "
                                              "and could not be archived"))
                         .arg(m.capturesMissing));
    if (m.pendingCloseWrites > 0)
        lines.append(translate(QStringLiteral("%1 just-closed trades had not reached the database yet and are NOT in here"))
                         .arg(m.pendingCloseWrites));
    const QString build = m.appVersion.isEmpty() ? translate(QStringLiteral("an unknown build")) : m.appVersion;
    // Twelve digits are enough to recognise an archive by eye; a real comparison needs the whole
    // checksum.
    lines.append(translate(QStringLiteral("Built by %1 · schema v%2 · checksum %3"))
                     .arg(build, QString::number(m.schemaVersion), m.payloadSha256.left(12)));
    return lines;
}

// Steps are 1024, with more decimals as the unit grows: 2048 gives "2 KB", 1572864 gives "1.5 MB"
// and 1610612736 gives "1.50 GB". The unit is chosen before rounding, so 1048575 still reads "1024
// KB".
QString formatByteSize(qint64 bytes)
{
    if (bytes < 1024)
        return QStringLiteral("%1 B").arg(bytes);
    const double kb = double(bytes) / 1024.0;
    if (kb < 1024.0)
        return QStringLiteral("%1 KB").arg(QString::number(kb, 'f', 0));
    const double mb = double(bytes) / 1048576.0;
    if (mb < 1024.0)
        return QStringLiteral("%1 MB").arg(QString::number(mb, 'f', 1));
    return QStringLiteral("%1 GB").arg(QString::number(double(bytes) / 1073741824.0, 'f', 2));
}

} // namespace veltrane
