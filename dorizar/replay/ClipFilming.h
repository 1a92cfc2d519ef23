// One clip being filmed from a window's replay clock forward, without holding the GUI
// thread: each turn of the event loop grabs the window once (the feed stepped to the
// frame's time on the turn before, so the window has repainted), and a worker scales,
// converts, watermarks and encodes the grabs in order, a few queued at most. Nothing
// waits in a nested loop, so Stop and the progress are plain events.
#pragma once

#include "replay/ClipEncoder.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <deque>
#include <functional>
#include <memory>

namespace veltrane {

class ReplayFeed;

struct ClipFilmingPlan {
    int frames = 0;
    int fps = 30;
    double speed = 2.0;
    qint64 fromMs = 0;  // the clock at the first frame
    int width = 0;      // of the encoded frames
    int height = 0;
    bool resumePlay = false;  // play again once filmed
};

// An encoder opened by a worker, or the reason it could not be.
struct OpenedClipEncoder {
    std::shared_ptr<ClipEncoder> encoder;
    QString error;
};

// A grab scaled to the clip's size, in the encoder's format, watermarked, then written.
// Any thread. False with the encoder's reason when the write failed.
bool encodeClipFrame(ClipEncoder& encoder, QImage frame, int width, int height);

class ClipFilming : public QObject {
    Q_OBJECT
public:
    // At most this many grabs wait for the worker: the window is grabbed no faster than
    // the clip is encoded.
    static constexpr int kFramesInFlight = 4;

    // (done, total) after each frame is encoded; false stops.
    using Progress = std::function<bool(int, int)>;
    // The written path, or an empty path and the reason. Told once, always.
    using Done = std::function<void(const QString& path, const QString& error)>;

    // Runs on a worker before the first frame: opens the encoder (and fills its audio).
    using Open = std::function<OpenedClipEncoder()>;

    // `window` is grabbed and `feed` stepped while both live; the encoder is open on `path`.
    ClipFilming(QWidget* window, ReplayFeed* feed, const ClipFilmingPlan& plan, std::unique_ptr<ClipEncoder> encoder,
                const QString& path, Progress progress, Done done);
    // The same, the encoder opened by `open` on a worker once started: the first frame waits
    // for it, the GUI thread never does. A failed open is told to `done` with its reason.
    ClipFilming(QWidget* window, ReplayFeed* feed, const ClipFilmingPlan& plan, Open open, const QString& path,
                Progress progress, Done done);
    ~ClipFilming() override;

    void start();
    // Ends at the next turn; what was written is removed.
    void stop();

private:
    struct Sink;

    void onOpened(OpenedClipEncoder opened);
    void turn();
    bool waitingForTape(qint64 target) const;
    void encodeNext();
    void onFrameEncoded(bool written, const QString& reason);
    void finishClip();
    void end(const QString& reason);
    void tell(const QString& path, const QString& reason);

    QPointer<QWidget> window_;
    QPointer<ReplayFeed> feed_;
    const ClipFilmingPlan plan_;
    std::shared_ptr<Sink> sink_;
    QString path_;
    Progress progress_;
    Done done_;
    Open open_;
    QTimer turns_;
    std::deque<QImage> queued_;
    int stepped_ = 0;  // frames the feed was stepped to
    int grabbed_ = 0;
    int encoded_ = 0;
    int tapeWaits_ = 0;
    bool opening_ = false;  // the encoder is being opened on a worker
    bool encoding_ = false;
    bool stopping_ = false;
    bool ended_ = false;
    QString stopReason_;
};

} // namespace veltrane
