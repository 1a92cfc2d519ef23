#include "replay/SessionRecorder.h"

#include "marketdata/DepthBook.h"
#include "services/Logger.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

// A line longer than this is no event of ours; it is passed over unread.
constexpr qint64 kSessionLineLimit = 1 << 20;

// Beyond this a time cannot be held as 64-bit milliseconds; such a line is no event.
constexpr double kSessionTimeLimitMs = 9.0e18;

bool sessionTimeReadable(const QJsonValue& value)
{
    return value.isDouble() && std::isfinite(value.toDouble()) && std::fabs(value.toDouble()) < kSessionTimeLimitMs;
}

} // namespace

void SessionRecorder::begin(int64_t startMs, const QString& folder)
{
    startMs_ = startMs;
    folder_ = folder;
    events_.clear();
    file_.reset();
    const QString dir = this->folder();
    if (!QDir().mkpath(dir)) {
        logFormat(LogLevel::Warn, "SessionRecorder: cannot create {} — this session is kept in memory only",
                  dir.toStdString());
        return;
    }
    auto file = std::make_unique<QFile>(QDir(dir).filePath(QStringLiteral("session-%1.jsonl").arg(startMs)));
    if (!file->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
        logFormat(LogLevel::Warn, "SessionRecorder: cannot open {} — this session is kept in memory only",
                  file->fileName().toStdString());
        return;
    }
    file_ = std::move(file);
}

bool SessionRecorder::isFileOpen() const
{
    return file_ && file_->isOpen();
}

void SessionRecorder::record(const QString& type, const QString& symbol, const QString& detail,
                             const QuoteSnapshot& quote)
{
    events_.append(Event{type, symbol, detail, quote});
    if (!isFileOpen())
        return;
    QJsonObject line{{QStringLiteral("tMs"), double(depthClockMs())},
                     {QStringLiteral("type"), type},
                     {QStringLiteral("sym"), symbol},
                     {QStringLiteral("detail"), detail}};
    // An unknown quote value is left out; it reads back as missing.
    const std::pair<const char*, double> context[] = {{"bid", quote.bid}, {"ask", quote.ask}, {"last", quote.last}};
    for (const auto& [key, value] : context)
        if (std::isfinite(value) && value > 0)
            line.insert(QLatin1String(key), value);
    file_->write(QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n');
    file_->flush();
}

QString SessionRecorder::folder() const
{
    if (!folder_.isEmpty())
        return folder_;
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/sessions");
}

QList<SessionEvent> loadSessionEvents(const QString& folder, int64_t fromMs, int64_t toMs, const QString& symbol)
{
    QList<SessionEvent> events;
    if (toMs < fromMs || folder.isEmpty())
        return events;
    const QDir dir(folder);
    const QStringList files = dir.entryList({QStringLiteral("session-*.jsonl")}, QDir::Files, QDir::Name);
    for (const QString& name : files) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        while (!file.atEnd()) {
            const QByteArray line = file.readLine(kSessionLineLimit);
            if (line.size() >= kSessionLineLimit && !line.endsWith('\n')) {
                // The rest of an oversized line is skipped with it.
                while (!file.atEnd() && !file.readLine(kSessionLineLimit).endsWith('\n')) {
                }
                continue;
            }
            const QJsonDocument doc = QJsonDocument::fromJson(line.trimmed());
            if (!doc.isObject())
                continue;
            const QJsonObject object = doc.object();
            const QJsonValue time = object.value(QStringLiteral("tMs"));
            if (!sessionTimeReadable(time))
                continue;
            SessionEvent event;
            event.timeMs = int64_t(time.toDouble());
            if (event.timeMs < fromMs || event.timeMs > toMs)
                continue;
            event.symbol = object.value(QStringLiteral("sym")).toString();
            if (!symbol.isEmpty() && event.symbol.compare(symbol, Qt::CaseInsensitive) != 0)
                continue;
            event.type = object.value(QStringLiteral("type")).toString();
            event.detail = object.value(QStringLiteral("detail")).toString();
            events.append(event);
        }
    }
    std::stable_sort(events.begin(), events.end(),
                     [](const SessionEvent& a, const SessionEvent& b) { return a.timeMs < b.timeMs; });
    return events;
}

QList<SessionEvent> loadSessionEvents(int64_t fromMs, int64_t toMs, const QString& symbol)
{
    return loadSessionEvents(SessionRecorder::instance().folder(), fromMs, toMs, symbol);
}

} // namespace veltrane
