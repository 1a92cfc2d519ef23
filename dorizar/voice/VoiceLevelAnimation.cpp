/*
 * Turns irregular microphone levels into a steady scrolling bar display. push only sets a target;
 * tick moves the smoothed level toward it, lets the target fade and scrolls the history, and
 * painting reads the result without changing it.
 */
#include "voice/VoiceLevelAnimation.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

constexpr float kLevelSmoothing = 0.4f;
constexpr float kLevelDecay = 0.85f;
constexpr float kWobbleStep = 0.2f;
constexpr float kWobbleWrap = 100000.0f;

// Levels from 0.8 up already count as full loudness.
float loudnessOfLevel(float level)
{
    return std::min(1.25f * level, 1.0f);
}

} // namespace

void VoiceLevelAnimation::push(float rms01)
{
    // std::clamp would let a NaN through, and it would then stay in smoothed_ until reset.
    target_ = std::isfinite(rms01) ? std::clamp(rms01, 0.0f, 1.0f) : 0.0f;
}

void VoiceLevelAnimation::tick()
{
    // After one push of 1.0 the smoothed level runs 0.4, 0.58, 0.637 while the target fades to
    // 0.85, then 0.7225; without new pushes both sink to silence.
    smoothed_ += (target_ - smoothed_) * kLevelSmoothing;
    target_ *= kLevelDecay;
    phase_ += kWobbleStep;
    if (phase_ > kWobbleWrap)
        phase_ -= kWobbleWrap;
    if (!history_.empty()) {
        history_.erase(history_.begin());
        history_.push_back(smoothed_);
    }
}

void VoiceLevelAnimation::reset()
{
    std::fill(history_.begin(), history_.end(), 0.0f);
    target_ = smoothed_ = phase_ = 0.0f;
}

double voiceLevelBarHeight(float level, float phase, int index, double stripHeight, double idleShare)
{
    const double v = loudnessOfLevel(level);
    const double wobble = std::sin(1.7 * phase + 0.5 * index);
    // With a height of 30.72 and an idle share of 0.05, a silent bar wobbles between the 2 px
    // floor and 3.07 px; a full one peaks at 1.02 times the height.
    return std::max(2.0, stripHeight * ((0.5 * wobble + 0.5) * idleShare + idleShare + 0.92 * v));
}

QColor voiceLevelBarColour(float level, const QColor& base, const QColor& peak)
{
    const double v = loudnessOfLevel(level);
    const auto mix = [v](double from, double to) { return from + (to - from) * v; };
    return QColor::fromRgbF(float(mix(base.redF(), peak.redF())), float(mix(base.greenF(), peak.greenF())),
                            float(mix(base.blueF(), peak.blueF())), 1.0f);
}

void paintVoiceLevelBars(QPainter& painter, const QRectF& strip, double stripHeight, const VoiceLevelAnimation& levels,
                         double idleShare, const QColor& base, const QColor& peak)
{
    const std::vector<float>& history = levels.history();
    if (history.empty())
        return;
    const double step = strip.width() / double(history.size());
    // Below a 2 px step the bars keep their 2 px and overlap, still centred because the inset goes
    // negative.
    const double barWidth = std::max(0.55 * step, 2.0);
    const double inset = (step - barWidth) / 2.0;
    const double middle = strip.center().y();
    painter.setPen(Qt::NoPen);
    for (size_t i = 0; i < history.size(); ++i) {
        const double height = voiceLevelBarHeight(history[i], levels.phase(), int(i), stripHeight, idleShare);
        painter.setBrush(voiceLevelBarColour(history[i], base, peak));
        painter.drawRect(QRectF(strip.left() + double(i) * step + inset, middle - height / 2.0, barWidth, height));
    }
}

} // namespace veltrane
