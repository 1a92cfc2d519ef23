#include "journal/WatchedFolderImport.h"

#include "services/SettingsBehind.h"
#include "journal/BrokerExportFormat.h"
#include "journal/TradeStore.h"
#include "services/Logger.h"
#include "services/PoolTask.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTimeZone>

#include <algorithm>
#include <utility>

namespace veltrane {

namespace {

constexpr char kImportDefaultAccount[] = "IMPORT";
constexpr char kImportTagName[] = "Imported";

bool isExportFileName(const QString& name)
{
    const QString lower = name.toLower();
    return lower.endsWith(QLatin1String(".csv")) || lower.endsWith(QLatin1String(".txt"));
}

bool exportRowHasNumber(const QStringList& row)
{
    return std::any_of(row.cbegin(), row.cend(), [](const QString& cell) {
        return convertImportNumber(parseImportNumber(cell, false)).has_value();
    });
}

QString knownExportNames()
{
    QStringList names;
    for (const BrokerExportFormat& format : brokerExportFormats())
        names.append(format.displayName);
    return names.join(QStringLiteral("; "));
}

} // namespace

WatchedFolderImport& WatchedFolderImport::instance()
{
    static WatchedFolderImport* importer = new WatchedFolderImport;
    return *importer;
}

WatchedFolderImport::WatchedFolderImport()
{
    debounce_.setSingleShot(true);
    debounce_.setInterval(kDebounceMs);
    connect(&debounce_, &QTimer::timeout, this, &WatchedFolderImport::scanFolder);
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] {
        if (!folder_.isEmpty())
            debounce_.start();
    });
}

void WatchedFolderImport::setFolder(const QString& path)
{
    const QString trimmed = path.trimmed();
    if (trimmed == folder_)
        return;
    folder_ = trimmed;
    seen_.clear();
    writeSettingBehind(QLatin1String(kFolderSettingsKey), folder_);
    rearmWatcher();
    emit folderChanged(folder_);
    if (!folder_.isEmpty())
        debounce_.start();
}

void WatchedFolderImport::rearmWatcher()
{
    const QStringList held = watcher_.directories();
    if (!held.isEmpty())
        watcher_.removePaths(held);
    if (!folder_.isEmpty() && QFileInfo(folder_).isDir())
        watcher_.addPath(folder_);
}

void WatchedFolderImport::scanSoon()
{
    if (!folder_.isEmpty())
        debounce_.start();
}

void WatchedFolderImport::scanFolder()
{
    if (scanRunning_) {
        rescanWanted_ = true;
        return;
    }
    if (folder_.isEmpty() || !QDir(folder_).exists()) {
        emit scanFinished();
        return;
    }
    scanRunning_ = true;
    const QString folder = folder_;
    runOnPool(
        this, [folder, seen = seen_] { return readChangedExportFiles(folder, seen); },
        [this, folder](const QList<ScannedExportFile>& files) { applyScan(folder, files); });
}

QList<ScannedExportFile> WatchedFolderImport::readChangedExportFiles(const QString& folder,
                                                                     const QHash<QString, ImportedFileStamp>& seen)
{
    QList<ScannedExportFile> files;
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::Readable, QDir::Name);
    for (const QFileInfo& entry : entries) {
        if (!isExportFileName(entry.fileName()))
            continue;
        const QString key = entry.absoluteFilePath();
        const ImportedFileStamp stamp{entry.size(), entry.lastModified().toMSecsSinceEpoch()};
        if (const auto it = seen.constFind(key); it != seen.cend() && it.value() == stamp)
            continue;
        files.append(ScannedExportFile{key, stamp, readBrokerExportFile(key)});
    }
    return files;
}

void WatchedFolderImport::applyScan(const QString& folder, const QList<ScannedExportFile>& files)
{
    TradeStore& store = TradeStore::instance();
    // Files read for a folder the user has left are not journaled.
    if (folder == folder_) {
        for (const ScannedExportFile& file : files) {
            seen_.insert(file.path, file.stamp);
            if (file.parsed.fills.isEmpty())
                continue;
            // Booked a slice per turn of the event loop, told once what the file booked is committed.
            store.importFillsInSlices(
                file.parsed.fills, QString::fromLatin1(kImportDefaultAccount), QString::fromLatin1(kImportTagName),
                file.parsed.result.formatId, this,
                [this, fileName = QFileInfo(file.path).fileName()](const FillImportSummary& summary) {
                    if (summary.applied <= 0)
                        return;
                    logFormat(LogLevel::Info, "Watched-folder import: {} — {} fill(s), {} trip(s), {} dup(s)",
                              fileName.toStdString(), summary.applied, summary.roundTrips, summary.duplicates);
                    emit filesImported(summary.applied, summary.roundTrips, summary.duplicates, fileName);
                });
        }
    }
    // Imports run in the order asked: this one, with nothing to book, ends after the files'.
    store.importFillsInSlices({}, QString(), QString(), QString(), this, [this](const FillImportSummary&) {
        scanRunning_ = false;
        emit scanFinished();
        if (std::exchange(rescanWanted_, false))
            scanFolder();
    });
}

ExportFileImportResult WatchedFolderImport::importBrokerExportFile(const QString& path)
{
    return applyBrokerExportFile(readBrokerExportFile(path));
}

ExportFileImportResult WatchedFolderImport::applyBrokerExportFile(const ParsedExportFile& parsed)
{
    ExportFileImportResult result = parsed.result;
    if (!parsed.fills.isEmpty()) {
        result.summary = TradeStore::instance().importFills(parsed.fills, QString::fromLatin1(kImportDefaultAccount),
                                                            QString::fromLatin1(kImportTagName), result.formatId);
    }
    return result;
}

ParsedExportFile WatchedFolderImport::readBrokerExportFile(const QString& path)
{
    ParsedExportFile parsedFile;
    ExportFileImportResult& result = parsedFile.result;
    const QString name = QFileInfo(path).fileName();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        result.refusal = tr("%1 could not be read: %2").arg(name, file.errorString());
        return parsedFile;
    }
    if (file.size() > kMaxExportFileBytes) {
        result.refusal = tr("%1 is larger than 16 MiB and was not read.").arg(name);
        return parsedFile;
    }
    QString text = QString::fromUtf8(file.read(kMaxExportFileBytes + 1));
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    if (text.trimmed().isEmpty()) {
        result.refusal = tr("%1 is empty.").arg(name);
        return parsedFile;
    }
    const QChar delimiter = detectCsvDelimiter(text);
    const QList<QStringList> rows = parseCsvRows(text, delimiter);
    if (rows.isEmpty()) {
        result.refusal = tr("%1 is empty.").arg(name);
        return parsedFile;
    }
    const QStringList& header = rows.first();
    if (exportRowHasNumber(header)) {
        result.refusal = tr("%1 has no header row: export it with its column headers.").arg(name);
        return parsedFile;
    }
    if (const std::optional<QString> reason = wrongExportReason(header)) {
        result.refusal = *reason;
        return parsedFile;
    }
    const BrokerExportFormat* format = detectExportFormat(header);
    if (!format) {
        result.refusal = tr("%1 is not a known broker fill export. Known exports: %2.").arg(name, knownExportNames());
        return parsedFile;
    }
    result.recognised = true;
    result.formatId = format->id;

    const ExportColumnMap columns = autoMapColumns(*format, header);
    const QTimeZone zone = format->defaultTimeZone.isEmpty() ? QTimeZone::systemTimeZone()
                                                             : QTimeZone(format->defaultTimeZone.toUtf8());
    const ExportParseResult parsed =
        parseExportFills(rows, 1, *format, columns, zone, delimiter == QLatin1Char(';'));
    result.filtered = parsed.filtered;
    result.bad = parsed.bad;
    parsedFile.fills = parsed.fills;
    return parsedFile;
}

} // namespace veltrane
