// A custom source of float samples that the audio library pulls on its device thread:
// the speech stream (a bounded queue under a lock) and the tick ticker (a lock-free ring
// with one writer and one reader).
#pragma once

#include <QtGlobal>

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace veltrane {

struct PcmRingNode;

class PcmRingSource {
public:
    static constexpr qsizetype kMaxSpeechQueue = 5'760'000;
    static constexpr int kMinSpeechRate = 8000;
    static constexpr int kMaxSpeechRate = 192000;

    // Speech: mono at the rate clamped to 8,000..192,000 Hz.
    static std::unique_ptr<PcmRingSource> speech(int sampleRate);
    // Ticker: interleaved channels in a ring of capacity samples.
    static std::unique_ptr<PcmRingSource> ring(int sampleRate, int channels, qsizetype capacity);
    ~PcmRingSource();
    PcmRingSource(const PcmRingSource&) = delete;
    PcmRingSource& operator=(const PcmRingSource&) = delete;

    // The library's view (an ma_data_source*).
    void* dataSource();
    int sampleRate() const { return sampleRate_; }
    int channels() const { return channels_; }

    // Speech, GUI thread. A push that would overfill the queue is refused whole.
    bool push(const float* samples, qsizetype count);
    void finish();
    qsizetype queuedSamples() const;

    // Ring writer, GUI thread.
    qsizetype capacity() const { return qsizetype(ring_.size()); }
    qsizetype freeSamples() const;
    // Writes all samples or, when they do not fit even after a fresh look at the reader,
    // none; the write position is published only once they are in place.
    bool write(const float* samples, qsizetype count);

    // Device thread (tests call them as the library would). Speech: an underrun before
    // finish is silence; after finish, a drained queue is the end. Ring: never ends.
    // Returns the library's result code.
    int read(float* out, uint64_t frames, uint64_t* framesRead);
    int seekToFrame(uint64_t frame);
    uint64_t cursor() const;

private:
    PcmRingSource(int sampleRate, int channels, qsizetype capacity);
    int readSpeech(float* out, uint64_t frames, uint64_t* framesRead);
    int readRing(float* out, uint64_t frames, uint64_t* framesRead);

    std::unique_ptr<PcmRingNode> node_;
    const int sampleRate_;
    const int channels_;

    mutable std::mutex lock_;
    std::deque<float> queue_;
    bool finished_ = false;
    // Frames handed to the library; moved under the lock in speech mode.
    std::atomic<uint64_t> cursor_{0};

    std::vector<float> ring_;
    std::atomic<uint64_t> writePos_{0};
    std::atomic<uint64_t> readPos_{0};
    uint64_t readSeenByWriter_ = 0;
};

} // namespace veltrane
