/*
 * Takes documents on the GUI thread, holds back those that come too soon after the last one for
 * the same file, and passes the rest to a single drain job on a one-thread pool. The held
 * documents, the timer and the hand-over times belong to the GUI thread and need no lock; the
 * queue and the outcomes are shared with the writer thread under one mutex. An outcome is taken
 * from the list once, either by a queued call or by a flush.
 */
#include "services/StateFileWriter.h"

#include "services/Logger.h"
#include "services/SaveFileCommit.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>
#include <QSaveFile>

#include <algorithm>
#include <limits>
#include <utility>

namespace veltrane {

StateFileWriter::StateFileWriter(QObject* context, const char* area, Report report)
    : context_(context), report_(std::make_shared<Report>(std::move(report)))
{
    thread_.setMaxThreadCount(1);
    const QByteArray label(area);
    // The label is copied into the closure, so `area` need not outlive the constructor.
    shared_->commit = [label](const QString& path, const QByteArray& document, Stage* stage) {
        return writeNow(label.constData(), path, document, stage);
    };
    timer_.setSingleShot(true);
    timer_.callOnTimeout([this] { handOverDue(); });
}

StateFileWriter::~StateFileWriter()
{
    // Queued calls hold only a weak pointer to the report, so dropping it first silences them.
    // `context` must still exist until the wait below ends, because drain() goes on posting to it.
    report_.reset();
    timer_.stop();
    for (auto it = held_.cbegin(); it != held_.cend(); ++it)
        handOver(it.key(), it.value());
    held_.clear();
    thread_.waitForDone();
}

void StateFileWriter::setCommit(Commit commit)
{
    QMutexLocker lock(&shared_->mutex);
    shared_->commit = std::move(commit);
}

int64_t StateFileWriter::nowMs() const
{
    if (clock_)
        return clock_();
    return QDeadlineTimer::current(Qt::PreciseTimer).deadline();
}

uint64_t StateFileWriter::write(const QString& path, const QByteArray& document)
{
    const uint64_t serial = ++nextSerial_;
    if (spacingMs_ > 0) {
        const auto last = lastHandOver_.constFind(path);
        // With 250 ms spacing and a hand-over at 1000, a write at 1100 is held until 1250. A file
        // already held stays held even when its time is up, so the newer document replaces the old
        // one instead of being overtaken by it.
        if (held_.contains(path) || (last != lastHandOver_.cend() && nowMs() - *last < spacingMs_)) {
            held_.insert(path, Held{document, serial});
            armTimer();
            return serial;
        }
    }
    handOver(path, Held{document, serial});
    return serial;
}

uint64_t StateFileWriter::writeAtOnce(const QString& path, const QByteArray& document)
{
    const uint64_t serial = ++nextSerial_;
    // A held older document would otherwise be written over this one when the timer fires.
    if (held_.remove(path) > 0)
        armTimer();
    handOver(path, Held{document, serial});
    return serial;
}

void StateFileWriter::flush()
{
    timer_.stop();
    for (auto it = held_.cbegin(); it != held_.cend(); ++it)
        handOver(it.key(), it.value());
    held_.clear();
    thread_.waitForDone();
    deliverOutcomes();
}

void StateFileWriter::flush(const QString& path)
{
    if (const auto it = held_.constFind(path); it != held_.cend()) {
        handOver(path, *it);
        held_.remove(path);
        armTimer();
    }
    // One writer thread: whatever else is queued ahead is written first anyway.
    thread_.waitForDone();
    // Reports everything finished so far, not just this file, on the calling thread.
    deliverOutcomes();
}

bool StateFileWriter::isPending(const QString& path) const
{
    if (held_.contains(path))
        return true;
    QMutexLocker lock(&shared_->mutex);
    // drain() moves a path from waiting to inFlight under one lock, so a document cannot slip
    // between the two checks.
    return shared_->waiting.contains(path) || shared_->inFlight.value(path) > 0;
}

void StateFileWriter::handOver(const QString& path, Held held)
{
    lastHandOver_.insert(path, nowMs());
    QMutexLocker lock(&shared_->mutex);
    // A path is queued once and keeps its place: A1, B1, A2 are written as A2, then B1.
    if (!shared_->waiting.contains(path))
        shared_->order.append(path);
    shared_->waiting.insert(path, std::move(held)); // the newest document wins its turn
    // drain() clears this flag under the same mutex after seeing an empty queue, so a document
    // added here is either seen by the running job or starts a new one.
    if (shared_->draining)
        return;
    shared_->draining = true;
    const std::shared_ptr<Shared> shared = shared_;
    QObject* context = context_;
    const std::weak_ptr<Report> report = report_;
    thread_.start([shared, context, report] { drain(shared, context, report); });
}

void StateFileWriter::handOverDue()
{
    const int64_t now = nowMs();
    for (auto it = held_.begin(); it != held_.end();) {
        if (now - lastHandOver_.value(it.key()) >= spacingMs_) {
            // handOver() does not touch held_, so the iterator stays valid for the erase.
            handOver(it.key(), std::move(it.value()));
            it = held_.erase(it);
        } else {
            ++it;
        }
    }
    armTimer();
}

void StateFileWriter::armTimer()
{
    if (held_.isEmpty()) {
        timer_.stop();
        return;
    }
    const int64_t now = nowMs();
    int64_t soonest = std::numeric_limits<int64_t>::max();
    for (auto it = held_.cbegin(); it != held_.cend(); ++it)
        soonest = std::min(soonest, lastHandOver_.value(it.key()) + spacingMs_ - now);
    // A hand-over at 1000 with 250 ms spacing, seen at 1100, gives 150; an overdue one gives 0. A
    // timer that already fires sooner is left alone, since handOverDue() arms it again for what
    // remains.
    const int wait = int(std::clamp<int64_t>(soonest, 0, spacingMs_));
    if (!timer_.isActive() || timer_.remainingTime() > wait)
        timer_.start(wait);
}

void StateFileWriter::drain(const std::shared_ptr<Shared>& shared, QObject* context,
                            const std::weak_ptr<Report>& report)
{
    for (;;) {
        QString path;
        Held job;
        Commit commit;
        {
            QMutexLocker lock(&shared->mutex);
            if (shared->order.isEmpty()) {
                shared->draining = false;
                return;
            }
            path = shared->order.takeFirst();
            job = shared->waiting.take(path);
            shared->inFlight.insert(path, 1);
            commit = shared->commit;
        }
        Stage stage = Stage::Commit;
        // Runs without the mutex, so a write() on the GUI thread never waits for the disk.
        const QString reason = commit(path, job.document, &stage);
        bool first = false;
        {
            QMutexLocker lock(&shared->mutex);
            shared->inFlight.remove(path);
            first = shared->outcomes.isEmpty();
            shared->outcomes.append(Outcome{path, job.serial, reason, stage});
        }
        if (!first)
            continue; // the call already on its way delivers this one too
        QMetaObject::invokeMethod(
            context,
            [shared, report] {
                QList<Outcome> outcomes;
                {
                    QMutexLocker lock(&shared->mutex);
                    // The list is emptied under the lock but reported outside it: a report may
                    // call write(), which takes this same non-recursive mutex.
                    outcomes.swap(shared->outcomes);
                }
                if (const std::shared_ptr<Report> live = report.lock()) {
                    for (const Outcome& outcome : std::as_const(outcomes))
                        (*live)(outcome);
                }
            },
            Qt::QueuedConnection);
    }
}

void StateFileWriter::deliverOutcomes()
{
    QList<Outcome> outcomes;
    {
        QMutexLocker lock(&shared_->mutex);
        outcomes.swap(shared_->outcomes);
    }
    if (!report_)
        return;
    // The report may write again: it holds its own copy of the callback.
    const std::shared_ptr<Report> live = report_;
    for (const Outcome& outcome : std::as_const(outcomes))
        (*live)(outcome);
}

namespace {

// Used both to give the reason and to recognise it again in toldReason(), so the two texts cannot
// drift apart; the match needs the same path.
TraderText folderRefused(const QString& path)
{
    return TraderText::phrased("cannot create the folder %1", {TraderText::shownAsIs(QFileInfo(path).absolutePath())});
}

TraderText unknownError()
{
    return TraderText::phrased("unknown error");
}

} // namespace

TraderText StateFileWriter::toldReason(const QString& path, const QString& reason)
{
    for (const TraderText& own : {folderRefused(path), unknownError()}) {
        if (reason == own.english())
            return own;
    }
    return TraderText::shownAsIs(reason);
}

QString StateFileWriter::writeNow(const char* area, const QString& path, const QByteArray& document, Stage* stage)
{
    const auto fail = [stage](Stage at, QString reason) {
        if (stage)
            *stage = at;
        return reason;
    };
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        logFormat(LogLevel::Error, "{}: cannot create state dir {}", area, folder.toStdString());
        return fail(Stage::Folder, folderRefused(path).english());
    }
    QSaveFile file(path);
    // An empty reason means the document landed, so a failure without a text of its own must still
    // return one.
    const auto why = [&file] {
        const QString text = file.errorString();
        return text.isEmpty() ? unknownError().english() : text;
    };
    if (!file.open(QIODevice::WriteOnly)) {
        const QString reason = why();
        logFormat(LogLevel::Error, "{}: cannot open state file for write — {}: {}", area, path.toStdString(),
                  reason.toStdString());
        return fail(Stage::Open, reason);
    }
    if (file.write(document) != document.size()) {
        // The reason is read before cancelWriting(), which could change the file's error.
        // QSaveFile writes to a temporary and replaces the real file only on commit, so stopping
        // here leaves the old one whole.
        const QString reason = why();
        file.cancelWriting();
        logFormat(LogLevel::Error, "{}: state write failed — previous file kept — {}: {}", area, path.toStdString(),
                  reason.toStdString());
        return fail(Stage::Write, reason);
    }
    if (!commitSaveFile(file, "StateFileWriter::writeNow")) {
        const QString reason = why();
        logFormat(LogLevel::Error, "{}: state commit failed — previous file kept — {}: {}", area, path.toStdString(),
                  reason.toStdString());
        return fail(Stage::Commit, reason);
    }
    return QString();
}

} // namespace veltrane
