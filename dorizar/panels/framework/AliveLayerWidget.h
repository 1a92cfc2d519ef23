// The ambient strip of the status bar: a dot and a level bar that follow the rate of
// incoming events with smooth motion, a flash on every engine heartbeat, the stream's
// round-trip time and the session phase. It shows what its slots are told, on a
// transparent background, animated by a 60-ms timer that stops asking for repaints
// once the feed is idle and settled. Mouse events pass through it. GUI thread only.
#pragma once

#include "panels/framework/RasterSurfaceWidget.h"

#include <QString>

#include <cstdint>
#include <functional>

namespace veltrane {

class AliveLayerWidget : public RasterSurfaceWidget {
    Q_OBJECT

public:
    static constexpr int kWidth = 196;
    static constexpr int kHeight = 20;
    static constexpr int kAnimationMs = 60;
    static constexpr int64_t kFlashMs = 700;

    explicit AliveLayerWidget(QWidget* parent = nullptr);
    ~AliveLayerWidget() override;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // One animation step; true when it asked for a repaint.
    bool animationStep();
    // The clock (epoch ms) of heartbeats, steps and the flash; the system clock by default.
    // Setting it restarts the step timing from its now.
    void setClock(std::function<int64_t()> nowMs);

    double targetLevel = 0.0;  // rate / (rate + 300)
    double level = 0.0;        // the smoothed level shown
    double rttMs = -1.0;       // -1: none
    QString phase;
    int64_t heartbeatMs = 0;   // 0: none
    int64_t lastTickMs = 0;    // the previous animation step
    bool quiet = false;        // no animation, no heartbeat flash

public slots:
    void setFeedRate(double evPerSec);
    void noteHeartbeat();
    void setRtt(double rttMs);
    void setSessionPhase(const QString& phase);
    void setQuiet(bool quiet);

protected:

private:
    void paintSurface() override;

    std::function<int64_t()> clock;
};

} // namespace veltrane
