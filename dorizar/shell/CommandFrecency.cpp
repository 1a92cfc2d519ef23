#include "shell/CommandFrecency.h"

#include "services/Logger.h"
#include "services/SaveFileCommit.h"
#include "shell/CommandFrecencyWriter.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace veltrane {

namespace {

constexpr char kFileName[] = "command_frecency.json";

// A hand-edited file may hold anything; out-of-range numbers must not reach an integer cast.
uint64_t countFromJson(double value)
{
    if (!std::isfinite(value) || value <= 0)
        return 0;
    if (value >= 18446744073709551615.0)
        return std::numeric_limits<uint64_t>::max();
    return static_cast<uint64_t>(value);
}

// Before 1970 means nothing here; NaN and negatives read as "never".
int64_t timeFromJson(double value)
{
    if (!std::isfinite(value) || value <= 0)
        return 0;
    if (value >= 9223372036854775807.0)
        return std::numeric_limits<int64_t>::max();
    return static_cast<int64_t>(value);
}

QJsonObject storeToJson(const FrecencyStore& store)
{
    QJsonObject commands;
    for (auto it = store.cbegin(); it != store.cend(); ++it) {
        commands.insert(it.key(), QJsonObject{{QStringLiteral("count"), double(it->count)},
                                              {QStringLiteral("lastUsedMs"), double(it->lastUsedMs)}});
    }
    return QJsonObject{{QStringLiteral("version"), 1}, {QStringLiteral("commands"), commands}};
}

} // namespace

FrecencyStore& frecencyStore()
{
    static FrecencyStore store;
    return store;
}

QString frecencyFilePath()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (folder.isEmpty())
        return QString::fromLatin1(kFileName);
    QDir().mkpath(folder);
    return QDir(folder).filePath(QString::fromLatin1(kFileName));
}

void loadCommandFrecency(FrecencyStore& store)
{
    // Uses not yet written must reach the file before it is read back.
    CommandFrecencyWriter::instance().flush();
    store.clear();
    QFile file(frecencyFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return;
    const QJsonObject commands = document.object().value(QStringLiteral("commands")).toObject();
    for (auto it = commands.constBegin(); it != commands.constEnd(); ++it) {
        const QJsonObject entry = it.value().toObject();
        store.insert(it.key(), FrecencyEntry{countFromJson(entry.value(QStringLiteral("count")).toDouble(0)),
                                             timeFromJson(entry.value(QStringLiteral("lastUsedMs")).toDouble(0))});
    }
}

void saveCommandFrecency(const FrecencyStore& store)
{
    const QString path = frecencyFilePath();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        logFormat(LogLevel::Error, "command frecency: cannot write {} — {}", path.toStdString(),
                  file.errorString().toStdString());
        return;
    }
    file.write(QJsonDocument(storeToJson(store)).toJson(QJsonDocument::Indented));
    if (!commitSaveFile(file, "saveCommandFrecency"))
        logFormat(LogLevel::Error, "command frecency: cannot write {} — {}", path.toStdString(),
                  file.errorString().toStdString());
}

QStringList recentCommandIds(const FrecencyStore& store)
{
    QList<std::pair<int64_t, QString>> used;
    for (auto it = store.cbegin(); it != store.cend(); ++it) {
        if (it->count != 0)
            used.append({it->lastUsedMs, it.key()});
    }
    std::sort(used.begin(), used.end(), [](const auto& a, const auto& b) {
        if (a.first != b.first)
            return a.first > b.first;
        return a.second < b.second;
    });
    QStringList ids;
    for (qsizetype i = 0; i < used.size() && i < kRecentIdLimit; ++i)
        ids.append(used.at(i).second);
    return ids;
}

void recordCommandUse(const QString& id)
{
    if (id.isEmpty())
        return;
    FrecencyStore& store = frecencyStore();
    FrecencyEntry& entry = store[id];
    if (entry.count != std::numeric_limits<uint64_t>::max())
        ++entry.count;
    entry.lastUsedMs = QDateTime::currentMSecsSinceEpoch();
    CommandFrecencyWriter::instance().markChanged();
}

void flushCommandFrecency()
{
    CommandFrecencyWriter::instance().flush();
}

} // namespace veltrane
