// The chart's workspace of bars, built on the pool from the stored history: what is
// installed and the build in flight. Only the result of the build in flight is taken (a
// late or superseded one is recognised by its token); the generation moves exactly when
// the installed bars do; the history bytes held are those of the last bars taken, installed
// or parked until a drag ends.
#pragma once

#include "charts/ChartBarTimes.h"
#include "charts/ChartBuildJob.h"

#include <QByteArray>
#include <QMetaObject>
#include <QtGlobal>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

namespace veltrane {

class WorkspaceBuildService;

class ChartWorkspaceBuild {
public:
    // -- the installed bars --
    const std::shared_ptr<ChartV2Workspace>& workspace() const { return workspace_; }
    // Null without a workspace.
    const ChartV2Result* result() const;
    int64_t loadedBars() const;
    // The bar as its 13 slots; all zero outside the loaded bars.
    std::array<double, kChartBarSlots> barAt(int64_t index) const;
    // The times of the installed bars; every answer is "none" without bars.
    ChartBarTimes barTimes() const { return ChartBarTimes(chartBarsOf(workspace_.get())); }
    uint64_t generation() const { return generation_; }
    // The hash of the closed bars' tail; 0 without bars.
    uint64_t tailHash(bool plainPrices) const;
    // The last bar's open time in ms (through lastBarMs) and its length; 0 without bars.
    int64_t lastBarSpanMs(int64_t timeframeMs, bool calendarBars, int64_t& lastBarMs) const;
    // When the last bar closes, in ms; 0 without bars or a fixed bar length.
    int64_t currentBarEndMs(int64_t timeframeMs, bool calendarBars) const;
    bool barsLive(int64_t timeframeMs, bool calendarBars, bool replay, int64_t nowMs) const;
    // Whether the installed bars were built from these history bytes at this tick.
    bool holds(const QByteArray& history, double tickSize) const;
    // No bars installed; the history they came from is forgotten.
    void drop();
    // What a rebuild from these history bytes at this tick does before a build is submitted:
    // bars built from the same bytes at the same tick stay, forced or not, and the build in
    // flight is no longer taken; a forced rebuild drops the bars; no history drops them and
    // ends the build in flight.
    struct Rebuild {
        // A build of the bytes is to be submitted.
        bool submit = false;
        // The bars went (a study build over them is stale).
        bool dropped = false;
    };
    Rebuild prepareRebuild(const QByteArray& history, double tickSize, bool force);
    // The snapshot's bars in place of the installed ones; false (nothing changed) when it
    // holds none.
    bool install(const ChartComputedSnapshot& snapshot);

    // -- the build in flight --
    // The service builds go to: a test's own, else the process-wide one.
    WorkspaceBuildService& service() const;
    // Every result the process-wide service delivers, and a test's own service while it is
    // set, goes to `deliver` on `context`'s thread; set once.
    using Delivery = std::function<void(qulonglong token, std::shared_ptr<void> result)>;
    void deliverTo(QObject* context, Delivery deliver);
    // A test's own service in place of the process-wide one: null, or the process-wide one,
    // goes back to it. The deliveries of the service left stop.
    void setServiceForTests(WorkspaceBuildService* service);
    qulonglong token() const { return token_; }
    int buildsSubmitted() const { return buildsSubmitted_; }
    // An unforced rebuild while a build runs waits for it: true when it was noted instead.
    bool deferWhileInFlight(bool force);
    bool rebuildPending() const { return rebuildAgain_; }
    // The rebuild noted while a build ran, once.
    bool takePendingRebuild();
    // No build in flight: its result, when it comes, is not taken.
    void forgetInFlight() { token_ = 0; }
    // Submits the build of `request`; the result is checked against the tail hash and
    // study key the chart had at the submit.
    void submit(ChartBuildRequest request, uint64_t tailHash, uint64_t studyKey);
    uint64_t tailHashAtSubmit() const { return tailHashAtSubmit_; }
    uint64_t studyKeyAtSubmit() const { return studyKeyAtSubmit_; }
    // The result of the build in flight, which ends: its snapshot when it holds bars (their
    // history is then the one held), else null. Null for any other token, which changes
    // nothing.
    std::shared_ptr<ChartComputedSnapshot> takeResult(qulonglong token, const std::shared_ptr<void>& result);

    // -- a result that came while a drag ran, installed once it ends --
    void park(std::shared_ptr<ChartComputedSnapshot> snapshot) { parked_ = std::move(snapshot); }
    bool hasParked() const { return parked_ != nullptr; }
    std::shared_ptr<ChartComputedSnapshot> takeParked() { return std::move(parked_); }
    // A parked result and a noted rebuild belong to the old symbol or timeframe.
    void forgetPendingWork();

    // -- the history request the bars wait for --
    void startLoading(int64_t nowMs);
    void stopLoading() { loading_ = false; }
    bool loading() const { return loading_; }
    int64_t loadingSinceMs() const { return loadingSinceMs_; }

private:
    WorkspaceBuildService* service_ = nullptr;
    QObject* context_ = nullptr;
    Delivery deliver_;
    QMetaObject::Connection ownDelivery_;
    std::shared_ptr<ChartV2Workspace> workspace_;
    QByteArray bytes_;
    QByteArray pendingBytes_;
    qulonglong token_ = 0;
    bool rebuildAgain_ = false;
    uint64_t generation_ = 0;
    std::shared_ptr<ChartComputedSnapshot> parked_;
    uint64_t tailHashAtSubmit_ = 0;
    uint64_t studyKeyAtSubmit_ = 0;
    int buildsSubmitted_ = 0;
    bool loading_ = false;
    int64_t loadingSinceMs_ = 0;
};

} // namespace veltrane
