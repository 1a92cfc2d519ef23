#include "services/LogRing.h"

#include "services/LogClock.h"
#include "services/Redaction.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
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

struct RecordCopy {
    uint64_t order = 0; // publish number
    int64_t timeMs = 0;
    uint32_t threadId = 0;
    uint32_t length = 0;
    TextBytes text{};
};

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

void appendRecordLine(std::string& out, const RecordCopy& record)
{
    const int64_t seconds = record.timeMs >= 0 ? record.timeMs / 1000 : (record.timeMs - 999) / 1000;
    const int millis = static_cast<int>(record.timeMs - seconds * 1000);
    const std::time_t wall = static_cast<std::time_t>(seconds);
    std::tm local{};
    localtime_r(&wall, &local);
    auto it = fmt::format_to(std::back_inserter(out), "{:02}:{:02}:{:02}.{:03} ", local.tm_hour, local.tm_min,
                             local.tm_sec, millis);
    if (record.threadId == 0)
        it = fmt::format_to(it, "t{:<6} ", "-");
    else
        it = fmt::format_to(it, "t{:<6} ", record.threadId);
    out.append(record.text.data(), record.length);
    out.push_back('\n');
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
    slot.seq.store(2 * c + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    slot.timeMs.store(timeMs, std::memory_order_relaxed);
    slot.threadId.store(threadId, std::memory_order_relaxed);
    slot.length.store(static_cast<uint32_t>(length), std::memory_order_relaxed);
    storeText(slot, redacted, length);
    slot.seq.store(2 * c + 2, std::memory_order_release);
}

LogRingRendering renderLogRing()
{
    std::vector<RecordCopy> kept;
    kept.reserve(kLogRingSlots);
    LogRingRendering rendering;
    for (const LogRingSlot& slot : gRing.ringSlots) {
        RecordCopy copy;
        const SlotRead read = copySlot(slot, copy);
        if (read == SlotRead::Torn)
            ++rendering.torn;
        if (read == SlotRead::Kept)
            kept.push_back(copy);
    }
    std::sort(kept.begin(), kept.end(), [](const RecordCopy& a, const RecordCopy& b) { return a.order < b.order; });
    for (const RecordCopy& record : kept)
        appendRecordLine(rendering.text, record);
    rendering.records = static_cast<int>(kept.size());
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
