/*
 * Checks that edits to a chart study are not lost while a worker computes the results. Each check
 * gets its own rig, a chart with 50 bars and one SMA, edits the period and compares the last
 * average with a closed formula. It also looks at the build's token, generation, version or count
 * of synchronous computes. Finishing a job and delivering its result are separate steps, first
 * waiting for the pool and then pumping posted events, so a check can act between them.
 */
#include "charts/StudyVersionSelfTest.h"

#include "charts/ChartCanvasV3.h"
#include "marketdata/SnapshotStore.h"
#include "marketdata/WorkspaceBuildService.h"
#include "studies/ChartStudyList.h"
#include "studies/StudySelfTests.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <cstdio>
#include <string>

namespace veltrane {
namespace {

// The chart's clock and its one-minute bars: closes rise a quarter a bar from 5000.
constexpr qint64 kVersionNowMs = 1772721000000;
constexpr double kFirstClose = 5000.0;
constexpr double kCloseStep = 0.25;
constexpr int kBars = 50;
constexpr char kPeriodKey[] = "period";

QByteArray versionHistoryBody(int count)
{
    QJsonArray bars;
    for (int i = 0; i < count; ++i) {
        // The newest bar starts one minute before the clock whatever the count. A larger count
        // reaches further back, and its newest close is higher: 5012.25 for 50 bars, 5012.5 for
        // 51.
        const qint64 ms = kVersionNowMs - 60000 - qint64(count - 1 - i) * 60000;
        const double close = kFirstClose + kCloseStep * i;
        bars.append(QJsonObject{{QStringLiteral("time"), double(ms / 1000)},
                                {QStringLiteral("open"), close - kCloseStep},
                                {QStringLiteral("high"), close + 0.5},
                                {QStringLiteral("low"), close - 0.75},
                                {QStringLiteral("close"), close},
                                {QStringLiteral("volume"), 100.0 + i}});
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("ohlc"), bars}}).toJson(QJsonDocument::Compact);
}

// The last value of a simple average of `period` closes over the first `count` bars.
double expectedSma(int period, int count)
{
    // The closes rise evenly, so their mean is the value midway through the window: period 10 over
    // 50 bars gives 5000 + 0.25 x (49 - 4.5) = 5011.125.
    return kFirstClose + kCloseStep * ((count - 1) - (period - 1) / 2.0);
}

void deliverQueued()
{
    // A delivered event may post another, so the queue is pumped in rounds. Deferred deletions are
    // asked for by type because a plain call can leave them queued.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A hidden chart with its bars built inline and one SMA on them, computed; from then on
// it computes on the service the check was given.
struct VersionRig {
    explicit VersionRig(std::unique_ptr<WorkspaceBuildService> service) : pool(std::move(service))
    {
        // The store is shared by the whole process, so bars left by an earlier rig must go before
        // this chart loads its own.
        SnapshotStore::instance().clear();
        chart.steer().clocks.setWall([] { return kVersionNowMs; });
        chart.steer().workspaceBuild.setServiceForTests(&loader);
        chart.setTimeframe(QStringLiteral("1m"));
        loadBars(kBars);
        sma = chart.addStudy(QStringLiteral("sma"));
        chart.prepareFrame();
        // Handed over last, so the setup's own work stays off the service under test.
        chart.steer().workspaceBuild.setServiceForTests(pool.get());
    }
    ~VersionRig()
    {
        // Jobs end and their results are delivered while the chart still lives; only then is it
        // detached from the pool.
        if (pool)
            pool->waitForJobs();
        deliverQueued();
        chart.steer().workspaceBuild.setServiceForTests(nullptr);
        SnapshotStore::instance().clear();
    }

    void loadBars(int count)
    {
        SnapshotStore::instance().ingestHistory(chart.symbol(), storeTimeframeKey(chart.parts().identity.timeframe),
                                                versionHistoryBody(count));
        deliverQueued();
    }
    void setPeriod(quint64 id, int period)
    {
        chart.setStudyInput(id, kPeriodKey, {.kind = studies::InputKind::Int, .i = period});
    }
    // The worker's results delivered, then a frame prepared.
    void finish()
    {
        pool->waitForJobs();
        deliverQueued();
        chart.prepareFrame();
    }
    double lastValue(quint64 id) const
    {
        const ChartStudyList::Entry* entry = chart.studyList()->entry(id);
        // A missing study or an empty output becomes NaN, which fails the comparison in valueIs
        // and so the check.
        if (entry == nullptr || entry->output.subgraphs.empty() || entry->output.subgraphs[0].values.empty())
            return std::nan("");
        return entry->output.subgraphs[0].values.back();
    }
    bool valueIs(quint64 id, int period, int count) const
    {
        return std::abs(lastValue(id) - expectedSma(period, count)) < 1e-9;
    }
    bool smaIs(int period, int count) const { return valueIs(sma, period, count); }
    bool current() const
    {
        return chart.parts().studyBuild.outputsGeneration() == chart.parts().studyBuild.generation();
    }

    // Both services are declared before the chart, so they outlive it when the members are
    // destroyed in reverse order.
    WorkspaceBuildService loader{true};
    std::unique_ptr<WorkspaceBuildService> pool;
    ChartCanvasV3 chart;
    quint64 sma = 0;
};

bool cleanAsyncApplies(VersionRig& rig)
{
    // Taken before the edit, so an equal count at the end shows that neither the edit, the interim
    // frame nor the delivery computed synchronously.
    const uint64_t syncBefore = rig.chart.parts().studyBuild.syncComputeCount();
    rig.setPeriod(rig.sma, 10);
    const bool submitted = rig.chart.parts().studyBuild.token() != 0;
    // A frame while the worker runs computes nothing on the GUI thread.
    rig.chart.prepareFrame();
    rig.finish();
    return submitted && rig.smaIs(10, kBars) && rig.current()
        && rig.chart.parts().studyBuild.syncComputeCount() == syncBefore;
}

bool editSurvivesBarSwap(VersionRig& rig)
{
    rig.setPeriod(rig.sma, 10);
    const bool submitted = rig.chart.parts().studyBuild.token() != 0;
    // Swaps the bars while the edit's build is pending. The expected average moves from 5011.125
    // to 5011.375, so a result from the old bars would fail.
    rig.loadBars(kBars + 1);
    rig.finish();
    return submitted && rig.chart.parts().workspaceBuild.loadedBars() == kBars + 1 && rig.smaIs(10, kBars + 1);
}

bool laterEditSupersedes(VersionRig& rig)
{
    rig.setPeriod(rig.sma, 10);
    const qulonglong first = rig.chart.parts().studyBuild.token();
    rig.setPeriod(rig.sma, 30);
    // A changed token shows that the second edit replaced the first build. The value then tells
    // which one was kept: 5008.625 for period 30, 5011.125 for period 10.
    const bool replaced = first != 0 && rig.chart.parts().studyBuild.token() != first;
    rig.finish();
    return replaced && rig.smaIs(30, kBars) && rig.current();
}

bool editSurvivesConfigChange(VersionRig& rig)
{
    const quint64 second = rig.chart.addStudy(QStringLiteral("sma"));
    // Settles the new study first, so the token read below belongs to the edit.
    rig.finish();
    rig.setPeriod(rig.sma, 10);
    const bool submitted = rig.chart.parts().studyBuild.token() != 0;
    // Another study's edit changes the configuration's signature while the first build runs.
    rig.setPeriod(second, 40);
    rig.finish();
    return submitted && rig.smaIs(10, kBars) && rig.valueIs(second, 40, kBars) && rig.current();
}

bool versionTrailsUntilInstalled(VersionRig& rig)
{
    const uint64_t before = rig.chart.parts().studyBuild.resultsVersion();
    rig.setPeriod(rig.sma, 10);
    rig.pool->waitForJobs();
    // Computed on the worker but not delivered yet: nothing counts as computed.
    const bool trailing = rig.chart.parts().studyBuild.resultsVersion() == before && !rig.current();
    deliverQueued();
    return trailing && rig.chart.parts().studyBuild.resultsVersion() == before + 1 && rig.current()
        && rig.smaIs(10, kBars);
}

bool studyAddedDuringBuildRecomputes(VersionRig& rig)
{
    rig.setPeriod(rig.sma, 10);
    const bool submitted = rig.chart.parts().studyBuild.token() != 0;
    const quint64 added = rig.chart.addStudy(QStringLiteral("sma"));
    rig.finish();
    // The added study's period is never set here, so it must show the average for the default of
    // 20; an output left blank would fail as NaN.
    return submitted && added != 0 && rig.valueIs(added, 20, kBars) && rig.smaIs(10, kBars);
}

bool failedResultFallsBackToSync(VersionRig& rig)
{
    rig.setPeriod(rig.sma, 10);
    const qulonglong token = rig.chart.parts().studyBuild.token();
    rig.pool->waitForJobs();
    // The genuine result is finished but not yet delivered when a null one is emitted under the
    // same token, so the chart meets the failure first.
    emit rig.pool->built(token, nullptr);
    const bool cleared = token != 0 && rig.chart.parts().studyBuild.token() == 0;
    const uint64_t syncBefore = rig.chart.parts().studyBuild.syncComputeCount();
    rig.finish();
    return cleared && rig.chart.parts().studyBuild.syncComputeCount() == syncBefore + 1 && rig.smaIs(10, kBars)
        && rig.current();
}

struct VersionCheck {
    const char* guarantee;
    bool (*holds)(VersionRig&);
};

constexpr VersionCheck kVersionChecks[] = {
    {"clean async applies, sync suppressed", cleanAsyncApplies},
    {"edit survives dropped async (bar swap)", editSurvivesBarSwap},
    {"later edit supersedes earlier, none lost", laterEditSupersedes},
    {"edit survives config change mid-flight (sig)", editSurvivesConfigChange},
    {"compute-version trails until installed", versionTrailsUntilInstalled},
    {"study added during build recomputes (non-blank)", studyAddedDuringBuildRecomputes},
    {"failed worker result falls back to sync", failedResultFallsBackToSync},
};

} // namespace

int runStudyVersionChecks(const StudyVersionServiceFactory& makeService)
{
    int failures = 0;
    for (const VersionCheck& check : kVersionChecks) {
        // Rig and service are new for each check and gone at the end of the pass, so no study or
        // pending job carries over.
        VersionRig rig(makeService());
        const bool pass = check.holds(rig);
        std::printf("STUDYVER %-44s %s\n", check.guarantee, pass ? "PASS" : "FAIL");
        failures += pass ? 0 : 1;
    }
    const char* verdict = failures == 0 ? "PASSED" : "FAILED";
    std::printf("STUDYVER %s (%d failures)\n", verdict, failures);
    std::fflush(stdout);
    char line[64];
    std::snprintf(line, sizeof line, "STUDYVER %s: %d failures", verdict, failures);
    studies::writeSelfTestVerdict("studyver_diag.txt", line);
    return failures;
}

int runStudyVersionTest()
{
    // Passes false where the rig's inline loader passes true, so these builds run on a worker.
    return runStudyVersionChecks([] { return std::make_unique<WorkspaceBuildService>(false); });
}

} // namespace veltrane
