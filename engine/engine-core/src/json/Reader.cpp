/*
 * Reads JSON straight from a text in memory, moving one position forward, and writes doubles as
 * plain decimals. Structure calls step through lists and objects, value readers consume one value
 * each, and a mismatch is thrown as a ReadError carrying line and column. Because a failure
 * throws, the code after a failing check relies on that check having passed. Unneeded values are
 * walked with the same grammar as the ones that are kept. Number output tries a cheap decimal form
 * first and falls back to the general conversion.
 */
#include "veltrane/core/json/Reader.h"

#include <array>
#include <bit>
#include <optional>
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace veltrane::json {

using detail::jsonScanShortNumber;
using detail::JsonShortNumber;
using detail::kExactPowersOfTen;
using detail::kLargestExactInteger;

namespace {

// These texts carry no position; withPosition adds line and column when the error is thrown.
constexpr std::string_view kEofValue = "EOF while parsing a value";
constexpr std::string_view kEofList = "EOF while parsing a list";
constexpr std::string_view kEofObject = "EOF while parsing an object";
constexpr std::string_view kEofString = "EOF while parsing a string";
constexpr std::string_view kExpectedValue = "expected value";
constexpr std::string_view kExpectedIdent = "expected ident";
constexpr std::string_view kExpectedColon = "expected `:`";
constexpr std::string_view kExpectedListCommaOrEnd = "expected `,` or `]`";
constexpr std::string_view kExpectedObjectCommaOrEnd = "expected `,` or `}`";
constexpr std::string_view kInvalidEscape = "invalid escape";
constexpr std::string_view kInvalidNumber = "invalid number";
constexpr std::string_view kNumberOutOfRange = "number out of range";
constexpr std::string_view kInvalidCodePoint = "invalid unicode code point";
constexpr std::string_view kLoneSurrogate = "lone leading surrogate in hex escape";
constexpr std::string_view kControlInString = "control character (\\u0000-\\u001F) found while parsing a string";
constexpr std::string_view kKeyMustBeString = "key must be a string";
constexpr std::string_view kTrailingComma = "trailing comma";
constexpr std::string_view kTrailingCharacters = "trailing characters";
constexpr std::string_view kRecursionLimit = "recursion limit exceeded";

inline bool isDigit(int c) { return c >= '0' && c <= '9'; }

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Does no checking of its own: scanString has already rejected lone surrogates and joined pairs.
// Six bits go into each continuation byte, so 0x20AC becomes E2 82 AC.
void appendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// How a found string is shown in a failure text: quoted, with escapes.
std::string quoteForMessage(std::string_view s) {
    std::string out = "\"";
    for (const char c : s) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            // The cast matters where char is signed: bytes from 0x80 up would otherwise compare
            // below 0x20 and be escaped instead of copied.
            if (static_cast<unsigned char>(c) < 0x20) {
                char buf[12];
                std::snprintf(buf, sizeof buf, "\\u{%x}", static_cast<unsigned>(c));
                out += buf;
            } else {
                out.push_back(c);
            }
        }
    }
    out += '"';
    return out;
}

// Power of ten of the first significant digit of a well-formed JSON number.
long decimalMagnitude(std::string_view number) {
    long exponent = 0;
    const std::size_t ePos = number.find_first_of("eE");
    if (ePos != std::string_view::npos) {
        const char* q = number.data() + ePos + 1;
        const bool negExp = *q == '-';
        if (*q == '+' || *q == '-') ++q;
        // The cap keeps the multiplication within long however many exponent digits there are.
        for (; q < number.data() + number.size(); ++q) exponent = std::min(exponent * 10 + (*q - '0'), 1'000'000L);
        if (negExp) exponent = -exponent;
    }
    long position = 0;  // power of ten of the digit being looked at
    const std::string_view digits = number.substr(0, ePos);
    const std::size_t point = digits.find('.');
    const std::size_t intEnd = point == std::string_view::npos ? digits.size() : point;
    std::size_t intStart = digits.front() == '-' ? 1 : 0;
    // Begins at the power of the leading integer digit and drops by one per zero. For 0.0012e5 it
    // goes 0, -1, -2, -3, and the digit 1 then gives -3 + 5 = 2, matching 1.2 x 10^2.
    position = static_cast<long>(intEnd - intStart) - 1;
    for (std::size_t i = intStart; i < digits.size(); ++i) {
        if (digits[i] == '.') continue;
        if (digits[i] != '0') return position + exponent;
        --position;
    }
    return -1;  // zero
}

}  // namespace

// Prices and sizes mostly have a few decimals: the fewest k (up to 4) for
// which value * 10^k is a whole n with n / 10^k == value. Both are exact
// doubles and the quotient is correctly rounded, so "n with k decimals" reads
// back as the value; no shorter text does (that k was tried first), and below
// 1e11 no other text of k decimals does either. That is the text the shortest
// round trip writes, without its search. Nothing for anything else.
char* writeShortDecimal(char* out, double value) {
    // Returns the end of the text, which has no terminating NUL, or nullptr when this form does
    // not apply. At most 17 characters are written: a sign, eleven integer digits, the point and
    // four decimals.
    static constexpr double kScales[] = {1.0, 10.0, 100.0, 1000.0, 10000.0};
    // Written as a negated range so that NaN is turned away too. Negative zero is refused because
    // n would be a plain 0 and the sign would be lost.
    if (!(value > -1e11 && value < 1e11) || (value == 0 && std::signbit(value))) return nullptr;
    for (int k = 0; k <= 4; ++k) {
        const double scaled = value * kScales[k];
        // rint rounds as nearbyint does, without a call into the maths library.
        const double whole = std::rint(scaled);
        // The division decides, not the product, since the product may carry a rounding error.
        // 0.29 * 100 comes out just below 29, rint makes it 29, and 29 / 100 is 0.29 again.
        if (whole / kScales[k] != value) continue;
        const int64_t n = static_cast<int64_t>(whole);
        char digits[32];
        const auto end = std::to_chars(digits, digits + sizeof digits, n < 0 ? -n : n).ptr;
        const std::size_t count = static_cast<std::size_t>(end - digits);
        if (n < 0) *out++ = '-';
        const std::size_t places = static_cast<std::size_t>(k);
        // No digits are left for the integer part, so zeros fill the gap. For 0.05, k is 2 and n
        // is 5: one digit for two places gives "0.", one zero, then "5".
        if (count <= places) {
            if (k > 0) {
                *out++ = '0';
                *out++ = '.';
                out = std::fill_n(out, places - count, '0');
            }
            return std::copy_n(digits, count, out);
        }
        // The last k digits go behind the point: 12.5 has n = 125 and k = 1, giving "12", the
        // point and "5".
        out = std::copy_n(digits, count - places, out);
        if (k == 0) return out;
        *out++ = '.';
        return std::copy_n(digits + count - places, places, out);
    }
    return nullptr;
}

// Appends to out without clearing it. Three routes are tried in order of cost: the short decimal,
// the library's shortest form, and formatPlainDouble for whatever would need an exponent.
void appendPlainDouble(std::string& out, double value) {
    char buffer[32];
    if (const char* end = writeShortDecimal(buffer, value)) {
        out.append(buffer, static_cast<std::size_t>(end - buffer));
        return;
    }
    // Shortest round trip; when to_chars picks the fixed form it is already ours.
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    // A failed conversion becomes an empty text, which the next test sends to formatPlainDouble.
    // Non-finite values go there as well, so that they are spelled in one way only.
    const std::string_view text(buffer, ec == std::errc() ? static_cast<std::size_t>(end - buffer) : 0);
    if (!std::isfinite(value) || text.empty() || text.find('e') != std::string_view::npos) {
        out += formatPlainDouble(value);
        return;
    }
    out += text;
}

// Never produces an exponent, so very large or small values give long strings. Whole values get no
// decimal point, and negative zero comes out as "-0".
std::string formatPlainDouble(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    // Shortest round-trip digits, then laid out without an exponent.
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf - 1, value, std::chars_format::scientific);
    *res.ptr = '\0';  // atoi below reads the exponent up to a NUL
    const std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
    // Finite values in scientific form always contain an 'e', so the position is valid here; NaN
    // and infinity have returned above.
    const std::size_t ePos = sci.find('e');
    std::string_view mantissa = sci.substr(0, ePos);
    const int exponent = std::atoi(sci.data() + ePos + 1);
    std::string out;
    if (mantissa.front() == '-') {
        out.push_back('-');
        mantissa.remove_prefix(1);
    }
    std::string digits;
    for (const char c : mantissa)
        if (c != '.') digits.push_back(c);
    // The value is 0.d1d2d3... x 10^(exponent + 1).
    const int pointAt = exponent + 1;
    const int count = static_cast<int>(digits.size());
    // 1.5e-07 has digits "15" and pointAt -6, so six zeros follow "0." and the result is
    // 0.00000015.
    if (pointAt <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-pointAt), '0');
        out += digits;
    } else if (pointAt >= count) {
        // The digits end before the units place, so zeros pad them: 1e+22 has one digit and
        // pointAt 23, which appends 22 zeros.
        out += digits;
        out.append(static_cast<std::size_t>(pointAt - count), '0');
    } else {
        // The point falls inside the digits: 1.25e+01 has digits "125" and pointAt 2, giving 12.5.
        out.append(digits, 0, static_cast<std::size_t>(pointAt));
        out.push_back('.');
        out.append(digits, static_cast<std::size_t>(pointAt), std::string::npos);
    }
    return out;
}

// The kind stays visible in the text because a float may print without a point: 1.0 reads
// "floating point `1`", while 1 reads "integer `1`".
std::string Number::describe() const {
    switch (kind) {
    case Kind::Unsigned: return "integer `" + std::to_string(u) + "`";
    case Kind::Signed: return "integer `" + std::to_string(i) + "`";
    case Kind::Float: break;
    }
    return "floating point `" + formatPlainDouble(f) + "`";
}

// ---- positions and failures -------------------------------------------------

namespace {

// Lines count from 1, and the column is the number of bytes, not characters, between the line
// start and index. The document is rescanned from the beginning, a cost paid only on failure.
std::string withPosition(std::string_view doc, std::string_view description, std::size_t index) {
    index = std::min(index, doc.size());
    const std::string_view consumed = doc.substr(0, index);
    const std::size_t lastNewline = consumed.rfind('\n');
    const std::size_t startOfLine = lastNewline == std::string_view::npos ? 0 : lastNewline + 1;
    std::size_t line = 1;
    for (std::size_t i = 0; i < startOfLine; ++i) line += consumed[i] == '\n';
    std::string text(description);
    text += " at line ";
    text += std::to_string(line);
    text += " column ";
    text += std::to_string(index - startOfLine);
    return text;
}

}  // namespace

// Reports the bytes consumed so far, so it suits callers that have already moved past the
// offending byte.
void Reader::errorHere(std::string_view description) const {
    throw ReadError(withPosition(doc_, description, pos_));
}

// For a byte that was looked at but not consumed: it is counted as if it had been, without going
// past the end. With x as the third byte of a line and pos_ on it, this reports column 3 where
// errorHere would report 2.
void Reader::errorPeek(std::string_view description) const {
    throw ReadError(withPosition(doc_, description, std::min(doc_.size(), pos_ + 1)));
}

void Reader::invalidValue(const Number& found, std::string_view expected) const {
    std::string d = "invalid value: ";
    d += found.describe();
    d += ", expected ";
    d += expected;
    errorHere(d);
}

// Consumes a scalar before complaining, so the position lies after it and the message can quote
// it. A malformed scalar therefore fails with its own syntax error instead. Lists and objects are
// only named, with pos_ left on the bracket.
void Reader::invalidType(std::string_view expected) {
    const int c = peek();
    std::string found;
    switch (c) {
    // No break is needed: errorPeek throws.
    case -1: errorPeek(kEofValue);
    case 'n': eat(); parseIdent("ull"); found = "null"; break;
    case 't': eat(); parseIdent("rue"); found = "boolean `true`"; break;
    case 'f': eat(); parseIdent("alse"); found = "boolean `false`"; break;
    case '"': {
        std::string s;
        parseString(s);
        found = "string " + quoteForMessage(s);
        break;
    }
    case '[': found = "sequence"; break;
    case '{': found = "map"; break;
    default:
        if (c != '-' && !isDigit(c)) errorPeek(kExpectedValue);
        found = parseNumber().describe();
    }
    invalidTypeFound(found, expected);
}

void Reader::invalidTypeFound(std::string_view found, std::string_view expected) const {
    std::string d = "invalid type: ";
    d += found;
    d += ", expected ";
    d += expected;
    errorHere(d);
}

// ---- lexing -------------------------------------------------------------------

int Reader::peekPastWhitespace() {
    // The cast to unsigned char keeps bytes from 0x80 up positive, so -1 can only mean the end of
    // the document.
    pos_ = pastWhitespace(pos_);
    return pos_ < doc_.size() ? static_cast<unsigned char>(doc_[pos_]) : -1;
}

// Expects the first letter to be consumed already, hence "ull" for null. Each byte is taken before
// it is compared, so the error position includes the wrong one. What follows the word is left to
// the next structure check.
void Reader::parseIdent(std::string_view rest) {
    for (const char expected : rest) {
        if (pos_ >= doc_.size()) errorHere(kEofValue);
        const char got = doc_[pos_++];
        if (got != expected) errorHere(kExpectedIdent);
    }
}

void Reader::parseColonSlow() {
    const int c = peek();
    if (c == ':') {
        eat();
        return;
    }
    errorPeek(c == -1 ? kEofObject : kExpectedColon);
}

namespace {

// The decimal digits * 10^exponent when one exact multiplication or division gives it: both
// operands are exact doubles, so the one rounding is the correctly rounded result, the same
// bits the general conversion returns.
std::optional<double> exactDecimal(uint64_t digits, int64_t exponent) {
    // Powers of ten up to 10^22 are exact as doubles, which sets the exponent limits. 12.5 arrives
    // as 125 with exponent -1 and becomes 125 / 10.
    if (digits > kLargestExactInteger || exponent < -22 || exponent > 22) return std::nullopt;
    const double value = static_cast<double>(digits);
    return exponent < 0 ? value / kExactPowersOfTen[static_cast<std::size_t>(-exponent)]
                        : value * kExactPowersOfTen[static_cast<std::size_t>(exponent)];
}

}  // namespace

// Must be called with pos_ on a '-' or a digit, as that byte is read without a bounds check. Whole
// numbers stay integers: Unsigned without a minus sign, Signed for nonzero negatives that fit. A
// fraction, an exponent or a magnitude too large makes a Float.
Number Reader::parseNumber() {
    // pos_ moves only when the quick scan succeeds; otherwise the full scan below starts at the
    // same byte.
    if (JsonShortNumber quick; jsonScanShortNumber(rest(), quick)) {
        pos_ += quick.length;
        Number num;
        if (!quick.hasFraction && !quick.negative) {
            num.kind = Number::Kind::Unsigned;
            num.u = quick.digits;
        } else if (!quick.hasFraction && quick.digits != 0) {
            num.kind = Number::Kind::Signed;
            num.i = -static_cast<int64_t>(quick.digits);
        } else {  // a fraction, or -0
            num.kind = Number::Kind::Float;
            num.f = quick.value();
        }
        return num;
    }
    const char* p = doc_.data();
    const std::size_t n = doc_.size();
    const std::size_t start = pos_;
    const bool negative = p[pos_] == '-';
    if (negative) ++pos_;

    if (pos_ >= n) errorHere(kEofValue);
    const char first = p[pos_++];
    if (!isDigit(first)) errorHere(kInvalidNumber);

    uint64_t mantissa = static_cast<uint64_t>(first - '0');
    bool overflow = false;
    // Significant digits so far, integer and fraction; nineteen always fit in 64 bits.
    int significant = first == '0' ? 0 : 1;
    if (first == '0') {
        // A leading zero must stand alone, so 01 is rejected here, with the second digit peeked
        // and not consumed.
        if (pos_ < n && isDigit(p[pos_])) errorPeek(kInvalidNumber);
    } else {
        // The first digit plus eighteen more make nineteen, which cannot exceed 64 bits, so this
        // loop needs no overflow check.
        const std::size_t uncheckedEnd = std::min(n, pos_ + 18);
        while (pos_ < uncheckedEnd && isDigit(p[pos_])) {
            mantissa = mantissa * 10 + static_cast<uint64_t>(p[pos_] - '0');
            ++significant;
            ++pos_;
        }
        while (pos_ < n && isDigit(p[pos_])) {
            const uint64_t digit = static_cast<uint64_t>(p[pos_] - '0');
            // Rearranged so that the test itself cannot wrap. After 1844674407370955161 a 5 still
            // fits, reaching the 64-bit maximum, but a 6 sets overflow. From then on the mantissa
            // is unused and the value is converted from its text.
            if (mantissa > (std::numeric_limits<uint64_t>::max() - digit) / 10) overflow = true;
            else mantissa = mantissa * 10 + digit;
            ++significant;
            ++pos_;
        }
    }

    bool isFloat = overflow;
    // The digits as one integer with the decimal exponent that scales it, while they fit.
    uint64_t decimalDigits = mantissa;
    int64_t decimalExponent = 0;
    // A twenty-digit integer may still fit the mantissa and be returned as an integer; only the
    // decimal shortcut for floats is closed to it.
    bool decimalFits = !overflow && significant <= 19;
    if (pos_ < n && p[pos_] == '.') {
        isFloat = true;
        ++pos_;
        if (pos_ >= n) errorPeek(kEofValue);
        if (!isDigit(p[pos_])) errorPeek(kInvalidNumber);
        const std::size_t fractionStart = pos_;
        while (pos_ < n && isDigit(p[pos_])) ++pos_;
        if (decimalFits) {
            // Zeros right after the point are not significant when nothing came before them.
            std::size_t firstSignificant = fractionStart;
            if (significant == 0)
                while (firstSignificant < pos_ && p[firstSignificant] == '0') ++firstSignificant;
            // In 0.00125 the two zeros after the point are skipped and three digits count. The
            // digits become 125 and the exponent -5, since the exponent covers all five fraction
            // places.
            if (significant + static_cast<int>(pos_ - firstSignificant) > 19) {
                decimalFits = false;
            } else {
                for (std::size_t i = fractionStart; i < pos_; ++i)
                    decimalDigits = decimalDigits * 10 + static_cast<uint64_t>(p[i] - '0');
                decimalExponent = -static_cast<int64_t>(pos_ - fractionStart);
            }
        }
    }
    if (pos_ < n && (p[pos_] == 'e' || p[pos_] == 'E')) {
        isFloat = true;
        ++pos_;
        bool exponentNegative = false;
        if (pos_ < n && (p[pos_] == '+' || p[pos_] == '-')) exponentNegative = p[pos_++] == '-';
        if (pos_ >= n) errorHere(kEofValue);
        if (!isDigit(p[pos_])) {
            // Steps over the offending byte first so that errorHere includes it in the column.
            ++pos_;
            errorHere(kInvalidNumber);
        }
        int64_t exponent = 0;
        while (pos_ < n && isDigit(p[pos_])) {
            // Further digits are consumed but no longer added, which keeps the exponent far from
            // the limits of int64_t.
            if (exponent < 100000) exponent = exponent * 10 + (p[pos_] - '0');
            ++pos_;
        }
        // Added to the shift from the fraction: 1.25e3 has -2 + 3 = 1, so 125 is multiplied by 10.
        decimalExponent += exponentNegative ? -exponent : exponent;
    }

    Number num;
    if (!isFloat) {
        if (!negative) {
            num.kind = Number::Kind::Unsigned;
            num.u = mantissa;
            return num;
        }
        // -0 and magnitudes past the signed range read as floating point.
        if (mantissa != 0 && mantissa <= uint64_t{1} << 63) {
            num.kind = Number::Kind::Signed;
            // The negation is done in unsigned arithmetic, where it is well defined even for 2^63,
            // which becomes the smallest int64_t.
            num.i = static_cast<int64_t>(0 - mantissa);
            return num;
        }
    }
    num.kind = Number::Kind::Float;
    if (decimalFits) {
        // When this shortcut declines, the same number is converted from its text below; both
        // round correctly, so the choice does not affect the result.
        if (const std::optional<double> exact = exactDecimal(decimalDigits, decimalExponent)) {
            num.f = negative ? -*exact : *exact;
            return num;
        }
    }
    double value = 0.0;
    const auto res = std::from_chars(p + start, p + pos_, value);
    // from_chars reports overflow and underflow with the same code and leaves value untouched, so
    // the magnitude tells them apart: 1e400 gives 400 and fails, 1e-400 gives -400 and becomes a
    // zero that keeps its sign.
    if (res.ec == std::errc::result_out_of_range) {
        // Underflow reads as zero; only overflow is out of range.
        if (decimalMagnitude(std::string_view(p + start, pos_ - start)) > 0) errorHere(kNumberOutOfRange);
        value = negative ? -0.0 : 0.0;
    } else if (res.ec != std::errc() || std::isinf(value)) {
        errorHere(kNumberOutOfRange);
    }
    num.f = value;
    return num;
}

// Uses out as the scratch buffer. If there were escapes, the text is already in out and the copy
// is skipped; otherwise the view points into the document and must be copied.
void Reader::parseString(std::string& out) {
    out.clear();
    const std::string_view view = parseKey(out);
    if (view.data() != out.data()) out.assign(view);
}

// The returned view points either into the document or into scratch, so changing scratch may
// invalidate it. Use or copy it before scratch is used for another key.
std::string_view Reader::parseKey(std::string& scratch) { return scanString(scratch, StringUse::Read); }

// Expects pos_ on the opening quote and leaves it after the closing one. The use argument changes
// only the reported position of a raw control character: Read counts that byte as consumed, Skip
// does not.
std::string_view Reader::scanString(std::string& scratch, StringUse use) {
    const char* p = doc_.data();
    const std::size_t n = doc_.size();
    ++pos_;  // opening quote
    const std::size_t start = pos_;
    // Fast path: no escapes, the text is a view into the document.
    while (pos_ < n) {
        const unsigned char c = static_cast<unsigned char>(p[pos_]);
        if (c == '"') {
            ++pos_;
            return std::string_view(p + start, pos_ - 1 - start);
        }
        if (c == '\\') break;
        if (c < 0x20) {
            if (use == StringUse::Read) ++pos_;
            errorHere(kControlInString);
        }
        ++pos_;
    }
    if (pos_ >= n) errorHere(kEofString);

    // Keeps the text before the first backslash. pos_ is still on that backslash, so the loop
    // below starts with the escape.
    scratch.assign(p + start, pos_ - start);
    auto readHex4 = [&]() -> uint32_t {
        uint32_t v = 0;
        for (int k = 0; k < 4; ++k) {
            if (pos_ >= n) errorHere(kEofString);
            const int h = hexValue(p[pos_++]);
            if (h < 0) errorHere(kInvalidEscape);
            v = (v << 4) | static_cast<uint32_t>(h);
        }
        return v;
    };
    while (true) {
        if (pos_ >= n) errorHere(kEofString);
        const unsigned char c = static_cast<unsigned char>(p[pos_++]);
        if (c == '"') return scratch;
        if (c < 0x20) {
            if (use == StringUse::Skip) --pos_;
            errorHere(kControlInString);
        }
        if (c != '\\') {
            scratch.push_back(static_cast<char>(c));
            continue;
        }
        if (pos_ >= n) errorHere(kEofString);
        const char e = p[pos_++];
        switch (e) {
        case '"': scratch.push_back('"'); break;
        case '\\': scratch.push_back('\\'); break;
        case '/': scratch.push_back('/'); break;
        case 'b': scratch.push_back('\b'); break;
        case 'f': scratch.push_back('\f'); break;
        case 'n': scratch.push_back('\n'); break;
        case 'r': scratch.push_back('\r'); break;
        case 't': scratch.push_back('\t'); break;
        case 'u': {
            uint32_t cp = readHex4();
            // A low surrogate is valid only as the second half of a pair, which is consumed
            // further down, so one met here stands alone.
            if (cp >= 0xDC00 && cp <= 0xDFFF) errorHere(kLoneSurrogate);
            if (cp >= 0xD800 && cp <= 0xDBFF) {
                // Both bytes must exist before they are compared. Text that ends right after the
                // first half is reported as an unfinished string, anything else as a lone
                // surrogate.
                if (pos_ + 1 >= n || p[pos_] != '\\' || p[pos_ + 1] != 'u') {
                    if (pos_ >= n) errorHere(kEofString);
                    errorHere(kLoneSurrogate);
                }
                pos_ += 2;
                const uint32_t low = readHex4();
                if (low < 0xDC00 || low > 0xDFFF) errorHere(kLoneSurrogate);
                // Each half carries ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200 =
                // 0x1F600.
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            }
            if (cp > 0x10FFFF) errorHere(kInvalidCodePoint);
            appendUtf8(scratch, cp);
            break;
        }
        default: errorHere(kInvalidEscape);
        }
    }
}

// ---- structure ----------------------------------------------------------------

void Reader::failRecursionLimit() const { errorPeek(kRecursionLimit); }

// Start with first set to true; it is cleared here. The separating comma is consumed, but a
// closing bracket is left for endSeqSlow. On true, a value is expected next, and whether it is one
// is for that value's reader to check.
bool Reader::hasNextElementSlow(bool& first) {
    const int c = peek();
    if (c == -1) errorPeek(kEofList);
    if (c == ']') return false;
    if (first) {
        first = false;
        return true;
    }
    if (c != ',') errorPeek(kExpectedListCommaOrEnd);
    eat();
    const int next = peek();
    // Looking past the comma lets [1,] fail as a trailing comma instead of as a missing value.
    if (next == ']') errorPeek(kTrailingComma);
    if (next == -1) errorPeek(kEofValue);
    return true;
}

// Works like the list version, but true also guarantees that the next byte is the opening quote of
// a key, which scanString relies on.
bool Reader::hasNextKeySlow(bool& first) {
    const int c = peek();
    if (c == -1) errorPeek(kEofObject);
    if (c == '}') return false;
    if (first) {
        first = false;
        if (c != '"') errorPeek(kKeyMustBeString);
        return true;
    }
    if (c != ',') errorPeek(kExpectedObjectCommaOrEnd);
    eat();
    const int next = peek();
    if (next == '"') return true;
    if (next == '}') errorPeek(kTrailingComma);
    if (next == -1) errorPeek(kEofValue);
    // Reached for any other byte after a comma. The call throws, so no return value is needed.
    errorPeek(kKeyMustBeString);
}

// Also serves callers that stop before the list is exhausted, so a comma can still be waiting
// here. It is consumed to tell [1,] from a list with more elements than were read.
void Reader::endSeqSlow() {
    const int c = peek();
    if (c == ']') {
        eat();
        return;
    }
    if (c == ',') {
        eat();
        errorPeek(peek() == ']' ? kTrailingComma : kTrailingCharacters);
    }
    errorPeek(c == -1 ? kEofList : kTrailingCharacters);
}

void Reader::endMapSlow() {
    const int c = peek();
    if (c == '}') {
        eat();
        return;
    }
    // Unlike the list version, this does not look beyond the comma: any comma left here is
    // reported as trailing.
    if (c == ',') errorPeek(kTrailingComma);
    errorPeek(c == -1 ? kEofObject : kTrailingCharacters);
}

// Call after the outermost value has been read; without it, extra text behind a complete document
// would go unnoticed.
void Reader::finish() {
    if (peek() != -1) errorPeek(kTrailingCharacters);
}

// Skipping still checks the syntax, including number ranges and string escapes, so a malformed
// value fails even if nobody wants it.
void Reader::skipValue() { walkValue(StringUse::Skip); }

// Iterative, so a hostile document cannot exhaust the stack.
void Reader::walkValue(StringUse use) {
    std::vector<char> open;  // the brackets still open, innermost last
    std::string scratch;
    // Cleared only when a nested container closes: that container was itself the value, so the
    // next round goes straight to the separator check. In [[2],3] the inner bracket clears it and
    // the comma sets it again.
    bool needValue = true;
    while (true) {
        if (needValue) {
            const int c = peek();
            switch (c) {
            case -1: errorPeek(kEofValue);
            case 'n': eat(); parseIdent("ull"); break;
            case 't': eat(); parseIdent("rue"); break;
            case 'f': eat(); parseIdent("alse"); break;
            case '"': scanString(scratch, use); break;
            case '[':
            case '{': {
                eat();
                open.push_back(static_cast<char>(c));
                const int next = peek();
                // An empty container counts as a finished value, so break goes on to the separator
                // check below, while a filled one continues with its first value.
                if (c == '[' && next == ']') {
                    eat();
                    open.pop_back();
                    break;
                }
                if (c == '{') {
                    if (next == '}') {
                        eat();
                        open.pop_back();
                        break;
                    }
                    // The first key and its colon are consumed here and later ones after each
                    // comma, so the top of the loop only ever meets values.
                    if (next != '"') errorPeek(next == -1 ? kEofObject : kKeyMustBeString);
                    scanString(scratch, use);
                    parseColon();
                }
                continue;  // read the first element or member value
            }
            default:
                if (c != '-' && !isDigit(c)) errorPeek(kExpectedValue);
                parseNumber();
            }
        }
        // Must come before the next peek: pos_ then stays directly behind the value, which
        // captureValue relies on to keep following whitespace out of its copy.
        if (open.empty()) return;
        // After a value inside a container: a comma or the closing bracket.
        const int c = peek();
        const char container = open.back();
        if (container == '[') {
            if (c == ']') {
                eat();
                open.pop_back();
                needValue = false;
                continue;
            }
            if (c != ',') errorPeek(c == -1 ? kEofList : kExpectedListCommaOrEnd);
            eat();
            const int next = peek();
            if (next == ']') errorPeek(kTrailingComma);
            needValue = true;
        } else {
            if (c == '}') {
                eat();
                open.pop_back();
                needValue = false;
                continue;
            }
            if (c != ',') errorPeek(c == -1 ? kEofObject : kExpectedObjectCommaOrEnd);
            eat();
            const int next = peek();
            if (next == '}') errorPeek(kTrailingComma);
            if (next != '"') errorPeek(next == -1 ? kEofValue : kKeyMustBeString);
            scanString(scratch, use);
            parseColon();
            needValue = true;
        }
    }
}

RawValue Reader::captureValue() {
    // Called for its effect on pos_, so that start lies on the value itself.
    peek();
    const std::size_t start = pos_;
    // A kept value is a known field's: its strings are read.
    walkValue(StringUse::Read);
    // The copy owns its text and is verbatim: inner whitespace and escapes stay as written,
    // although the walk has checked them.
    return RawValue{std::string(doc_.substr(start, pos_ - start))};
}

// ---- plain kinds ----------------------------------------------------------------

namespace {

Number readNumberOrFail(Reader& r, std::string_view expected) {
    const int c = r.peek();
    // invalidType throws, so parseNumber runs only on a byte it accepts as a start.
    if (c != '-' && !isDigit(c)) r.invalidType(expected);
    return r.parseNumber();
}

// Shared by the integer readers; kindName appears only in failure texts. A number with a fraction
// or an exponent is a wrong type even when whole, so 1.0 is refused, while an integer that does
// not fit is a wrong value.
template <class Int>
Int readBoundedInteger(Reader& r, std::string_view kindName) {
    const Number num = readNumberOrFail(r, kindName);
    using L = std::numeric_limits<Int>;
    switch (num.kind) {
    case Number::Kind::Float: r.invalidTypeFound(num.describe(), kindName);
    case Number::Kind::Unsigned:
        if (num.u > static_cast<uint64_t>(L::max())) r.invalidValue(num, kindName);
        return static_cast<Int>(num.u);
    case Number::Kind::Signed:
        // parseNumber gives Signed only to negative numbers, so an unsigned target refuses them
        // all, and a signed target needs only its lower bound checked.
        if constexpr (!L::is_signed) {
            r.invalidValue(num, kindName);
        } else {
            if (num.i < static_cast<int64_t>(L::min())) r.invalidValue(num, kindName);
            return static_cast<Int>(num.i);
        }
    }
    return Int{};
}

}  // namespace

void readNumberSlow(Reader& r, double& out) {
    const Number num = readNumberOrFail(r, "f64");
    switch (num.kind) {
    // Integers are accepted for a double; beyond 2^53 they may be rounded to a neighbouring value.
    case Number::Kind::Unsigned: out = static_cast<double>(num.u); break;
    case Number::Kind::Signed: out = static_cast<double>(num.i); break;
    case Number::Kind::Float: out = num.f; break;
    }
}

void readNumberSlow(Reader& r, int64_t& out) { out = readBoundedInteger<int64_t>(r, "i64"); }
void readNumberSlow(Reader& r, uint32_t& out) { out = readBoundedInteger<uint32_t>(r, "u32"); }
void readNumberSlow(Reader& r, int32_t& out) { out = readBoundedInteger<int32_t>(r, "i32"); }

void readInto(Reader& r, std::string& out) {
    if (r.peek() != '"') r.invalidType("a string");
    r.parseString(out);
}

// out is assigned only after the whole word has matched, so a failure leaves it unchanged.
void readInto(Reader& r, bool& out) {
    const int c = r.peek();
    if (c == 't') {
        r.eat();
        r.parseIdent("rue");
        out = true;
    } else if (c == 'f') {
        r.eat();
        r.parseIdent("alse");
        out = false;
    } else {
        r.invalidType("a boolean");
    }
}

void readInto(Reader& r, RawValue& out) { out = r.captureValue(); }

namespace detail {

// Finds the expected field token at this place and records it together with the whitespace and
// comma around it, as this document lays them out. Returns where the value begins, or nullptr
// without touching laidOut if another token is there.
const char* learnLaidOutToken(const char* at, const char* end, const FieldToken& bare, bool afterComma,
                              LaidOutToken& laidOut) {
    const char* key = jsonSkipWhitespace(at, end);
    if (afterComma) {
        if (key == end || *key != ',') return nullptr;
        key = jsonSkipWhitespace(key + 1, end);
    }
    if (!tokenAt(key, static_cast<std::size_t>(end - key), bare)) return nullptr;
    const char* value = jsonSkipWhitespace(key + bare.size, end);
    // The recorded span starts at the original position, not at the key, so the leading comma and
    // indentation belong to it.
    laidOut = makeLaidOutToken(std::string_view(at, static_cast<std::size_t>(value - at)));
    return value;
}

std::string lengthText(std::string_view recordName, std::size_t fieldCount) {
    std::string t = "struct ";
    t += recordName;
    t += " with ";
    t += std::to_string(fieldCount);
    // Only a count of one takes the singular; zero reads "0 elements".
    t += fieldCount == 1 ? " element" : " elements";
    return t;
}

void failMissingField(Reader& r, std::string_view key) {
    std::string d = "missing field `";
    d += key;
    d += '`';
    r.errorHere(d);
}

void failDuplicateField(Reader& r, std::string_view key) {
    std::string d = "duplicate field `";
    d += key;
    d += '`';
    r.errorHere(d);
}

// With index 2 and three fields in a record named Bar, the text reads "invalid length 2, expected
// struct Bar with 3 elements", followed by the position.
void failInvalidLength(Reader& r, std::size_t index, std::string_view recordName, std::size_t fieldCount) {
    std::string d = "invalid length ";
    d += std::to_string(index);
    d += ", expected ";
    d += lengthText(recordName, fieldCount);
    r.errorHere(d);
}

}  // namespace detail

}  // namespace veltrane::json
