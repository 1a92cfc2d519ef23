#include "marketdata/WorkspaceBuildService.h"

#include "services/Logger.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMetaObject>
#include <QThread>

#include <algorithm>
#include <atomic>

namespace veltrane {

namespace {

constexpr auto kBuildPoolName = "workspace-build";
constexpr auto kForceSingleThreadEnv = "VELTRANE_FORCE_SINGLETHREAD";

// One counter for every service in the process, so tokens of different charts never meet.
std::atomic<qulonglong> nextBuildToken{1};

qulonglong takeBuildToken()
{
    qulonglong token = 0;
    while (token == 0)
        token = nextBuildToken.fetch_add(1, std::memory_order_relaxed);
    return token;
}

// The requester learns of a failed build from the empty result alone; it decides what to say.
std::shared_ptr<void> runBuildJob(const WorkspaceBuildService::Job& job)
{
    try {
        return job();
    } catch (...) {
        return nullptr;
    }
}

// Jobs still running when the application goes away finish before its objects do.
void waitForServiceBuilds()
{
    WorkspaceBuildService::instance().waitForJobs();
}

} // namespace

bool buildsRunInline(const QString& platformName, bool forceSingleThread)
{
    return forceSingleThread || platformName.compare(QLatin1String("offscreen"), Qt::CaseInsensitive) == 0
        || platformName.compare(QLatin1String("minimal"), Qt::CaseInsensitive) == 0;
}

bool singleThreadForced()
{
    // Set with any value, an empty one too.
    return qEnvironmentVariableIsSet(kForceSingleThreadEnv);
}

int buildPoolThreads(int idealThreadCount)
{
    return std::clamp(idealThreadCount - 3, 1, 6);
}

WorkspaceBuildService& WorkspaceBuildService::instance()
{
    static WorkspaceBuildService service(
        buildsRunInline(QGuiApplication::platformName(), singleThreadForced()));
    static const bool drainRegistered = [] {
        qAddPostRoutine(waitForServiceBuilds);
        return true;
    }();
    (void)drainRegistered;
    return service;
}

WorkspaceBuildService::WorkspaceBuildService(bool runInline, QObject* parent)
    : QObject(parent), runInline_(runInline)
{
    qRegisterMetaType<std::shared_ptr<void>>("std::shared_ptr<void>");
    const int ideal = QThread::idealThreadCount();
    pool_.setMaxThreadCount(buildPoolThreads(ideal));
    pool_.setObjectName(QLatin1String(kBuildPoolName));
    logFormat(LogLevel::Info, "WorkspaceBuildService: {} (pool={} threads, ideal={})",
              runInline_ ? "INLINE (offscreen/forced)" : "off-thread", pool_.maxThreadCount(), ideal);
}

WorkspaceBuildService::~WorkspaceBuildService()
{
    waitForJobs();
    // Taken once more, so the queue is destroyed after the last job left it.
    const std::lock_guard lock(pendingLock_);
}

qulonglong WorkspaceBuildService::submit(Job job)
{
    const qulonglong token = takeBuildToken();
    if (runInline_) {
        deliver(token, runBuildJob(job));
        return token;
    }
    {
        const std::lock_guard lock(pendingLock_);
        pending_.push_back({token, std::move(job)});
    }
    // One start per job: each pool run takes one waiting job, whichever is first.
    pool_.start([this] { runNextPending(); });
    return token;
}

void WorkspaceBuildService::runNextPending()
{
    PendingBuild next;
    {
        const std::lock_guard lock(pendingLock_);
        next = std::move(pending_.front());
        pending_.pop_front();
    }
    deliver(next.token, runBuildJob(next.job));
}

int WorkspaceBuildService::threadCount() const
{
    return pool_.maxThreadCount();
}

void WorkspaceBuildService::waitForJobs()
{
    pool_.waitForDone();
}

// Always through the event loop of the service's (GUI) thread, also when called there.
void WorkspaceBuildService::deliver(qulonglong token, std::shared_ptr<void> result)
{
    QMetaObject::invokeMethod(
        this, [this, token, result = std::move(result)]() mutable { emit built(token, std::move(result)); },
        Qt::QueuedConnection);
}

} // namespace veltrane
