#include "fix/FixMessage.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace veltrane::ffi::fix {

namespace {

constexpr std::string_view kBeginString = "8=FIX.4.4\x01";
constexpr std::string_view kBodyLengthTag = "9=";
constexpr std::string_view kCheckSumTag = "10=";
constexpr std::size_t kCheckSumFieldSize = kCheckSumTag.size() + 3 + 1;

// Room for any uint64_t in decimal.
using DecimalBuffer = std::array<char, 24>;

std::string_view toDecimal(uint64_t value, DecimalBuffer& buffer) {
    return {buffer.data(), static_cast<std::size_t>(writeDecimal(buffer.data(), value) - buffer.data())};
}

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

void putPair(char* out, uint64_t pair) { std::memcpy(out, kDigitPairs + 2 * pair, 2); }

// Copies of a few bytes are the rule here: done in place, with loads that stay inside
// the source, instead of a library call each.
[[gnu::always_inline]] inline void copySmall(char* out, const char* in, std::size_t size) {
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
    } else if (size > 16 && size <= 32) {
        std::array<char, 16> head;
        std::array<char, 16> tail;
        std::memcpy(head.data(), in, 16);
        std::memcpy(tail.data(), in + size - 16, 16);
        std::memcpy(out, head.data(), 16);
        std::memcpy(out + size - 16, tail.data(), 16);
    } else if (size > 32) {
        std::memcpy(out, in, size);
    }
}

}  // namespace

char* writeDecimal(char* out, uint64_t value) {
    // Quantities, body lengths and whole prices are mostly under 10,000: their digits by
    // pairs, without the digit count.
    if (value < 100) {
        if (value < 10) {
            *out = static_cast<char>('0' + value);
            return out + 1;
        }
        putPair(out, value);
        return out + 2;
    }
    if (value < 10000) {
        const uint64_t high = value / 100;
        if (high < 10) {
            *out = static_cast<char>('0' + high);
            putPair(out + 1, value % 100);
            return out + 3;
        }
        putPair(out, high);
        putPair(out + 2, value % 100);
        return out + 4;
    }
    // The bit width gives the digit count or one less (1233 / 4096 is just under log10 2);
    // the power of ten settles which. The first entry is 0 so that 0 takes one digit.
    static constexpr uint64_t kPowers[20] = {0,
                                             10ull,
                                             100ull,
                                             1000ull,
                                             10000ull,
                                             100000ull,
                                             1000000ull,
                                             10000000ull,
                                             100000000ull,
                                             1000000000ull,
                                             10000000000ull,
                                             100000000000ull,
                                             1000000000000ull,
                                             10000000000000ull,
                                             100000000000000ull,
                                             1000000000000000ull,
                                             10000000000000000ull,
                                             100000000000000000ull,
                                             1000000000000000000ull,
                                             10000000000000000000ull};
    const unsigned width = 64 - static_cast<unsigned>(__builtin_clzll(value | 1));
    const unsigned guess = width * 1233 >> 12;
    const unsigned digits = guess + (value >= kPowers[guess] ? 1 : 0);
    char* end = out + digits;
    char* p = end;
    while (value >= 100) {
        p -= 2;
        putPair(p, value % 100);
        value /= 100;
    }
    if (value >= 10) putPair(p - 2, value);
    else p[-1] = static_cast<char>('0' + value);
    return end;
}

namespace {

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
    // At most 21 bytes; the bound tells the compiler so.
    const std::size_t prefixSize = std::min(writeTagPrefix(prefix.data(), tag), prefix.size());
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

FixMessage& FixMessage::addPrice(int tag, double price) {
    std::array<char, kShortPriceChars> buffer;
    if (const char* end = writeShortPrice(buffer.data(), price))
        return add(tag, std::string_view(buffer.data(), static_cast<std::size_t>(end - buffer.data())));
    return add(tag, formatPriceByConversion(price));
}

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

namespace {

// A field's fixed bytes: the SOH that ends the one before and "<tag>=".
template <std::size_t N>
char* putFixed(char* out, const char (&bytes)[N]) {
    std::memcpy(out, bytes, N - 1);
    return out + N - 1;
}

[[gnu::always_inline]] inline char* putText(char* out, std::string_view text) {
    copySmall(out, text.data(), text.size());
    return out + text.size();
}

}  // namespace

// Written where the frame keeps it: a number returned and copied in would be read back
// wider than its digits were written, and wait for them to land.
void NewOrderSingleFrame::setDecimal(Number& number, uint64_t value) {
    number.size = static_cast<std::size_t>(writeDecimal(number.text.data(), value) - number.text.data());
}

void NewOrderSingleFrame::PriceText::set(double value) {
    if (const char* end = writeShortPrice(inPlace.data(), value)) {
        text = std::string_view(inPlace.data(), static_cast<std::size_t>(end - inPlace.data()));
        return;
    }
    longText = formatPriceByConversion(value);
    text = longText;
}

NewOrderSingleFrame::NewOrderSingleFrame(const NewOrderSingleFields& fields)
    : fields_(fields) {
    setDecimal(seqNum_, fields.header.msgSeqNum);
    setDecimal(orderQty_, fields.orderQty);
    if (fields.carriesPrice) price_.set(fields.price);
    if (fields.carriesStopPrice) stopPrice_.set(fields.stopPrice);
    // "35=D|49=|56=|34=|52=|11=|55=|54=x|38=|40=x|59=x|60=|": the tags, '=' and SOH of every field.
    constexpr std::size_t kFixedBytes = 5 + 4 + 4 + 4 + 4 + 4 + 4 + 5 + 4 + 5 + 5 + 4;
    const FixHeader& header = fields.header;
    std::size_t body = kFixedBytes + header.senderCompId.size() + header.targetCompId.size() + seqNum_.size +
                       header.sendingTime.size() + fields.clOrdId.size() + fields.symbol.size() + orderQty_.size +
                       fields.transactTime.size();
    if (fields.carriesPrice) body += 4 + price_.text.size();
    if (fields.carriesStopPrice) body += 4 + stopPrice_.text.size();
    setDecimal(bodyLength_, body);
    frameSize_ = kBeginString.size() + kBodyLengthTag.size() + bodyLength_.size + 1 + body + kCheckSumFieldSize;
}

void NewOrderSingleFrame::writeFrame(char* out) const {
    char* const start = out;
    const FixHeader& header = fields_.header;
    out = putFixed(out, "8=FIX.4.4\x01" "9=");
    out = putText(out, bodyLength_.view());
    out = putFixed(out, "\x01" "35=D\x01" "49=");
    out = putText(out, header.senderCompId);
    out = putFixed(out, "\x01" "56=");
    out = putText(out, header.targetCompId);
    out = putFixed(out, "\x01" "34=");
    out = putText(out, seqNum_.view());
    out = putFixed(out, "\x01" "52=");
    out = putText(out, header.sendingTime);
    out = putFixed(out, "\x01" "11=");
    out = putText(out, fields_.clOrdId);
    out = putFixed(out, "\x01" "55=");
    out = putText(out, fields_.symbol);
    out = putFixed(out, "\x01" "54=");
    *out++ = fields_.side;
    out = putFixed(out, "\x01" "38=");
    out = putText(out, orderQty_.view());
    out = putFixed(out, "\x01" "40=");
    *out++ = fields_.orderType;
    if (fields_.carriesPrice) {
        out = putFixed(out, "\x01" "44=");
        out = putText(out, price_.text);
    }
    if (fields_.carriesStopPrice) {
        out = putFixed(out, "\x01" "99=");
        out = putText(out, stopPrice_.text);
    }
    out = putFixed(out, "\x01" "59=");
    *out++ = fields_.timeInForce;
    out = putFixed(out, "\x01" "60=");
    out = putText(out, fields_.transactTime);
    *out++ = kSoh;
    const uint8_t sum = checksum(std::string_view(start, static_cast<std::size_t>(out - start)));
    out = putFixed(out, "10=");
    out[0] = static_cast<char>('0' + sum / 100);
    out[1] = static_cast<char>('0' + sum / 10 % 10);
    out[2] = static_cast<char>('0' + sum % 10);
    out[3] = kSoh;
}

// Below 2^26 a double lies within 2^-28 of the decimal it is nearest to, less than half of
// the eighth place: when that decimal has eight places or fewer, the fixed eight-place text
// is that decimal. m = rint(price * 10^8) with m / 10^8 == price proves it (m and 10^8 are
// exact doubles and the quotient is correctly rounded); a product rounded the other way
// only fails the proof and takes the general conversion.
char* writeShortPrice(char* out, double price) {
    constexpr double kLimit = 67108864.0;  // 2^26
    constexpr double kScale = 1e8;
    constexpr uint64_t kUnitsPerWhole = 100'000'000;
    if (!(price >= 0.0 && price < kLimit) || std::signbit(price)) return nullptr;
    const double scaled = std::rint(price * kScale);
    if (scaled / kScale != price) return nullptr;
    const auto units = static_cast<uint64_t>(scaled);
    const uint64_t whole = units / kUnitsPerWhole;
    uint32_t fraction = static_cast<uint32_t>(units % kUnitsPerWhole);
    out = writeDecimal(out, whole);
    if (fraction == 0) return out;
    // All eight places are written and the text ends after the last that is not '0'.
    *out = '.';
    char* places = out + 1;
    putPair(places, fraction / 1000000);
    putPair(places + 2, fraction / 10000 % 100);
    putPair(places + 4, fraction / 100 % 100);
    putPair(places + 6, fraction % 100);
    std::size_t kept = 8;
    if constexpr (std::endian::native == std::endian::little) {
        uint64_t word;
        std::memcpy(&word, places, 8);
        // The last place in the highest byte: its leading zero bytes are the trailing '0's.
        kept = 8 - static_cast<std::size_t>(__builtin_clzll(word ^ 0x3030303030303030ull)) / 8;
    } else {
        while (places[kept - 1] == '0') --kept;
    }
    return places + kept;
}

std::string formatPrice(double price) {
    std::array<char, kShortPriceChars> buffer;
    if (const char* end = writeShortPrice(buffer.data(), price))
        return std::string(buffer.data(), static_cast<std::size_t>(end - buffer.data()));
    return formatPriceByConversion(price);
}

std::string formatPriceByConversion(double price) {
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
#if defined(__SSE2__)
    // Sixteen bytes a step, summed by PSADBW into two 64-bit lanes that cannot overflow.
    const __m128i zero = _mm_setzero_si128();
    __m128i sums = zero;
    for (; left >= 16; data += 16, left -= 16)
        sums = _mm_add_epi64(sums, _mm_sad_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data)), zero));
    total = static_cast<uint64_t>(_mm_cvtsi128_si64(sums)) +
            static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
    // The last bytes as one load that ends at the last byte, the ones already summed masked off.
    if (left > 0 && bytes.size() >= 16) {
        static constexpr char kKeepLast[32] = {0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
                                               -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
        const __m128i last = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + left - 16));
        const __m128i keep = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kKeepLast + left));
        const __m128i sum = _mm_sad_epu8(_mm_and_si128(last, keep), zero);
        total += static_cast<uint64_t>(_mm_cvtsi128_si64(sum)) +
                 static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sum, sum)));
        left = 0;
    }
#endif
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
