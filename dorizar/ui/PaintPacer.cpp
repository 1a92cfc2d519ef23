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
}

void PaintPacer::rollWindow(int64_t nowUs)
{
    if (windowStartUs_ >= 0 && nowUs - windowStartUs_ < kWindowUs)
        return;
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

bool PaintPacer::mayGrant(const QObject* owner, double costMs) const
{
    // One owner alone in its window paints as often as it asks: pacing only shares.
    return fits(costMs) || (!sharedWindow_ && owner == firstOwner_);
}

void PaintPacer::grant(const QObject* owner, double costMs)
{
    if (grantsInWindow_ == 0)
        firstOwner_ = owner;
    else if (owner != firstOwner_)
        sharedWindow_ = true;
    spentMs_ += std::max(0.0, costMs);
    ++grantsInWindow_;
}

bool PaintPacer::claim(QObject* owner, double costMs, std::function<void()> present)
{
    const int64_t now = clock_();
    rollWindow(now);
    if (!queue_.empty())
        serveQueue();
    const auto waiting = std::find_if(queue_.begin(), queue_.end(), [&](const Waiting& w) { return w.owner == owner; });
    if (waiting != queue_.end()) {
        waiting->costMs = costMs;
        waiting->present = std::move(present);
        return false;
    }
    if (queue_.empty() && mayGrant(owner, costMs)) {
        grant(owner, costMs);
        return true;
    }
    queue_.push_back(Waiting{owner, costMs, std::move(present)});
    armTimer(now);
    return false;
}

void PaintPacer::withdraw(const QObject* owner)
{
    std::erase_if(queue_, [&](const Waiting& w) { return w.owner == owner || w.owner.isNull(); });
    if (queue_.empty())
        timer_->stop();
}

void PaintPacer::spend(double ms)
{
    rollWindow(clock_());
    spentMs_ += std::max(0.0, ms);
}

void PaintPacer::serveQueue()
{
    const int64_t now = clock_();
    rollWindow(now);
    while (!queue_.empty()) {
        Waiting& next = queue_.front();
        if (next.owner.isNull()) {
            queue_.pop_front();
            continue;
        }
        if (!fits(next.costMs))
            break;
        grant(next.owner, next.costMs);
        // Taken off first: the present may claim again for the same owner.
        const std::function<void()> present = std::move(next.present);
        queue_.pop_front();
        present();
    }
    if (!queue_.empty())
        armTimer(now);
}

void PaintPacer::armTimer(int64_t nowUs)
{
    const int64_t untilNextUs = std::max<int64_t>(windowStartUs_ + kWindowUs - nowUs, 1000);
    timer_->start(int((untilNextUs + 999) / 1000));
}

} // namespace veltrane
