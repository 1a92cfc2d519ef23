// Appends lines to files on a thread of its own, in the order they were handed over. Each
// file is opened, appended and closed per burst of its lines, so a file holds everything
// up to its last burst if the process dies. Any thread may append and flush.
#pragma once

#include <QByteArray>
#include <QString>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace veltrane {

class LineAppendWriter {
public:
    // `threadName` names the writer thread (at most 15 characters on Linux).
    explicit LineAppendWriter(const char* threadName);
    // Writes everything handed over, then ends the thread.
    ~LineAppendWriter();
    LineAppendWriter(const LineAppendWriter&) = delete;
    LineAppendWriter& operator=(const LineAppendWriter&) = delete;

    // Cheap: `line` (with its own line end) is written by the writer thread. A line its
    // file cannot take is dropped.
    void append(const QString& path, QByteArray line);
    // Returns once every line handed over before it is written or dropped.
    void flush();
    // Lines that landed since the start.
    int64_t linesWritten() const;
    // Tests: while held, lines wait in the queue and the files stay as they are. A flush
    // while held never returns; the destructor releases.
    void holdForTests(bool held);

private:
    struct Line {
        QString path;
        QByteArray bytes;
    };

    void run(const char* threadName);
    // Appends each run of consecutive lines of one file in one open; the lines that landed.
    static int64_t writeLines(const std::vector<Line>& lines);

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::vector<Line> queue_;
    uint64_t accepted_ = 0;  // lines handed over
    uint64_t handled_ = 0;   // lines written or dropped
    int64_t written_ = 0;
    bool held_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace veltrane
