#pragma once

// How late the GUI thread serves a short periodic timer, and what ran when it was late.
// The application's notify hands every delivery on the GUI thread to the running probe,
// which names the outermost delivery of each gap (receiver class, object name or a network
// reply's path, event type) and the heaviest delivery nested in it. Off (no probe made),
// notify pays one thread-local read.

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <array>
#include <cstdint>
#include <vector>

class QEvent;

namespace veltrane {

class GuiStallProbe : public QObject {
    Q_OBJECT
public:
    static constexpr int kDefaultIntervalMs = 4;
    static constexpr double kStallMs = 16.0;
    static constexpr int kKeptWorst = 10;
    static constexpr int kGapListed = 4;
    static constexpr double kGapListedMs = 1.0;
    // Lateness buckets of 0.1 ms up to one second; later ones share the last bucket.
    static constexpr double kBucketMs = 0.1;
    static constexpr int kBucketCount = 10000;

    // One delivery as it was seen: what received it and how long it ran.
    struct Delivery {
        QByteArray receiverClass;
        QByteArray parentClass;
        QString objectName;
        int eventType = 0;
        double ms = 0;
        // Less the deliveries nested in it.
        double selfMs = 0;
        bool isEmpty() const { return receiverClass.isEmpty(); }
    };
    // The paints of one widget class directly inside a dispatch: a window update that
    // paints many small widgets has no one heavy delivery to name.
    struct PaintShare {
        QByteArray receiverClass;
        int count = 0;
        double ms = 0;
    };
    static constexpr int kKeptPaintShares = 4;
    // An outermost delivery with the nested one that spent the most time of its own
    // (empty when none): the handler that did the work rather than the ones around it.
    struct Dispatch {
        Delivery outer;
        Delivery inner;
        // The heaviest classes first, at most kKeptPaintShares.
        std::vector<PaintShare> paints;
        double atSeconds = 0;
        // The tick came while `outer` was still running: an event loop nested in it served
        // the timer, and `outer.ms` is its time so far.
        bool stillRunning = false;
        // The GUI thread's own use of the processor over `outer`, and how often it gave the
        // processor up (waiting on a lock, a reply or another thread) or had it taken away.
        // A dispatch much longer than its processor time waited or was kept off the
        // processor; one as long did the work itself. cpuMs is negative when not measured.
        double cpuMs = -1;
        long waits = 0;
        long preempted = 0;
        // Page faults taken over `outer`: processor time spent mapping memory, not working.
        long faults = 0;
    };
    // A late tick: how late, the longest dispatch of the gap before it, and the GUI
    // thread's use of the processor over the whole gap (negative when not measured). A gap
    // the thread spent under kStallMs on the processor was long for want of a processor or
    // of something it waited on, not for its own work.
    struct Stall {
        double lateMs = 0;
        double atSeconds = 0;
        Dispatch culprit;
        double gapMs = 0;
        // The gap's outermost dispatches of kGapListedMs or more, longest first, at most
        // kGapListed: a gap of several mid-sized ones has no one culprit.
        std::vector<Delivery> gapDispatches;
        double gapCpuMs = -1;
        long gapWaits = 0;
        long gapPreempted = 0;
        long gapFaults = 0;
    };
    // When a late tick over kStallMs came, to the millisecond, and the processor the GUI
    // thread ran on at the tick before the gap and at the late one (-1 when not known): the
    // hypervisor takes time from one virtual processor at a time, so a stall can be set
    // beside what was taken from the thread's own.
    struct StallMark {
        double atMs = 0;
        double lateMs = 0;
        int processorBefore = -1;
        int processorAfter = -1;
    };

    explicit GuiStallProbe(int intervalMs = kDefaultIntervalMs, QObject* parent = nullptr);
    ~GuiStallProbe() override;

    // Starts the timer and takes the deliveries of the thread it is called on.
    void start();
    void stop();

    // The probe running on the calling thread, else null; notify asks this first.
    static GuiStallProbe* onThisThread();
    // Around one delivery; `receiver` and `event` are read before delivery only.
    void deliveryStarted(const QObject* receiver, const QEvent* event);
    void deliveryEnded();

    // Lateness counts toward the figures only after the first painted frame; before it,
    // only the start-up's worst is kept. Marked by hand, or by the end of the first
    // dispatch that painted `window` (an UpdateRequest or Paint delivered to it).
    void markFirstFrame();
    void markFirstFrameOf(const QObject* window) { frameWindow_ = window; }
    bool firstFramePainted() const { return firstFrameSeconds_ >= 0; }

    // One timer tick `lateMs` late; the timer calls it, tests feed known series.
    void recordLateness(double lateMs);

    uint64_t samples() const { return samples_; }
    double worstLateMs() const { return worstLateMs_; }
    double startupWorstLateMs() const { return startupWorstMs_; }
    // The upper edge of the bucket holding rank ceil(p/100 × n), capped at the worst; 0 without samples.
    double latenessPercentile(double p) const;
    // Ticks at least `ms` late, to the bucket; past the last bucket, all held there.
    uint64_t stallsOver(double ms) const;
    // Worst first.
    const std::vector<Stall>& worstStalls() const { return worstStalls_; }
    const std::vector<Dispatch>& slowDispatches() const { return slowDispatches_; }
    uint64_t slowDispatchCount() const { return slowDispatchCount_; }
    // The slow dispatches that used the processor for kStallMs or more themselves.
    uint64_t slowDispatchOnProcessorCount() const { return slowOnProcessorCount_; }
    // The late ticks over kStallMs whose gap held kStallMs or more of the GUI thread's own
    // processor time.
    uint64_t stallsOnProcessor() const { return stallsOnProcessor_; }
    // Late ticks over kStallMs in each minute since the probe started: start-up, minute
    // turns and steady running tell apart.
    const std::vector<uint32_t>& stallsPerMinute() const { return stallsPerMinute_; }
    // When each late tick over kStallMs came, in seconds on the probe's clock, the first
    // kKeptStallTimes of them: set beside what else the machine did then.
    std::vector<double> stallTimes() const;
    const std::vector<StallMark>& stallMarks() const { return stallMarks_; }
    static constexpr int kKeptStallTimes = 5000;
    // The wall clock when the probe's clock read 0, in ms since the epoch.
    qint64 startedEpochMs() const { return startedEpochMs_; }

    // "Receiver 'name' (parent Parent) EventName 41.2 ms".
    static QString describe(const Delivery& delivery);
    QString reportText() const;
    // Written whole at once; false when the file could not be written.
    bool writeReport(const QString& path) const;

private:
    struct Frame {
        qint64 startNs = 0;
        const char* receiverClass = nullptr;
        const char* parentClass = nullptr;
        QString objectName;
        int eventType = 0;
        qint64 childNs = 0;
        bool paintsWindow = false;
        bool ownTick = false;
    };
    // The calling thread's processor time and context switches, for the outermost delivery,
    // and the processor it is on at the reading.
    struct ThreadUse {
        qint64 cpuUs = 0;
        long waits = 0;
        long preempted = 0;
        long faults = 0;
        int processor = -1;
        static ThreadUse now();
    };

    void onTick();
    void recordLateness(double lateMs, bool afterFirstFrame, const ThreadUse* gapUse = nullptr);
    double nowSeconds() const;
    static Delivery deliveryOf(const Frame& frame, qint64 totalNs);
    void keepWorstStall(const Stall& stall);
    void keepSlowDispatch(const Dispatch& dispatch);
    void tallyPaint(const char* receiverClass, qint64 ns);
    std::vector<PaintShare> heaviestPaints() const;
    static QString describePaints(const std::vector<PaintShare>& paints);
    static QString describeThreadUse(const Dispatch& dispatch);

    QTimer timer_;
    QElapsedTimer clock_;
    int intervalMs_;
    qint64 lastTickNs_ = -1;
    ThreadUse lastTickUse_;
    double firstFrameSeconds_ = -1;
    qint64 firstFrameNs_ = 0;
    const QObject* frameWindow_ = nullptr;
    bool paintSeen_ = false;

    std::vector<Frame> stack_;
    ThreadUse outerStartUse_;
    // The nested delivery of the outermost one running with the most time of its own.
    Delivery heaviestInner_;
    struct PaintTally {
        const char* receiverClass = nullptr;
        int count = 0;
        qint64 ns = 0;
    };
    // The paints directly inside the outermost delivery running, by class.
    std::vector<PaintTally> paintTally_;
    // The longest outermost dispatch since the last tick.
    Dispatch gapLongest_;
    // The longest outermost dispatches since the last tick, as Stall::gapDispatches.
    std::vector<Delivery> gapListed_;
    void listInGap(const Frame& frame, qint64 totalNs);

    std::array<uint64_t, kBucketCount> buckets_{};
    uint64_t samples_ = 0;
    double worstLateMs_ = 0;
    double startupWorstMs_ = 0;
    std::vector<Stall> worstStalls_;
    std::vector<Dispatch> slowDispatches_;
    uint64_t slowDispatchCount_ = 0;
    uint64_t slowOnProcessorCount_ = 0;
    uint64_t stallsOnProcessor_ = 0;
    std::vector<uint32_t> stallsPerMinute_;
    std::vector<StallMark> stallMarks_;
    qint64 startedEpochMs_ = 0;
};

} // namespace veltrane
