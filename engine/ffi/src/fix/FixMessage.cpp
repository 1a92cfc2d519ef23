#include "fix/FixMessage.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

namespace veltrane::ffi::fix {

namespace {

constexpr std::string_view kBeginString = "8=FIX.4.4\x01";
constexpr std::string_view kBodyLengthTag = "9=";
constexpr std::string_view kCheckSumTag = "10=";
constexpr std::size_t kCheckSumFieldSize = kCheckSumTag.size() + 3 + 1;

// Room for any uint64_t in decimal.
using DecimalBuffer = std::array<char, 24>;

std::string_view toDecimal(uint64_t value, DecimalBuffer& buffer) {
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return {buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data())};
}

// Copies of a few bytes are the rule here: done in place, with loads that stay inside
// the source, instead of a library call each.
void copySmall(char* out, const char* in, std::size_t size) {
    if (size >= 8 && size <= 16) {
        uint64_t head;
        uint64_t tail;
        std::memcpy(&head, in, 8);
        std::memcpy(&tail, in + size - 8, 8);
        std::memcpy(out, &head, 8);
        std::memcpy(out + size - 8, &tail, 8);
    } else if (size >= 4 && size < 8) {
        uint32_t head;
        uint32_t tail;
        std::memcpy(&head, in, 4);
        std::memcpy(&tail, in + size - 4, 4);
        std::memcpy(out, &head, 4);
        std::memcpy(out + size - 4, &tail, 4);
    } else if (size > 0 && size < 4) {
        out[0] = in[0];
        out[size / 2] = in[size / 2];
        out[size - 1] = in[size - 1];
    } else if (size > 16) {
        std::memcpy(out, in, size);
    }
}

// "<tag>=" for a tag; three digits or fewer without the general conversion.
std::size_t writeTagPrefix(char* out, int tag) {
    std::size_t size = 0;
    if (tag >= 0 && tag < 10) {
        out[size++] = static_cast<char>('0' + tag);
    } else if (tag >= 10 && tag < 100) {
        out[size++] = static_cast<char>('0' + tag / 10);
        out[size++] = static_cast<char>('0' + tag % 10);
    } else if (tag >= 100 && tag < 1000) {
        out[size++] = static_cast<char>('0' + tag / 100);
        out[size++] = static_cast<char>('0' + tag / 10 % 10);
        out[size++] = static_cast<char>('0' + tag % 10);
    } else {
        size = static_cast<std::size_t>(std::to_chars(out, out + 20, static_cast<uint64_t>(tag)).ptr - out);
    }
    out[size++] = '=';
    return size;
}

char* put(char* out, std::string_view bytes) {
    std::memcpy(out, bytes.data(), bytes.size());
    return out + bytes.size();
}

}  // namespace

FixMessage::FixMessage(char msgType, const FixHeader& header) {
    add(35, msgType);
    add(49, header.senderCompId);
    add(56, header.targetCompId);
    add(34, header.msgSeqNum);
    add(52, header.sendingTime);
}

void FixMessage::append(std::string_view bytes) {
    if (!isSpilled_ && inlineSize_ + bytes.size() <= kInlineBytes) {
        std::memcpy(inline_.data() + inlineSize_, bytes.data(), bytes.size());
        inlineSize_ += bytes.size();
        return;
    }
    if (!isSpilled_) {
        spilled_.reserve(2 * (inlineSize_ + bytes.size()));
        spilled_.assign(inline_.data(), inlineSize_);
        isSpilled_ = true;
    }
    spilled_ += bytes;
}

std::string_view FixMessage::body() const {
    return isSpilled_ ? std::string_view(spilled_) : std::string_view(inline_.data(), inlineSize_);
}

FixMessage& FixMessage::add(int tag, std::string_view value) {
    std::array<char, 24> prefix;
    const std::size_t prefixSize = writeTagPrefix(prefix.data(), tag);
    if (!isSpilled_ && inlineSize_ + prefixSize + value.size() + 1 <= kInlineBytes) {
        char* out = inline_.data() + inlineSize_;
        copySmall(out, prefix.data(), prefixSize);
        copySmall(out + prefixSize, value.data(), value.size());
        out[prefixSize + value.size()] = kSoh;
        inlineSize_ += prefixSize + value.size() + 1;
        return *this;
    }
    append(std::string_view(prefix.data(), prefixSize));
    append(value);
    append(std::string_view(&kSoh, 1));
    return *this;
}

FixMessage& FixMessage::add(int tag, char value) { return add(tag, std::string_view(&value, 1)); }

FixMessage& FixMessage::add(int tag, uint64_t value) {
    DecimalBuffer buffer;
    return add(tag, toDecimal(value, buffer));
}

FixMessage& FixMessage::addPrice(int tag, double price) { return add(tag, formatPrice(price)); }

std::size_t FixMessage::frameSize() const {
    DecimalBuffer buffer;
    const std::size_t bodySize = body().size();
    const std::size_t lengthDigits = toDecimal(bodySize, buffer).size();
    return kBeginString.size() + kBodyLengthTag.size() + lengthDigits + 1 + bodySize + kCheckSumFieldSize;
}

void FixMessage::writeFrame(char* out) const {
    char* const start = out;
    const std::string_view bytes = body();
    DecimalBuffer buffer;
    out = put(out, kBeginString);
    out = put(out, kBodyLengthTag);
    out = put(out, toDecimal(bytes.size(), buffer));
    *out++ = kSoh;
    out = put(out, bytes);
    const uint8_t sum = checksum(std::string_view(start, static_cast<std::size_t>(out - start)));
    out = put(out, kCheckSumTag);
    *out++ = static_cast<char>('0' + sum / 100);
    *out++ = static_cast<char>('0' + sum / 10 % 10);
    *out++ = static_cast<char>('0' + sum % 10);
    *out = kSoh;
}

std::string formatPrice(double price) {
    // Fixed notation of the largest double needs about 320 characters.
    std::array<char, 400> buffer;
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), price,
                                      std::chars_format::fixed, 8);
    std::string_view text(buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data()));
    if (text.find('.') == std::string_view::npos) return std::string(text);
    while (text.ends_with('0')) text.remove_suffix(1);
    if (text.ends_with('.')) text.remove_suffix(1);
    return std::string(text);
}

bool isSendablePrice(double price) {
    constexpr double kSmallestPrice = 1e-8;
    return std::isfinite(price) && price >= kSmallestPrice;
}

uint8_t checksum(std::string_view bytes) {
    // Eight bytes a step into four 16-bit lanes, two bytes each: a lane gains at most 510
    // a step, so the lanes are folded into the total every 128 steps, before they overflow.
    constexpr uint64_t kEvenBytes = 0x00FF00FF00FF00FFull;
    constexpr std::size_t kStepsPerFold = 128;
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    uint64_t total = 0;
    while (left >= 8) {
        uint64_t lanes = 0;
        for (std::size_t step = 0; step < kStepsPerFold && left >= 8; ++step, data += 8, left -= 8) {
            uint64_t word;
            std::memcpy(&word, data, 8);
            lanes += (word & kEvenBytes) + ((word >> 8) & kEvenBytes);
        }
        for (int lane = 0; lane < 4; ++lane) total += (lanes >> (16 * lane)) & 0xFFFF;
    }
    for (; left > 0; --left) total += static_cast<unsigned char>(*data++);
    return static_cast<uint8_t>(total % 256);
}

}  // namespace veltrane::ffi::fix
