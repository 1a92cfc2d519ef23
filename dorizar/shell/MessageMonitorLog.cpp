#include "shell/MessageMonitorLog.h"

#include <QDateTime>

namespace veltrane {

QString messageLevelTag(int level)
{
    switch (level) {
    case MessageInfo:
        return QStringLiteral("INFO");
    case MessageFill:
        return QStringLiteral("FILL");
    case MessageWarn:
        return QStringLiteral("WARN");
    case MessageError:
        return QStringLiteral("ERR ");
    default:
        return QStringLiteral("    ");
    }
}

MessageMonitorLog& MessageMonitorLog::instance()
{
    static MessageMonitorLog log;
    return log;
}

void MessageMonitorLog::add(int level, const QString& text)
{
    QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return;
    if (!entries_.empty() && entries_.back().level == level && entries_.back().text == trimmed)
        return;
    entries_.push_back({QDateTime::currentMSecsSinceEpoch(), level, std::move(trimmed)});
    while (entries_.size() > static_cast<size_t>(kCap))
        entries_.pop_front();
}

QList<MessageMonitorEntry> MessageMonitorLog::entries() const
{
    return QList<MessageMonitorEntry>(entries_.begin(), entries_.end());
}

int MessageMonitorLog::size() const
{
    return static_cast<int>(entries_.size());
}

void MessageMonitorLog::clear()
{
    entries_.clear();
}

} // namespace veltrane
