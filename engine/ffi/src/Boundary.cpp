#include "veltrane/boundary.h"

#include "Guard.h"
#include "Memory.h"
#include "Text.h"

#include <algorithm>
#include <bit>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#if !defined(VELTRANE_SANITIZED)
#include <mimalloc.h>
#endif
#if defined(__SSE2__) && !defined(VELTRANE_SANITIZED)
#include <emmintrin.h>
#endif

namespace veltrane::ffi {

namespace {

struct LastErrorSlot {
    std::unique_ptr<char[]> text;
};

thread_local LastErrorSlot lastErrorSlot;
std::atomic<FaultHook> currentFaultHook{nullptr};

// The Unicode White_Space code points.
bool isWhiteSpace(char32_t c) {
    return (c >= 0x09 && c <= 0x0d) || c == 0x20 || c == 0x85 || c == 0xa0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200a) || c == 0x2028 || c == 0x2029 || c == 0x202f || c == 0x205f || c == 0x3000;
}

// Decodes one code point of valid UTF-8 and steps past it.
char32_t nextCodePoint(std::string_view& text) {
    const auto lead = static_cast<unsigned char>(text.front());
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : 4;
    char32_t c = length == 1 ? lead : length == 2 ? (lead & 0x1f) : length == 3 ? (lead & 0x0f) : (lead & 0x07);
    for (std::size_t i = 1; i < length && i < text.size(); ++i) c = (c << 6) | (static_cast<unsigned char>(text[i]) & 0x3f);
    text.remove_prefix(std::min(length, text.size()));
    return c;
}

}  // namespace

void setLastError(std::string_view message) {
    auto copy = std::make_unique<char[]>(message.size() + 1);
    std::replace_copy(message.begin(), message.end(), copy.get(), '\0', '?');
    copy[message.size()] = '\0';
    lastErrorSlot.text = std::move(copy);
}

void setFaultHook(FaultHook hook) { currentFaultHook.store(hook); }
FaultHook faultHook() { return currentFaultHook.load(std::memory_order_relaxed); }

// Sanitizer builds use the system allocator so leaks and double frees are seen.
void* engineAlloc(std::size_t bytes) {
#if defined(VELTRANE_SANITIZED)
    void* p = std::malloc(bytes ? bytes : 1);
#else
    void* p = mi_malloc(bytes ? bytes : 1);
#endif
    if (!p) throw std::bad_alloc();
    return p;
}

void engineFree(void* p) noexcept {
#if defined(VELTRANE_SANITIZED)
    std::free(p);
#else
    mi_free(p);
#endif
}

char* handOutString(std::string_view text) {
    auto* out = static_cast<char*>(engineAlloc(text.size() + 1));
    std::replace_copy(text.begin(), text.end(), out, '\0', '?');
    out[text.size()] = '\0';
    return out;
}

TextCheck checkBytes(const uint8_t* p, std::size_t len, std::string_view& out) noexcept {
    if (!p) {
        out = {};
        return len == 0 ? TextCheck::Ok : TextCheck::Null;
    }
    out = std::string_view(reinterpret_cast<const char*>(p), len);
    return isValidUtf8(out) ? TextCheck::Ok : TextCheck::NotUtf8;
}

std::string_view requireBytes(const uint8_t* p, std::size_t len) {
    std::string_view text;
    switch (checkBytes(p, len, text)) {
    case TextCheck::Null: failSilently(kNullPointer);
    case TextCheck::NotUtf8: failSilently(kInvalidUtf8);
    case TextCheck::Ok: break;
    }
    return text;
}

namespace {

// The text's NUL or its first byte from 0x80 up, whichever comes first, in one pass.
const char* firstNulOrHighByte(const char* p) noexcept {
#if defined(__SSE2__) && !defined(VELTRANE_SANITIZED)
    // Aligned blocks of 32 bytes, which never reach into the next page: the bytes read before
    // the text or past its NUL cannot fault (the way strlen reads), and their marks are dropped.
    const auto marks = [](const char* block) {
        const __m128i zero = _mm_setzero_si128();
        const __m128i low = _mm_load_si128(reinterpret_cast<const __m128i*>(block));
        const __m128i high = _mm_load_si128(reinterpret_cast<const __m128i*>(block + 16));
        // The top bit of each byte from 0x80 up, and of each NUL once compared.
        const auto lowMarks = static_cast<uint32_t>(_mm_movemask_epi8(_mm_or_si128(low, _mm_cmpeq_epi8(low, zero))));
        const auto highMarks = static_cast<uint32_t>(_mm_movemask_epi8(_mm_or_si128(high, _mm_cmpeq_epi8(high, zero))));
        return lowMarks | (highMarks << 16);
    };
    const auto address = reinterpret_cast<std::uintptr_t>(p);
    const char* block = p - (address & 31);
    uint32_t found = marks(block) & (~uint32_t{0} << (address & 31));
    while (found == 0) {
        block += 32;
        found = marks(block);
    }
    return block + std::countr_zero(found);
#else
    while (*p != 0 && static_cast<unsigned char>(*p) < 0x80) ++p;
    return p;
#endif
}

}  // namespace

TextCheck checkCString(const char* p, std::string_view& out) noexcept {
    if (!p) return TextCheck::Null;
    // A document is mostly ASCII, often from end to end: its length and its check in one pass,
    // the UTF-8 check only from its first byte that is not ASCII.
    const char* stop = firstNulOrHighByte(p);
    const std::string_view rest(stop);
    out = std::string_view(p, static_cast<std::size_t>(stop - p) + rest.size());
    return isValidUtf8(rest) ? TextCheck::Ok : TextCheck::NotUtf8;
}

bool isBlank(std::string_view text) noexcept {
    while (!text.empty()) {
        if (!isWhiteSpace(nextCodePoint(text))) return false;
    }
    return true;
}

bool hasControlByte(std::string_view text) noexcept {
    return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

}  // namespace veltrane::ffi

using namespace veltrane;

extern "C" {

const char* veltrane_last_error(void) {
    const auto& text = ffi::lastErrorSlot.text;
    return text ? text.get() : "";
}

void veltrane_free_string(char* s) { ffi::engineFree(s); }

const char* veltrane_get_engine_version(void) {
    // Built once, by one thread, and kept for the life of the process.
    static const std::string version = std::string("6.OF.2.5l1020");
    return version.c_str();
}

double veltrane_wall_clock_ms(void) {
    return ffi::guarded(0.0, [] {
        using namespace std::chrono;
        const auto sinceEpoch = system_clock::now().time_since_epoch();
        if (sinceEpoch.count() < 0) return 0.0;
        const auto secs = duration_cast<seconds>(sinceEpoch);
        const auto nanos = duration_cast<nanoseconds>(sinceEpoch - secs).count();
        const int64_t ms = static_cast<int64_t>(secs.count()) * 1000 + nanos / 1'000'000;
        return static_cast<double>(ms);
    }, "veltrane_wall_clock_ms: ");
}

}  // extern "C"
