#include "shell/LiveFillBookSaver.h"

#include <utility>

namespace veltrane {

LiveFillBookSaver::LiveFillBookSaver(QObject* context)
    : writer_(context, "live fill book", [this](const StateFileWriter::Outcome& outcome) { onWritten(outcome); })
{
    // Each fill's save is waited for by the fill's inbound mark: none is held back.
    writer_.setSpacingMs(0);
    writer_.setCommit([latest = latest_](const QString& path, const QByteArray&, StateFileWriter::Stage* stage) {
        std::pair<LiveFillBook, LiveFillKeys> newest;
        {
            const QMutexLocker lock(&latest->mutex);
            newest = latest->byPath.value(path);
        }
        return StateFileWriter::writeNow("live fill book", path, liveFillBookJson(newest.first, newest.second), stage);
    });
}

void LiveFillBookSaver::save(const QString& path, const LiveFillBook& book, const LiveFillKeys& keys, Done done)
{
    {
        const QMutexLocker lock(&latest_->mutex);
        latest_->byPath.insert(path, {book, keys});
    }
    const uint64_t serial = writer_.write(path, QByteArray());
    waiting_.push_back(Waiting{serial, path, std::move(done)});
}

void LiveFillBookSaver::flush()
{
    writer_.flush();
}

void LiveFillBookSaver::onWritten(const StateFileWriter::Outcome& outcome)
{
    // A save replaced by a newer one before its turn has no outcome: the newer one's is its.
    std::deque<Waiting> due;
    for (auto it = waiting_.begin(); it != waiting_.end();) {
        if (it->serial > outcome.serial || it->path != outcome.path) {
            ++it;
            continue;
        }
        due.push_back(std::move(*it));
        it = waiting_.erase(it);
    }
    // What runs may save again: the list is not walked meanwhile.
    for (Waiting& waiting : due) {
        if (waiting.done)
            waiting.done(outcome.reason);
    }
}

} // namespace veltrane
