#pragma once

// Writes the command-use history off the GUI thread. A run of a command only marks the
// store changed; the file follows at most once per interval, from a single writer thread
// so writes land in order, and once more at quit so a normal exit loses nothing.

#include <QObject>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <cstdint>
#include <functional>

namespace veltrane {

class CommandFrecencyWriter : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<int64_t()>;
    static constexpr int kDefaultIntervalMs = 1000;

    static CommandFrecencyWriter& instance();

    // GUI thread. Cheap: starts the write timer unless one is due already.
    void markChanged();
    // Writes a pending change now and waits until every write has landed.
    void flush();

    bool changePending() const { return timer_.isActive(); }
    // Milliseconds until the pending write starts; -1 when none is pending.
    int pendingDelayMs() const { return timer_.isActive() ? timer_.interval() : -1; }
    // Writes handed to the writer thread since the process started.
    int writesStarted() const { return writesStarted_; }

    // Tests steer time and the spacing of writes; empty or 0 restore the defaults.
    void setClock(Clock clock) { clock_ = std::move(clock); }
    void setIntervalMs(int ms) { intervalMs_ = ms > 0 ? ms : kDefaultIntervalMs; }

private:
    CommandFrecencyWriter();
    int64_t nowMs() const;
    void startWrite();

    QTimer timer_;
    QThreadPool writerThread_;
    Clock clock_;
    int intervalMs_ = kDefaultIntervalMs;
    int64_t lastWriteMs_ = 0;
    bool wroteOnce_ = false;
    int writesStarted_ = 0;
};

} // namespace veltrane
