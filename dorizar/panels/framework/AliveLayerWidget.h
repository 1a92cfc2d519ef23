#pragma once

// The ambient strip of the status bar: feed rate, heartbeat, round-trip time and session
// phase. It keeps what it is told; the panel framework gives it its painting.

#include <QDateTime>
#include <QString>
#include <QWidget>

#include <algorithm>
#include <cstdint>

namespace veltrane {

class AliveLayerWidget : public QWidget {
public:
    explicit AliveLayerWidget(QWidget* parent = nullptr) : QWidget(parent) {}

    // The level eases towards rate / (rate + 300); from rest it jumps most of the way so
    // the first events show at once.
    void setFeedRate(double eventsPerSecond)
    {
        const double rate = std::max(eventsPerSecond, 0.0);
        targetLevel_ = rate / (rate + kHalfLevelRate);
        if (shownLevel_ <= 0.0001)
            shownLevel_ = 0.9 * targetLevel_;
    }
    void noteHeartbeat() { lastHeartbeatMs_ = QDateTime::currentMSecsSinceEpoch(); }
    void setRtt(double ms)
    {
        if (ms < 0.0)
            return;
        rttMs_ = ms;
    }
    void setSessionPhase(const QString& phase) { sessionPhase_ = phase; }
    void setMinimal(bool on)
    {
        if (minimal_ == on)
            return;
        minimal_ = on;
        update();
    }

    double targetLevel() const { return targetLevel_; }
    double shownLevel() const { return shownLevel_; }
    int64_t lastHeartbeatMs() const { return lastHeartbeatMs_; }
    double rttMs() const { return rttMs_; }
    QString sessionPhase() const { return sessionPhase_; }
    bool minimal() const { return minimal_; }

private:
    static constexpr double kHalfLevelRate = 300.0;

    double targetLevel_ = 0.0;
    double shownLevel_ = 0.0;
    int64_t lastHeartbeatMs_ = -1;
    double rttMs_ = -1.0;
    QString sessionPhase_;
    bool minimal_ = false;
};

} // namespace veltrane
