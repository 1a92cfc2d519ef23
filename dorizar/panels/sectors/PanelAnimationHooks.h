// What the animated panels share: the screenshot modes pin every animation at one point so
// grabbed pictures do not depend on timing, and one sweeping line with a glowing head marks
// what is being revealed. GUI thread only.
#pragma once

#include <QColor>
#include <QPointF>

#include <cstdint>
#include <functional>

class QObject;
class QPainter;
class QTimer;

namespace veltrane {

// True while a screenshot mode pins animations; then `progress` (when not null) receives
// the pinned value in 0..1. Reads the environment at every call.
bool panelshotAnimT(double* progress);

// The line from `from` to the head at `t`, a trail brightening into the head and the head
// itself in the palette's accent. Nothing at t <= 0; only the line at t >= 1.
void drawAnimatedMarker(QPainter& painter, const QPointF& from, const QPointF& to, double t, const QColor& colour,
                        double width);

// The progress of a painted panel's entry or reorder animation: a frame timer made on first
// use, or the progress pinned by the shot switches (panelshotAnimT) with no timer at all.
class PanelAnimation {
public:
    // `repaint` runs on every frame and whenever the progress is set.
    PanelAnimation(QObject* owner, int frameMs, std::function<void()> repaint);

    void start(int mode, double durationMs);
    // Stops the frame timer and pins the progress (clamped to 0..1); the mode stays.
    void pin(double t);

    bool running() const;
    int mode() const { return mode_; }
    double progress() const { return progress_; }
    // Whether a shot pinned the progress: a pinned frame is drawn as pinned even in a
    // capture run, which otherwise shows every animation finished.
    bool pinned() const { return pinned_; }
    double durationMs() const { return durationMs_; }
    double elapsedMs() const { return progress_ * durationMs_; }

private:
    void tick();

    QObject* owner_;
    int frameMs_;
    std::function<void()> repaint_;
    QTimer* timer_ = nullptr;
    int mode_ = 0;
    double progress_ = 1.0;
    bool pinned_ = false;
    double durationMs_ = 0.0;
    std::int64_t startMs_ = 0;
};

} // namespace veltrane
