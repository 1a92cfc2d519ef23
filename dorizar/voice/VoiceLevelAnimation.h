// The microphone level as the listening overlay and the voice dock's bars animate it: a
// scrolling history of smoothed levels with an idle wobble, and the bars drawn from it.
#pragma once

#include <QColor>
#include <QRectF>

#include <vector>

class QPainter;

namespace veltrane {

class VoiceLevelAnimation {
public:
    explicit VoiceLevelAnimation(int bars) : history_(size_t(bars), 0.0f) {}

    // The level to move toward, held to 0..1; a non-number is silence.
    void push(float rms01);
    // One 33 ms step: smooth toward the target, let the target decay, advance the wobble
    // and scroll the newest smoothed level in from the right.
    void tick();
    void reset();

    const std::vector<float>& history() const { return history_; }
    float target() const { return target_; }
    float smoothed() const { return smoothed_; }
    float phase() const { return phase_; }

private:
    std::vector<float> history_;
    float target_ = 0.0f;
    float smoothed_ = 0.0f;
    float phase_ = 0.0f;
};

// Height of bar `index` (0 = oldest) for a history level; never under 2 px.
double voiceLevelBarHeight(float level, float phase, int index, double stripHeight, double idleShare);
// The bar colour: the base moved toward the peak by the bar's loudness.
QColor voiceLevelBarColour(float level, const QColor& base, const QColor& peak);
// One bar per history entry across `strip`, centred on its middle line, with H the
// reference height the heights are taken from.
void paintVoiceLevelBars(QPainter& painter, const QRectF& strip, double stripHeight, const VoiceLevelAnimation& levels,
                         double idleShare, const QColor& base, const QColor& peak);

} // namespace veltrane
