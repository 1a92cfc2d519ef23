/*
 * Lets miniaudio pull samples that the program pushes in. The library calls the callbacks of the
 * vtable, each of which finds its PcmRingSource through the node and forwards to it. A source
 * works in one of two modes for life: speech passes through a queue under `lock_`, the ring
 * through two atomic positions with one writer and one reader. The library must have stopped using
 * the data source before its owner is destroyed.
 */
#include "audio/PcmRingSource.h"

#include <miniaudio.h>

#include <algorithm>
#include <cstring>

namespace veltrane {

// The library casts the source to its base, so the base comes first.
struct PcmRingNode {
    ma_data_source_base base;
    // Not owning; it leads from the library's pointer back to the object.
    PcmRingSource* owner;
};

namespace {

PcmRingSource& ownerOf(ma_data_source* source)
{
    return *static_cast<PcmRingNode*>(source)->owner;
}

ma_result onRingRead(ma_data_source* source, void* out, ma_uint64 frames, ma_uint64* framesRead)
{
    // read fills this count in every case, so the library may pass a null `framesRead`.
    uint64_t read = 0;
    const int result = ownerOf(source).read(static_cast<float*>(out), frames, &read);
    if (framesRead)
        *framesRead = read;
    return ma_result(result);
}

ma_result onRingSeek(ma_data_source* source, ma_uint64 frame)
{
    return ma_result(ownerOf(source).seekToFrame(frame));
}

ma_result onRingFormat(ma_data_source* source, ma_format* format, ma_uint32* channels, ma_uint32* sampleRate,
                       ma_channel* channelMap, size_t channelMapCap)
{
    const PcmRingSource& owner = ownerOf(source);
    *format = ma_format_f32;
    *channels = ma_uint32(owner.channels());
    *sampleRate = ma_uint32(owner.sampleRate());
    // The map is optional and is filled only as far as its capacity allows.
    if (channelMap && channelMapCap >= 1)
        channelMap[0] = owner.channels() == 1 ? MA_CHANNEL_MONO : MA_CHANNEL_FRONT_LEFT;
    if (channelMap && channelMapCap >= 2 && owner.channels() == 2)
        channelMap[1] = MA_CHANNEL_FRONT_RIGHT;
    return MA_SUCCESS;
}

ma_result onRingCursor(ma_data_source* source, ma_uint64* cursor)
{
    *cursor = ownerOf(source).cursor();
    return MA_SUCCESS;
}

// The stream has no fixed length.
ma_result onRingLength(ma_data_source*, ma_uint64* length)
{
    *length = 0;
    return MA_NOT_IMPLEMENTED;
}

// The library keeps a pointer to this table, so it must outlive every source. The entries are
// matched by position.
const ma_data_source_vtable kRingVtable = {onRingRead, onRingSeek, onRingFormat, onRingCursor, onRingLength, nullptr, 0};

} // namespace

// The node lives on the heap, so the address given to the library stays fixed.
PcmRingSource::PcmRingSource(int sampleRate, int channels, qsizetype capacity)
    : node_(std::make_unique<PcmRingNode>()), sampleRate_(sampleRate), channels_(channels), ring_(std::size_t(capacity), 0.0f)
{
    ma_data_source_config config = ma_data_source_config_init();
    config.vtable = &kRingVtable;
    ma_data_source_init(&config, &node_->base);
    node_->owner = this;
}

PcmRingSource::~PcmRingSource()
{
    ma_data_source_uninit(&node_->base);
}

std::unique_ptr<PcmRingSource> PcmRingSource::speech(int sampleRate)
{
    // The constructor is private, so make_unique cannot reach it. A rate of 4000 becomes 8000, and
    // capacity 0 selects speech mode.
    return std::unique_ptr<PcmRingSource>(
        new PcmRingSource(std::clamp(sampleRate, kMinSpeechRate, kMaxSpeechRate), 1, 0));
}

std::unique_ptr<PcmRingSource> PcmRingSource::ring(int sampleRate, int channels, qsizetype capacity)
{
    return std::unique_ptr<PcmRingSource>(new PcmRingSource(sampleRate, channels, std::max<qsizetype>(capacity, 0)));
}

void* PcmRingSource::dataSource()
{
    return &node_->base;
}

bool PcmRingSource::push(const float* samples, qsizetype count)
{
    if (!samples || count <= 0)
        return false;
    const std::lock_guard guard(lock_);
    // Tested under the lock together with the insert, so the bound holds. It equals 30 seconds at
    // the highest rate, 192,000 Hz, and more at lower ones.
    if (finished_ || qsizetype(queue_.size()) + count > kMaxSpeechQueue)
        return false;
    queue_.insert(queue_.end(), samples, samples + count);
    return true;
}

void PcmRingSource::finish()
{
    const std::lock_guard guard(lock_);
    // From here on push refuses samples, and readSpeech may report the end once the queue is
    // drained.
    finished_ = true;
}

qsizetype PcmRingSource::queuedSamples() const
{
    const std::lock_guard guard(lock_);
    return qsizetype(queue_.size());
}

qsizetype PcmRingSource::freeSamples() const
{
    // Meant for the writer's thread, which owns `writePos_` and can read it relaxed. With capacity
    // 8, 10 written and 5 read, 3 are free.
    return capacity() - qsizetype(writePos_.load(std::memory_order_relaxed) - readPos_.load(std::memory_order_acquire));
}

bool PcmRingSource::write(const float* samples, qsizetype count)
{
    const qsizetype size = capacity();
    if (size == 0 || count <= 0 || count > size)
        return false;
    const uint64_t write = writePos_.load(std::memory_order_relaxed);
    // The remembered read position can only lag behind, so it understates the free space and is
    // safe to rely on. The shared atomic is loaded only when that space looks too small.
    if (size - qsizetype(write - readSeenByWriter_) < count) {
        readSeenByWriter_ = readPos_.load(std::memory_order_acquire);
        if (size - qsizetype(write - readSeenByWriter_) < count)
            return false;
    }
    // Positions only grow; the remainder gives the slot. With size 8, position 14 and count 5, two
    // samples go to slots 6 and 7 and three to slots 0 to 2.
    const qsizetype start = qsizetype(write % uint64_t(size));
    const qsizetype first = std::min(count, size - start);
    std::memcpy(ring_.data() + start, samples, std::size_t(first) * sizeof(float));
    std::memcpy(ring_.data(), samples + first, std::size_t(count - first) * sizeof(float));
    // Pairs with the acquire in readRing: a reader that sees the new position also sees the
    // samples.
    writePos_.store(write + uint64_t(count), std::memory_order_release);
    return true;
}

int PcmRingSource::read(float* out, uint64_t frames, uint64_t* framesRead)
{
    return ring_.empty() ? readSpeech(out, frames, framesRead) : readRing(out, frames, framesRead);
}

int PcmRingSource::readSpeech(float* out, uint64_t frames, uint64_t* framesRead)
{
    const std::lock_guard guard(lock_);
    const uint64_t channels = uint64_t(channels_);
    const uint64_t n = std::min<uint64_t>(queue_.size() / channels, frames);
    const auto end = queue_.begin() + std::ptrdiff_t(n * channels);
    // A null `out` still consumes the frames, which skips them.
    if (out)
        std::copy(queue_.begin(), end, out);
    queue_.erase(queue_.begin(), end);
    uint64_t reported = frames;
    // With 100 frames queued and 480 asked for, an unfinished stream delivers 380 frames of
    // silence after them and reports 480. A finished one reports 100, and the next read returns
    // the end.
    if (n < frames) {
        if (finished_)
            reported = n;
        else if (out)
            std::fill(out + n * channels, out + frames * channels, 0.0f);
    }
    cursor_ += reported;
    *framesRead = reported;
    return reported == 0 ? MA_AT_END : MA_SUCCESS;
}

int PcmRingSource::readRing(float* out, uint64_t frames, uint64_t* framesRead)
{
    const uint64_t size = ring_.size();
    const uint64_t channels = uint64_t(channels_);
    const uint64_t read = readPos_.load(std::memory_order_relaxed);
    // The division leaves an incomplete frame in the ring for a later read.
    const uint64_t available = (writePos_.load(std::memory_order_acquire) - read) / channels;
    const uint64_t n = std::min(available, frames);
    if (out) {
        for (uint64_t i = 0; i < n * channels; ++i)
            out[i] = ring_[(read + i) % size];
        std::fill(out + n * channels, out + frames * channels, 0.0f);
    }
    // Stored after the copy, since the writer may overwrite these slots as soon as it sees the new
    // position.
    readPos_.store(read + n * channels, std::memory_order_release);
    // The silence counts as delivered, so the library gets the full number of frames.
    cursor_ += frames;
    *framesRead = frames;
    return MA_SUCCESS;
}

int PcmRingSource::seekToFrame(uint64_t frame)
{
    const std::lock_guard guard(lock_);
    // Consumed samples are gone, so only a seek to the start before anything was read can succeed.
    return frame == 0 && cursor_ == 0 ? MA_SUCCESS : MA_NOT_IMPLEMENTED;
}

uint64_t PcmRingSource::cursor() const
{
    return cursor_;
}

} // namespace veltrane
