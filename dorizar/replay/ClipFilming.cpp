#include "replay/ClipFilming.h"

#include "replay/GameFilmWindow.h"
#include "replay/ReplayFeed.h"
#include "services/GuiThreadWork.h"
#include "services/PoolTask.h"
#include "ui/Translate.h"

#include <QFile>

#include <cmath>
#include <utility>

namespace veltrane {
namespace {

// A long session's chunks still on their way: a frame waits for them, a while at most.
constexpr int kTapeWaitMs = 50;
constexpr int kTapeWaitRounds = 400;

struct EncodedFrame {
    bool written = false;
    QString reason;
};

struct FinishedClip {
    bool written = false;
    QString reason;
};

QString stoppedText()
{
    return translate(QStringLiteral("Stopped."));
}

} // namespace

// The encoder and its file, held by the clip and by the worker's task in flight: whichever
// lets go last closes the encoder and, for a clip not kept, deletes the file.
struct ClipFilming::Sink {
    std::shared_ptr<ClipEncoder> encoder;
    QString path;
    bool keep = false;

    ~Sink()
    {
        encoder.reset();
        if (!keep)
            QFile::remove(path);
    }
};

bool encodeClipFrame(ClipEncoder& encoder, QImage frame, int width, int height)
{
    noteGuiThreadWork(BlockingWork::Encode, frame.sizeInBytes(), "encodeClipFrame");
    if (frame.size() != QSize(width, height))
        frame = frame.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    frame = frame.convertToFormat(QImage::Format_RGB32);
    stampClipWatermark(frame);
    return encoder.writeFrame(frame);
}

ClipFilming::ClipFilming(QWidget* window, ReplayFeed* feed, const ClipFilmingPlan& plan,
                         std::unique_ptr<ClipEncoder> encoder, const QString& path, Progress progress, Done done)
    : window_(window), feed_(feed), plan_(plan), sink_(std::make_shared<Sink>()), progress_(std::move(progress)),
      done_(std::move(done))
{
    sink_->encoder = std::move(encoder);
    sink_->path = path_ = path;
    turns_.setSingleShot(true);
    connect(&turns_, &QTimer::timeout, this, &ClipFilming::turn);
}

ClipFilming::ClipFilming(QWidget* window, ReplayFeed* feed, const ClipFilmingPlan& plan, Open open,
                         const QString& path, Progress progress, Done done)
    : ClipFilming(window, feed, plan, std::unique_ptr<ClipEncoder>(), path, std::move(progress), std::move(done))
{
    open_ = std::move(open);
}

ClipFilming::~ClipFilming() = default;

void ClipFilming::start()
{
    if (!open_) {
        turns_.start(0);
        return;
    }
    opening_ = true;
    runOnPool(this, std::exchange(open_, {}), [this](OpenedClipEncoder opened) { onOpened(std::move(opened)); });
}

void ClipFilming::onOpened(OpenedClipEncoder opened)
{
    opening_ = false;
    if (!opened.encoder) {
        // Nothing was opened, so no file to delete.
        sink_->keep = true;
        ended_ = true;
        tell(QString(), opened.error);
        return;
    }
    sink_->encoder = std::move(opened.encoder);
    // A stop while it opened ends at the first turn, the file deleted.
    turns_.start(0);
}

void ClipFilming::stop()
{
    if (ended_ || stopping_)
        return;
    stopping_ = true;
    stopReason_ = stoppedText();
    // While the encoder opens, its file may not be there yet to delete: the stop waits for it.
    if (!opening_)
        turns_.start(0);
}

void ClipFilming::turn()
{
    if (ended_ || opening_)
        return;
    if (!stopping_ && (!window_ || !feed_))
        stop();
    if (stopping_) {
        // A frame on the worker finishes first; its completion turns again.
        if (!encoding_)
            end(stopReason_);
        return;
    }
    // The frame the last turn stepped to, the window repainted since.
    if (grabbed_ < stepped_) {
        if (int(queued_.size()) + (encoding_ ? 1 : 0) >= kFramesInFlight)
            return;  // the worker's next completion turns again
        queued_.push_back(window_->grab().toImage());
        ++grabbed_;
        encodeNext();
    }
    if (stepped_ < plan_.frames) {
        const qint64 target = plan_.fromMs + std::llround(double(stepped_) * 1000.0 / plan_.fps * plan_.speed);
        if (waitingForTape(target)) {
            ++tapeWaits_;
            turns_.start(kTapeWaitMs);
            return;
        }
        tapeWaits_ = 0;
        feed_->advanceTo(target);
        ++stepped_;
        turns_.start(0);
        return;
    }
    if (encoded_ == plan_.frames && !encoding_)
        finishClip();
}

bool ClipFilming::waitingForTape(qint64 target) const
{
    return tapeWaits_ < kTapeWaitRounds && feed_->isSessionLoad() && feed_->loadedToMs() < feed_->sessionToMs() &&
           feed_->lastPrintMs() < target;
}

void ClipFilming::encodeNext()
{
    if (encoding_ || queued_.empty())
        return;
    encoding_ = true;
    QImage frame = std::move(queued_.front());
    queued_.pop_front();
    runOnPool(
        this,
        [sink = sink_, frame = std::move(frame), width = plan_.width, height = plan_.height]() mutable {
            EncodedFrame result;
            result.written = encodeClipFrame(*sink->encoder, std::move(frame), width, height);
            if (!result.written)
                result.reason = sink->encoder->errorText;
            // Let go before the clip hears of it: the clip's end may then be the last holder.
            sink.reset();
            return result;
        },
        [this](const EncodedFrame& result) { onFrameEncoded(result.written, result.reason); });
}

void ClipFilming::onFrameEncoded(bool written, const QString& reason)
{
    encoding_ = false;
    if (ended_)
        return;
    if (!written) {
        stopping_ = true;
        stopReason_ = reason;
    } else if (!stopping_) {
        ++encoded_;
        if (progress_ && !progress_(encoded_, plan_.frames))
            stop();
    }
    if (!stopping_)
        encodeNext();
    if (!turns_.isActive())
        turns_.start(0);
}

void ClipFilming::finishClip()
{
    ended_ = true;
    runOnPool(
        this,
        [sink = std::exchange(sink_, {})]() mutable {
            FinishedClip result;
            result.written = sink->encoder->finish();
            sink->keep = result.written;
            if (!result.written)
                result.reason = sink->encoder->errorText;
            // Closed, and a failed file deleted, before the clip is told.
            sink.reset();
            return result;
        },
        [this](const FinishedClip& result) { tell(result.written ? path_ : QString(), result.reason); });
}

void ClipFilming::end(const QString& reason)
{
    ended_ = true;
    turns_.stop();
    queued_.clear();
    // Closing the encoder and deleting its file are the worker's.
    runOnPool(
        this, [sink = std::exchange(sink_, {})]() mutable {
            sink.reset();
            return true;
        },
        [this, reason](bool) { tell(QString(), reason); });
}

void ClipFilming::tell(const QString& path, const QString& reason)
{
    const Done done = std::exchange(done_, {});
    deleteLater();
    if (done)
        done(path, reason);
}

} // namespace veltrane
