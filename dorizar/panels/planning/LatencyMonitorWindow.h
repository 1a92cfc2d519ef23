// "Latency": the market stream's ping round trips and feed gaps, charted against a 30 ms
// caution rail and an 80 ms breach rail with a health word. It only observes.
#pragma once

#include "panels/framework/PerfPanel.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <deque>
#include <functional>

class QTimer;

namespace veltrane {

struct RttSample {
    int64_t atMs = 0;
    double rttMs = 0;
    double feedAgeS = 0;  // 0 when no tick had been seen
};

// The figures a paint shows, over the whole history.
struct LatencyStats {
    int samples = 0;
    double now = 0;
    double avg = 0;
    double p50 = 0;
    double p99 = 0;
    double jitter = 0;
    double maxRtt = 0;
    double feedGapS = 0;
};

class LatencyMonitorWindow : public PerfPanel {
    Q_OBJECT
public:
    static constexpr int kKeptRtts = 600;
    static constexpr int kRefreshMs = 500;
    static constexpr double kCautionMs = 30;
    static constexpr double kBreachMs = 80;
    static constexpr double kStaleWarnS = 0.5;
    static constexpr double kStaleCritS = 1.0;

    explicit LatencyMonitorWindow(QWidget* parent = nullptr);

    // Milliseconds since the epoch; the wall clock unless a test pins it.
    using Clock = std::function<int64_t()>;
    void setClock(Clock clock);

    const std::deque<RttSample>& rttHistory() const { return history_; }
    QList<double> rtts() const;
    int64_t lastFeedTickMs() const { return lastFeedTickMs_; }
    int64_t feedTicks() const { return feedTicks_; }
    bool connected() const { return streamConnected_; }

    LatencyStats stats() const;
    // The status word and its colour, first match; "NO FEED" while no print has arrived.
    QString statusWord() const;
    QColor statusColor() const;

public slots:
    void recordRtt(double rttMs);
    void noteFeedTick();
    void setConnectionState(bool connected);
    void onRefresh();

protected:
    void paintContent(QPainter& painter, const QRect& rect) override;

private:
    void paintChart(QPainter& painter, const QRect& chart, const LatencyStats& stats) const;
    double currentGapS() const;

    std::deque<RttSample> history_;
    int64_t lastFeedTickMs_ = 0;  // below 1: never
    int64_t feedTicks_ = 0;
    bool streamConnected_ = false;
    Clock clock_;
    QTimer* refreshTimer_ = nullptr;
};

} // namespace veltrane
