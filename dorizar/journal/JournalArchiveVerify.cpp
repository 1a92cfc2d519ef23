#include "journal/JournalArchive.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QtGui/private/qzipreader_p.h>

namespace veltrane {

namespace {

// A manifest is a few kilobytes per thousand files; anything near this is not one.
constexpr qint64 kMaxArchiveManifestBytes = 16 * 1024 * 1024;

QString verifyArchiveContent(QZipReader& zip, JournalArchiveReport& report, JournalArchiveManifest& manifest)
{
    // A file that is not a zip opens fine and simply has no directory.
    if (!zip.isReadable() || zip.status() != QZipReader::NoError || zip.count() == 0)
        return QStringLiteral("That file is not a readable archive.");

    const QHash<QString, qint64> directory = archiveDirectorySizes(zip);
    const QString manifestName = QLatin1String(kArchiveManifestEntry);
    const QString unreadableManifest =
        QStringLiteral("The archive's manifest is unreadable or was written by a newer build than this one.");
    if (directory.value(manifestName, 0) > kMaxArchiveManifestBytes)
        return unreadableManifest;
    const QByteArray manifestBytes = directory.contains(manifestName) ? zip.fileData(manifestName) : QByteArray();
    if (manifestBytes.isEmpty())
        return QStringLiteral("The archive carries no manifest, so there is nothing to check it against. I will not "
                              "treat it as a Veltrane journal backup.");
    bool accepted = false;
    manifest = readArchiveManifest(manifestBytes, &accepted);
    if (!accepted)
        return unreadableManifest;
    if (computePayloadSha256(manifest.files) != manifest.payloadSha256)
        return QStringLiteral("The manifest's own file list does not match its checksum.");

    QSet<QString> names;
    for (const QZipReader::FileInfo& info : zip.fileInfoList()) {
        if (info.isDir)
            continue;
        // A repeated name would collapse in the set and let a second copy go unproved.
        if (!isAllowedArchiveEntry(info.filePath) || names.contains(info.filePath))
            return QStringLiteral("The archive contains an entry this format does not allow ('%1').").arg(info.filePath);
        names.insert(info.filePath);
    }

    for (const JournalArchiveFile& file : manifest.files) {
        if (!isAllowedArchiveEntry(file.path))
            return QStringLiteral("The manifest lists a path this format does not allow ('%1').").arg(file.path);
        if (!names.remove(file.path))
            return QStringLiteral("%1 is listed in the manifest but is not in the archive.").arg(file.path);
        QString error;
        if (!verifyArchiveEntry(zip, file, nullptr, &error, &report.readCeilingHit, &directory))
            return error;
    }

    names.remove(manifestName);
    if (!names.isEmpty())
        return QStringLiteral("The archive contains %1 file(s) the manifest does not account for.").arg(names.size());
    return QString();
}

} // namespace

JournalArchiveReport verifyJournalArchive(const QString& path)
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
    QZipReader zip(path, QIODevice::ReadOnly);
    const QString error = verifyArchiveContent(zip, report, manifest);
    zip.close();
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
