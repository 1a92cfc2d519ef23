#pragma once

// Spreads the repaints of live panels over frames. Every widget that calls update() in
// the same turn of the event loop paints in one pass of its window: twenty charts that
// each take a print in the same 16 ms paint together and hold the GUI thread for 30-40 ms.
// A paced widget claims its frame with the paint time it expects; claims that fit the
// window's budget paint at once, the rest wait their turn in arrival order and are
// presented at the next windows. The first claim of a window is always granted, and a
// widget alone in its window paints as often as it asks, so a single widget paints
// exactly as without the pacer. GUI thread only.
//
// A granted frame paints at the window's next pass, which may come after the next window
// has begun: until the owner reports it painted, its cost stays on that pass, and no
// claim joins a pass that the budget would overflow. A widget that must not be held back
// (the ladder) leads a pass: it joins the pending pass if it fits, or else paints in the
// pass right after it.
//
// Claims are estimates. The frames that paint in one pass report what they took, and a
// paced frame whose pass those frames have already spent may show its last frame and
// claim again instead. While granted frames take more than they claimed (a burst of
// prints makes every chart's frame dearer at once), new claims count for that much more.

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

class QTimer;

namespace veltrane {

class PaintPacer : public QObject {
    Q_OBJECT
public:
    static constexpr int64_t kWindowUs = 16000;
    static constexpr double kBudgetMs = 7.0;
    // How long a granted frame that has not painted holds its place on a pass.
    static constexpr int64_t kGrantHeldUs = 2 * kWindowUs;
    // How far claims are scaled at most for frames that overran theirs, and for how long
    // after the last frame that said how far.
    static constexpr double kMaxOverrun = 3.0;
    static constexpr int64_t kOverrunMemoryUs = 250000;

    // Microseconds on a monotonic clock; tests steer it.
    using Clock = std::function<int64_t()>;

    explicit PaintPacer(Clock clock = {}, QObject* parent = nullptr);
    ~PaintPacer() override;

    // The GUI thread's pacer, made on first use.
    static PaintPacer& instance();
    // An empty clock goes back to the monotonic one.
    void setClock(Clock clock);
    // Whether the pacer's own timer serves the waiting frames as each window begins (the
    // default). Off, they are served only by serveQueue() and the claims: a test that
    // steers the clock serves its windows itself, not on the machine's time.
    void setTimerServesWindows(bool on);

    // True when `owner` may paint now (the caller calls update() itself). False when the
    // frame waits: `present` runs when its turn comes, unless the owner is gone or withdrew
    // first. A claim by an owner already waiting keeps its place and takes the new present.
    // It counts for `saidMs` times the overrun.
    bool claim(QObject* owner, double saidMs, std::function<void()> present);
    // Drops the owner's waiting frame, if any.
    void withdraw(const QObject* owner);
    // For a frame that is never held back for the window's budget. True when it may paint
    // now (the caller calls update() itself); false when the pending pass is already full:
    // `present` then runs once that pass has painted, or at the next window at the latest.
    bool lead(QObject* owner, double costMs, std::function<void()> present);
    // True while the owner's granted frame still counts on a pass: a frame that did not
    // paint within two windows (its widget was not shown) no longer holds its grant.
    bool holdsGrant(const QObject* owner) const;
    // The owner's frame reached the screen. `ms` is what it took: counted against the
    // window for a frame that was never claimed (as spend() does); for a granted claim,
    // measured against what it claimed.
    void painted(const QObject* owner, double ms = 0);
    // GUI-thread time the window's frames make room for, counted against it: the paint
    // of a widget that is never held back, or a long delivery of data just before them.
    void spend(double ms);
    // A frame painted in the pass under way took `ms`. The pass ends when the event loop
    // next turns: a pass may run past its window's end.
    void tookInPass(double ms);
    // True when a frame expected to take `costMs` would take the pass under way past the
    // budget, on what its earlier frames took. The pass's first frame always fits.
    bool passSpentFor(double costMs) const;
    double tookInPassMs() const { return passTookMs_; }

    // Presents the waiting frames that fit the current window, oldest first; run by the
    // pacer's timer at each window's start.
    void serveQueue();
    int waitingCount() const { return int(queue_.size()); }
    // Paint time counted in the current window so far.
    double spentInWindowMs() const { return spentMs_; }
    // What the budget of the window under way has left; all of it once that window ended.
    double roomLeftMs() const;
    // Cost of the frames granted and not yet painted, other than `owner`'s.
    double pendingPassMs(const QObject* owner = nullptr) const;
    int leadingCount() const { return int(leads_.size()); }
    // What claims count for against what they say: 1 while granted frames keep to theirs.
    double overrun() const;

private:
    struct Waiting {
        QPointer<QObject> owner;
        double costMs = 0;
        std::function<void()> present;
        int64_t sinceWindowUs = 0;
        double saidMs = 0;
    };
    struct Unpainted {
        QPointer<QObject> owner;
        double costMs = 0;
        int64_t grantedUs = 0;
        bool claimed = true;
        double saidMs = 0;  // the claim as made, before the overrun scaled it
    };
    bool windowUnderWay(int64_t nowUs) const;
    void rollWindow(int64_t nowUs);
    bool fits(double costMs) const;
    bool passFits(const QObject* owner, double costMs) const;
    void markPending(const QObject* owner, double costMs, int64_t nowUs, bool claimed, double saidMs = 0);
    void noteOverrun(double saidMs, double tookMs);
    void presentLeads();
    bool mayGrant(const QObject* owner, double costMs) const;
    void grant(const QObject* owner, double costMs, double saidMs);
    void armTimer(int64_t nowUs);

    Clock clock_;
    QTimer* timer_ = nullptr;
    std::deque<Waiting> queue_;
    std::vector<Unpainted> unpainted_;
    std::deque<Waiting> leads_;
    double overrun_ = 1.0;
    int64_t overrunSinceUs_ = 0;
    bool leadsPosted_ = false;
    double passTookMs_ = 0;
    bool passEndPosted_ = false;
    int64_t windowStartUs_ = -1;
    double spentMs_ = 0;
    int grantsInWindow_ = 0;
    const QObject* firstOwner_ = nullptr;
    bool sharedWindow_ = false;
    bool timerServes_ = true;
};

} // namespace veltrane
