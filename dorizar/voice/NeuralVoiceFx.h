// The neural voice's colour: a bass lift below 200 Hz, a light chorus, a short reverb and
// a make-up gain with hard clipping. One effect per spoken request; P0 lines are drier
// and louder. Everything is allocated at construction: processing allocates nothing.
#pragma once

#include <QList>

#include <array>
#include <vector>

namespace veltrane {

class NeuralVoiceFx {
public:
    NeuralVoiceFx(int sampleRate, int tier);

    // In place; state carries from call to call.
    void process(float* samples, int count);

    int workingRate() const { return fs_; }
    std::size_t chorusLength() const { return chorus_.size(); }
    std::size_t combLength(int k) const { return combs_[std::size_t(k)].buffer.size(); }
    std::size_t allpassLength(int k) const { return allpasses_[std::size_t(k)].buffer.size(); }

private:
    struct Delay {
        std::vector<float> buffer;
        std::size_t index = 0;
    };

    int fs_ = 8000;
    int tier_ = 1;
    double b0_ = 0, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
    double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
    std::vector<float> chorus_;
    std::size_t chorusWrite_ = 0;
    int chorusDelay_ = 1;
    int chorusWidth_ = 1;
    double lfoPhase_ = 0;
    double lfoStep_ = 0;
    std::array<Delay, 4> combs_;
    std::array<Delay, 2> allpasses_;
    float reverbMix_ = 0.16f;
    float gain_ = 1.8f;
};

// A processed copy made with a fresh effect.
QList<float> applyNeuralVoiceFx(const QList<float>& samples, int sampleRate, int tier);

} // namespace veltrane
