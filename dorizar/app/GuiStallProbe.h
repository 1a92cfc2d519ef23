#pragma once

// The gaps between the events the GUI thread serves, and what ran in the long ones. The
// application's notify hands every delivery on the GUI thread to the running probe: each
// outermost delivery, and each tick of the probe's short timer (which an event loop nested
// in a handler serves too), is an event served, and the time from one to the next is a gap.
// A gap over kStallMs is a stall, named by its outermost delivery (receiver class, object
// name or a network reply's path, event type) and the heaviest delivery nested in it. A
// nested loop that holds back clicks and keys is a stall for its whole length, whatever it
// serves meanwhile. Blocking work the project's wrappers report on the GUI thread is
// counted by caller. Off (no probe made), notify pays one thread-local read.

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <QString>
#include <QTimer>

#include "services/GuiThreadWork.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

class QEvent;

namespace veltrane {

class GuiStallProbe : public QObject, public GuiThreadWatcher {
    Q_OBJECT
public:
    static constexpr int kDefaultIntervalMs = 4;
    static constexpr double kStallMs = 16.0;
    static constexpr int kKeptWorst = 10;
    static constexpr int kKeptLongestGaps = 5;
    // A dispatch shorter than this is not named as what a gap held.
    static constexpr double kNamedDispatchMs = 1.0;
    // Gap buckets of 0.1 ms up to one second; longer ones share the last bucket.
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
    // A gap over kStallMs: how long, the longest dispatch in it, and the GUI thread's use of
    // the processor over the whole gap (negative when not measured). A gap the thread spent
    // under kStallMs on the processor was long for want of a processor or of something it
    // waited on, not for its own work.
    struct Stall {
        double gapMs = 0;
        // When the gap ended.
        double atSeconds = 0;
        Dispatch culprit;
        // A nested loop held clicks and keys back for gapMs, inside culprit.outer.
        bool inputShutOut = false;
        double gapCpuMs = -1;
        long gapWaits = 0;
        long gapPreempted = 0;
        long gapFaults = 0;
    };
    // When a stall ended, to the millisecond, and the processor the GUI thread ran on at the
    // event before the gap and at the one after it (-1 when not known): the hypervisor takes
    // time from one virtual processor at a time, so a stall can be set beside what was taken
    // from the thread's own.
    struct StallMark {
        double atMs = 0;
        double gapMs = 0;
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

    // Gaps count toward the figures only after the first painted frame; before it, only the
    // start-up's worst is kept. Marked by hand, or by the end of the first
    // dispatch that painted `window` (an UpdateRequest or Paint delivered to it).
    void markFirstFrame();
    void markFirstFrameOf(const QObject* window);
    bool firstFramePainted() const { return firstFrameSeconds_ >= 0; }
    // From the quit on the window is being taken down: its gaps and blocking work are
    // reported apart (the quit's worst gap and its work), not as the session's. Marked by
    // hand, by a Close delivered to the window of markFirstFrameOf(), or by the
    // application's aboutToQuit once the probe runs.
    void markQuitBegan();
    bool quitBegan() const { return quitNs_ >= 0; }

    // One tick interval whose longest gap was `gapMs`, a stall when over kStallMs; tests
    // feed known series.
    void recordGap(double gapMs);

    // Where the probe reads the time, in ns on a steady clock; tests steer it. Before start.
    void setClock(std::function<qint64()> nowNs);

    // One sample per tick interval (its longest gap) and one per input shut-out.
    uint64_t samples() const { return samples_; }
    double worstGapMs() const { return worstGapMs_; }
    double startupWorstGapMs() const { return startupWorstMs_; }
    // The upper edge of the bucket holding rank ceil(p/100 × n), capped at the worst; 0 without samples.
    double gapPercentile(double p) const;
    // Samples of at least `ms`, to the bucket; past the last bucket, all held there.
    uint64_t samplesOver(double ms) const;
    // Gaps over kStallMs since the first frame, each counted once.
    uint64_t stallCount() const { return stallCount_; }
    // Worst first.
    const std::vector<Stall>& worstStalls() const { return worstStalls_; }
    // The longest gaps since the first frame, stalls or not, longest first, each with the
    // dispatch it waited on: what a run without stalls came nearest to one with.
    const std::vector<Stall>& longestGaps() const { return longestGaps_; }
    const std::vector<Dispatch>& slowDispatches() const { return slowDispatches_; }
    uint64_t slowDispatchCount() const { return slowDispatchCount_; }
    // The slow dispatches that used the processor for kStallMs or more themselves.
    uint64_t slowDispatchOnProcessorCount() const { return slowOnProcessorCount_; }
    // The stalls whose gap held kStallMs or more of the GUI thread's own processor time.
    uint64_t stallsOnProcessor() const { return stallsOnProcessor_; }
    // Stalls in each minute since the probe started: start-up, minute turns and steady
    // running tell apart.
    const std::vector<uint32_t>& stallsPerMinute() const { return stallsPerMinute_; }
    // When each stall ended, in seconds on the probe's clock, the first kKeptStallTimes of
    // them: set beside what else the machine did then.
    std::vector<double> stallTimes() const;
    const std::vector<StallMark>& stallMarks() const { return stallMarks_; }
    static constexpr int kKeptStallTimes = 5000;
    // The wall clock when the probe's clock read 0, in ms since the epoch.
    qint64 startedEpochMs() const { return startedEpochMs_; }

    // Blocking work reported on the GUI thread while the probe ran, by caller and kind.
    struct GuiThreadWork {
        QByteArray caller;
        BlockingWork kind = BlockingWork::FileWrite;
        uint64_t count = 0;
        qint64 bytes = 0;
    };
    // When the work was done: the quit's save is reported apart from the session's.
    enum class WorkPhase { StartUp, Session, Quit };
    // Most often first, of every phase.
    std::vector<GuiThreadWork> guiThreadWork() const;
    std::vector<GuiThreadWork> guiThreadWork(WorkPhase phase) const;
    uint64_t guiThreadWorkCount() const { return guiThreadWorkCount_; }
    // From the first frame to the quit.
    uint64_t guiThreadWorkAfterFirstFrame() const { return guiThreadWorkAfterFirstFrame_; }
    uint64_t guiThreadWorkAtQuit() const { return guiThreadWorkAtQuit_; }
    // The quit's work done while the window of markFirstFrameOf() still showed: a frozen
    // window on screen, not a save after it went.
    uint64_t guiThreadWorkAtQuitWindowShown() const { return guiThreadWorkAtQuitWindowShown_; }
    double quitWorstMs() const { return quitWorstMs_; }

    void blockingWorkDone(BlockingWork kind, qint64 bytes, const char* caller) override;
    // Named by the file and by the program's functions that made the call (the delivery
    // it was made in when none is known), once the report asks.
    void fileCallMadeBy(BlockingWork kind, qint64 bytes, const QByteArray& path, const CallerFrames& frames) override;
    void inputShutOutBegan() override;
    void inputShutOutEnded() override;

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
    qint64 nowNs() const;
    // An event served at `now`: ends the gap since the one before.
    void served(qint64 now, const ThreadUse& use);
    // The outermost dispatch still running when a loop nested in it served an event.
    void nameRunningDispatch(qint64 now);
    void recordSample(double gapMs);
    void recordStall(Stall stall, const ThreadUse* gapUse, int processorAfter = -1);
    // `what` opens the line: "stall" or "gap".
    static QString describeStall(const Stall& stall, const char* what = "stall");
    double nowSeconds() const;
    static Delivery deliveryOf(const Frame& frame, qint64 totalNs);
    void keepWorstStall(const Stall& stall);
    // Keeps `stall` among the `most` longest of `kept`, longest first.
    static void keepLongest(std::vector<Stall>& kept, const Stall& stall, int most);
    void keepSlowDispatch(const Dispatch& dispatch);
    void tallyPaint(const char* receiverClass, qint64 ns);
    std::vector<PaintShare> heaviestPaints() const;
    static QString describePaints(const std::vector<PaintShare>& paints);
    static QString describeThreadUse(const Dispatch& dispatch);

    QTimer timer_;
    QElapsedTimer clock_;
    std::function<qint64()> clockNs_;
    int intervalMs_;
    qint64 lastTickNs_ = -1;
    // The longest gap since the last tick.
    double intervalLongestMs_ = 0;
    qint64 lastServedNs_ = -1;
    ThreadUse lastServedUse_;
    int shutOutDepth_ = 0;
    qint64 shutOutStartNs_ = 0;
    double firstFrameSeconds_ = -1;
    qint64 firstFrameNs_ = 0;
    const QObject* frameWindow_ = nullptr;
    QPointer<const QWidget> frameWidget_;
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
    // The longest outermost dispatch since the last event served.
    Dispatch gapLongest_;

    std::array<uint64_t, kBucketCount> buckets_{};
    uint64_t samples_ = 0;
    uint64_t stallCount_ = 0;
    double worstGapMs_ = 0;
    double startupWorstMs_ = 0;
    std::vector<Stall> worstStalls_;
    std::vector<Stall> longestGaps_;
    std::vector<Dispatch> slowDispatches_;
    uint64_t slowDispatchCount_ = 0;
    uint64_t slowOnProcessorCount_ = 0;
    uint64_t stallsOnProcessor_ = 0;
    std::vector<uint32_t> stallsPerMinute_;
    std::vector<StallMark> stallMarks_;
    qint64 startedEpochMs_ = 0;
    using WorkKey = std::tuple<WorkPhase, QByteArray, BlockingWork>;
    std::map<WorkKey, GuiThreadWork> work_;
    struct FileCallTally {
        uint64_t count = 0;
        qint64 bytes = 0;
    };
    // By phase, path, kind, caller frames and the innermost delivery running.
    using FileCallSite = std::tuple<WorkPhase, QByteArray, BlockingWork, CallerFrames, QByteArray>;
    std::map<FileCallSite, FileCallTally> fileCalls_;
    // Counts one call, in the phase it returns.
    WorkPhase countWork();
    // Every call named, the file calls by their callers.
    std::map<WorkKey, GuiThreadWork> namedWork() const;
    static std::vector<GuiThreadWork> mostOftenFirst(std::map<std::pair<QByteArray, BlockingWork>, GuiThreadWork> work);
    uint64_t guiThreadWorkCount_ = 0;
    uint64_t guiThreadWorkAfterFirstFrame_ = 0;
    uint64_t guiThreadWorkAtQuit_ = 0;
    uint64_t guiThreadWorkAtQuitWindowShown_ = 0;
    qint64 quitNs_ = -1;
    double quitWorstMs_ = 0;
};

} // namespace veltrane
