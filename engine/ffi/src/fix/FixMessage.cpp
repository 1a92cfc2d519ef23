#include "fix/FixMessage.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <numeric>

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

char* put(char* out, std::string_view bytes) {
    std::memcpy(out, bytes.data(), bytes.size());
    return out + bytes.size();
}

}  // namespace

FixMessage::FixMessage(char msgType, const FixHeader& header) {
    body_.reserve(192);
    add(35, msgType);
    add(49, header.senderCompId);
    add(56, header.targetCompId);
    add(34, header.msgSeqNum);
    add(52, header.sendingTime);
}

FixMessage& FixMessage::add(int tag, std::string_view value) {
    DecimalBuffer buffer;
    body_ += toDecimal(static_cast<uint64_t>(tag), buffer);
    body_ += '=';
    body_ += value;
    body_ += kSoh;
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
    const std::size_t lengthDigits = toDecimal(body_.size(), buffer).size();
    return kBeginString.size() + kBodyLengthTag.size() + lengthDigits + 1 + body_.size() + kCheckSumFieldSize;
}

void FixMessage::writeFrame(char* out) const {
    char* const start = out;
    DecimalBuffer buffer;
    out = put(out, kBeginString);
    out = put(out, kBodyLengthTag);
    out = put(out, toDecimal(body_.size(), buffer));
    *out++ = kSoh;
    out = put(out, body_);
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
    const unsigned sum = std::accumulate(bytes.begin(), bytes.end(), 0u,
                                         [](unsigned acc, char c) { return acc + static_cast<unsigned char>(c); });
    return static_cast<uint8_t>(sum % 256);
}

}  // namespace veltrane::ffi::fix
