#pragma once

// Everything the terminal said to the user this run (status-line messages and toasts),
// kept in memory so that a flash the user missed can still be found. Nothing is saved.

#include <QList>
#include <QString>

#include <cstdint>
#include <deque>

namespace veltrane {

enum MessageLevel : int32_t {
    MessageStatusLine = 0,
    MessageInfo = 1,
    MessageFill = 2,
    MessageWarn = 3,
    MessageError = 4,
};

struct MessageMonitorEntry {
    int64_t timeMs = 0; // since the Unix epoch, UTC
    int32_t level = MessageStatusLine;
    QString text;       // trimmed
};

// The four-character tag the monitor prints for a level; blanks for status lines and
// any unknown level.
QString messageLevelTag(int level);

// One per process. GUI thread only: every producer and the monitor run there, so the
// log takes no lock.
class MessageMonitorLog {
public:
    static constexpr int kCap = 500;

    static MessageMonitorLog& instance();

    // Blank texts and an immediate repeat (same text and level) are dropped.
    void add(int level, const QString& text);
    QList<MessageMonitorEntry> entries() const;
    int size() const;
    void clear();

private:
    MessageMonitorLog() = default;

    std::deque<MessageMonitorEntry> entries_;
};

} // namespace veltrane
