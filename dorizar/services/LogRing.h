#pragma once

#include <fmt/format.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace veltrane {

inline constexpr std::size_t kLogRingSlots = 256;
inline constexpr std::size_t kLogRingTextBytes = 176;

// One record of the ring. Every field is atomic because a crash handler may copy a
// slot while another thread rewrites it; `seq` tells the reader whether its copy is
// whole: 0 never written, 2c+1 while publish number c writes it, 2c+2 once complete.
struct alignas(64) LogRingSlot {
    std::atomic<uint64_t> seq{0};
    std::atomic<int64_t> timeMs{0};
    std::atomic<uint32_t> threadId{0};
    std::atomic<uint32_t> length{0};
    // The redacted message, kLogRingTextBytes bytes, not terminated.
    std::array<std::atomic<uint64_t>, kLogRingTextBytes / sizeof(uint64_t)> text{};
};

// The most recent log messages, redacted, for crash reports. Lock-free: each push
// takes its own slot with one fetch-and-add on the counter.
struct LogRing {
    alignas(64) std::atomic<uint64_t> counter{0};
    std::array<LogRingSlot, kLogRingSlots> ringSlots{}; // not "slots": Qt reserves that word
};

// The process's one ring (static storage, zero-initialised).
LogRing& logRing() noexcept;

// Stores one redacted record; never allocates. A slot is written by one writer at a time:
// a push whose slot a writer a whole ring behind still holds after a short spin is dropped
// rather than mixed into that writer's record.
void logRingPush(std::string_view text) noexcept;

struct LogRingRendering {
    std::string text; // one line per record, oldest first
    int records = 0;
    int torn = 0; // slots caught mid-write, left out of `text`
};

// Takes no lock, so a crashing thread may call it while others keep pushing.
LogRingRendering renderLogRing();

// One copy of a slot, as a snapshot holds it.
struct LogRingRecordCopy {
    uint64_t order = 0; // publish number
    int64_t timeMs = 0;
    uint32_t threadId = 0;
    uint32_t length = 0;
    std::array<char, kLogRingTextBytes> text{};
};

// The ring copied into fixed storage, for a crash handler whose allocator may be what
// failed: taking it and formatting its lines allocate nothing. renderLogRing gives the
// same lines.
class LogRingSnapshot {
public:
    // Copies every slot; whole records are kept oldest first, torn ones counted.
    void take() noexcept;
    int records() const noexcept { return records_; }
    int torn() const noexcept { return torn_; }
    // Record `index` (0 oldest) as one line ending in a line feed, cut to `out`.
    std::string_view formatLine(int index, std::array<char, 256>& out) const noexcept;

private:
    std::array<LogRingRecordCopy, kLogRingSlots> copies_{};
    int records_ = 0;
    int torn_ = 0;
};

namespace log_detail {
void logRingTraceArgs(fmt::string_view format, fmt::format_args args) noexcept;
} // namespace log_detail

// Formats like logFormat into one slot's worth of text and pushes it, bypassing the
// file, the level filter and the open check.
template <typename... Args>
void logRingTrace(fmt::format_string<Args...> format, Args&&... args) noexcept
{
    log_detail::logRingTraceArgs(format, fmt::make_format_args(args...));
}

} // namespace veltrane
