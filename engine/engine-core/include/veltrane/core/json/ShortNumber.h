// The short number form the JSON reader takes without its general path, kept in a header
// so that the record readers inline it: a call per number costs a tenth of a chart read.
// Part of the reader (Reader.h includes it); nothing else uses it.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace veltrane::json::detail {

// Powers of ten a double holds exactly.
constexpr std::array<double, 23> kExactPowersOfTen = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                      1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                      1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

constexpr uint64_t kLargestExactInteger = uint64_t{1} << 53;

static_assert(std::endian::native == std::endian::little, "the digit scan takes the first byte as the lowest");

// The eight bytes at p, or the `available` ones there with zeros after (a zero is no digit).
[[gnu::always_inline]] inline uint64_t jsonLoadEight(const char* p, std::size_t available) {
    uint64_t word = 0;
    if (available >= 8) std::memcpy(&word, p, 8);
    else std::memcpy(&word, p, available);
    return word;
}

struct JsonDigitRun {
    uint64_t value = 0;
    int count = 0;  // 0 to 8
};

// The digits that open `word` (eight bytes, first byte lowest) and their value, eight at
// most, with no loop and no branch on how many there are.
// A byte's top bit set unless it is 0 to 9, for `values` (the bytes xor '0'); no carry crosses bytes.
[[gnu::always_inline]] inline uint64_t jsonNonDigits(uint64_t values) {
    return (((values & 0x7F7F7F7F7F7F7F7Full) + 0x7676767676767676ull) | values) & 0x8080808080808080ull;
}

// The value of the `count` (1 to 8) digit values that open `values`, the first byte lowest.
[[gnu::always_inline]] inline uint64_t jsonDigitsValue(uint64_t values, int count) {
    // The run moves to the top bytes, the first digit the most significant; zeros lead below.
    uint64_t d = values << (8 * (8 - count));
    d = d * 10 + (d >> 8);  // pairs
    d = (((d & 0x000000FF000000FFull) * (100 + (1000000ull << 32))) +
         (((d >> 16) & 0x000000FF000000FFull) * (1 + (10000ull << 32)))) >>
        32;
    return d & 0xFFFFFFFFull;
}

[[gnu::always_inline]] inline JsonDigitRun jsonDigitRun(uint64_t word) {
    const uint64_t values = word ^ 0x3030303030303030ull;  // a digit byte becomes 0 to 9
    const uint64_t nonDigits = jsonNonDigits(values);
    const int count = nonDigits == 0 ? 8 : std::countr_zero(nonDigits) / 8;
    if (count == 0) return {};
    return {jsonDigitsValue(values, count), count};
}

constexpr std::array<uint64_t, 9> kJsonPowersOfTen = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

// A number in one of the forms nearly every number in a feed takes: up to fifteen
// integer digits and an optional fraction of up to seven, no exponent, the digits
// together no more than a double holds exactly.
struct JsonShortNumber {
    uint64_t digits = 0;  // integer and fraction digits as one whole number
    int fractionCount = 0;
    bool hasFraction = false;
    bool negative = false;
    std::size_t length = 0;  // bytes of text

    // The one exact division the general reading makes too (by 1 for a whole number).
    [[gnu::always_inline]] double value() const {
        const double scale = kExactPowersOfTen[static_cast<std::size_t>(fractionCount)];
        const double magnitude = static_cast<double>(digits) / scale;
        return negative ? -magnitude : magnitude;
    }
};

// The commonest case of the form below: the number and the byte after it within the eight
// bytes at `p` (a price "4499.25", a volume "178"), the point, when there is one, taken out
// so that one conversion reads integer and fraction together. False when the number runs
// past the eight bytes, which the general scan then reads; and, as there, false for a
// number that is not of the form (no digit, a leading zero, an empty fraction, an exponent).
[[gnu::always_inline]] inline bool jsonScanWordNumber(const char* p, std::size_t available, bool negative,
                                                      JsonShortNumber& out) {
    const uint64_t word = jsonLoadEight(p, available);
    const uint64_t values = word ^ 0x3030303030303030ull;
    const uint64_t nonDigits = jsonNonDigits(values);
    if (nonDigits == 0) return false;
    const int wholeCount = std::countr_zero(nonDigits) / 8;
    const auto byteAt = [word](int index) { return static_cast<char>(word >> (8 * index)); };
    if (wholeCount == 0 || (p[0] == '0' && wholeCount > 1)) return false;
    if (byteAt(wholeCount) != '.') {
        if (byteAt(wholeCount) == 'e' || byteAt(wholeCount) == 'E') return false;
        out = JsonShortNumber{jsonDigitsValue(values, wholeCount), 0, false, negative,
                              static_cast<std::size_t>(wholeCount)};
        return true;
    }
    const uint64_t afterPoint = nonDigits & (nonDigits - 1);  // the point's own mark cleared
    if (afterPoint == 0) return false;
    const int end = std::countr_zero(afterPoint) / 8;
    const int fractionCount = end - wholeCount - 1;
    if (fractionCount == 0 || byteAt(end) == 'e' || byteAt(end) == 'E') return false;
    // The fraction's bytes move down over the point's.
    const uint64_t wholeMask = (uint64_t{1} << (8 * wholeCount)) - 1;
    const uint64_t joined = (values & wholeMask) | ((values >> 8) & ~wholeMask);
    out = JsonShortNumber{jsonDigitsValue(joined, end - 1), fractionCount, true, negative,
                          static_cast<std::size_t>(end)};
    return true;
}

// Reads such a number at `text` without a loop per digit; false for anything else, errors
// included, which the general reading then takes from the start. It and its parts are
// always inlined into both callers: as calls (as a large unity batch leaves them), the
// results went through memory and cost a tenth of a chart read.
[[gnu::always_inline]] inline bool jsonScanShortNumber(std::string_view text, JsonShortNumber& out) {
    const char* p = text.data();
    const std::size_t n = text.size();
    std::size_t at = 0;
    if (n == 0) return false;
    const bool negative = p[0] == '-';
    if (negative) ++at;
    if (at >= n) return false;
    if (jsonScanWordNumber(p + at, n - at, negative, out)) {
        out.length += at;
        return true;
    }
    const JsonDigitRun whole = jsonDigitRun(jsonLoadEight(p + at, n - at));
    if (whole.count == 0 || (p[at] == '0' && whole.count > 1)) return false;
    at += static_cast<std::size_t>(whole.count);
    uint64_t digits = whole.value;
    int digitCount = whole.count;
    if (whole.count == 8) {
        const JsonDigitRun more = jsonDigitRun(jsonLoadEight(p + at, n - at));
        if (more.count == 8) return false;
        digits = digits * kJsonPowersOfTen[static_cast<std::size_t>(more.count)] + more.value;
        digitCount += more.count;
        at += static_cast<std::size_t>(more.count);
    }
    const bool hasFraction = at < n && p[at] == '.';
    int fractionCount = 0;
    if (hasFraction) {
        const JsonDigitRun fraction = jsonDigitRun(jsonLoadEight(p + at + 1, n - at - 1));
        if (fraction.count == 0 || fraction.count == 8 || digitCount + fraction.count > 19) return false;
        digits = digits * kJsonPowersOfTen[static_cast<std::size_t>(fraction.count)] + fraction.value;
        fractionCount = fraction.count;
        at += 1 + static_cast<std::size_t>(fraction.count);
    }
    if (at < n && (p[at] == 'e' || p[at] == 'E')) return false;
    if (digits > kLargestExactInteger) return false;
    out = JsonShortNumber{digits, fractionCount, hasFraction, negative, at};
    return true;
}

}  // namespace veltrane::json::detail
