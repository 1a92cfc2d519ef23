#include "app/GuiStallProbe.h"

#include "AppTestSupport.h"
#include "services/GuiThreadWork.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QCloseEvent>
#include <QEvent>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QThread>
#include <QFile>
#include <QSaveFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <sched.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <thread>
#include <vector>

namespace veltrane {
namespace {

using GuiStallProbeTest = testing_support::AppFixture;

void busyFor(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
    }
}

// The worst stall whose culprit is `name`: on a loaded machine a tick can also come late for
// want of a core, with nothing of ours running, and such a stall may rank above it.
const GuiStallProbe::Stall* stallNamed(const GuiStallProbe& probe, const QString& name)
{
    for (const GuiStallProbe::Stall& stall : probe.worstStalls()) {
        if (stall.culprit.outer.objectName == name)
            return &stall;
    }
    return nullptr;
}

// The kept slow dispatch whose outermost delivery is `name`, or null.
const GuiStallProbe::Dispatch* dispatchNamed(const GuiStallProbe& probe, const QString& name)
{
    for (const GuiStallProbe::Dispatch& dispatch : probe.slowDispatches()) {
        if (dispatch.outer.objectName == name)
            return &dispatch;
    }
    return nullptr;
}

// Spins until the thread has had `ms` of the processor: the same work on a loaded machine,
// however long it takes there.
void workFor(int ms)
{
    const auto threadMs = [] {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
    };
    const double until = threadMs() + ms;
    while (threadMs() < until) {
    }
}

// Runs the event loop until the probe has ticked `ticks` more times.
void runTicks(const GuiStallProbe& probe, uint64_t ticks)
{
    const uint64_t until = probe.samples() + ticks;
    QElapsedTimer deadline;
    deadline.start();
    while (probe.samples() < until && deadline.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

// Hands every custom event on to `next` and waits when it has none.
class Relay : public QObject {
public:
    explicit Relay(QObject* next, int busyMs) : next_(next), busyMs_(busyMs) {}
    bool event(QEvent* event) override
    {
        if (event->type() != QEvent::User)
            return QObject::event(event);
        if (next_) {
            QEvent forwarded(QEvent::User);
            QCoreApplication::sendEvent(next_, &forwarded);
        }
        busyFor(busyMs_);
        return true;
    }

private:
    QObject* next_;
    int busyMs_;
};

// Busy for 30 ms on a custom event, then runs an event loop of its own for 20 ms.
class LoopSpinner : public QObject {
public:
    explicit LoopSpinner(const GuiStallProbe& probe) : probe_(probe) {}
    bool event(QEvent* event) override
    {
        if (event->type() != QEvent::User)
            return QObject::event(event);
        busyFor(30);
        // At least 20 ms, and until one of the probe's ticks came inside the loop, however
        // late a loaded machine serves the timers.
        const uint64_t ticksBefore = probe_.samples();
        QElapsedTimer spun;
        spun.start();
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if ((spun.elapsed() >= 20 && probe_.samples() > ticksBefore) || spun.elapsed() > 5000)
                loop.quit();
        });
        poll.start(1);
        loop.exec();
        return true;
    }

private:
    const GuiStallProbe& probe_;
};

// A reply to `url` whose custom event keeps the thread busy for 30 ms.
class BusyReply : public QNetworkReply {
public:
    explicit BusyReply(const QUrl& url) { setUrl(url); }
    void abort() override {}
    bool event(QEvent* event) override
    {
        if (event->type() != QEvent::User)
            return QNetworkReply::event(event);
        busyFor(30);
        return true;
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }
};

TEST_F(GuiStallProbeTest, BusySlotIsReportedAsAStallWithItsReceiverNamed)
{
    GuiStallProbe probe;
    probe.markFirstFrame();
    probe.start();
    runTicks(probe, 5);
    QTimer slow;
    slow.setObjectName(QStringLiteral("fortyMsSlot"));
    slow.setSingleShot(true);
    QObject::connect(&slow, &QTimer::timeout, [] { busyFor(40); });
    slow.start(0);
    runTicks(probe, 5);
    probe.stop();

    const GuiStallProbe::Stall* named = stallNamed(probe, QStringLiteral("fortyMsSlot"));
    ASSERT_NE(named, nullptr) << probe.reportText().toStdString();
    const GuiStallProbe::Stall& worst = *named;
    EXPECT_GE(worst.gapMs, 40.0);
    EXPECT_EQ(worst.culprit.outer.receiverClass, QByteArray("QTimer"));
    EXPECT_EQ(worst.culprit.outer.objectName, QStringLiteral("fortyMsSlot"));
    EXPECT_EQ(worst.culprit.outer.eventType, int(QEvent::Timer));
    EXPECT_GE(worst.culprit.outer.ms, 40.0);
    const auto& slowOnes = probe.slowDispatches();
    EXPECT_EQ(std::count_if(slowOnes.begin(), slowOnes.end(),
                            [](const GuiStallProbe::Dispatch& d) { return d.outer.objectName == QStringLiteral("fortyMsSlot"); }),
              1);
    EXPECT_TRUE(probe.reportText().contains(QStringLiteral("QTimer 'fortyMsSlot' Timer")));
    EXPECT_GE(probe.stallCount(), 1u);
}

// A slot that works and one that waits take as long; only the first uses the processor
// for it, and the report says which did which.
TEST_F(GuiStallProbeTest, ASlowDispatchSaysHowMuchOfItWasTheThreadsOwnWork)
{
    GuiStallProbe probe;
    probe.markFirstFrame();
    probe.start();
    runTicks(probe, 5);
    QTimer working;
    working.setObjectName(QStringLiteral("working"));
    working.setSingleShot(true);
    QObject::connect(&working, &QTimer::timeout, [] { workFor(40); });
    QTimer waiting;
    waiting.setObjectName(QStringLiteral("waiting"));
    waiting.setSingleShot(true);
    QObject::connect(&waiting, &QTimer::timeout, [] { QThread::msleep(40); });
    working.start(0);
    runTicks(probe, 5);
    waiting.start(0);
    runTicks(probe, 5);
    probe.stop();

    const GuiStallProbe::Dispatch* worked = dispatchNamed(probe, QStringLiteral("working"));
    const GuiStallProbe::Dispatch* waited = dispatchNamed(probe, QStringLiteral("waiting"));
    ASSERT_NE(worked, nullptr) << probe.reportText().toStdString();
    ASSERT_NE(waited, nullptr) << probe.reportText().toStdString();
    // Its 40 ms of work however long a loaded machine made them take.
    EXPECT_GT(worked->cpuMs, 10.0);
    EXPECT_LE(worked->cpuMs, worked->outer.ms + 1.0);
    EXPECT_LT(waited->cpuMs, 5.0);
    EXPECT_GE(waited->waits, 1);
    EXPECT_GE(probe.slowDispatchCount(), 2u);
    EXPECT_LE(probe.slowDispatchOnProcessorCount(), probe.slowDispatchCount() - 1);
    const QString report = probe.reportText();
    EXPECT_TRUE(report.contains(QRegularExpression(QStringLiteral("QTimer 'waiting' Timer [\\d.]+ ms; processor [\\d.]+ ms, [1-9]\\d* waits, \\d+ preempted"))))
        << report.toStdString();
}

// A gap long for want of a processor or a reply tells apart from one the thread filled
// with its own work: the stall says how much of its gap the thread spent on the processor.
TEST_F(GuiStallProbeTest, AStallSaysHowMuchOfItsGapTheThreadSpentOnTheProcessor)
{
    GuiStallProbe probe;
    probe.markFirstFrame();
    probe.start();
    runTicks(probe, 5);
    QTimer working;
    working.setObjectName(QStringLiteral("working"));
    working.setSingleShot(true);
    QObject::connect(&working, &QTimer::timeout, [] { workFor(25); });
    QTimer sleeping;
    sleeping.setObjectName(QStringLiteral("sleeping"));
    sleeping.setSingleShot(true);
    QObject::connect(&sleeping, &QTimer::timeout, [] { QThread::msleep(40); });
    working.start(0);
    runTicks(probe, 5);
    sleeping.start(0);
    runTicks(probe, 5);
    probe.stop();

    const GuiStallProbe::Stall* worked = stallNamed(probe, QStringLiteral("working"));
    const GuiStallProbe::Stall* slept = stallNamed(probe, QStringLiteral("sleeping"));
    ASSERT_NE(worked, nullptr) << probe.reportText().toStdString();
    ASSERT_NE(slept, nullptr) << probe.reportText().toStdString();
    EXPECT_GE(worked->gapCpuMs, 24.0);
    EXPECT_LE(worked->gapCpuMs, worked->gapMs + 0.5);
    EXPECT_LT(slept->gapCpuMs, slept->gapMs / 2);
    EXPECT_GE(slept->gapWaits, 1);
    EXPECT_LE(probe.stallsOnProcessor(), probe.stallCount() - 1);
    const QString report = probe.reportText();
    EXPECT_TRUE(report.contains(QRegularExpression(
        QStringLiteral("QTimer 'sleeping' Timer .*; processor [\\d.]+ ms of the gap, [1-9]\\d* waits"))))
        << report.toStdString();
    EXPECT_TRUE(report.contains(QRegularExpression(
        QStringLiteral("over16ms with 16ms or more of the GUI thread's processor time in the gap: \\d+\n"))))
        << report.toStdString();
}

// Processor time spent mapping fresh memory is not work: the report counts the page faults.
TEST_F(GuiStallProbeTest, ASlowDispatchCountsThePageFaultsItTook)
{
    constexpr size_t kBytes = size_t(16) << 20;
    const long pageBytes = sysconf(_SC_PAGESIZE);
    GuiStallProbe probe;
    probe.markFirstFrame();
    probe.start();
    runTicks(probe, 5);
    QTimer faulting;
    faulting.setObjectName(QStringLiteral("faulting"));
    faulting.setSingleShot(true);
    QObject::connect(&faulting, &QTimer::timeout, [&] {
        void* block = mmap(nullptr, kBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        ASSERT_NE(block, MAP_FAILED);
        madvise(block, kBytes, MADV_NOHUGEPAGE);
        for (size_t at = 0; at < kBytes; at += size_t(pageBytes))
            static_cast<volatile char*>(block)[at] = 1;
        busyFor(20);
        munmap(block, kBytes);
    });
    faulting.start(0);
    runTicks(probe, 5);
    probe.stop();

    const GuiStallProbe::Dispatch* found = dispatchNamed(probe, QStringLiteral("faulting"));
    ASSERT_NE(found, nullptr) << probe.reportText().toStdString();
    EXPECT_GE(found->faults, long(kBytes / size_t(pageBytes)) / 2);
    EXPECT_TRUE(probe.reportText().contains(
        QRegularExpression(QStringLiteral("QTimer 'faulting' Timer [\\d.]+ ms; processor [\\d.]+ ms, \\d+ waits, \\d+ preempted, [1-9]\\d* page faults"))))
        << probe.reportText().toStdString();
}

TEST_F(GuiStallProbeTest, StallNamesTheHeaviestDeliveryNestedInTheOutermost)
{
    GuiStallProbe probe;
    probe.markFirstFrame();
    probe.start();
    Relay heavy(nullptr, 30);
    heavy.setObjectName(QStringLiteral("heavy"));
    Relay light(nullptr, 1);
    light.setObjectName(QStringLiteral("light"));
    Relay middle(&heavy, 0);
    Relay outer(&middle, 0);
    outer.setObjectName(QStringLiteral("outer"));
    runTicks(probe, 3);
    QCoreApplication::postEvent(&light, new QEvent(QEvent::User));
    QCoreApplication::postEvent(&outer, new QEvent(QEvent::User));
    runTicks(probe, 5);
    probe.stop();

    const GuiStallProbe::Dispatch* found = dispatchNamed(probe, QStringLiteral("outer"));
    ASSERT_NE(found, nullptr) << probe.reportText().toStdString();
    const GuiStallProbe::Dispatch& slow = *found;
    EXPECT_EQ(slow.outer.eventType, int(QEvent::User));
    EXPECT_EQ(slow.inner.objectName, QStringLiteral("heavy"));
    EXPECT_GE(slow.inner.selfMs, 30.0);
    EXPECT_NE(stallNamed(probe, QStringLiteral("outer")), nullptr) << probe.reportText().toStdString();
}

// Busy for `ms` whenever the object it watches is handed a paint event.
class PaintCost : public QObject {
public:
    explicit PaintCost(int ms) : ms_(ms) {}
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            busyFor(ms_);
        return false;
    }

private:
    int ms_;
};

// On a custom event, hands a paint event to each of `targets`, as a window update does.
class PaintsAll : public QObject {
public:
    explicit PaintsAll(std::vector<QObject*> targets) : targets_(std::move(targets)) {}
    bool event(QEvent* event) override
    {
        if (event->type() != QEvent::User)
            return QObject::event(event);
        for (QObject* target : targets_) {
            QEvent paint(QEvent::Paint);
            QCoreApplication::sendEvent(target, &paint);
        }
        return true;
    }

private:
    std::vector<QObject*> targets_;
};

TEST_F(GuiStallProbeTest, AWindowUpdateOfManySmallPaintsIsSummedByClass)
{
    GuiStallProbe probe;
    probe.markFirstFrame();
    probe.start();
    PaintCost eight(8);
    PaintCost three(3);
    QTimer a, b, c;
    QObject label;
    for (QTimer* timer : {&a, &b, &c})
        timer->installEventFilter(&eight);
    label.installEventFilter(&three);
    PaintsAll update({&label, &a, &b, &c});
    update.setObjectName(QStringLiteral("windowUpdate"));
    runTicks(probe, 3);
    QCoreApplication::postEvent(&update, new QEvent(QEvent::User));
    runTicks(probe, 5);
    probe.stop();

    const GuiStallProbe::Dispatch* found = dispatchNamed(probe, QStringLiteral("windowUpdate"));
    ASSERT_NE(found, nullptr) << probe.reportText().toStdString();
    ASSERT_EQ(found->paints.size(), 2u);
    EXPECT_EQ(found->paints[0].receiverClass, QByteArray("QTimer"));
    EXPECT_EQ(found->paints[0].count, 3);
    EXPECT_GE(found->paints[0].ms, 24.0);
    EXPECT_EQ(found->paints[1].receiverClass, QByteArray("QObject"));
    EXPECT_EQ(found->paints[1].count, 1);
    EXPECT_TRUE(probe.reportText().contains(QStringLiteral("; paints: QTimer x3 "))) << probe.reportText().toStdString();
}

TEST_F(GuiStallProbeTest, UnnamedNetworkReplyIsNamedByThePathItAsked)
{
    GuiStallProbe probe;
    probe.markFirstFrame();
    probe.start();
    BusyReply reply(QUrl(QStringLiteral("http://127.0.0.1:9/api/chart/history?symbol=ES")));
    runTicks(probe, 3);
    QCoreApplication::postEvent(&reply, new QEvent(QEvent::User));
    runTicks(probe, 5);
    probe.stop();

    ASSERT_FALSE(probe.slowDispatches().empty());
    EXPECT_EQ(probe.slowDispatches().front().outer.objectName, QStringLiteral("/api/chart/history"));
    EXPECT_TRUE(probe.reportText().contains(QStringLiteral("'/api/chart/history' User")));
}

// A handler that spins an event loop of its own is named while it still runs.
TEST_F(GuiStallProbeTest, TickInsideANestedEventLoopNamesTheRunningDispatch)
{
    GuiStallProbe probe;
    probe.markFirstFrame();
    probe.start();
    runTicks(probe, 3);
    LoopSpinner spinner(probe);
    spinner.setObjectName(QStringLiteral("spinsALoop"));
    QCoreApplication::postEvent(&spinner, new QEvent(QEvent::User));
    runTicks(probe, 10);
    probe.stop();

    const GuiStallProbe::Stall* named = stallNamed(probe, QStringLiteral("spinsALoop"));
    ASSERT_NE(named, nullptr) << probe.reportText().toStdString();
    const GuiStallProbe::Stall& worst = *named;
    EXPECT_GE(worst.gapMs, 30.0);
    EXPECT_TRUE(worst.culprit.stillRunning) << probe.reportText().toStdString();
    EXPECT_EQ(worst.culprit.outer.objectName, QStringLiteral("spinsALoop"));
    EXPECT_TRUE(probe.reportText().contains(QStringLiteral("still running, a nested event loop in QObject 'spinsALoop'")));
}

// A short dispatch that ended in the same gap does not take the blame from the one whose
// nested loop the late tick came in.
TEST_F(GuiStallProbeTest, ANestedLoopsDispatchOutranksAShorterOneThatEndedInTheGap)
{
    GuiStallProbe probe;
    probe.markFirstFrame();
    probe.start();
    runTicks(probe, 3);
    Relay light(nullptr, 1);
    light.setObjectName(QStringLiteral("light"));
    LoopSpinner spinner(probe);
    spinner.setObjectName(QStringLiteral("spinsALoop"));
    QCoreApplication::postEvent(&light, new QEvent(QEvent::User));
    QCoreApplication::postEvent(&spinner, new QEvent(QEvent::User));
    runTicks(probe, 10);
    probe.stop();

    const GuiStallProbe::Stall* named = stallNamed(probe, QStringLiteral("spinsALoop"));
    ASSERT_NE(named, nullptr) << probe.reportText().toStdString();
    EXPECT_GE(named->gapMs, 30.0) << probe.reportText().toStdString();
    EXPECT_TRUE(named->culprit.stillRunning);
}

TEST_F(GuiStallProbeTest, GapsFromTheQuitOnAreTheQuitsNotTheSessions)
{
    GuiStallProbe probe;
    probe.markFirstFrame();
    probe.recordGap(30);
    probe.markQuitBegan();
    probe.recordGap(45);
    EXPECT_EQ(probe.stallCount(), 1u);
    EXPECT_EQ(probe.samples(), 1u);
    EXPECT_EQ(probe.quitWorstMs(), 45.0);
    EXPECT_TRUE(probe.reportText().contains(QStringLiteral("quitWorst=45.0ms"))) << probe.reportText().toStdString();
}

TEST_F(GuiStallProbeTest, TheWindowsCloseBeginsTheQuit)
{
    GuiStallProbe probe;
    QObject window;
    QObject other;
    probe.markFirstFrameOf(&window);
    probe.markFirstFrame();
    QCloseEvent close;
    probe.deliveryStarted(&other, &close);
    probe.deliveryEnded();
    EXPECT_FALSE(probe.quitBegan()) << "another window's close is not the terminal's";
    probe.deliveryStarted(&window, &close);
    probe.deliveryEnded();
    EXPECT_TRUE(probe.quitBegan());
}

// The quit's work is told apart by whether the window still showed: a save after the window
// went freezes nothing on screen.
TEST_F(GuiStallProbeTest, TheQuitsWorkWhileTheWindowStillShowsIsCountedApart)
{
    QWidget window;
    window.show();
    GuiStallProbe probe;
    probe.markFirstFrameOf(&window);
    probe.start();
    probe.markFirstFrame();
    probe.markQuitBegan();
    noteGuiThreadWork(BlockingWork::FileWrite, 10, "Quit::whileShown");
    window.hide();
    noteGuiThreadWork(BlockingWork::FileWrite, 10, "Quit::afterHiding");
    noteGuiThreadWork(BlockingWork::Fsync, 0, "Quit::afterHiding");
    probe.stop();

    EXPECT_EQ(probe.guiThreadWorkAtQuit(), 3u);
    EXPECT_EQ(probe.guiThreadWorkAtQuitWindowShown(), 1u);
    EXPECT_TRUE(probe.reportText().contains(QStringLiteral("gui-thread work at quit with the window showing: 1\n")))
        << probe.reportText().toStdString();
}

TEST_F(GuiStallProbeTest, PercentilesOfAKnownSeriesCountOnlyAfterTheFirstFrame)
{
    GuiStallProbe probe;
    probe.recordGap(500);
    EXPECT_EQ(probe.samples(), 0u);
    EXPECT_EQ(probe.gapPercentile(99), 0.0);
    probe.markFirstFrame();
    // 1.05, 2.05, ... 100.05 ms: each value sits inside a bucket, never on an edge.
    for (int i = 1; i <= 100; ++i)
        probe.recordGap(i + 0.05);

    struct Case {
        double p;
        double want;
    };
    for (const Case c : {Case{0, 1.1}, Case{50, 50.1}, Case{90, 90.1}, Case{99, 99.1}, Case{100, 100.05}}) {
        SCOPED_TRACE(c.p);
        EXPECT_NEAR(probe.gapPercentile(c.p), c.want, 1e-6);
    }
    EXPECT_EQ(probe.samples(), 100u);
    EXPECT_DOUBLE_EQ(probe.worstGapMs(), 100.05);
    EXPECT_DOUBLE_EQ(probe.startupWorstGapMs(), 500.0);
    EXPECT_EQ(probe.samplesOver(GuiStallProbe::kStallMs), 85u);
    EXPECT_EQ(probe.stallCount(), 85u);
    // All within the probe's first minute.
    EXPECT_EQ(probe.stallsPerMinute(), std::vector<uint32_t>{85});
    ASSERT_EQ(probe.worstStalls().size(), size_t(GuiStallProbe::kKeptWorst));
    EXPECT_DOUBLE_EQ(probe.worstStalls().front().gapMs, 100.05);
    EXPECT_DOUBLE_EQ(probe.worstStalls().back().gapMs, 91.05);
}

// The report lists when each stall came, on a clock whose start it gives in wall time, so a
// soak can set the stalls beside what else the machine did then.
TEST_F(GuiStallProbeTest, EveryStallIsListedWithItsTimeOnAClockTiedToTheWallClock)
{
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    GuiStallProbe probe;
    const qint64 after = QDateTime::currentMSecsSinceEpoch();
    EXPECT_GE(probe.startedEpochMs(), before);
    EXPECT_LE(probe.startedEpochMs(), after);
    probe.markFirstFrame();
    // A gap of 16 ms exactly is not over it.
    for (const double gap : {3.0, 15.9, 16.0, 16.1, 40.0, 2.0})
        probe.recordGap(gap);
    ASSERT_EQ(probe.stallTimes().size(), 2u);
    EXPECT_LE(probe.stallTimes()[0], probe.stallTimes()[1]);
    const QRegularExpression line(QStringLiteral("^over16ms at \\(s, clock 0 at epoch ms (\\d+)\\): ([\\d.]+) ([\\d.]+)$"),
                                  QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = line.match(probe.reportText());
    ASSERT_TRUE(match.hasMatch()) << probe.reportText().toStdString();
    EXPECT_EQ(match.captured(1).toLongLong(), probe.startedEpochMs());

    // A desk that stalls all day keeps the first ones and a bounded report.
    for (int i = 0; i < GuiStallProbe::kKeptStallTimes; ++i)
        probe.recordGap(20.0);
    EXPECT_EQ(probe.stallTimes().size(), size_t(GuiStallProbe::kKeptStallTimes));
    EXPECT_EQ(probe.stallCount(), uint64_t(GuiStallProbe::kKeptStallTimes) + 2);
}

// The hypervisor takes time from one virtual processor at a time: each stall is marked to
// the millisecond with the processors the thread ran on around its gap.
TEST_F(GuiStallProbeTest, AStallIsMarkedToTheMillisecondWithTheProcessorsTheThreadRanOn)
{
    const int processor = sched_getcpu();
    ASSERT_GE(processor, 0);
    cpu_set_t before;
    ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
    cpu_set_t pinned;
    CPU_ZERO(&pinned);
    CPU_SET(processor, &pinned);
    ASSERT_EQ(sched_setaffinity(0, sizeof pinned, &pinned), 0);

    GuiStallProbe probe;
    probe.markFirstFrame();
    probe.start();
    runTicks(probe, 5);
    QTimer slow;
    slow.setSingleShot(true);
    QObject::connect(&slow, &QTimer::timeout, [] { busyFor(40); });
    slow.start(0);
    runTicks(probe, 5);
    probe.stop();
    sched_setaffinity(0, sizeof before, &before);

    const auto& marks = probe.stallMarks();
    const auto late = std::find_if(marks.begin(), marks.end(),
                                   [](const GuiStallProbe::StallMark& mark) { return mark.gapMs >= 40.0; });
    ASSERT_NE(late, marks.end()) << probe.reportText().toStdString();
    EXPECT_EQ(late->processorBefore, processor);
    EXPECT_EQ(late->processorAfter, processor);
    ASSERT_EQ(probe.stallTimes().size(), marks.size());
    EXPECT_DOUBLE_EQ(probe.stallTimes()[size_t(late - marks.begin())], late->atMs / 1e3);
    const QString report = probe.reportText();
    const QString listed = QStringLiteral("%1/%2/%3>%3")
                               .arg(QString::number(late->atMs, 'f', 0), QString::number(late->gapMs, 'f', 1))
                               .arg(processor);
    EXPECT_TRUE(report.contains(QRegularExpression(
        QStringLiteral("^over16ms marks \\(ms on that clock/gap ms/processor at the event before>after the gap\\): .*")
            + QRegularExpression::escape(listed), QRegularExpression::MultilineOption)))
        << report.toStdString();

    // A gap fed by hand has no processor to give.
    GuiStallProbe fed;
    fed.markFirstFrame();
    fed.recordGap(20.0);
    ASSERT_EQ(fed.stallMarks().size(), 1u);
    EXPECT_EQ(fed.stallMarks()[0].processorBefore, -1);
    EXPECT_EQ(fed.stallMarks()[0].processorAfter, -1);
    EXPECT_DOUBLE_EQ(fed.stallMarks()[0].gapMs, 20.0);
}

TEST_F(GuiStallProbeTest, AGapPastTheLastBucketKeepsItsTrueWorst)
{
    GuiStallProbe probe;
    probe.markFirstFrame();
    probe.recordGap(1.0);
    probe.recordGap(1500.0);
    EXPECT_DOUBLE_EQ(probe.gapPercentile(100), 1500.0);
    EXPECT_NEAR(probe.gapPercentile(50), 1.1, 1e-6);
    EXPECT_EQ(probe.samplesOver(300), 1u);
    EXPECT_EQ(probe.samplesOver(1200), 1u);
}

TEST_F(GuiStallProbeTest, FirstPaintOfTheWatchedWindowMarksTheFirstFrame)
{
    GuiStallProbe probe;
    QWidget window;
    window.resize(200, 120);
    probe.markFirstFrameOf(&window);
    probe.start();
    EXPECT_FALSE(probe.firstFramePainted());
    window.show();
    QElapsedTimer deadline;
    deadline.start();
    while (!probe.firstFramePainted() && deadline.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_TRUE(probe.firstFramePainted());
}

TEST_F(GuiStallProbeTest, OnlyARunningProbeIsHandedTheDeliveries)
{
    EXPECT_EQ(GuiStallProbe::onThisThread(), nullptr);
    {
        GuiStallProbe probe;
        probe.start();
        EXPECT_EQ(GuiStallProbe::onThisThread(), &probe);
        probe.stop();
        EXPECT_EQ(GuiStallProbe::onThisThread(), nullptr);
        probe.start();
    }
    EXPECT_EQ(GuiStallProbe::onThisThread(), nullptr);
}

// The probe's clock steered by hand, in ms.
struct SteeredClock {
    double nowMs = 0;
    std::function<qint64()> reader()
    {
        return [this] { return qint64(nowMs * 1e6); };
    }
};

// One outermost delivery to `receiver` that runs from `fromMs` for `forMs`.
void deliverFor(GuiStallProbe& probe, SteeredClock& clock, const QObject& receiver, double fromMs, double forMs)
{
    const QEvent event(QEvent::User);
    clock.nowMs = fromMs;
    probe.deliveryStarted(&receiver, &event);
    clock.nowMs = fromMs + forMs;
    probe.deliveryEnded();
}

// Whatever the phase of the probe's timer: the gap between two events served is what counts.
TEST_F(GuiStallProbeTest, HandlersOfSeventeenAndNineteenMillisecondsAreBothStallsAndSixteenIsNot)
{
    SteeredClock clock;
    GuiStallProbe probe;
    probe.setClock(clock.reader());
    probe.markFirstFrame();
    QObject sixteen;
    sixteen.setObjectName(QStringLiteral("sixteen"));
    QObject seventeen;
    seventeen.setObjectName(QStringLiteral("seventeen"));
    QObject nineteen;
    nineteen.setObjectName(QStringLiteral("nineteen"));
    QObject quick;
    deliverFor(probe, clock, quick, 1, 0.1);
    deliverFor(probe, clock, sixteen, 2, 16);
    deliverFor(probe, clock, seventeen, 18, 17);
    deliverFor(probe, clock, nineteen, 35, 19);
    deliverFor(probe, clock, quick, 54, 0.1);

    ASSERT_EQ(probe.stallCount(), 2u) << probe.reportText().toStdString();
    const GuiStallProbe::Stall* first = stallNamed(probe, QStringLiteral("seventeen"));
    const GuiStallProbe::Stall* second = stallNamed(probe, QStringLiteral("nineteen"));
    ASSERT_NE(first, nullptr) << probe.reportText().toStdString();
    ASSERT_NE(second, nullptr) << probe.reportText().toStdString();
    EXPECT_NEAR(first->gapMs, 17.0, 1e-6);
    EXPECT_NEAR(second->gapMs, 19.0, 1e-6);
    EXPECT_EQ(stallNamed(probe, QStringLiteral("sixteen")), nullptr);
    EXPECT_NEAR(first->culprit.outer.ms, 17.0, 1e-6);
}

// A run without stalls still says what came nearest: the five longest gaps, each named.
TEST_F(GuiStallProbeTest, TheFiveLongestGapsAreKeptLongestFirstWithWhatTheyWaitedOn)
{
    SteeredClock clock;
    GuiStallProbe probe;
    probe.setClock(clock.reader());
    probe.markFirstFrame();
    const double lengths[] = {3, 9, 14, 5, 12, 7, 11, 2};
    std::vector<std::unique_ptr<QObject>> handlers;
    double at = 1;
    for (const double ms : lengths) {
        handlers.push_back(std::make_unique<QObject>());
        handlers.back()->setObjectName(QStringLiteral("handler%1").arg(ms));
        deliverFor(probe, clock, *handlers.back(), at, ms);
        at += ms + 0.5;
    }
    QObject quick;
    deliverFor(probe, clock, quick, at, 0.1);

    EXPECT_EQ(probe.stallCount(), 0u);
    std::vector<double> kept;
    QStringList named;
    for (const GuiStallProbe::Stall& gap : probe.longestGaps()) {
        kept.push_back(std::round(gap.gapMs * 10) / 10);
        named << gap.culprit.outer.objectName;
    }
    EXPECT_EQ(kept, (std::vector<double>{14.5, 12.5, 11.5, 9.5, 7.5})) << probe.reportText().toStdString();
    EXPECT_EQ(named, (QStringList{"handler14", "handler12", "handler11", "handler9", "handler7"}));
    EXPECT_TRUE(probe.reportText().contains(QStringLiteral("gap 14.5ms at"))) << probe.reportText().toStdString();
}

// On the real clock and the real timer: a handler that spins 17 ms on a steady clock leaves a
// gap of at least that, wherever in the timer's period it began.
TEST_F(GuiStallProbeTest, ASeventeenMillisecondHandlerIsSeenAsAStallOfAtLeastThatLength)
{
    GuiStallProbe probe;
    probe.markFirstFrame();
    probe.start();
    runTicks(probe, 5);
    QTimer slow;
    slow.setObjectName(QStringLiteral("seventeenMs"));
    slow.setSingleShot(true);
    QObject::connect(&slow, &QTimer::timeout, [] { busyFor(17); });
    slow.start(0);
    runTicks(probe, 5);
    probe.stop();

    const GuiStallProbe::Stall* named = stallNamed(probe, QStringLiteral("seventeenMs"));
    ASSERT_NE(named, nullptr) << probe.reportText().toStdString();
    EXPECT_GE(named->gapMs, 17.0);
}

// A loop nested in a handler that holds back clicks and keys serves the probe's ticks, so no
// gap between them is long; the clicks still wait for all of it.
TEST_F(GuiStallProbeTest, ANestedLoopThatShutsOutInputIsOneStallForItsWholeLength)
{
    GuiStallProbe probe;
    probe.markFirstFrame();
    probe.start();
    runTicks(probe, 3);
    QTimer waiting;
    waiting.setObjectName(QStringLiteral("waitsWithInputHeld"));
    waiting.setSingleShot(true);
    QObject::connect(&waiting, &QTimer::timeout, [] {
        const InputShutOut shutOut;
        QEventLoop loop;
        QTimer::singleShot(40, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    });
    waiting.start(0);
    runTicks(probe, 20);
    probe.stop();

    const GuiStallProbe::Stall* named = stallNamed(probe, QStringLiteral("waitsWithInputHeld"));
    ASSERT_NE(named, nullptr) << probe.reportText().toStdString();
    EXPECT_TRUE(named->inputShutOut);
    EXPECT_GE(named->gapMs, 40.0);
    EXPECT_TRUE(probe.reportText().contains(
        QStringLiteral("input shut out by a nested event loop in QTimer 'waitsWithInputHeld'")))
        << probe.reportText().toStdString();
}

// A wait that holds input back while the quit takes the window down belongs to the quit's
// figures, whether it began before the quit or after; the session keeps no stall of it.
TEST_F(GuiStallProbeTest, AnInputShutOutThatEndsAfterTheQuitBeganIsTheQuitsNotTheSessions)
{
    for (const bool beganBeforeQuit : {false, true}) {
        SCOPED_TRACE(beganBeforeQuit ? "began before the quit" : "began after the quit");
        GuiStallProbe probe;
        probe.markFirstFrame();
        probe.start();
        runTicks(probe, 3);
        QTimer waiting;
        waiting.setObjectName(QStringLiteral("quitSaveWait"));
        waiting.setSingleShot(true);
        bool waited = false;
        QObject::connect(&waiting, &QTimer::timeout, [&probe, &waited, beganBeforeQuit] {
            if (!beganBeforeQuit)
                probe.markQuitBegan();
            {
                const InputShutOut shutOut;
                if (beganBeforeQuit)
                    probe.markQuitBegan();
                QEventLoop loop;
                QTimer::singleShot(40, &loop, &QEventLoop::quit);
                loop.exec(QEventLoop::ExcludeUserInputEvents);
            }
            waited = true;
        });
        waiting.start(0);
        // From the quit on the probe takes no samples: wait for the handler itself.
        QElapsedTimer deadline;
        deadline.start();
        while (!waited && deadline.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        probe.stop();
        ASSERT_TRUE(waited);

        EXPECT_EQ(stallNamed(probe, QStringLiteral("quitSaveWait")), nullptr) << probe.reportText().toStdString();
        EXPECT_GE(probe.quitWorstMs(), 40.0);
    }
}

// Blocking work reported on the GUI thread is counted by caller; a worker's is its own
// business, and a short hash is not worth naming.
TEST_F(GuiStallProbeTest, BlockingWorkOnTheGuiThreadIsCountedByCallerAndAWorkersIsNot)
{
    GuiStallProbe probe;
    probe.start();
    noteGuiThreadWork(BlockingWork::FileWrite, 300, "LayoutFile::save");
    probe.markFirstFrame();
    noteGuiThreadWork(BlockingWork::FileWrite, 200, "LayoutFile::save");
    noteGuiThreadWork(BlockingWork::Hash, kNotedHashBytes, "Plugin::check");
    noteGuiThreadWork(BlockingWork::Hash, kNotedHashBytes + 1, "Plugin::check");
    std::thread worker([] { noteGuiThreadWork(BlockingWork::DatabaseStatement, 0, "Worker::query"); });
    worker.join();
    probe.markQuitBegan();
    noteGuiThreadWork(BlockingWork::FileWrite, 100, "LayoutFile::save");
    probe.stop();
    noteGuiThreadWork(BlockingWork::Fsync, 0, "AfterStop::sync");

    EXPECT_EQ(probe.guiThreadWorkCount(), 4u);
    EXPECT_EQ(probe.guiThreadWorkAfterFirstFrame(), 2u) << "the quit's own work is reported apart";
    EXPECT_EQ(probe.guiThreadWorkAtQuit(), 1u);
    const std::vector<GuiStallProbe::GuiThreadWork> work = probe.guiThreadWork();
    ASSERT_EQ(work.size(), 2u);
    EXPECT_EQ(work[0].caller, QByteArray("LayoutFile::save"));
    EXPECT_EQ(work[0].kind, BlockingWork::FileWrite);
    EXPECT_EQ(work[0].count, 3u);
    EXPECT_EQ(work[0].bytes, 600);
    EXPECT_EQ(work[1].caller, QByteArray("Plugin::check"));
    EXPECT_EQ(work[1].count, 1u);
    const QString report = probe.reportText();
    EXPECT_TRUE(report.contains(QStringLiteral("gui-thread work: 4 (after the first frame: 2; at quit: 1)\n")))
        << report.toStdString();
    // Each phase's work is listed apart: the quit's save is no part of the session's.
    for (const char* line : {"gui-thread work before the first frame by LayoutFile::save: file write x1, 300 bytes\n",
                             "gui-thread work after the first frame by LayoutFile::save: file write x1, 200 bytes\n",
                             "gui-thread work at quit by LayoutFile::save: file write x1, 100 bytes\n"})
        EXPECT_TRUE(report.contains(QLatin1String(line))) << line << report.toStdString();
    ASSERT_EQ(probe.guiThreadWork(GuiStallProbe::WorkPhase::Quit).size(), 1u);
    EXPECT_EQ(probe.guiThreadWork(GuiStallProbe::WorkPhase::Quit)[0].bytes, 100);
}

bool writeFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("\n") == 1;
}

// A state file written whole, as the terminal's state files are.
[[gnu::noinline]] void saveStateDocument(const QString& path)
{
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write("{}") == 2)
        file.commit();
}

// A settings change whose QSettings goes out of scope here: its destructor syncs the file.
[[gnu::noinline]] void rememberPanelWidth(const QString& path)
{
    QSettings settings(path, QSettings::IniFormat);
    settings.setValue(QStringLiteral("panel/width"), 320);
}

// A blocking call made inside a queued delivery is named by the function that made it, not by
// the delivery that ran it: the report says who to move off the GUI thread.
TEST_F(GuiStallProbeTest, ABlockingCallInAQueuedDeliveryIsNamedByItsCallerNotTheDelivery)
{
    struct Case {
        const char* name;
        void (*write)(const QString& path);
        const char* file;
        const char* caller;
        BlockingWork kind;
    };
    const Case cases[] = {
        {"a state file's save", &saveStateDocument, "state.json", "saveStateDocument", BlockingWork::Rename},
        {"a settings sync at the end of its scope", &rememberPanelWidth, "panel.ini", "rememberPanelWidth",
         BlockingWork::Rename},
        {"the settings' lock file", &rememberPanelWidth, "panel.ini.lock", "rememberPanelWidth",
         BlockingWork::FileWrite},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QTemporaryDir folder;
        const QString path = folder.filePath(QString::fromLatin1(c.file).remove(QStringLiteral(".lock")));
        // Rewritten, as after the first run: a new file takes its name by a link, not a rename.
        ASSERT_TRUE(writeFile(path));
        GuiStallProbe probe;
        probe.start();
        probe.markFirstFrame();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [&] { c.write(path); }, Qt::QueuedConnection);
        runTicks(probe, 3);
        probe.stop();

        const QByteArray onFile = "file call on " + folder.filePath(QString::fromLatin1(c.file)).toUtf8() + " ";
        const auto work = probe.guiThreadWork();
        const auto named = std::find_if(work.begin(), work.end(), [&](const GuiStallProbe::GuiThreadWork& w) {
            return w.kind == c.kind && w.caller.startsWith(onFile);
        });
        ASSERT_NE(named, work.end()) << probe.reportText().toStdString();
        EXPECT_TRUE(named->caller.startsWith(onFile + "by " + c.caller)) << named->caller.toStdString();
        EXPECT_FALSE(named->caller.contains("MetaCall")) << named->caller.toStdString();
    }
}

// Where no function of the program made the call (Qt syncing a settings object from its own
// event), the delivery that ran it is named.
TEST_F(GuiStallProbeTest, AFileCallNoFunctionOfOursMadeIsNamedByItsDelivery)
{
    const QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("kept.ini"));
    ASSERT_TRUE(writeFile(path));
    GuiStallProbe probe;
    probe.start();
    probe.markFirstFrame();
    QSettings kept(path, QSettings::IniFormat);
    kept.setValue(QStringLiteral("panel/width"), 320);
    runTicks(probe, 3);
    probe.stop();

    const QString report = probe.reportText();
    EXPECT_TRUE(report.contains(QStringLiteral("gui-thread work after the first frame by file call on %1 in QSettings UpdateRequest: rename x1").arg(path)))
        << report.toStdString();
}

} // namespace
} // namespace veltrane
