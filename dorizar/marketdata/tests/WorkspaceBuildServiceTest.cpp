/*
 * Checks how WorkspaceBuildService runs build jobs and hands back their results, either inline on
 * the calling thread or on a thread pool. Pure rules choose the mode and the pool size. After
 * that, `submit` returns a token and the `built` signal later brings the same token with a
 * type-erased result, so these tests need a running event loop to see it. The delivery tests run
 * once per mode through a parameterised fixture, while thread choice, the start-up log and
 * destruction during a job have tests of their own.
 */
#include "CoreApp.h"

#include "engine/EngineError.h"
#include "marketdata/WorkspaceBuildService.h"
#include "services/Logger.h"
#include "services/tests/LogTestSupport.h"

#include <QSet>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <future>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

// The result is the signal's second argument, erased to void. The caller has to cast it back to
// the type its job made, and a null pointer stands for a job without a result.
std::shared_ptr<void> resultAt(const QSignalSpy& spy, int index)
{
    return spy.at(index).at(1).value<std::shared_ptr<void>>();
}

qulonglong tokenAt(const QSignalSpy& spy, int index)
{
    return spy.at(index).at(0).toULongLong();
}

// The platform name is compared as a whole and without regard to letter case, so "OffScreen"
// matches and "offscreen-gl" does not. The forced flag wins over any name.
TEST(WorkspaceBuildServiceRules, RunsInlineOnlyForHeadlessPlatformsOrWhenForced)
{
    const struct {
        const char* name;
        const char* platform;
        bool forced;
        bool expected;
    } cases[] = {
        {"offscreen", "offscreen", false, true},
        {"minimal", "minimal", false, true},
        {"desktop platform", "xcb", false, false},
        {"no platform (core application)", "", false, false},
        {"forced on a desktop platform", "wayland", true, true},
        {"a name that only contains offscreen", "offscreen-gl", false, false},
        {"offscreen in another letter case", "OffScreen", false, true},
        {"minimal in capitals", "MINIMAL", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(buildsRunInline(QString::fromLatin1(c.platform), c.forced), c.expected);
    }
}

TEST(WorkspaceBuildServiceRules, AnySingleThreadSettingForcesInlineEvenAnEmptyOne)
{
    const struct {
        const char* name;
        // No value means the variable is not set at all, which the rule tells apart from one set
        // to an empty text.
        std::optional<std::string> value;
        bool expected;
    } cases[] = {
        {"unset", std::nullopt, false},
        {"empty", std::string(), true},
        {"zero still counts as set", std::string("0"), true},
        {"one", std::string("1"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const testing_support::ScopedEnv env("VELTRANE_FORCE_SINGLETHREAD", c.value);
        EXPECT_EQ(singleThreadForced(), c.expected);
    }
}

// The size is the ideal count less three, held between 1 and 6: 5 gives 2, 8 gives 5, 64 gives 61
// and is cut to 6, and 0 gives -3 and is raised to 1.
TEST(WorkspaceBuildServiceRules, PoolKeepsThreeCoresFreeWithinOneToSix)
{
    const struct {
        int ideal;
        int expected;
    } cases[] = {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 2}, {8, 5}, {9, 6}, {64, 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ideal);
        EXPECT_EQ(buildPoolThreads(c.ideal), c.expected);
    }
}

// Every behaviour of delivery holds in both modes.
class WorkspaceBuildServiceTest : public ::testing::TestWithParam<bool> {
protected:
    WorkspaceBuildServiceTest() { test::coreApp(); }

    // True stands for inline, false for the pool. The spy below connects to the service while it
    // is being initialised, so the service has to be declared first.
    WorkspaceBuildService service{GetParam()};
    QSignalSpy spy{&service, &WorkspaceBuildService::built};
};

TEST_P(WorkspaceBuildServiceTest, DeliversTheResultQueuedOnTheGuiThreadAfterSubmitReturns)
{
    QThread* deliveredOn = nullptr;
    // A direct connection runs the lambda on whichever thread emits, so it records where the
    // signal really came from.
    QObject::connect(&service, &WorkspaceBuildService::built, &service,
            [&](qulonglong, const std::shared_ptr<void>&) { deliveredOn = QThread::currentThread(); },
            Qt::DirectConnection);

    const qulonglong token = service.submit([] { return std::make_shared<int>(42); });

    // No event loop has run since `submit`, so a queued result cannot be here yet. An inline
    // service that emitted straight away would fail this.
    EXPECT_EQ(spy.count(), 0) << "the result must not arrive inside submit";
    ASSERT_TRUE(spy.wait());
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(tokenAt(spy, 0), token);
    const auto result = std::static_pointer_cast<int>(resultAt(spy, 0));
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(*result, 42);
    EXPECT_EQ(deliveredOn, QCoreApplication::instance()->thread());
}

TEST_P(WorkspaceBuildServiceTest, TokensIncreaseAcrossServicesAndAreNeverZero)
{
    // The second service uses the opposite mode, which shows that one token sequence spans
    // services and modes.
    WorkspaceBuildService other(!GetParam());
    const auto job = [] { return std::shared_ptr<void>(); };
    const qulonglong first = service.submit(job);
    const qulonglong second = other.submit(job);
    const qulonglong third = service.submit(job);
    EXPECT_NE(first, 0u);
    EXPECT_LT(first, second);
    EXPECT_LT(second, third);
}

TEST_P(WorkspaceBuildServiceTest, AJobThatThrowsIsDeliveredAsANullResult)
{
    const struct {
        const char* name;
        // An int is not a std::exception, so the third job reaches only a handler that catches
        // everything. The last job is an empty function, with nothing to call.
        WorkspaceBuildService::Job job;
    } cases[] = {
        {"engine error", []() -> std::shared_ptr<void> { throw EngineError(100, "chart: empty chart JSON"); }},
        {"standard exception", []() -> std::shared_ptr<void> { throw std::runtime_error("bad body"); }},
        {"anything else", []() -> std::shared_ptr<void> { throw 7; }},
        {"empty job", WorkspaceBuildService::Job()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Index 0 has to mean this case's delivery, not one left from the case before.
        spy.clear();
        const qulonglong token = service.submit(c.job);
        ASSERT_TRUE(spy.wait());
        ASSERT_EQ(spy.count(), 1);
        EXPECT_EQ(tokenAt(spy, 0), token);
        EXPECT_EQ(resultAt(spy, 0), nullptr);
    }
}

TEST_P(WorkspaceBuildServiceTest, EveryTokenIsDeliveredExactlyOnceWithItsOwnResult)
{
    constexpr int kJobs = 24;
    QHash<qulonglong, int> submitted;
    for (int i = 0; i < kJobs; ++i)
        submitted.insert(service.submit([i] { return std::make_shared<int>(i); }), i);

    // Several results may arrive during one wait, so the loop goes by the count. Their order is
    // not checked because pool jobs may finish in any order.
    while (spy.count() < kJobs)
        ASSERT_TRUE(spy.wait());
    QSet<qulonglong> seen;
    for (int i = 0; i < spy.count(); ++i) {
        const qulonglong token = tokenAt(spy, i);
        EXPECT_FALSE(seen.contains(token)) << token;
        seen.insert(token);
        ASSERT_TRUE(submitted.contains(token)) << token;
        EXPECT_EQ(*std::static_pointer_cast<int>(resultAt(spy, i)), submitted.value(token));
    }
    // With no token repeated and each one known, 24 distinct tokens mean that no job was lost.
    EXPECT_EQ(seen.size(), kJobs);
}

INSTANTIATE_TEST_SUITE_P(Modes, WorkspaceBuildServiceTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Inline" : "Pool"; });

TEST(WorkspaceBuildServicePool, JobsRunOnTheNamedPoolAndInlineJobsOnTheCaller)
{
    test::coreApp();
    const struct {
        const char* name;
        bool runInline;
    } cases[] = {{"pool", false}, {"inline", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WorkspaceBuildService service(c.runInline);
        EXPECT_EQ(service.runsInline(), c.runInline);
        QSignalSpy spy(&service, &WorkspaceBuildService::built);
        // Written by the job, perhaps on a pool thread, and read only after its result has been
        // delivered.
        QThread* ranOn = nullptr;
        QString threadName;
        service.submit([&] {
            ranOn = QThread::currentThread();
            threadName = ranOn->objectName();
            return std::shared_ptr<void>();
        });
        ASSERT_TRUE(spy.wait());
        if (c.runInline) {
            EXPECT_EQ(ranOn, QThread::currentThread());
        } else {
            EXPECT_NE(ranOn, QThread::currentThread());
            EXPECT_EQ(threadName, QStringLiteral("workspace-build"));
        }
    }
}

// Each service says at start how it runs builds, so a slow chart on a user's machine can be
// told apart from one built inline.
TEST(WorkspaceBuildServiceLog, ConstructionLogsTheModeAndThePoolSize)
{
    test::coreApp();
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const testing_support::ScopedEnv homeEnv("HOME", home.path().toStdString());
    // Home directory and log level are set before logging starts, so the log goes under the
    // temporary home and information lines are kept.
    const testing_support::ScopedEnv levelEnv("VELTRANE_LOG_LEVEL", std::string("info"));
    QStandardPaths::setTestModeEnabled(true);
    testing_support::clearLogRing();
    initLogging();
    const int ideal = QThread::idealThreadCount();
    const QString pool = QString::number(buildPoolThreads(ideal));
    {
        // The two services exist only for the line each logs when constructed. The inline one
        // names the pool size as well.
        const WorkspaceBuildService inlineService(true);
        const WorkspaceBuildService pooled(false);
    }
    const QString log = QString::fromStdString(renderLogRing().text);
    shutdownLogging();
    const QString tail = QStringLiteral(" (pool=%1 threads, ideal=%2)").arg(pool).arg(ideal);
    EXPECT_TRUE(log.contains(QStringLiteral("WorkspaceBuildService: INLINE (offscreen/forced)") + tail)) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("WorkspaceBuildService: off-thread") + tail)) << log.toStdString();
}

// A build still running when its service goes away is waited for; its result is dropped quietly.
TEST(WorkspaceBuildServicePool, DestroyingTheServiceWaitsForARunningJob)
{
    test::coreApp();
    std::promise<void> started;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> finished{false};
    // Declared outside the block so that it outlives the service and can be joined afterwards.
    std::thread releaser;
    {
        WorkspaceBuildService service(false);
        service.submit([&] {
            started.set_value();
            released.wait();
            finished = true;
            return std::make_shared<int>(1);
        });
        // The service must not be destroyed before its job has begun, or there would be no running
        // job to wait for.
        started.get_future().wait();
        // The release comes from a second thread because this one goes on into the service's
        // destructor, which blocks until the job ends.
        releaser = std::thread([&] { release.set_value(); });
    }
    EXPECT_TRUE(finished);
    releaser.join();
    // Lets anything still queued for the destroyed service come up, which must do no harm.
    QCoreApplication::processEvents();
}

} // namespace
} // namespace veltrane
