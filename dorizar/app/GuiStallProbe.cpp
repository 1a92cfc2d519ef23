#include "app/GuiStallProbe.h"

#include "services/SaveFileCommit.h"

#include <QDateTime>
#include <QEvent>
#include <QMetaEnum>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSaveFile>

#include <sched.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

thread_local GuiStallProbe* runningProbe = nullptr;

const char* classOf(const QObject* object)
{
    const QMetaObject* meta = object ? object->metaObject() : nullptr;
    return meta ? meta->className() : nullptr;
}

QString eventName(int type)
{
    const char* key = QMetaEnum::fromType<QEvent::Type>().valueToKey(type);
    return key ? QString::fromLatin1(key) : QStringLiteral("Event%1").arg(type);
}

// An object's name, else for a network reply the path it asked: a finished handler that
// does too much is named by what it was answering.
QString nameOf(const QObject& receiver)
{
    QString name = receiver.objectName();
    if (!name.isEmpty())
        return name;
    if (const auto* reply = qobject_cast<const QNetworkReply*>(&receiver))
        return reply->url().path();
    return name;
}

QString number(double value)
{
    return QString::number(value, 'f', 1);
}

// A save file's unnamed temporary shows as "#<inode> (deleted)": one name for them all,
// since the caller says which file it becomes.
QByteArray readablePath(const QByteArray& path)
{
    static const QRegularExpression unnamed(QStringLiteral("/#[0-9]+ \\(deleted\\)$"));
    const QString text = QString::fromUtf8(path);
    const QRegularExpressionMatch match = unnamed.match(text);
    return match.hasMatch() ? (text.left(match.capturedStart()) + QStringLiteral("/(unnamed temporary)")).toUtf8() : path;
}

// "file call on <path> by <caller>", else "... in <delivery>".
QByteArray fileCallName(const QByteArray& path, const CallerFrames& frames, const QByteArray& delivery)
{
    QByteArray name = "file call on " + readablePath(path);
    const QByteArray caller = fileCallerName(frames);
    if (!caller.isEmpty())
        return name + " by " + caller;
    return delivery.isEmpty() ? name : name + " in " + delivery;
}

} // namespace

GuiStallProbe::GuiStallProbe(int intervalMs, QObject* parent)
    : QObject(parent), intervalMs_(std::max(1, intervalMs))
{
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(intervalMs_);
    connect(&timer_, &QTimer::timeout, this, &GuiStallProbe::onTick);
    clock_.start();
    startedEpochMs_ = QDateTime::currentMSecsSinceEpoch();
    stack_.reserve(32);
}

GuiStallProbe::~GuiStallProbe()
{
    stop();
}

void GuiStallProbe::setClock(std::function<qint64()> nowNs)
{
    clockNs_ = std::move(nowNs);
}

qint64 GuiStallProbe::nowNs() const
{
    return clockNs_ ? clockNs_() : clock_.nsecsElapsed();
}

void GuiStallProbe::start()
{
    runningProbe = this;
    setGuiThreadWatcher(this);
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &GuiStallProbe::markQuitBegan, Qt::UniqueConnection);
    lastTickNs_ = -1;
    lastServedNs_ = -1;
    timer_.start();
}

void GuiStallProbe::stop()
{
    timer_.stop();
    if (runningProbe == this)
        runningProbe = nullptr;
    if (guiThreadWatcher() == this)
        setGuiThreadWatcher(nullptr);
    stack_.clear();
    shutOutDepth_ = 0;
}

GuiStallProbe* GuiStallProbe::onThisThread()
{
    return runningProbe;
}

void GuiStallProbe::deliveryStarted(const QObject* receiver, const QEvent* event)
{
    Frame frame;
    frame.startNs = nowNs();
    frame.receiverClass = classOf(receiver);
    frame.parentClass = receiver ? classOf(receiver->parent()) : nullptr;
    if (receiver)
        frame.objectName = nameOf(*receiver);
    frame.eventType = event ? int(event->type()) : 0;
    frame.ownTick = receiver == &timer_;
    frame.paintsWindow = receiver && receiver == frameWindow_ &&
                         (frame.eventType == QEvent::UpdateRequest || frame.eventType == QEvent::Paint);
    // Closing the terminal's window is how it quits: the save on close is the quit's.
    if (receiver && receiver == frameWindow_ && frame.eventType == QEvent::Close)
        markQuitBegan();
    if (stack_.empty()) {
        outerStartUse_ = ThreadUse::now();
        served(frame.startNs, outerStartUse_);
        heaviestInner_ = {};
        paintTally_.clear();
    } else if (frame.ownTick) {
        nameRunningDispatch(frame.startNs);
        served(frame.startNs, ThreadUse::now());
    }
    stack_.push_back(std::move(frame));
}

void GuiStallProbe::deliveryEnded()
{
    if (stack_.empty())
        return;
    const Frame frame = std::move(stack_.back());
    stack_.pop_back();
    const qint64 totalNs = nowNs() - frame.startNs;
    if (frame.paintsWindow)
        paintSeen_ = true;
    if (!stack_.empty()) {
        stack_.back().childNs += totalNs;
        if (stack_.size() == 1 && frame.eventType == QEvent::Paint)
            tallyPaint(frame.receiverClass, totalNs);
        if (double(totalNs - frame.childNs) / 1e6 > heaviestInner_.selfMs)
            heaviestInner_ = deliveryOf(frame, totalNs);
        return;
    }
    // The dispatch that painted the first frame is the start-up's own.
    if (paintSeen_ && !firstFramePainted()) {
        markFirstFrame();
        return;
    }
    const double ms = double(totalNs) / 1e6;
    // The probe's own tick is not what the next gap waited on, and one too short to name a
    // gap leaves it to the time outside the handlers.
    if (frame.ownTick || ms < kNamedDispatchMs || (ms <= gapLongest_.outer.ms && ms <= kStallMs))
        return;
    Dispatch dispatch;
    dispatch.outer = deliveryOf(frame, totalNs);
    const ThreadUse use = ThreadUse::now();
    dispatch.cpuMs = double(use.cpuUs - outerStartUse_.cpuUs) / 1e3;
    dispatch.waits = use.waits - outerStartUse_.waits;
    dispatch.preempted = use.preempted - outerStartUse_.preempted;
    dispatch.faults = use.faults - outerStartUse_.faults;
    dispatch.inner = heaviestInner_;
    dispatch.paints = heaviestPaints();
    dispatch.atSeconds = nowSeconds();
    if (ms > gapLongest_.outer.ms)
        gapLongest_ = dispatch;
    if (ms > kStallMs && firstFramePainted()) {
        if (dispatch.cpuMs >= kStallMs)
            ++slowOnProcessorCount_;
        keepSlowDispatch(dispatch);
    }
}

void GuiStallProbe::markFirstFrame()
{
    if (firstFramePainted())
        return;
    firstFrameNs_ = nowNs();
    firstFrameSeconds_ = double(firstFrameNs_) / 1e9;
}

void GuiStallProbe::markQuitBegan()
{
    if (!quitBegan())
        quitNs_ = nowNs();
}

void GuiStallProbe::recordGap(double gapMs)
{
    if (quitBegan()) {
        quitWorstMs_ = std::max(quitWorstMs_, gapMs);
        return;
    }
    if (!firstFramePainted()) {
        startupWorstMs_ = std::max(startupWorstMs_, gapMs);
        return;
    }
    recordSample(gapMs);
    if (gapMs > kStallMs) {
        Stall stall;
        stall.gapMs = gapMs;
        recordStall(stall, nullptr);
    }
}

void GuiStallProbe::served(qint64 now, const ThreadUse& use)
{
    const qint64 gapStartNs = lastServedNs_;
    const ThreadUse before = lastServedUse_;
    lastServedNs_ = now;
    lastServedUse_ = use;
    if (gapStartNs < 0)
        return;
    const double gapMs = double(now - gapStartNs) / 1e6;
    // A gap that began before the first frame was painted belongs to the start-up.
    if (!firstFramePainted() || gapStartNs < firstFrameNs_) {
        startupWorstMs_ = std::max(startupWorstMs_, gapMs);
    } else if (quitBegan() && now >= quitNs_) {
        quitWorstMs_ = std::max(quitWorstMs_, gapMs);
    } else {
        intervalLongestMs_ = std::max(intervalLongestMs_, gapMs);
        const ThreadUse gap{use.cpuUs - before.cpuUs, use.waits - before.waits, use.preempted - before.preempted,
                            use.faults - before.faults, before.processor};
        Stall stall;
        stall.gapMs = gapMs;
        stall.culprit = gapLongest_;
        if (longestGaps_.size() < size_t(kKeptLongestGaps) || gapMs > longestGaps_.back().gapMs) {
            Stall kept = stall;
            kept.atSeconds = nowSeconds();
            kept.gapCpuMs = double(gap.cpuUs) / 1e3;
            kept.gapWaits = gap.waits;
            kept.gapPreempted = gap.preempted;
            kept.gapFaults = gap.faults;
            keepLongest(longestGaps_, kept, kKeptLongestGaps);
        }
        if (gapMs > kStallMs)
            recordStall(stall, &gap, use.processor);
    }
    gapLongest_ = {};
}

void GuiStallProbe::nameRunningDispatch(qint64 now)
{
    const Frame& outer = stack_.front();
    if (double(now - outer.startNs) / 1e6 <= gapLongest_.outer.ms)
        return;
    gapLongest_.outer = deliveryOf(outer, now - outer.startNs);
    gapLongest_.inner = heaviestInner_;
    gapLongest_.paints = heaviestPaints();
    gapLongest_.atSeconds = double(now) / 1e9;
    gapLongest_.stillRunning = true;
}

void GuiStallProbe::recordSample(double gapMs)
{
    gapMs = std::max(0.0, gapMs);
    const int bucket = std::min(kBucketCount - 1, int(gapMs / kBucketMs));
    ++buckets_[size_t(bucket)];
    ++samples_;
    worstGapMs_ = std::max(worstGapMs_, gapMs);
}

// `gapUse` is the thread's use over the gap, its processor the one at the gap's start.
void GuiStallProbe::recordStall(Stall stall, const ThreadUse* gapUse, int processorAfter)
{
    ++stallCount_;
    const double atMs = double(nowNs()) / 1e6;
    stall.atSeconds = atMs / 1e3;
    if (gapUse) {
        stall.gapCpuMs = double(gapUse->cpuUs) / 1e3;
        stall.gapWaits = gapUse->waits;
        stall.gapPreempted = gapUse->preempted;
        stall.gapFaults = gapUse->faults;
        if (stall.gapCpuMs >= kStallMs)
            ++stallsOnProcessor_;
    }
    const auto minute = size_t(std::max(0.0, stall.atSeconds) / 60.0);
    if (stallsPerMinute_.size() <= minute)
        stallsPerMinute_.resize(minute + 1, 0);
    ++stallsPerMinute_[minute];
    if (stallMarks_.size() < size_t(kKeptStallTimes))
        stallMarks_.push_back({atMs, stall.gapMs, gapUse ? gapUse->processor : -1, processorAfter});
    keepWorstStall(stall);
}

void GuiStallProbe::markFirstFrameOf(const QObject* window)
{
    frameWindow_ = window;
    frameWidget_ = qobject_cast<const QWidget*>(window);
}

GuiStallProbe::WorkPhase GuiStallProbe::countWork()
{
    ++guiThreadWorkCount_;
    if (quitBegan()) {
        ++guiThreadWorkAtQuit_;
        if (frameWidget_ && frameWidget_->isVisible())
            ++guiThreadWorkAtQuitWindowShown_;
        return WorkPhase::Quit;
    }
    if (!firstFramePainted())
        return WorkPhase::StartUp;
    ++guiThreadWorkAfterFirstFrame_;
    return WorkPhase::Session;
}

void GuiStallProbe::blockingWorkDone(BlockingWork kind, qint64 bytes, const char* caller)
{
    const QByteArray name = caller ? QByteArray(caller) : QByteArrayLiteral("(unnamed)");
    GuiThreadWork& work = work_[{countWork(), name, kind}];
    work.caller = name;
    work.kind = kind;
    ++work.count;
    work.bytes += std::max<qint64>(0, bytes);
}

void GuiStallProbe::fileCallMadeBy(BlockingWork kind, qint64 bytes, const QByteArray& path, const CallerFrames& frames)
{
    QByteArray delivery;
    if (!stack_.empty()) {
        const Frame& frame = stack_.back();
        delivery = frame.receiverClass ? QByteArray(frame.receiverClass) : QByteArrayLiteral("null");
        if (!frame.objectName.isEmpty())
            delivery += " '" + frame.objectName.toUtf8() + "'";
        delivery += " " + eventName(frame.eventType).toUtf8();
    }
    FileCallTally& tally = fileCalls_[{countWork(), path, kind, frames, delivery}];
    ++tally.count;
    tally.bytes += std::max<qint64>(0, bytes);
}

std::map<GuiStallProbe::WorkKey, GuiStallProbe::GuiThreadWork> GuiStallProbe::namedWork() const
{
    std::map<WorkKey, GuiThreadWork> named = work_;
    for (const auto& [site, tally] : fileCalls_) {
        const auto& [phase, path, kind, frames, delivery] = site;
        const QByteArray name = fileCallName(path, frames, delivery);
        GuiThreadWork& work = named[{phase, name, kind}];
        work.caller = name;
        work.kind = kind;
        work.count += tally.count;
        work.bytes += tally.bytes;
    }
    return named;
}

std::vector<GuiStallProbe::GuiThreadWork>
GuiStallProbe::mostOftenFirst(std::map<std::pair<QByteArray, BlockingWork>, GuiThreadWork> work)
{
    std::vector<GuiThreadWork> listed;
    listed.reserve(work.size());
    for (auto& [key, one] : work)
        listed.push_back(std::move(one));
    std::stable_sort(listed.begin(), listed.end(),
                     [](const GuiThreadWork& a, const GuiThreadWork& b) { return a.count > b.count; });
    return listed;
}

std::vector<GuiStallProbe::GuiThreadWork> GuiStallProbe::guiThreadWork() const
{
    std::map<std::pair<QByteArray, BlockingWork>, GuiThreadWork> merged;
    for (const auto& [key, work] : namedWork()) {
        GuiThreadWork& sum = merged[{work.caller, work.kind}];
        sum.caller = work.caller;
        sum.kind = work.kind;
        sum.count += work.count;
        sum.bytes += work.bytes;
    }
    return mostOftenFirst(std::move(merged));
}

std::vector<GuiStallProbe::GuiThreadWork> GuiStallProbe::guiThreadWork(WorkPhase phase) const
{
    std::map<std::pair<QByteArray, BlockingWork>, GuiThreadWork> ofPhase;
    for (const auto& [key, work] : namedWork()) {
        if (std::get<WorkPhase>(key) == phase)
            ofPhase[{work.caller, work.kind}] = work;
    }
    return mostOftenFirst(std::move(ofPhase));
}

void GuiStallProbe::inputShutOutBegan()
{
    if (shutOutDepth_++ == 0)
        shutOutStartNs_ = nowNs();
}

// The whole stretch is one stall: clicks and keys waited for all of it.
void GuiStallProbe::inputShutOutEnded()
{
    if (shutOutDepth_ == 0 || --shutOutDepth_ > 0)
        return;
    const qint64 now = nowNs();
    const double ms = double(now - shutOutStartNs_) / 1e6;
    if (!firstFramePainted() || shutOutStartNs_ < firstFrameNs_) {
        startupWorstMs_ = std::max(startupWorstMs_, ms);
        return;
    }
    // The quit's own waits (its last saves behind a closing window) are the quit's figures.
    if (quitBegan() && now >= quitNs_) {
        quitWorstMs_ = std::max(quitWorstMs_, ms);
        return;
    }
    recordSample(ms);
    if (ms <= kStallMs)
        return;
    Stall stall;
    stall.gapMs = ms;
    stall.inputShutOut = true;
    if (!stack_.empty()) {
        stall.culprit.outer = deliveryOf(stack_.front(), now - stack_.front().startNs);
        stall.culprit.stillRunning = true;
    }
    recordStall(stall, nullptr);
}

double GuiStallProbe::gapPercentile(double p) const
{
    if (samples_ == 0)
        return 0;
    const auto rank = std::max<uint64_t>(1, uint64_t(std::ceil(std::clamp(p, 0.0, 100.0) / 100.0 * double(samples_))));
    uint64_t seen = 0;
    for (int i = 0; i < kBucketCount - 1; ++i) {
        seen += buckets_[size_t(i)];
        if (seen >= rank)
            return std::min(worstGapMs_, double(i + 1) * kBucketMs);
    }
    return worstGapMs_;
}

uint64_t GuiStallProbe::samplesOver(double ms) const
{
    uint64_t count = 0;
    for (int i = std::clamp(int(ms / kBucketMs), 0, kBucketCount - 1); i < kBucketCount; ++i)
        count += buckets_[size_t(i)];
    return count;
}

QString GuiStallProbe::describe(const Delivery& delivery)
{
    if (delivery.isEmpty())
        return QStringLiteral("(no delivery: time outside the event handlers)");
    QString text = QString::fromLatin1(delivery.receiverClass);
    if (!delivery.objectName.isEmpty())
        text += QStringLiteral(" '%1'").arg(delivery.objectName);
    if (!delivery.parentClass.isEmpty())
        text += QStringLiteral(" (parent %1)").arg(QString::fromLatin1(delivery.parentClass));
    text += QStringLiteral(" %1 %2 ms").arg(eventName(delivery.eventType), number(delivery.ms));
    if (delivery.selfMs + 0.05 < delivery.ms)
        text += QStringLiteral(" (own %1 ms)").arg(number(delivery.selfMs));
    return text;
}

QString GuiStallProbe::reportText() const
{
    QStringList lines;
    lines << QStringLiteral("gui-stall-probe interval=%1ms samples=%2 firstFrameAt=%3s startupWorst=%4ms quitWorst=%5ms")
                 .arg(QString::number(intervalMs_), QString::number(samples_), number(firstFrameSeconds_),
                      number(startupWorstMs_), number(quitWorstMs_));
    lines << QStringLiteral("gap p50=%1ms p90=%2ms p99=%3ms p99.9=%4ms worst=%5ms over16ms=%6 over50ms=%7")
                 .arg(number(gapPercentile(50)), number(gapPercentile(90)), number(gapPercentile(99)),
                      number(gapPercentile(99.9)), number(worstGapMs_), QString::number(stallCount_),
                      QString::number(samplesOver(50)));
    QStringList perMinute;
    for (const uint32_t count : stallsPerMinute_)
        perMinute << QString::number(count);
    lines << QStringLiteral("over16ms per minute: %1")
                 .arg(perMinute.isEmpty() ? QStringLiteral("0") : perMinute.join(QLatin1Char(' ')));
    QStringList times;
    QStringList marks;
    for (const StallMark& mark : stallMarks_) {
        times << number(mark.atMs / 1e3);
        marks << QStringLiteral("%1/%2/%3>%4").arg(QString::number(mark.atMs, 'f', 0), number(mark.gapMs),
                                                   QString::number(mark.processorBefore),
                                                   QString::number(mark.processorAfter));
    }
    lines << QStringLiteral("over16ms at (s, clock 0 at epoch ms %1): %2")
                 .arg(QString::number(startedEpochMs_), times.join(QLatin1Char(' ')));
    lines << QStringLiteral("over16ms marks (ms on that clock/gap ms/processor at the event before>after the gap): %1")
                 .arg(marks.join(QLatin1Char(' ')));
    lines << QStringLiteral("over16ms with 16ms or more of the GUI thread's processor time in the gap: %1")
                 .arg(stallsOnProcessor_);
    for (const Stall& stall : worstStalls_)
        lines << describeStall(stall);
    lines << QStringLiteral("longest gaps after the first frame, stalls or not: %1").arg(longestGaps_.size());
    for (const Stall& gap : longestGaps_)
        lines << describeStall(gap, "gap");
    lines << QStringLiteral("dispatches over 16ms: %1 (on the processor for 16ms or more: %2)")
                 .arg(QString::number(slowDispatchCount_), QString::number(slowOnProcessorCount_));
    for (const Dispatch& dispatch : slowDispatches_) {
        QString line = QStringLiteral("dispatch at %1s: %2").arg(number(dispatch.atSeconds), describe(dispatch.outer));
        if (!dispatch.inner.isEmpty())
            line += QStringLiteral(" > ") + describe(dispatch.inner);
        line += describePaints(dispatch.paints) + describeThreadUse(dispatch);
        lines << line;
    }
    lines << QStringLiteral("gui-thread work: %1 (after the first frame: %2; at quit: %3)")
                 .arg(QString::number(guiThreadWorkCount_), QString::number(guiThreadWorkAfterFirstFrame_),
                      QString::number(guiThreadWorkAtQuit_));
    lines << QStringLiteral("gui-thread work at quit with the window showing: %1")
                 .arg(QString::number(guiThreadWorkAtQuitWindowShown_));
    const std::pair<WorkPhase, QString> phases[] = {{WorkPhase::StartUp, QStringLiteral("before the first frame")},
                                                    {WorkPhase::Session, QStringLiteral("after the first frame")},
                                                    {WorkPhase::Quit, QStringLiteral("at quit")}};
    for (const auto& [phase, when] : phases) {
        for (const GuiThreadWork& work : guiThreadWork(phase))
            lines << QStringLiteral("gui-thread work %1 by %2: %3 x%4, %5 bytes")
                         .arg(when, QString::fromUtf8(work.caller), QString::fromLatin1(blockingWorkName(work.kind)),
                              QString::number(work.count), QString::number(work.bytes));
    }
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QString GuiStallProbe::describeStall(const Stall& stall, const char* what)
{
    const QString how = stall.inputShutOut            ? QStringLiteral("input shut out by a nested event loop in ")
                        : stall.culprit.stillRunning ? QStringLiteral("still running, a nested event loop in ")
                                                     : QString();
    QString line = QStringLiteral("%1 %2ms at %3s: %4%5")
                       .arg(QString::fromLatin1(what), number(stall.gapMs), number(stall.atSeconds), how,
                            describe(stall.culprit.outer));
    if (!stall.culprit.inner.isEmpty())
        line += QStringLiteral(" > ") + describe(stall.culprit.inner);
    line += describePaints(stall.culprit.paints) + describeThreadUse(stall.culprit);
    if (stall.gapCpuMs >= 0)
        line += QStringLiteral("; processor %1 ms of the gap, %2 waits, %3 preempted, %4 page faults")
                    .arg(number(stall.gapCpuMs), QString::number(stall.gapWaits), QString::number(stall.gapPreempted),
                         QString::number(stall.gapFaults));
    return line;
}

bool GuiStallProbe::writeReport(const QString& path) const
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(reportText().toUtf8());
    return commitSaveFile(file, "GuiStallProbe::writeReport");
}

// The tick itself was served as it was delivered; here its interval's longest gap is kept.
void GuiStallProbe::onTick()
{
    const qint64 now = nowNs();
    if (lastTickNs_ >= 0 && firstFramePainted() && lastTickNs_ >= firstFrameNs_)
        recordSample(intervalLongestMs_);
    lastTickNs_ = now;
    intervalLongestMs_ = 0;
}

std::vector<double> GuiStallProbe::stallTimes() const
{
    std::vector<double> seconds;
    seconds.reserve(stallMarks_.size());
    for (const StallMark& mark : stallMarks_)
        seconds.push_back(mark.atMs / 1e3);
    return seconds;
}

double GuiStallProbe::nowSeconds() const
{
    return double(nowNs()) / 1e9;
}

GuiStallProbe::Delivery GuiStallProbe::deliveryOf(const Frame& frame, qint64 totalNs)
{
    Delivery delivery;
    delivery.receiverClass = frame.receiverClass ? QByteArray(frame.receiverClass) : QByteArrayLiteral("null");
    if (frame.parentClass)
        delivery.parentClass = QByteArray(frame.parentClass);
    delivery.objectName = frame.objectName;
    delivery.eventType = frame.eventType;
    delivery.ms = double(totalNs) / 1e6;
    delivery.selfMs = double(totalNs - frame.childNs) / 1e6;
    return delivery;
}

void GuiStallProbe::tallyPaint(const char* receiverClass, qint64 ns)
{
    // Class names are static strings: one per class, compared by address.
    for (PaintTally& tally : paintTally_) {
        if (tally.receiverClass == receiverClass) {
            ++tally.count;
            tally.ns += ns;
            return;
        }
    }
    paintTally_.push_back({receiverClass, 1, ns});
}

std::vector<GuiStallProbe::PaintShare> GuiStallProbe::heaviestPaints() const
{
    std::vector<PaintShare> shares;
    shares.reserve(paintTally_.size());
    for (const PaintTally& tally : paintTally_) {
        shares.push_back({tally.receiverClass ? QByteArray(tally.receiverClass) : QByteArrayLiteral("null"),
                          tally.count, double(tally.ns) / 1e6});
    }
    std::stable_sort(shares.begin(), shares.end(), [](const PaintShare& a, const PaintShare& b) { return a.ms > b.ms; });
    if (shares.size() > size_t(kKeptPaintShares))
        shares.resize(size_t(kKeptPaintShares));
    return shares;
}

// "; processor 9.8 ms, 4 waits, 1 preempted, 12 page faults"; empty when not measured.
QString GuiStallProbe::describeThreadUse(const Dispatch& dispatch)
{
    if (dispatch.cpuMs < 0)
        return {};
    return QStringLiteral("; processor %1 ms, %2 waits, %3 preempted, %4 page faults")
        .arg(number(dispatch.cpuMs), QString::number(dispatch.waits), QString::number(dispatch.preempted),
             QString::number(dispatch.faults));
}

GuiStallProbe::ThreadUse GuiStallProbe::ThreadUse::now()
{
    rusage usage{};
    if (getrusage(RUSAGE_THREAD, &usage) != 0)
        return {};
    ThreadUse use;
    // The thread's clock counts the slice it is running in; rusage's times lag by up to a
    // scheduler tick.
    timespec cpu{};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu) == 0)
        use.cpuUs = qint64(cpu.tv_sec) * 1000000 + qint64(cpu.tv_nsec) / 1000;
    else
        use.cpuUs = (qint64(usage.ru_utime.tv_sec) + qint64(usage.ru_stime.tv_sec)) * 1000000 +
                    qint64(usage.ru_utime.tv_usec) + qint64(usage.ru_stime.tv_usec);
    use.waits = usage.ru_nvcsw;
    use.preempted = usage.ru_nivcsw;
    use.faults = usage.ru_minflt + usage.ru_majflt;
    use.processor = sched_getcpu();
    return use;
}

// "; paints: ChartCanvasV3 x9 12.3 ms, QLabel x30 2.1 ms"; empty without paints.
QString GuiStallProbe::describePaints(const std::vector<PaintShare>& paints)
{
    if (paints.empty())
        return {};
    QStringList parts;
    for (const PaintShare& share : paints)
        parts << QStringLiteral("%1 x%2 %3 ms").arg(QString::fromLatin1(share.receiverClass), QString::number(share.count), number(share.ms));
    return QStringLiteral("; paints: ") + parts.join(QStringLiteral(", "));
}

void GuiStallProbe::keepWorstStall(const Stall& stall)
{
    keepLongest(worstStalls_, stall, kKeptWorst);
}

void GuiStallProbe::keepLongest(std::vector<Stall>& kept, const Stall& stall, int most)
{
    if (kept.size() >= size_t(most) && stall.gapMs <= kept.back().gapMs)
        return;
    const auto at = std::upper_bound(kept.begin(), kept.end(), stall.gapMs,
                                     [](double ms, const Stall& other) { return ms > other.gapMs; });
    kept.insert(at, stall);
    if (kept.size() > size_t(most))
        kept.pop_back();
}

void GuiStallProbe::keepSlowDispatch(const Dispatch& dispatch)
{
    ++slowDispatchCount_;
    if (slowDispatches_.size() >= size_t(kKeptWorst) && dispatch.outer.ms <= slowDispatches_.back().outer.ms)
        return;
    const auto at = std::upper_bound(slowDispatches_.begin(), slowDispatches_.end(), dispatch.outer.ms,
                                     [](double ms, const Dispatch& kept) { return ms > kept.outer.ms; });
    slowDispatches_.insert(at, dispatch);
    if (slowDispatches_.size() > size_t(kKeptWorst))
        slowDispatches_.pop_back();
}

} // namespace veltrane
