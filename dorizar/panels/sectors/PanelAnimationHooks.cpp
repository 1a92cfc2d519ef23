/*
 * Turns elapsed time into a progress between 0 and 1 for painted panels and draws the sweeping
 * line that follows it. A start either takes the progress fixed by the environment or begins at
 * zero and lets a frame timer recompute it from the clock. Each change of progress ends in the
 * repaint callback, and the panel's painter then reads the progress back, so nothing is drawn from
 * the timer itself.
 */
#include "panels/sectors/PanelAnimationHooks.h"

#include "ui/UiPalette.h"
#include "ui/dense/DenseFormats.h"
#include "ui/dense/DenseLevelLine.h"

#include <QPainter>
#include <QPen>
#include <QTimer>
#include <QtGlobal>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

constexpr double kMarkerTrailSpan = 0.22;
constexpr int kMarkerTrailSegments = 7;
constexpr double kMarkerTrailMaxAlpha = 220.0;
constexpr double kMarkerTrailExtraWidth = 1.2;
constexpr double kMarkerGlowRadius = 4.5;
constexpr int kMarkerGlowAlpha = 70;
constexpr double kMarkerCoreRadius = 2.0;
constexpr int kMarkerCoreAlpha = 235;

bool animationEnvSet(const char* name)
{
    return qEnvironmentVariableIsSet(name);
}

} // namespace

bool panelshotAnimT(double* progress)
{
    const bool pinnedMode = animationEnvSet("VELTRANE_PANELSHOT") || animationEnvSet("VELTRANE_PRESETWS");
    // The live switch wins over both shot modes, so a capture run can still let its animations
    // play.
    if (!pinnedMode || animationEnvSet("VELTRANE_PANELSHOT_ANIM_LIVE"))
        return false;
    if (!progress)
        return true;
    bool ok = false;
    // An unset or unreadable value leaves `ok` false and gives 1.0, the finished picture. "nan"
    // and "inf" do parse as numbers, hence the finite test as well; 1.7 is clamped to 1.0.
    const double value = qEnvironmentVariable("VELTRANE_PANELSHOT_ANIM_T").trimmed().toDouble(&ok);
    *progress = ok && std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 1.0;
    return true;
}

void drawAnimatedMarker(QPainter& painter, const QPointF& from, const QPointF& to, double t, const QColor& colour,
                        double width)
{
    // Written as a negation so that NaN is turned away too.
    if (!(t > 0.0))
        return;
    const QPointF head = from + (to - from) * t;
    painter.setBrush(Qt::NoBrush);
    const QPen linePen(colour, width, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    // A level line on a raster image fills its whole pixels at once; the stroker walks them.
    if (from.y() != head.y() || !dense::detail::drawLevelLine(painter, from.x(), head.x(), from.y(), linePen)) {
        painter.setPen(linePen);
        painter.drawLine(from, head);
    }
    if (t >= 1.0)
        return;

    const QColor accent = uiPalette().accent;
    // The trail covers the last 0.22 of the path: at t = 0.5 it starts at 0.28, and at t = 0.1 it
    // is held at `from`.
    const QPointF tail = from + (to - from) * std::max(t - kMarkerTrailSpan, 0.0);
    const QPointF step = (head - tail) / kMarkerTrailSegments;
    for (int i = 0; i < kMarkerTrailSegments; ++i) {
        QColor shade = accent;
        // Opacity climbs in sevenths of 220, from 31 at the tail to 220 at the head.
        shade.setAlpha(static_cast<int>(std::floor((i + 1) / double(kMarkerTrailSegments) * kMarkerTrailMaxAlpha)));
        painter.setPen(QPen(shade, width + kMarkerTrailExtraWidth, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(tail + step * i, tail + step * (i + 1));
    }

    painter.setPen(Qt::NoPen);
    QColor glow = accent;
    glow.setAlpha(kMarkerGlowAlpha);
    painter.setBrush(glow);
    painter.drawEllipse(head, kMarkerGlowRadius, kMarkerGlowRadius);
    QColor core = accent;
    core.setAlpha(kMarkerCoreAlpha);
    painter.setBrush(core);
    painter.drawEllipse(head, kMarkerCoreRadius, kMarkerCoreRadius);
    painter.setBrush(Qt::NoBrush);
}

PanelAnimation::PanelAnimation(QObject* owner, int frameMs, std::function<void()> repaint)
    : owner_(owner), frameMs_(frameMs), repaint_(std::move(repaint))
{
}

void PanelAnimation::start(int mode, double durationMs)
{
    mode_ = mode;
    durationMs_ = durationMs;
    double pinned = 1.0;
    if (panelshotAnimT(&pinned)) {
        progress_ = pinned;
        if (timer_)
            timer_->stop();
    } else {
        startMs_ = dense::nowMs();
        progress_ = 0.0;
        if (!timer_) {
            // The owner deletes the timer as its child. The callback captures this object, which
            // must therefore stay alive while the timer can fire.
            timer_ = new QTimer(owner_);
            timer_->setInterval(frameMs_);
            QObject::connect(timer_, &QTimer::timeout, owner_, [this] { tick(); });
        }
        if (!timer_->isActive())
            timer_->start();
    }
    repaint_();
}

void PanelAnimation::tick()
{
    const double elapsed = static_cast<double>(dense::nowMs() - startMs_);
    // Progress comes from the clock, not a count of frames, so late ticks skip ahead instead of
    // stretching the animation. A duration of zero finishes on the first tick.
    progress_ = durationMs_ > 0.0 ? std::clamp(elapsed / durationMs_, 0.0, 1.0) : 1.0;
    if (progress_ >= 1.0)
        timer_->stop();
    repaint_();
}

void PanelAnimation::pin(double t)
{
    if (timer_)
        timer_->stop();
    pinned_ = true;
    progress_ = std::isfinite(t) ? std::clamp(t, 0.0, 1.0) : 1.0;
    repaint_();
}

bool PanelAnimation::running() const
{
    return timer_ && timer_->isActive();
}

} // namespace veltrane
