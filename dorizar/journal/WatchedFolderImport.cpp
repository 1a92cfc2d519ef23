#include "journal/WatchedFolderImport.h"

#include "journal/BrokerExportFormat.h"
#include "journal/TradeStore.h"
#include "services/Logger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTimeZone>

#include <algorithm>

namespace veltrane {

namespace {

constexpr char kWatchedImportFolderKey[] = "journal/watchedImportFolder";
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
    QSettings().setValue(QLatin1String(kWatchedImportFolderKey), folder_);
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
    if (folder_.isEmpty())
        return;
    const QDir dir(folder_);
    if (!dir.exists())
        return;
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Readable, QDir::Name);
    for (const QFileInfo& entry : entries) {
        if (!isExportFileName(entry.fileName()))
            continue;
        const QString key = entry.absoluteFilePath();
        const ImportedFileStamp stamp{entry.size(), entry.lastModified().toMSecsSinceEpoch()};
        if (const auto it = seen_.constFind(key); it != seen_.cend() && it.value() == stamp)
            continue;
        const ExportFileImportResult result = importBrokerExportFile(key);
        seen_.insert(key, stamp);
        const FillImportSummary& summary = result.summary;
        if (summary.applied <= 0)
            continue;
        logFormat(LogLevel::Info, "Watched-folder import: {} — {} fill(s), {} trip(s), {} dup(s)",
                  entry.fileName().toStdString(), summary.applied, summary.roundTrips, summary.duplicates);
        emit filesImported(summary.applied, summary.roundTrips, summary.duplicates, entry.fileName());
    }
}

ExportFileImportResult WatchedFolderImport::importBrokerExportFile(const QString& path)
{
    ExportFileImportResult result;
    const QString name = QFileInfo(path).fileName();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        result.refusal = tr("%1 could not be read: %2").arg(name, file.errorString());
        return result;
    }
    if (file.size() > kMaxExportFileBytes) {
        result.refusal = tr("%1 is larger than 16 MiB and was not read.").arg(name);
        return result;
    }
    QString text = QString::fromUtf8(file.read(kMaxExportFileBytes + 1));
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    if (text.trimmed().isEmpty()) {
        result.refusal = tr("%1 is empty.").arg(name);
        return result;
    }
    const QChar delimiter = detectCsvDelimiter(text);
    const QList<QStringList> rows = parseCsvRows(text, delimiter);
    if (rows.isEmpty()) {
        result.refusal = tr("%1 is empty.").arg(name);
        return result;
    }
    const QStringList& header = rows.first();
    if (exportRowHasNumber(header)) {
        result.refusal = tr("%1 has no header row: export it with its column headers.").arg(name);
        return result;
    }
    if (const std::optional<QString> reason = wrongExportReason(header)) {
        result.refusal = *reason;
        return result;
    }
    const BrokerExportFormat* format = detectExportFormat(header);
    if (!format) {
        result.refusal = tr("%1 is not a known broker fill export. Known exports: %2.").arg(name, knownExportNames());
        return result;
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
    if (!parsed.fills.isEmpty()) {
        result.summary = TradeStore::instance().importFills(parsed.fills, QString::fromLatin1(kImportDefaultAccount),
                                                            QString::fromLatin1(kImportTagName), format->id);
    }
    return result;
}

} // namespace veltrane
