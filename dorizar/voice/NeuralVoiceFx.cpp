/*
 * Colours mono float speech in place, one sample at a time, through a fixed chain: low shelf,
 * chorus, four parallel combs, two allpasses in series, then dry/wet mix, gain and clip. The
 * constructor turns sample rate and tier into coefficients, delay lengths and zeroed buffers, and
 * process only reads those and moves the filter state on. That state spans calls, so a stream may
 * be cut into blocks of differing size with the same result, as long as the blocks come in order
 * through one object.
 */
#include "voice/NeuralVoiceFx.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace veltrane {
namespace {

constexpr double kShelfHz = 200.0;
constexpr double kShelfDb = 3.5;
constexpr double kShelfSlope = 0.9;
constexpr double kCombSeconds[4] = {0.0297, 0.0371, 0.0411, 0.0437};
constexpr float kCombFeedback[4] = {0.78f, 0.75f, 0.72f, 0.70f};
constexpr double kAllpassSeconds[2] = {0.005, 0.0017};
constexpr float kAllpassGain = 0.7f;
constexpr float kChorusMix = 0.3f;

// fs × seconds, whole samples; below 2 becomes 1.
int fxLength(int fs, double seconds)
{
    // The product is truncated: 22050 × 0.012 = 264.6 gives 264. The floor of 1 keeps every buffer
    // non-empty, which the index modulo in process needs.
    const int length = int(fs * seconds);
    return length < 2 ? 1 : length;
}

} // namespace

NeuralVoiceFx::NeuralVoiceFx(int sampleRate, int tier) : fs_(sampleRate <= 8000 ? 8000 : sampleRate), tier_(tier)
{
    // A is the square root of the shelf's linear gain: 10^(3.5/40) ≈ 1.22, so the lowest
    // frequencies rise by A² ≈ 1.50, or 3.5 dB.
    const double A = std::pow(10.0, kShelfDb / 40.0);
    const double w0 = 2.0 * std::numbers::pi * kShelfHz / fs_;
    const double cosw = std::cos(w0);
    const double alpha = std::sin(w0) / 2.0 * std::sqrt((A + 1.0 / A) * (1.0 / kShelfSlope - 1.0) + 2.0);
    const double root = 2.0 * std::sqrt(A) * alpha;
    const double a0 = (A + 1) + (A - 1) * cosw + root;
    // All five coefficients are divided by a0, so process can run the filter without a division
    // per sample.
    b0_ = A * ((A + 1) - (A - 1) * cosw + root) / a0;
    b1_ = 2 * A * ((A - 1) - (A + 1) * cosw) / a0;
    b2_ = A * ((A + 1) - (A - 1) * cosw - root) / a0;
    a1_ = -2 * ((A - 1) + (A + 1) * cosw) / a0;
    a2_ = ((A + 1) + (A - 1) * cosw - root) / a0;

    chorusDelay_ = fxLength(fs_, 0.012);
    chorusWidth_ = fxLength(fs_, 0.0025);
    // The read offset reaches at most delay plus width, so the 4 spare slots keep it below the
    // buffer length. At 22050 Hz that is 264 + 55 + 4 = 323 slots.
    chorus_.assign(std::size_t(chorusDelay_ + chorusWidth_ + 4), 0.0f);
    lfoStep_ = 2.0 * std::numbers::pi * 0.6 / fs_;
    for (std::size_t k = 0; k < combs_.size(); ++k)
        combs_[k].buffer.assign(std::size_t(fxLength(fs_, kCombSeconds[k])), 0.0f);
    for (std::size_t k = 0; k < allpasses_.size(); ++k)
        allpasses_[k].buffer.assign(std::size_t(fxLength(fs_, kAllpassSeconds[k])), 0.0f);
    reverbMix_ = tier_ == 0 ? 0.07f : 0.16f;
    gain_ = tier_ == 0 ? 2.2f : 1.8f;
}

void NeuralVoiceFx::process(float* samples, int count)
{
    if (!samples || count <= 0)
        return;
    const auto length = qsizetype(chorus_.size());
    for (int n = 0; n < count; ++n) {
        const double x = samples[n];
        const double y = b0_ * x + b1_ * x1_ + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
        x2_ = x1_;
        x1_ = x;
        y2_ = y1_;
        y1_ = y;

        chorus_[chorusWrite_] = float(y);
        const double s = std::sin(lfoPhase_);
        lfoPhase_ += lfoStep_;
        if (lfoPhase_ > 2.0 * std::numbers::pi)
            lfoPhase_ -= 2.0 * std::numbers::pi;
        qsizetype read = (qsizetype(chorusWrite_) - int(chorusWidth_ * (0.5 * s + 0.5)) - chorusDelay_) % length;
        // The remainder of a negative number is negative in C++; one added length brings it back
        // into range.
        if (read < 0)
            read += length;
        chorusWrite_ = (chorusWrite_ + 1) % chorus_.size();
        const float c = kChorusMix * chorus_[std::size_t(read)] + (1.0f - kChorusMix) * float(y);

        float sum = 0.0f;
        for (std::size_t k = 0; k < combs_.size(); ++k) {
            Delay& comb = combs_[k];
            // The slot is read before it is overwritten, so the delay equals the buffer length.
            const float v = comb.buffer[comb.index];
            comb.buffer[comb.index] = v * kCombFeedback[k] + c;
            comb.index = (comb.index + 1) % comb.buffer.size();
            sum += v;
        }
        sum *= 0.25f;
        for (Delay& allpass : allpasses_) {
            const float v = allpass.buffer[allpass.index];
            allpass.buffer[allpass.index] = kAllpassGain * v + sum;
            allpass.index = (allpass.index + 1) % allpass.buffer.size();
            sum = v - kAllpassGain * sum;
        }
        samples[n] = std::clamp(((1.0f - reverbMix_) * c + reverbMix_ * sum) * gain_, -1.0f, 1.0f);
    }
}

QList<float> applyNeuralVoiceFx(const QList<float>& samples, int sampleRate, int tier)
{
    // process writes through data(), which detaches the copy, so the caller's list keeps its
    // samples.
    QList<float> out = samples;
    NeuralVoiceFx fx(sampleRate, tier);
    fx.process(out.data(), int(out.size()));
    return out;
}

} // namespace veltrane
