#include "services/LogRing.h"

#include "services/LogClock.h"
#include "services/Redaction.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <memory>
#include <thread>
#include <vector>

namespace veltrane {
namespace {

constexpr std::size_t kWordBytes = sizeof(uint64_t);
constexpr std::string_view kTraceFormatFailed = "<trace format failed>";

constinit LogRing gRing{};

using TextBytes = std::array<char, kLogRingTextBytes>;

std::size_t wordsFor(std::size_t bytes)
{
    return (bytes + kWordBytes - 1) / kWordBytes;
}

void storeText(LogRingSlot& slot, const TextBytes& bytes, std::size_t length)
{
    for (std::size_t w = 0; w < wordsFor(length); ++w) {
        uint64_t word = 0;
        std::memcpy(&word, bytes.data() + w * kWordBytes, kWordBytes);
        slot.text[w].store(word, std::memory_order_relaxed);
    }
}

void loadText(const LogRingSlot& slot, TextBytes& bytes, std::size_t length)
{
    for (std::size_t w = 0; w < wordsFor(length); ++w) {
        const uint64_t word = slot.text[w].load(std::memory_order_relaxed);
        std::memcpy(bytes.data() + w * kWordBytes, &word, kWordBytes);
    }
}

using RecordCopy = LogRingRecordCopy;

enum class SlotRead { Empty, Torn, Kept };

SlotRead copySlot(const LogRingSlot& slot, RecordCopy& copy)
{
    const uint64_t before = slot.seq.load(std::memory_order_acquire);
    if (before == 0)
        return SlotRead::Empty;
    if (before % 2 == 1)
        return SlotRead::Torn;
    copy.timeMs = slot.timeMs.load(std::memory_order_relaxed);
    copy.threadId = slot.threadId.load(std::memory_order_relaxed);
    copy.length = std::min<uint32_t>(slot.length.load(std::memory_order_relaxed), kLogRingTextBytes);
    loadText(slot, copy.text, copy.length);
    std::atomic_thread_fence(std::memory_order_acquire);
    const uint64_t after = slot.seq.load(std::memory_order_relaxed);
    if (after != before)
        return after == 0 ? SlotRead::Empty : SlotRead::Torn;
    copy.order = before / 2 - 1;
    return SlotRead::Kept;
}

// One writer at a time per slot: a writer a whole ring behind (preempted mid-copy) would
// otherwise write its text under the newer writer's finished sequence, and a reader would
// take the mix for a whole record. A newer record already there wins; a slot held past the
// spin (its writer interrupted by this very thread's signal handler) is given up, never waited.
bool claimSlot(LogRingSlot& slot, uint64_t c) noexcept
{
    constexpr int kClaimSpins = 4096;
    const uint64_t mine = 2 * c + 1;
    uint64_t seen = slot.seq.load(std::memory_order_relaxed);
    for (int spin = 0; spin < kClaimSpins; ++spin) {
        if (seen >= mine)
            return false;
        if ((seen & 1) != 0) {
            std::this_thread::yield();
            seen = slot.seq.load(std::memory_order_relaxed);
            continue;
        }
        if (slot.seq.compare_exchange_weak(seen, mine, std::memory_order_acquire, std::memory_order_relaxed))
            return true;
    }
    return false;
}

// "HH:MM:SS.mmm tNNNNNN text\n", cut to `out`; allocates nothing.
std::string_view formatRecordLine(const RecordCopy& record, std::array<char, 256>& out) noexcept
{
    const int64_t seconds = record.timeMs >= 0 ? record.timeMs / 1000 : (record.timeMs - 999) / 1000;
    const int millis = static_cast<int>(record.timeMs - seconds * 1000);
    const std::time_t wall = static_cast<std::time_t>(seconds);
    std::tm local{};
    localtime_r(&wall, &local);
    const std::size_t room = out.size() - 1; // the line feed always fits
    auto result = fmt::format_to_n(out.data(), room, "{:02}:{:02}:{:02}.{:03} ", local.tm_hour, local.tm_min,
                                   local.tm_sec, millis);
    std::size_t used = std::min(result.size, room);
    if (record.threadId == 0)
        result = fmt::format_to_n(out.data() + used, room - used, "t{:<6} ", "-");
    else
        result = fmt::format_to_n(out.data() + used, room - used, "t{:<6} ", record.threadId);
    used += std::min(result.size, room - used);
    const std::size_t textBytes = std::min<std::size_t>(record.length, room - used);
    std::memcpy(out.data() + used, record.text.data(), textBytes);
    used += textBytes;
    out[used++] = '\n';
    return {out.data(), used};
}

} // namespace

LogRing& logRing() noexcept
{
    return gRing;
}

void logRingPush(std::string_view text) noexcept
{
    const int64_t timeMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(logClockNow().time_since_epoch()).count();
    const auto threadId = static_cast<uint32_t>(gettid());
    // Redacted before the slot is claimed, so the slot stays odd only for the copy.
    TextBytes redacted;
    const std::size_t length = redactInto(redacted.data(), redacted.size(), text);

    const uint64_t c = gRing.counter.fetch_add(1, std::memory_order_relaxed);
    LogRingSlot& slot = gRing.ringSlots[c % kLogRingSlots];
    if (!claimSlot(slot, c))
        return;
    std::atomic_thread_fence(std::memory_order_release);
    slot.timeMs.store(timeMs, std::memory_order_relaxed);
    slot.threadId.store(threadId, std::memory_order_relaxed);
    slot.length.store(static_cast<uint32_t>(length), std::memory_order_relaxed);
    storeText(slot, redacted, length);
    slot.seq.store(2 * c + 2, std::memory_order_release);
}

void LogRingSnapshot::take() noexcept
{
    records_ = 0;
    torn_ = 0;
    for (const LogRingSlot& slot : gRing.ringSlots) {
        const SlotRead read = copySlot(slot, copies_[static_cast<std::size_t>(records_)]);
        if (read == SlotRead::Torn)
            ++torn_;
        if (read == SlotRead::Kept)
            ++records_;
    }
    // Insertion sort: at most 256 records, and std::sort may allocate a buffer.
    for (int i = 1; i < records_; ++i) {
        const RecordCopy moving = copies_[static_cast<std::size_t>(i)];
        int j = i;
        for (; j > 0 && copies_[static_cast<std::size_t>(j - 1)].order > moving.order; --j)
            copies_[static_cast<std::size_t>(j)] = copies_[static_cast<std::size_t>(j - 1)];
        copies_[static_cast<std::size_t>(j)] = moving;
    }
}

std::string_view LogRingSnapshot::formatLine(int index, std::array<char, 256>& out) const noexcept
{
    if (index < 0 || index >= records_)
        return {};
    return formatRecordLine(copies_[static_cast<std::size_t>(index)], out);
}

LogRingRendering renderLogRing()
{
    const auto snapshot = std::make_unique<LogRingSnapshot>();
    snapshot->take();
    LogRingRendering rendering;
    rendering.records = snapshot->records();
    rendering.torn = snapshot->torn();
    std::array<char, 256> line;
    for (int i = 0; i < snapshot->records(); ++i)
        rendering.text.append(snapshot->formatLine(i, line));
    return rendering;
}

namespace log_detail {

void logRingTraceArgs(fmt::string_view format, fmt::format_args args) noexcept
{
    TextBytes buffer;
    try {
        const auto result = fmt::vformat_to_n(buffer.data(), buffer.size(), format, args);
        logRingPush(std::string_view(buffer.data(), std::min(result.size, buffer.size())));
    } catch (...) {
        logRingPush(kTraceFormatFailed);
    }
}

} // namespace log_detail

} // namespace veltrane
