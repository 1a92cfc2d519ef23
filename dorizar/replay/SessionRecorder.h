// The session log as the shell writes it. Until replay is built the run's events are
// kept in memory, in order; `begin` starts a new run and forgets the old one.
#pragma once

#include <QFile>
#include <QList>
#include <QString>

#include <cstdint>
#include <memory>

namespace veltrane {

// What the quote was when an event happened; zeros when nothing was known.
struct QuoteSnapshot {
    double bid = 0.0;
    double ask = 0.0;
    double last = 0.0;
};

class SessionRecorder {
public:
    struct Event {
        QString type;  // "symbol_switch", "tf_switch", "qty_change", ...
        QString symbol;
        QString detail;
        QuoteSnapshot quote;
    };

    static SessionRecorder& instance()
    {
        static SessionRecorder recorder;
        return recorder;
    }

    // Opens this run's session file, "session-<start>.jsonl"; an empty folder means the
    // recorder's own folder under the application data folder.
    void begin(int64_t startMs, const QString& folder);

    // Appends one event with the current time to the run's file, flushed at once, and
    // keeps it in memory. Without a file the event is kept in memory only.
    void record(const QString& type, const QString& symbol, const QString& detail, const QuoteSnapshot& quote);
    bool isFileOpen() const;

    int64_t startMs() const { return startMs_; }
    // Where the run's session files live: the folder given to `begin`, else "sessions"
    // under the application data folder.
    QString folder() const;
    const QList<Event>& events() const { return events_; }

private:
    SessionRecorder() = default;

    int64_t startMs_ = 0;
    QString folder_;
    QList<Event> events_;
    std::unique_ptr<QFile> file_;
};

// One recorded event read back from a session file.
struct SessionEvent {
    int64_t timeMs = 0;  // "tMs"
    QString type;        // "type"
    QString symbol;      // "sym"
    QString detail;      // "detail"
};

// The events of every "session-*.jsonl" file of the folder whose time lies in [from, to],
// sorted by time; with a symbol only that symbol's (ignoring case). A missing folder or an
// unreadable file gives nothing, a line that is no JSON object is passed over.
QList<SessionEvent> loadSessionEvents(const QString& folder, int64_t fromMs, int64_t toMs,
                                      const QString& symbol = QString());
// The same over the recorder's folder.
QList<SessionEvent> loadSessionEvents(int64_t fromMs, int64_t toMs, const QString& symbol = QString());

} // namespace veltrane
