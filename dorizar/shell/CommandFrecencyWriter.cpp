/*
 * Gathers command uses into spaced writes: markChanged arms a single-shot timer, and its timeout
 * copies the store and hands the copy to a one-thread pool. The timer and the bookkeeping stay on
 * the GUI thread; only the saving leaves it. flush stands in for the timeout when the write cannot
 * wait.
 */
#include "shell/CommandFrecencyWriter.h"

#include "shell/CommandFrecency.h"

#include <QCoreApplication>
#include <QDateTime>

#include <algorithm>

namespace veltrane {

CommandFrecencyWriter& CommandFrecencyWriter::instance()
{
    static CommandFrecencyWriter writer;
    return writer;
}

CommandFrecencyWriter::CommandFrecencyWriter()
{
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] { startWrite(); });
    writerThread_.setMaxThreadCount(1);
    writerThread_.setExpiryTimeout(-1);
    // The application object must exist before the first instance() call, or no flush is tied to
    // quit.
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, [this] { flush(); });
}

int64_t CommandFrecencyWriter::nowMs() const
{
    return clock_ ? clock_() : QDateTime::currentMSecsSinceEpoch();
}

void CommandFrecencyWriter::markChanged()
{
    if (timer_.isActive())
        return; // the write already due will carry this change too
    const int64_t sinceLast = wroteOnce_ ? nowMs() - lastWriteMs_ : intervalMs_;
    // At an interval of 1000, a write 300 ms ago gives a delay of 700 and one 1500 ms ago gives 0;
    // a clock set back waits 1000 at most.
    const int64_t delay = std::clamp<int64_t>(intervalMs_ - sinceLast, 0, intervalMs_);
    timer_.start(int(delay));
}

void CommandFrecencyWriter::flush()
{
    if (timer_.isActive()) {
        timer_.stop();
        startWrite();
    }
    // Waits even when no timer was due, since an earlier write may still be running.
    writerThread_.waitForDone();
}

void CommandFrecencyWriter::startWrite()
{
    // The copy shares the store's data; the next change on the GUI thread detaches it.
    const FrecencyStore snapshot = frecencyStore();
    lastWriteMs_ = nowMs();
    wroteOnce_ = true;
    ++writesStarted_;
    writerThread_.start([snapshot] { saveCommandFrecency(snapshot); });
}

} // namespace veltrane
