#include "journal/JournalArchive.h"
#include "journal/JournalArchiveZip.h"
#include "services/SaveFileCommit.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>

namespace veltrane {

namespace {

constexpr char kUnreadableManifestText[] =
    "The archive's manifest is unreadable or was written by a newer build than this one.";

// The manifest's bytes (none when there is no manifest entry), or why it was refused.
QString readManifestEntry(ArchiveZipReader& zip, QByteArray* bytes)
{
    const ArchiveZipEntry* entry = zip.find(QLatin1String(kArchiveManifestEntry));
    if (!entry)
        return QString();
    if (entry->bytes > kMaxArchiveManifestBytes)
        return QLatin1String(kUnreadableManifestText);
    switch (zip.read(*entry, bytes)) {
    case ArchiveEntryRead::Read:
        return QString();
    case ArchiveEntryRead::PastClaim:
        return archivePastClaimText(entry->name, entry->bytes);
    default:
        return QLatin1String(kUnreadableManifestText);
    }
}

// One file of the manifest proved, and kept under `folder` when there is one.
QString proveFile(ArchiveZipReader& zip, const JournalArchiveFile& file, const QString& folder, bool* ceiling)
{
    QString error;
    if (folder.isEmpty()) {
        verifyArchiveEntry(zip, file, nullptr, &error, ceiling);
        return error;
    }
    QSaveFile out(folder + QLatin1Char('/') + file.path);
    if (!out.open(QIODevice::WriteOnly))
        return archiveNotStagedText(file.path);
    if (!verifyArchiveEntry(zip, file, &out, &error, ceiling)) {
        out.cancelWriting();
        return error;
    }
    return commitSaveFile(out, "proveFile") ? QString() : archiveNotStagedText(file.path);
}

QString verifyArchiveContent(ArchiveZipReader& zip, const ArchiveProofSteps& steps, JournalArchiveReport& report,
                             JournalArchiveManifest& manifest)
{
    if (!zip.isReadable() || zip.entries().isEmpty())
        return QStringLiteral("That file is not a readable archive.");

    QByteArray manifestBytes;
    if (const QString refused = readManifestEntry(zip, &manifestBytes); !refused.isEmpty())
        return refused;
    if (manifestBytes.isEmpty())
        return QStringLiteral("The archive carries no manifest, so there is nothing to check it against. I will not "
                              "treat it as a Veltrane journal backup.");
    bool accepted = false;
    manifest = readArchiveManifest(manifestBytes, &accepted);
    if (!accepted)
        return QLatin1String(kUnreadableManifestText);
    if (computePayloadSha256(manifest.files) != manifest.payloadSha256)
        return QStringLiteral("The manifest's own file list does not match its checksum.");

    QSet<QString> names;
    for (const ArchiveZipEntry& entry : zip.entries()) {
        if (entry.isDir)
            continue;
        // A repeated name would collapse in the set and let a second copy go unproved.
        if (!isAllowedArchiveEntry(entry.name) || names.contains(entry.name))
            return QStringLiteral("The archive contains an entry this format does not allow ('%1').").arg(entry.name);
        names.insert(entry.name);
    }

    if (steps.admit) {
        if (const QString refused = steps.admit(manifest); !refused.isEmpty())
            return refused;
    }
    for (const JournalArchiveFile& file : manifest.files) {
        if (!isAllowedArchiveEntry(file.path))
            return QStringLiteral("The manifest lists a path this format does not allow ('%1').").arg(file.path);
        if (!names.remove(file.path))
            return QStringLiteral("%1 is listed in the manifest but is not in the archive.").arg(file.path);
        if (const QString error = proveFile(zip, file, steps.writeInto, &report.readCeilingHit); !error.isEmpty())
            return error;
    }

    names.remove(QLatin1String(kArchiveManifestEntry));
    if (!names.isEmpty())
        return QStringLiteral("The archive contains %1 file(s) the manifest does not account for.").arg(names.size());
    return QString();
}

} // namespace

JournalArchiveReport verifyJournalArchive(const QString& path, const ArchiveProofSteps& steps)
{
    JournalArchiveReport report;
    report.path = path;
    const QFileInfo info(path);
    if (!info.exists()) {
        report.error = QStringLiteral("There is no file at %1.").arg(QDir::toNativeSeparators(path));
        return report;
    }
    if (!info.isFile()) {
        report.error = QStringLiteral("That file is not a readable archive.");
        return report;
    }

    JournalArchiveManifest manifest;
    ArchiveZipReader zip(path);
    const QString error = verifyArchiveContent(zip, steps, report, manifest);
    if (!error.isEmpty()) {
        report.error = error;
        return report;
    }
    report.ok = true;
    report.manifest = manifest;
    report.bytes = QFileInfo(path).size();
    return report;
}

} // namespace veltrane
