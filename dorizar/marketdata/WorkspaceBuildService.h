// Runs panel and chart builds away from the GUI thread and hands each result back on it.
// Every connected object sees every `built`; each keeps only the tokens it submitted.
#pragma once

#include <QObject>
#include <QString>
#include <QThreadPool>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace veltrane {

class WorkspaceBuildService : public QObject {
    Q_OBJECT
public:
    using Job = std::function<std::shared_ptr<void>()>;

    // Created on first use on the GUI thread; inline under "offscreen", "minimal" or
    // VELTRANE_FORCE_SINGLETHREAD.
    static WorkspaceBuildService& instance();

    // Tests build their own service to get the mode they want.
    explicit WorkspaceBuildService(bool runInline, QObject* parent = nullptr);
    ~WorkspaceBuildService() override;

    // The token comes back before `built` can arrive: delivery is queued in both modes.
    // A job that throws is delivered as a null result.
    qulonglong submit(Job job);

    bool runsInline() const { return runInline_; }
    int threadCount() const;

    // Blocks until every job started so far has finished running (not until delivered).
    void waitForJobs();

signals:
    void built(qulonglong token, std::shared_ptr<void> result);

private:
    void deliver(qulonglong token, std::shared_ptr<void> result);
    void runNextPending();

    struct PendingBuild {
        qulonglong token = 0;
        Job job;
    };

    const bool runInline_;
    // Jobs reach a pool thread through this lock, not only through the pool's own inside
    // Qt, which ThreadSanitizer cannot see.
    std::mutex pendingLock_;
    std::deque<PendingBuild> pending_;
    QThreadPool pool_;
};

// The inline rule, apart so that it can be checked without changing the platform: the
// platform "offscreen" or "minimal" in any letter case, or a forced single thread.
bool buildsRunInline(const QString& platformName, bool forceSingleThread);

// VELTRANE_FORCE_SINGLETHREAD is set, whatever its value.
bool singleThreadForced();

// Ideal thread count less 3, kept within 1..6.
int buildPoolThreads(int idealThreadCount);

} // namespace veltrane
