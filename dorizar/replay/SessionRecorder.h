// The trader's own actions of each run, one JSON line per action in a session file, and
// their reader by window.
#pragma once

#include "services/LineAppendWriter.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <limits>

namespace veltrane {

// What the quote was when an event happened; NaN where nothing was known.
struct QuoteSnapshot {
    double last = std::numeric_limits<double>::quiet_NaN();
    double bid = std::numeric_limits<double>::quiet_NaN();
    double ask = std::numeric_limits<double>::quiet_NaN();
};

// The file's "type" keys; the names are the stored keys, so they stay as they are.
enum class SessionEventType {
    arm = 0,
    disarm = 1,
    order_submit = 2,
    order_cancel = 3,
    flatten = 4,
    symbol_switch = 5,
    tf_switch = 6,
    panel_focus = 7,
    note = 8,
    fill = 9,
    qty_change = 10,
    order_modify = 11,
    unknown = 12,
};

// "unknown" for anything outside the written types.
QString sessionEventTypeName(SessionEventType type);
// Exact, case-sensitive; `unknown` for any other text.
SessionEventType sessionEventTypeFromName(const QString& name);

struct SessionEvent {
    int64_t tMs = 0;
    SessionEventType type = SessionEventType::unknown;
    QString symbol;
    QString detail;
    double last = std::numeric_limits<double>::quiet_NaN();
    double bid = std::numeric_limits<double>::quiet_NaN();
    double ask = std::numeric_limits<double>::quiet_NaN();
};

// One per process. Idle (events dropped) until `begin`. GUI thread, but for `flush`.
class SessionRecorder {
public:
    static SessionRecorder& instance();

    // Prunes old sessions and names this run's file "session-<start>.jsonl" in the folder,
    // "sessions" under the application data folder when it is empty. The file is made by
    // the first event. The last session's queued lines go to its own file first.
    void begin(int64_t sessionStartMs, const QString& folder);
    // Queues the event's line for the session file; the writer thread opens, appends and
    // closes the file per burst, so the log survives a crash up to the last burst written.
    // Dropped when it cannot be written.
    void append(const SessionEvent& event);
    // Stamped with the wall clock.
    void record(SessionEventType type, const QString& symbol, const QString& detail, const QuoteSnapshot& quote);
    // Any thread: returns once every event recorded before it is in its file (or dropped).
    void flush() { writer_.flush(); }

    QString dir() const { return folder_; }
    QString filePath() const { return filePath_; }
    int64_t sessionStartMs() const { return sessionStartMs_; }
    // Events of this session whose line is written so far: after `flush`, all that landed.
    int eventCount() const { return int(writer_.linesWritten() - linesBeforeSession_); }

    // Tests: while held, recorded lines wait and the file stays as it is.
    void holdWriterForTests(bool held) { writer_.holdForTests(held); }

private:
    SessionRecorder() = default;

    QString folder_;
    QString filePath_;
    int64_t sessionStartMs_ = 0;
    int64_t linesBeforeSession_ = 0;
    // Last: its destructor writes what is queued while the rest is still whole.
    LineAppendWriter writer_{"session-writer"};
};

// Keeps the 60 newest session files of the folder (by modification time) and deletes the
// rest with their film notes.
void pruneSessionFiles(const QString& folder);

// The events of every "session-*.jsonl" file of the folder with fromMs <= tMs <= toMs, by
// time; with a symbol only the events whose normalised symbol equals it, ignoring case.
// Malformed and torn lines are passed over. Safe on any thread; waits for the recorder's
// queued lines first, so every event recorded before the call is read.
QList<SessionEvent> loadSessionEvents(const QString& folder, int64_t fromMs, int64_t toMs,
                                      const QString& symbol = QString());

} // namespace veltrane

// Moved in memory as a block when a list of events grows.
Q_DECLARE_TYPEINFO(veltrane::SessionEvent, Q_RELOCATABLE_TYPE);
