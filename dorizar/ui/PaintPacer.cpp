#include "ui/PaintPacer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <algorithm>

namespace veltrane {
namespace {

int64_t pacerMonotonicUs()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return clock.nsecsElapsed() / 1000;
}

} // namespace

PaintPacer::PaintPacer(Clock clock, QObject* parent)
    : QObject(parent)
    , clock_(clock ? std::move(clock) : Clock(pacerMonotonicUs))
{
    timer_ = new QTimer(this);
    timer_->setSingleShot(true);
    timer_->setTimerType(Qt::PreciseTimer);
    connect(timer_, &QTimer::timeout, this, &PaintPacer::serveQueue);
}

PaintPacer::~PaintPacer() = default;

PaintPacer& PaintPacer::instance()
{
    // Parented to the application so it goes with it, before the widgets' event loop ends.
    static QPointer<PaintPacer> pacer;
    if (pacer.isNull()) {
        pacer = new PaintPacer({}, QCoreApplication::instance());
        Q_ASSERT(pacer->thread() == QThread::currentThread());
    }
    return *pacer;
}

void PaintPacer::setClock(Clock clock)
{
    clock_ = clock ? std::move(clock) : Clock(pacerMonotonicUs);
    windowStartUs_ = -1;
    // What frames overran on the old clock's time line says nothing on the new one's.
    overrun_ = 1.0;
}

void PaintPacer::setTimerServesWindows(bool on)
{
    timerServes_ = on;
    if (!on)
        timer_->stop();
    else if (!queue_.empty() || !leads_.empty())
        armTimer(clock_());
}

double PaintPacer::overrun() const
{
    const int64_t sinceUs = clock_() - overrunSinceUs_;
    return sinceUs < 0 || sinceUs >= kOverrunMemoryUs ? 1.0 : overrun_;
}

bool PaintPacer::windowUnderWay(int64_t nowUs) const
{
    return windowStartUs_ >= 0 && nowUs - windowStartUs_ < kWindowUs;
}

void PaintPacer::rollWindow(int64_t nowUs)
{
    if (windowUnderWay(nowUs))
        return;
    // A granted frame that has not painted in two windows never will (its widget was
    // covered or hidden): it no longer holds a pass.
    std::erase_if(unpainted_, [&](const Unpainted& u) {
        return u.owner.isNull() || nowUs - u.grantedUs >= kGrantHeldUs;
    });
    windowStartUs_ = nowUs;
    spentMs_ = 0;
    grantsInWindow_ = 0;
    firstOwner_ = nullptr;
    sharedWindow_ = false;
}

bool PaintPacer::fits(double costMs) const
{
    return grantsInWindow_ == 0 || spentMs_ + costMs <= kBudgetMs;
}

double PaintPacer::pendingPassMs(const QObject* owner) const
{
    double ms = 0;
    for (const Unpainted& u : unpainted_)
        if (!u.owner.isNull() && u.owner != owner)
            ms += u.costMs;
    return ms;
}

bool PaintPacer::passFits(const QObject* owner, double costMs) const
{
    // A led frame waiting for the next pass already has its place in it.
    double pending = pendingPassMs(owner);
    for (const Waiting& w : leads_)
        if (!w.owner.isNull() && w.owner != owner)
            pending += w.costMs;
    return pending <= 0 || pending + costMs <= kBudgetMs;
}

bool PaintPacer::mayGrant(const QObject* owner, double costMs) const
{
    // One owner alone in its window paints as often as it asks: pacing only shares.
    return (fits(costMs) || (!sharedWindow_ && owner == firstOwner_)) && passFits(owner, costMs);
}

void PaintPacer::markPending(const QObject* owner, double costMs, int64_t nowUs, bool claimed, double saidMs)
{
    // Repeated updates before a paint are one paint.
    const auto known = std::find_if(unpainted_.begin(), unpainted_.end(), [&](const Unpainted& u) { return u.owner == owner; });
    if (known != unpainted_.end()) {
        known->costMs = std::max(known->costMs, std::max(0.0, costMs));
        known->grantedUs = nowUs;
        known->claimed = known->claimed && claimed;
        known->saidMs = std::max(known->saidMs, saidMs);
        return;
    }
    unpainted_.push_back(Unpainted{const_cast<QObject*>(owner), std::max(0.0, costMs), nowUs, claimed, std::max(0.0, saidMs)});
}

void PaintPacer::noteOverrun(double saidMs, double tookMs)
{
    // Claims under a tenth of a millisecond say too little to measure against.
    if (!(saidMs >= 0.1) || !(tookMs > 0))
        return;
    const double ratio = std::clamp(tookMs / saidMs, 1.0, kMaxOverrun);
    const double now = overrun();
    // Up by half the step at once, down over some ten frames.
    overrun_ = ratio > now ? now + 0.5 * (ratio - now) : now + 0.2 * (ratio - now);
    if (overrun_ < 1.01)
        overrun_ = 1.0;
    overrunSinceUs_ = clock_();
}

void PaintPacer::grant(const QObject* owner, double costMs, double saidMs)
{
    if (grantsInWindow_ == 0)
        firstOwner_ = owner;
    else if (owner != firstOwner_)
        sharedWindow_ = true;
    spentMs_ += std::max(0.0, costMs);
    ++grantsInWindow_;
    markPending(owner, costMs, clock_(), true, saidMs);
}

bool PaintPacer::claim(QObject* owner, double saidMs, std::function<void()> present)
{
    const double costMs = std::max(0.0, saidMs) * overrun();
    const int64_t now = clock_();
    rollWindow(now);
    if (!queue_.empty())
        serveQueue();
    const auto waiting = std::find_if(queue_.begin(), queue_.end(), [&](const Waiting& w) { return w.owner == owner; });
    if (waiting != queue_.end()) {
        waiting->costMs = costMs;
        waiting->saidMs = saidMs;
        waiting->present = std::move(present);
        return false;
    }
    if (queue_.empty() && mayGrant(owner, costMs)) {
        grant(owner, costMs, saidMs);
        return true;
    }
    queue_.push_back(Waiting{owner, costMs, std::move(present), 0, saidMs});
    armTimer(now);
    return false;
}

void PaintPacer::withdraw(const QObject* owner)
{
    std::erase_if(queue_, [&](const Waiting& w) { return w.owner == owner || w.owner.isNull(); });
    std::erase_if(leads_, [&](const Waiting& w) { return w.owner == owner || w.owner.isNull(); });
    if (queue_.empty() && leads_.empty())
        timer_->stop();
}

bool PaintPacer::lead(QObject* owner, double costMs, std::function<void()> present)
{
    const int64_t now = clock_();
    rollWindow(now);
    const auto waiting = std::find_if(leads_.begin(), leads_.end(), [&](const Waiting& w) { return w.owner == owner; });
    if (waiting != leads_.end()) {
        waiting->costMs = costMs;
        waiting->present = std::move(present);
        return false;
    }
    if (passFits(owner, costMs)) {
        markPending(owner, costMs, now, false);
        return true;
    }
    leads_.push_back(Waiting{owner, costMs, std::move(present), windowStartUs_});
    armTimer(now);
    return false;
}

bool PaintPacer::holdsGrant(const QObject* owner) const
{
    const int64_t now = clock_();
    return std::any_of(unpainted_.begin(), unpainted_.end(), [&](const Unpainted& u) {
        return u.owner == owner && u.claimed && now - u.grantedUs < kGrantHeldUs;
    });
}

void PaintPacer::painted(const QObject* owner, double ms)
{
    const auto known = std::find_if(unpainted_.begin(), unpainted_.end(), [&](const Unpainted& u) { return u.owner == owner; });
    const bool claimed = known != unpainted_.end() && known->claimed;
    const double saidMs = claimed ? known->saidMs : 0;
    if (known != unpainted_.end())
        unpainted_.erase(known);
    // A claimed frame was counted when it was granted; any other frame counts as it paints.
    if (!claimed)
        spend(ms);
    else
        noteOverrun(saidMs, ms);
    const bool passDone = std::none_of(unpainted_.begin(), unpainted_.end(), [](const Unpainted& u) { return !u.owner.isNull(); });
    if (passDone && !leads_.empty() && !leadsPosted_) {
        // Posted from within the pass, so the leads paint in the pass after it.
        leadsPosted_ = true;
        QMetaObject::invokeMethod(this, [this] { presentLeads(); }, Qt::QueuedConnection);
    }
}

void PaintPacer::presentLeads()
{
    leadsPosted_ = false;
    const int64_t now = clock_();
    rollWindow(now);
    std::deque<Waiting> due;
    due.swap(leads_);
    for (Waiting& next : due) {
        if (next.owner.isNull())
            continue;
        markPending(next.owner, next.costMs, now, false);
        const std::function<void()> present = std::move(next.present);
        present();
    }
}

void PaintPacer::spend(double ms)
{
    rollWindow(clock_());
    spentMs_ += std::max(0.0, ms);
}

void PaintPacer::tookInPass(double ms)
{
    passTookMs_ += std::max(0.0, ms);
    if (passEndPosted_)
        return;
    // Posted from within the pass: it runs once the window's update has painted them all.
    passEndPosted_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            passEndPosted_ = false;
            passTookMs_ = 0;
        },
        Qt::QueuedConnection);
}

double PaintPacer::roomLeftMs() const
{
    return windowUnderWay(clock_()) ? std::max(0.0, kBudgetMs - spentMs_) : kBudgetMs;
}

bool PaintPacer::passSpentFor(double costMs) const
{
    return passTookMs_ > 0 && passTookMs_ + std::max(0.0, costMs) > kBudgetMs;
}

void PaintPacer::serveQueue()
{
    const int64_t now = clock_();
    rollWindow(now);
    // A led frame waits one pass, never a whole window.
    if (!leads_.empty() && leads_.front().sinceWindowUs != windowStartUs_)
        presentLeads();
    while (!queue_.empty()) {
        Waiting& next = queue_.front();
        if (next.owner.isNull()) {
            queue_.pop_front();
            continue;
        }
        if (!fits(next.costMs) || !passFits(next.owner, next.costMs))
            break;
        grant(next.owner, next.costMs, next.saidMs);
        // Taken off first: the present may claim again for the same owner.
        const std::function<void()> present = std::move(next.present);
        queue_.pop_front();
        present();
    }
    if (!queue_.empty() || !leads_.empty())
        armTimer(now);
}

void PaintPacer::armTimer(int64_t nowUs)
{
    if (!timerServes_)
        return;
    const int64_t untilNextUs = std::max<int64_t>(windowStartUs_ + kWindowUs - nowUs, 1000);
    timer_->start(int((untilNextUs + 999) / 1000));
}

} // namespace veltrane
