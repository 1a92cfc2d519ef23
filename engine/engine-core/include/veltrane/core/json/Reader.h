// The engine's JSON reader: one set of rules for every record it reads.
//
// A record is a plain struct that declares its JSON name and fields once:
//
//   struct ChartJsonLevel {
//       double price = 0.0;
//       std::optional<std::string> label;
//       static constexpr std::string_view kJsonName = "ChartJsonLevel";
//       static constexpr auto jsonFields() {
//           return std::tuple{json::required("price", &ChartJsonLevel::price),
//                             json::field("label", &ChartJsonLevel::label)};
//       }
//   };
//
// A `field` that is missing keeps the struct's default member value; a
// `required` one that is missing fails. A `nullable` field may be missing or
// null in the object form, but the array form must still hold its place
// (null for absent), so a short array fails on it as on a required one. Member types choose the value kind:
// double (f64), int64_t (i64), uint32_t (u32), int32_t (i32), std::string,
// bool, std::optional<T>, std::vector<T>, RawValue (any JSON value),
// std::map<std::string, std::vector<T>>, and nested records.
#pragma once

#include "veltrane/core/json/ShortNumber.h"

#include <array>
#include <bit>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace veltrane::json {

// Thrown with the whole failure text, position included
// ("missing field `ohlc` at line 1 column 2").
class ReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Any JSON value, kept as the exact bytes of the document.
struct RawValue {
    std::string text;
    bool operator==(const RawValue&) const = default;
};

template <class Owner, class Member>
struct FieldSpec {
    std::string_view key;
    Member Owner::*member;
    bool isRequired;     // the object form fails without it
    bool needsPosition;  // the array form fails when it ends before it
};

template <class Owner, class Member>
constexpr FieldSpec<Owner, Member> required(std::string_view key, Member Owner::*member) {
    return {key, member, true, true};
}

template <class Owner, class Member>
constexpr FieldSpec<Owner, Member> field(std::string_view key, Member Owner::*member) {
    return {key, member, false, false};
}

template <class Owner, class Member>
constexpr FieldSpec<Owner, std::optional<Member>> nullable(std::string_view key,
                                                           std::optional<Member> Owner::*member) {
    return {key, member, false, true};
}

template <class T>
concept JsonRecord = requires {
    { T::kJsonName } -> std::convertible_to<std::string_view>;
    T::jsonFields();
};

// Number as the document wrote it.
struct Number {
    enum class Kind : uint8_t { Unsigned, Signed, Float };
    Kind kind = Kind::Unsigned;
    uint64_t u = 0;
    int64_t i = 0;
    double f = 0.0;
    std::string describe() const;  // "integer `5`" or "floating point `1.5`"
};

// Shortest text that reads back as the same double, never with an exponent.
std::string formatPlainDouble(double value);
// The same text appended to `out`; the common case costs no temporary string.
void appendPlainDouble(std::string& out, double value);
// The same text at `out` for values below 1e11 with up to four decimals (at
// most kShortDecimalChars bytes), returning its end; nullptr, nothing written,
// for any other value.
inline constexpr std::size_t kShortDecimalChars = 24;
char* writeShortDecimal(char* out, double value);

namespace detail {

constexpr bool jsonIsWhitespace(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }

// A byte's top bit set where `word` (eight bytes, first byte lowest) holds white space.
[[gnu::always_inline]] inline uint64_t jsonWhitespaceBytes(uint64_t word) {
    constexpr uint64_t low7 = 0x7F7F7F7F7F7F7F7Full;
    // The top bit set exactly where a byte is zero; no carry crosses bytes.
    const auto zeroBytes = [](uint64_t v) { return ~(((v & low7) + low7) | v); };
    return (zeroBytes(word ^ 0x2020202020202020ull) | zeroBytes(word ^ 0x0A0A0A0A0A0A0A0Aull) |
            zeroBytes(word ^ 0x0909090909090909ull) | zeroBytes(word ^ 0x0D0D0D0D0D0D0D0Dull)) &
           0x8080808080808080ull;
}

// Past the white space that opens [at, end): a spaced document's single spaces and an
// indented one's line breaks and indents are eight bytes a step, not a byte a step.
[[gnu::always_inline]] inline const char* jsonSkipWhitespace(const char* at, const char* end) {
    if (at < end && static_cast<unsigned char>(*at) > ' ') return at;  // none, as in a compact document
    while (end - at >= 8) {
        uint64_t word;
        std::memcpy(&word, at, 8);
        const uint64_t other = ~jsonWhitespaceBytes(word) & 0x8080808080808080ull;
        if (other != 0) return at + std::countr_zero(other) / 8;
        at += 8;
    }
    while (at < end && jsonIsWhitespace(*at)) ++at;
    return at;
}

// The white space that stood last at one place of a document (after an element's comma,
// before an object's next key or its end): the next object mostly repeats it byte for byte,
// so comparing with the bytes learned replaces the scan, and the reading that follows need
// not wait for a count. A run longer than eight bytes is scanned every time.
class WhitespaceGuess {
public:
    [[gnu::always_inline]] const char* skip(const char* at, const char* end) {
        if (at < end && static_cast<unsigned char>(*at) > ' ') return at;  // none
        if (length_ <= 8 && end - at > 8) {
            uint64_t word;
            std::memcpy(&word, at, 8);
            // Every byte above the space is no white space.
            if (((word ^ bytes_) & mask_) == 0 && static_cast<unsigned char>(at[length_]) > ' ') return at + length_;
        }
        const char* past = jsonSkipWhitespace(at, end);
        learn(at, static_cast<std::size_t>(past - at));
        return past;
    }

private:
    void learn(const char* run, std::size_t length) {
        length_ = length;
        if (length > 8) return;
        bytes_ = 0;
        std::memcpy(&bytes_, run, length);
        mask_ = length == 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * length)) - 1;
    }

    std::size_t length_ = 0;  // none, as in a compact document
    uint64_t bytes_ = 0;
    uint64_t mask_ = 0;
};

}  // namespace detail

// A field's key as the compact form writes it, quoted and with its colon, after the comma
// that parts it from the field before (or alone, for an object's first field); or as a
// document laid it out, white space included: up to sixteen bytes as two words, with masks
// over the bytes the token holds.
struct FieldToken {
    uint64_t low = 0;
    uint64_t high = 0;
    uint64_t lowMask = 0;
    uint64_t highMask = 0;
    std::size_t size = 0;  // 0 for a key too long to fit
};

// A token of the bytes as they stand (an empty one, which matches nothing, for more than fit).
constexpr FieldToken makeToken(std::string_view bytes) {
    FieldToken token;
    const std::size_t size = bytes.size();
    if (size > 16) return token;
    for (std::size_t i = 0; i < size; ++i) {
        const uint64_t byte = uint64_t{static_cast<unsigned char>(bytes[i])} << (8 * (i % 8));
        const uint64_t mask = uint64_t{0xFF} << (8 * (i % 8));
        if (i < 8) {
            token.low |= byte;
            token.lowMask |= mask;
        } else {
            token.high |= byte;
            token.highMask |= mask;
        }
    }
    token.size = size;
    return token;
}

constexpr FieldToken makeFieldToken(std::string_view key, bool afterComma) {
    std::array<char, 16> bytes{};
    std::size_t size = 0;
    if (key.size() + 4 > bytes.size()) return {};
    if (afterComma) bytes[size++] = ',';
    bytes[size++] = '"';
    for (const char c : key) bytes[size++] = c;
    bytes[size++] = '"';
    bytes[size++] = ':';
    return makeToken(std::string_view(bytes.data(), size));
}

// The 16 bytes at `at` as two words, zeros past the `available` ones: a token holds no
// zero byte, so the zeros match none.
[[gnu::always_inline]] inline void sixteenBytesAt(const char* at, std::size_t available, uint64_t& low,
                                                 uint64_t& high) {
    if (available >= 16) {
        std::memcpy(&low, at, 8);
        std::memcpy(&high, at + 8, 8);
    } else {
        std::array<char, 16> tail{};
        std::memcpy(tail.data(), at, available);
        std::memcpy(&low, tail.data(), 8);
        std::memcpy(&high, tail.data() + 8, 8);
    }
}

// Whether the `available` bytes at `at` open with `token`.
[[gnu::always_inline]] inline bool tokenAt(const char* at, std::size_t available, const FieldToken& token) {
    uint64_t low;
    uint64_t high;
    sixteenBytesAt(at, available, low, high);
    return token.size != 0 && (((low ^ token.low) & token.lowMask) | ((high ^ token.high) & token.highMask)) == 0;
}

// A field's token as a document laid it out, when its white space makes it longer than a
// field token holds: an indented document's comma, line break and indent come before the
// key. Up to 24 bytes: the first sixteen as a field token, the rest as a third word.
struct LaidOutToken {
    FieldToken head;
    uint64_t tail = 0;
    uint64_t tailMask = 0;
    std::size_t size = 0;  // 0 for a run too long to fit
};

inline LaidOutToken makeLaidOutToken(std::string_view bytes) {
    LaidOutToken token;
    const std::size_t size = bytes.size();
    if (size > 24) return token;
    token.head = makeToken(bytes.substr(0, 16));
    for (std::size_t i = 16; i < size; ++i) {
        token.tail |= uint64_t{static_cast<unsigned char>(bytes[i])} << (8 * (i - 16));
        token.tailMask |= uint64_t{0xFF} << (8 * (i - 16));
    }
    token.size = size;
    return token;
}

// The third word is read only for a token that needs it, so a field's short token costs
// what a field token does (the branch goes the same way for the field every object).
[[gnu::always_inline]] inline bool tokenAt(const char* at, std::size_t available, const LaidOutToken& token) {
    const FieldToken& head = token.head;
    uint64_t low;
    uint64_t high;
    sixteenBytesAt(at, available, low, high);
    if (token.size == 0 || (((low ^ head.low) & head.lowMask) | ((high ^ head.high) & head.highMask)) != 0)
        return false;
    if (token.size <= 16) return true;
    // The head matched sixteen bytes of the document.
    uint64_t tail = 0;
    std::memcpy(&tail, at + 16, available >= 24 ? 8 : available - 16);
    return ((tail ^ token.tail) & token.tailMask) == 0;
}

// Cursor over one document. Positions in failure texts are the bytes
// consumed so far on the current line.
class Reader {
public:
    explicit Reader(std::string_view document) : doc_(document) {}

    // Next non-whitespace byte without consuming it; -1 at the end.
    // The next byte after white space, or -1 at the end. Inline: a token is read after
    // every peek, and a compact document has no white space to skip.
    [[gnu::always_inline]] int peek() {
        if (pos_ < doc_.size()) {
            // Every byte above the space is no white space; the rest is sorted out past here.
            const auto c = static_cast<unsigned char>(doc_[pos_]);
            if (c > ' ') return c;
        }
        return peekPastWhitespace();
    }
    void eat() { ++pos_; }
    std::size_t position() const { return pos_; }
    // What is not consumed yet, for a caller's own scan of a well-known
    // form; skip(n) then consumes the n bytes it took.
    std::string_view rest() const { return {doc_.data() + pos_, doc_.size() - pos_}; }
    void skip(std::size_t count) { pos_ += count; }

    [[noreturn]] void errorHere(std::string_view description) const;  // after what was consumed
    [[noreturn]] void errorPeek(std::string_view description) const;  // including the peeked byte
    [[noreturn]] void invalidType(std::string_view expected);         // names the value found here
    [[noreturn]] void invalidValue(const Number& found, std::string_view expected) const;
    [[noreturn]] void invalidTypeFound(std::string_view found, std::string_view expected) const;

    Number parseNumber();                          // at '-' or a digit
    void parseString(std::string& out);            // at '"'
    std::string_view parseKey(std::string& scratch);  // at '"'; view into the document or scratch
    // Room for a key read out of its escapes, shared by every object of the document: a
    // record looks its key up before it reads the value, so no two keys need it at once.
    std::string& keyScratch() { return keyScratch_; }
    void parseIdent(std::string_view rest);        // the rest of null, true or false
    void skipValue();                              // any value, without a depth limit
    RawValue captureValue();

    // The structural calls below settle the compact form inline (no white space, the next
    // token right there) and leave everything else, errors included, to one general path.
    // Always inlined: in a unity batch the compiler's growth limits otherwise leave them calls.
    // At '[' or '{', before eating it.
    [[gnu::always_inline]] void enterNested() {
        if (--remainingDepth_ == 0) failRecursionLimit();
    }
    void leaveNested() { ++remainingDepth_; }
    // Elements the last array of Element at this depth held (0 when none): arrays side by
    // side (the levels of one bar, then of the next) mostly hold as many, so reserving that
    // spares the growth. Reserved room stays within what the array before really held.
    template <class Element>
    std::size_t lastArrayCount() const {
        const ArrayCount& last = arrayCounts_[static_cast<std::size_t>(remainingDepth_) % arrayCounts_.size()];
        return last.kind == &kArrayKind<Element> && last.depth == remainingDepth_ ? last.count : 0;
    }
    template <class Element>
    void noteArrayCount(std::size_t count) {
        arrayCounts_[static_cast<std::size_t>(remainingDepth_) % arrayCounts_.size()] = {&kArrayKind<Element>,
                                                                                         remainingDepth_, count};
    }
    [[gnu::always_inline]] bool hasNextElement(bool& first) { return hasNextElement(first, elementSpace_); }
    // The same, with the white space after an element's comma guessed as `space` last held.
    // With `laidOut`, the comma, white space and '{' found before an element on this road are
    // kept there, for passToken to take before the next in one compare.
    [[gnu::always_inline]] bool hasNextElement(bool& first, detail::WhitespaceGuess& space,
                                               LaidOutToken* laidOut = nullptr) {
        const std::size_t start = pos_;
        if (pos_ + 1 < doc_.size()) {
            const char c = doc_[pos_];
            if (c == ']') return false;
            if (first && !isSpace(c)) {
                first = false;
                return true;
            }
            const char next = doc_[pos_ + 1];
            if (!first && c == ',' && next != ']' && !isSpace(next)) {
                ++pos_;
                return true;
            }
        }
        // The same answers past white space, placed where the general path places them.
        const std::size_t at = pastWhitespace(pos_);
        if (at < doc_.size()) {
            const char c = doc_[at];
            if (c == ']') {
                pos_ = at;
                return false;
            }
            if (first) {
                pos_ = at;
                first = false;
                return true;
            }
            if (c == ',') {
                const std::size_t value = pastWhitespace(space, at + 1);
                if (value < doc_.size() && doc_[value] != ']') {
                    pos_ = value;
                    if (laidOut) *laidOut = tokenUpTo(start, '{');
                    return true;
                }
            }
        }
        return hasNextElementSlow(first);
    }
    [[gnu::always_inline]] bool hasNextKey(bool& first) { return hasNextKey(first, keySpace_); }
    // The same, with the white space before the key or the object's end guessed as `space`
    // last held.
    [[gnu::always_inline]] bool hasNextKey(bool& first, detail::WhitespaceGuess& space) {
        if (pos_ + 1 < doc_.size()) {
            const char c = doc_[pos_];
            if (c == '}') return false;
            if (first && c == '"') {
                first = false;
                return true;
            }
            if (!first && c == ',' && doc_[pos_ + 1] == '"') {
                ++pos_;
                return true;
            }
        }
        const std::size_t at = pastWhitespace(space, pos_);
        if (at < doc_.size()) {
            const char c = doc_[at];
            if (c == '}') {
                pos_ = at;
                return false;
            }
            if (first && c == '"') {
                pos_ = at;
                first = false;
                return true;
            }
            if (!first && c == ',') {
                const std::size_t key = pastWhitespace(at + 1);
                if (key < doc_.size() && doc_[key] == '"') {
                    pos_ = key;
                    return true;
                }
            }
        }
        return hasNextKeySlow(first);
    }
    // At '"': consumes the key when it is exactly `key` (which holds no quote, backslash or
    // control byte), as parseKey would; otherwise consumes nothing.
    [[gnu::always_inline]] bool consumeKey(std::string_view key) {
        const std::size_t close = pos_ + 1 + key.size();
        if (close >= doc_.size() || doc_[close] != '"') return false;
        if (std::memcmp(doc_.data() + pos_ + 1, key.data(), key.size()) != 0) return false;
        pos_ = close + 1;
        return true;
    }
    // At the end of a field's value, or just inside an object's '{': consumes the next field's
    // comma, key and colon when the document holds exactly `token` there, as hasNextKey,
    // consumeKey and parseColon would one after the other; otherwise consumes nothing.
    [[gnu::always_inline]] bool consumeToken(const FieldToken& token) {
        if (!tokenAt(doc_.data() + pos_, doc_.size() - pos_, token)) return false;
        pos_ += token.size;
        return true;
    }
    // The same with white space around the comma (when not `first`), the key and its colon
    // still together: `bare` is the key's token without a comma.
    [[gnu::always_inline]] bool consumeSpacedToken(const FieldToken& bare, bool first) {
        std::size_t at = pastWhitespace(pos_);
        if (!first) {
            if (at >= doc_.size() || doc_[at] != ',') return false;
            at = pastWhitespace(at + 1);
        }
        if (!tokenAt(doc_.data() + at, doc_.size() - at, bare)) return false;
        pos_ = at + bare.size;
        return true;
    }
    // After an element: consumes the comma when the next element follows it straight away, as
    // hasNextElement would.
    [[gnu::always_inline]] bool passCompactComma() {
        if (pos_ + 1 >= doc_.size() || doc_[pos_] != ',') return false;
        const auto next = static_cast<unsigned char>(doc_[pos_ + 1]);
        if (next <= ' ' || next == ']') return false;
        ++pos_;
        return true;
    }
    // Whether the next byte, white space not skipped, is `c`.
    [[gnu::always_inline]] bool at(char c) const { return pos_ < doc_.size() && doc_[pos_] == c; }
    // At the end of a value: consumes `token` when the document holds exactly its bytes here
    // (the white space before an object's '}', or the comma and white space before the next
    // element's '{', bracket included), which the structural calls would have read to the
    // same place; otherwise consumes nothing.
    [[gnu::always_inline]] bool passToken(const LaidOutToken& token) {
        if (!tokenAt(doc_.data() + pos_, doc_.size() - pos_, token)) return false;
        pos_ += token.size;
        return true;
    }
    // The bytes from `start` to the position's byte when that is `bracket`, as a token for
    // passToken; an empty one, which matches nothing, otherwise or for a run too long.
    LaidOutToken tokenUpTo(std::size_t start, char bracket) const {
        if (pos_ >= doc_.size() || doc_[pos_] != bracket) return {};
        return makeLaidOutToken(doc_.substr(start, pos_ + 1 - start));
    }
    // Gives back the colon consumeToken took, for a failure placed after the key.
    void unreadColon() { --pos_; }
    [[gnu::always_inline]] void parseColon() {
        if (pos_ < doc_.size() && doc_[pos_] == ':') {
            ++pos_;
            return;
        }
        parseColonSlow();
    }
    [[gnu::always_inline]] void endSeq() {
        if (pos_ < doc_.size() && doc_[pos_] == ']') {
            ++pos_;
            return;
        }
        const std::size_t at = pastWhitespace(pos_);
        if (at < doc_.size() && doc_[at] == ']') {
            pos_ = at + 1;
            return;
        }
        endSeqSlow();
    }
    [[gnu::always_inline]] void endMap() {
        if (pos_ < doc_.size() && doc_[pos_] == '}') {
            ++pos_;
            return;
        }
        const std::size_t at = pastWhitespace(pos_);
        if (at < doc_.size() && doc_[at] == '}') {
            pos_ = at + 1;
            return;
        }
        endMapSlow();
    }
    void finish();                                 // only whitespace may follow the root

private:
    static bool isSpace(char c) { return detail::jsonIsWhitespace(c); }
    [[gnu::always_inline]] std::size_t pastWhitespace(std::size_t at) const {
        const char* begin = doc_.data();
        return static_cast<std::size_t>(detail::jsonSkipWhitespace(begin + at, begin + doc_.size()) - begin);
    }
    [[gnu::always_inline]] std::size_t pastWhitespace(detail::WhitespaceGuess& guess, std::size_t at) {
        const char* begin = doc_.data();
        return static_cast<std::size_t>(guess.skip(begin + at, begin + doc_.size()) - begin);
    }
    int peekPastWhitespace();
    // A string read for its text takes a raw control byte before failing; one skipped stops
    // in front of it.
    enum class StringUse : uint8_t { Read, Skip };
    std::string_view scanString(std::string& scratch, StringUse use);
    void walkValue(StringUse use);
    [[noreturn]] void failRecursionLimit() const;
    bool hasNextElementSlow(bool& first);
    bool hasNextKeySlow(bool& first);
    void parseColonSlow();
    void endSeqSlow();
    void endMapSlow();

    std::string_view doc_;
    std::size_t pos_ = 0;
    // The white space after an element's comma and where the next key or the object's end
    // is looked for, as the document laid out the last ones.
    std::string keyScratch_;
    detail::WhitespaceGuess elementSpace_;
    detail::WhitespaceGuess keySpace_;
    int remainingDepth_ = 128;
    template <class Element>
    static constexpr char kArrayKind = 0;  // its address names Element
    struct ArrayCount {
        const void* kind = nullptr;
        int depth = 0;
        std::size_t count = 0;
    };
    std::array<ArrayCount, 8> arrayCounts_{};
};

// Every form of a number but the short one, errors included, from the start of the value.
void readNumberSlow(Reader& r, double& out);
void readNumberSlow(Reader& r, int64_t& out);
void readNumberSlow(Reader& r, uint32_t& out);
void readNumberSlow(Reader& r, int32_t& out);

// A number in the short form at the start of `text` read into `out`: the bytes it took, or 0,
// `out` untouched, for anything else (signs, fractions or bounds an integer does not take,
// other forms, errors), which the general path then reads from the start.
[[gnu::always_inline]] inline std::size_t readShortNumber(std::string_view text, double& out) {
    detail::JsonShortNumber quick;
    if (!detail::jsonScanShortNumber(text, quick)) return 0;
    // A whole number (a volume, a count) converts exactly without the division.
    if (quick.fractionCount == 0) {
        const double magnitude = static_cast<double>(quick.digits);
        out = quick.negative ? -magnitude : magnitude;
    } else {
        out = quick.value();
    }
    return quick.length;
}

// A plain count or time in range.
template <class Int>
[[gnu::always_inline]] inline std::size_t readShortNumber(std::string_view text, Int& out) {
    detail::JsonShortNumber quick;
    if (!detail::jsonScanShortNumber(text, quick) || quick.hasFraction || quick.negative ||
        quick.digits > static_cast<uint64_t>(std::numeric_limits<Int>::max()))
        return 0;
    out = static_cast<Int>(quick.digits);
    return quick.length;
}

template <class T>
concept ShortNumberKind =
    std::same_as<T, double> || std::same_as<T, int64_t> || std::same_as<T, uint32_t> || std::same_as<T, int32_t>;

// Numbers in the short form are read inline, in the record readers' own loops.
template <ShortNumberKind Number>
[[gnu::always_inline]] inline void readShortOrSlow(Reader& r, Number& out) {
    r.peek();
    if (const std::size_t used = readShortNumber(r.rest(), out)) {
        r.skip(used);
        return;
    }
    readNumberSlow(r, out);
}

[[gnu::always_inline]] inline void readInto(Reader& r, double& out) { readShortOrSlow(r, out); }
[[gnu::always_inline]] inline void readInto(Reader& r, int64_t& out) { readShortOrSlow(r, out); }
[[gnu::always_inline]] inline void readInto(Reader& r, uint32_t& out) { readShortOrSlow(r, out); }
[[gnu::always_inline]] inline void readInto(Reader& r, int32_t& out) { readShortOrSlow(r, out); }
void readInto(Reader& r, std::string& out);
void readInto(Reader& r, bool& out);
void readInto(Reader& r, RawValue& out);

template <class T>
void readInto(Reader& r, std::optional<T>& out);
template <class T>
void readInto(Reader& r, std::vector<T>& out);
template <class T>
void readInto(Reader& r, std::map<std::string, std::vector<T>>& out);
template <JsonRecord T>
void readInto(Reader& r, T& out);

namespace detail {

// The order keys come in, learned from the objects of one array as they are read: for
// each field, and for the start of an object, the field that followed it last time.
// Writers keep one order (declared, sorted or their own), so the next key is tried first
// on the document's bytes, before it is read out and looked up.
template <JsonRecord T>
class KeyOrder {
public:
    static constexpr std::size_t kFields = std::tuple_size_v<decltype(T::jsonFields())>;
    static constexpr std::size_t kStart = kFields;  // also "no field"

    std::size_t after(std::size_t field) const { return next_[field]; }
    void learn(std::size_t field, std::size_t follower) {
        if (next_[field] == follower) return;
        next_[field] = static_cast<uint8_t>(follower);
        declaredOrder_ = next_[kStart] == 0;
        for (std::size_t i = 0; i + 1 < kFields; ++i) declaredOrder_ = declaredOrder_ && next_[i] == i + 1;
    }
    // Whether the objects so far came in declared order (whatever follows the last field).
    bool inDeclaredOrder() const { return declaredOrder_; }

    // The white space before an object's next key or its end, and after the comma that
    // parts it from the next object in an array.
    WhitespaceGuess beforeKey;
    WhitespaceGuess afterElementComma;
    // The same runs whole, bracket included, for passToken: an object's end after its last
    // field, and the comma and white space before the next object's '{'.
    LaidOutToken objectEnd;
    LaidOutToken nextElement;
    // A field's token as the objects lay it out with white space (around the comma, after
    // the colon), learned the same way: for an object's first field and for every later one.
    std::array<std::array<LaidOutToken, kFields>, 2> laidOut{};

private:
    // Declared order until an object says otherwise.
    static constexpr std::array<uint8_t, kFields + 1> declared() {
        std::array<uint8_t, kFields + 1> next{};
        for (std::size_t i = 0; i < kFields; ++i) next[i] = static_cast<uint8_t>(i + 1);
        next[kStart] = 0;
        return next;
    }
    std::array<uint8_t, kFields + 1> next_ = declared();
    bool declaredOrder_ = true;
};

template <JsonRecord T>
void readRecord(Reader& r, T& out, KeyOrder<T>& order, bool opened = false);

}  // namespace detail

template <class T>
void readInto(Reader& r, std::optional<T>& out) {
    if (r.peek() == 'n') {
        r.eat();
        r.parseIdent("ull");
        out.reset();
        return;
    }
    out.emplace();
    readInto(r, *out);
}

template <class T>
void readInto(Reader& r, std::vector<T>& out) {
    if (r.peek() != '[') r.invalidType("a sequence");
    r.enterNested();
    r.eat();
    out.clear();
    out.reserve(r.lastArrayCount<T>());
    bool first = true;
    if constexpr (JsonRecord<T>) {
        // What the arrays of T before held (the order, the layout) is the first guess here:
        // a bar's levels are laid out as the bar before's were. Only a guess, checked on use,
        // so arrays of T inside one another may share it. Read from a copy on the stack: each
        // token is then one load away, not an address in the thread's storage worked out again
        // (as position-independent code does) between every two fields.
        static thread_local detail::KeyOrder<T> learned;
        detail::KeyOrder<T> order = learned;
        while (true) {
            // A compact comma; else the comma, white space and '{' the element before stood
            // behind, opening the object in one compare; else the general path, which learns them.
            bool opened = false;
            if (first || !r.passCompactComma()) {
                opened = !first && r.passToken(order.nextElement);
                if (!opened && !r.hasNextElement(first, order.afterElementComma, &order.nextElement)) break;
            }
            detail::readRecord(r, out.emplace_back(), order, opened);
        }
        learned = order;
    } else {
        while (r.hasNextElement(first)) readInto(r, out.emplace_back());
    }
    r.noteArrayCount<T>(out.size());
    r.endSeq();
    r.leaveNested();
}

template <class T>
void readInto(Reader& r, std::map<std::string, std::vector<T>>& out) {
    if (r.peek() != '{') r.invalidType("a map");
    r.enterNested();
    r.eat();
    out.clear();
    bool first = true;
    std::string key;
    while (r.hasNextKey(first)) {
        r.parseString(key);
        r.parseColon();
        readInto(r, out[key]);
    }
    r.endMap();
    r.leaveNested();
}

namespace detail {

std::string lengthText(std::string_view recordName, std::size_t fieldCount);
[[noreturn]] void failMissingField(Reader& r, std::string_view key);
[[noreturn]] void failDuplicateField(Reader& r, std::string_view key);
[[noreturn]] void failInvalidLength(Reader& r, std::size_t index, std::string_view recordName, std::size_t fieldCount);

template <JsonRecord T>
void readRecordArray(Reader& r, T& out) {
    constexpr auto fields = T::jsonFields();
    constexpr std::size_t n = std::tuple_size_v<decltype(fields)>;
    bool first = true;
    bool ended = false;
    std::size_t index = 0;
    auto readOne = [&](const auto& spec) {
        if (!ended && r.hasNextElement(first)) {
            readInto(r, out.*(spec.member));
        } else {
            ended = true;
            if (spec.needsPosition) {
                r.eat();  // the closing bracket counts as read
                failInvalidLength(r, index, T::kJsonName, n);
            }
        }
        ++index;
    };
    std::apply([&](const auto&... spec) { (readOne(spec), ...); }, fields);
}

// Calls fn with the field spec at a run-time index; false when there is none.
template <class Fields, class Fn>
[[gnu::always_inline]] inline bool withField(const Fields& fields, std::size_t index, Fn&& fn) {
    return [&]<std::size_t... I>(std::index_sequence<I...>) __attribute__((always_inline)) {
        bool result = false;
        (void)((index == I && (result = fn(std::get<I>(fields)), true)) || ...);
        return result;
    }(std::make_index_sequence<std::tuple_size_v<Fields>>{});
}

// Index of the first field named `key`, or the field count.
template <class Fields>
std::size_t fieldIndex(const Fields& fields, std::string_view key) {
    return std::apply(
        [&](const auto&... spec) {
            std::size_t index = 0;
            (void)((spec.key != key && (++index, true)) && ...);
            return index;
        },
        fields);
}

// Every key is matched on the document's raw bytes when it comes in order, so no key may
// hold what a document escapes; and each is declared once.
template <class Fields>
constexpr bool keysArePlainAndDistinct(const Fields& fields) {
    return std::apply(
        [](const auto&... spec) {
            const std::array<std::string_view, sizeof...(spec)> keys{spec.key...};
            for (std::size_t i = 0; i < keys.size(); ++i) {
                for (const char c : keys[i])
                    if (c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20) return false;
                for (std::size_t j = i + 1; j < keys.size(); ++j)
                    if (keys[i] == keys[j]) return false;
            }
            return true;
        },
        fields);
}

// Each field's token, for an object's first field and for every later one.
template <class Fields>
constexpr auto fieldTokens(const Fields& fields) {
    return std::apply(
        [](const auto&... spec) {
            return std::array<std::array<FieldToken, sizeof...(spec)>, 2>{
                std::array<FieldToken, sizeof...(spec)>{makeFieldToken(spec.key, false)...},
                std::array<FieldToken, sizeof...(spec)>{makeFieldToken(spec.key, true)...}};
        },
        fields);
}

template <class Fields>
constexpr uint64_t requiredFields(const Fields& fields) {
    return std::apply(
        [](const auto&... spec) {
            uint64_t mask = 0;
            std::size_t index = 0;
            ((mask |= spec.isRequired ? uint64_t{1} << index : 0, ++index), ...);
            return mask;
        },
        fields);
}

// The field whose key's token is `bare` at `at` with white space around its comma (when
// `afterComma`; after the '{' otherwise) and after its colon: where its value starts, with
// the token as laid out here kept in `laidOut`; nullptr, nothing kept, when it is not there.
const char* learnLaidOutToken(const char* at, const char* end, const FieldToken& bare, bool afterComma,
                              LaidOutToken& laidOut);

// Calls fn with std::integral_constant<std::size_t, I> for a run-time index below Count.
template <std::size_t Count, class Fn>
[[gnu::always_inline]] inline bool withFieldIndex(std::size_t index, Fn&& fn) {
    return [&]<std::size_t... I>(std::index_sequence<I...>) __attribute__((always_inline)) {
        bool result = false;
        (void)((index == I && (result = fn(std::integral_constant<std::size_t, I>{}), true)) || ...);
        return result;
    }(std::make_index_sequence<Count>{});
}

// The fields that come in the order learned, each a number in the short form, read on a
// cursor of its own: the position stays in a register from one field to the next instead of
// going through the reader, and each field's token is a constant of the code. White space may
// stand around the comma and after the colon, as encoders lay documents out. Stops, consuming
// nothing of it, at the first field that is not so (white space inside the token, another
// kind of value, another key, a field seen already, the object's end), which the general path
// then reads as it would have.
template <JsonRecord T>
[[gnu::always_inline]] inline void readCompactFields(Reader& r, T& out, KeyOrder<T>& order, uint64_t& seen,
                                                     bool& first, std::size_t& previous, bool& closed) {
    static constexpr auto fields = T::jsonFields();
    constexpr std::size_t n = std::tuple_size_v<decltype(fields)>;
    [[maybe_unused]] static constexpr auto tokens = fieldTokens(fields);
    const std::string_view rest = r.rest();
    const char* const start = rest.data();
    const char* const end = start + rest.size();
    const char* at = start;
    // Field I: its token (the first field's has no comma) and its value. `known` on the
    // declared road below: the field is unseen and the order holds it already.
    auto readField = [&](auto index, auto isFirst, auto known) __attribute__((always_inline)) {
        constexpr std::size_t I = decltype(index)::value;
        constexpr bool afterComma = !decltype(isFirst)::value;
        constexpr FieldToken token = tokens[afterComma ? 1 : 0][I];
        using Member = std::remove_cvref_t<decltype(out.*(std::get<I>(fields).member))>;
        if constexpr (token.size == 0 || !ShortNumberKind<Member>) {
            return false;
        } else {
            constexpr uint64_t bit = uint64_t{1} << I;
            if (!decltype(known)::value && (seen & bit)) return false;
            const std::size_t available = static_cast<std::size_t>(end - at);
            LaidOutToken& laidOut = order.laidOut[afterComma ? 1 : 0][I];
            const char* value = at + token.size;
            // The token the objects before laid out with white space, when they did; else
            // the compact token, with no white space after its colon; else the token part
            // by part, learned.
            if (tokenAt(at, available, laidOut)) {
                value = at + laidOut.size;
            } else if (!tokenAt(at, available, token) || value == end ||
                       static_cast<unsigned char>(*value) <= ' ') {
                value = learnLaidOutToken(at, end, tokens[0][I], afterComma, laidOut);
                if (!value) return false;
            }
            const std::size_t length = readShortNumber(
                std::string_view(value, static_cast<std::size_t>(end - value)), out.*(std::get<I>(fields).member));
            if (length == 0) return false;
            at = value + length;
            seen |= bit;
            if constexpr (!decltype(known)::value) order.learn(previous, I);
            previous = I;
            return true;
        }
    };
    // Declared order from the object's start: the fields one after the other, no index looked
    // up, nothing to learn. The steps below would read no more: they would try again the
    // field this stopped at, or, past the last, only fields seen.
    if (first && previous == KeyOrder<T>::kStart && order.inDeclaredOrder()) {
        const std::size_t done = [&]<std::size_t... I>(std::index_sequence<I...>) __attribute__((always_inline)) {
            std::size_t count = 0;
            (void)((readField(std::integral_constant<std::size_t, I>{}, std::bool_constant<I == 0>{},
                              std::true_type{}) &&
                    ++count) &&
                   ...);
            return count;
        }(std::make_index_sequence<n>{});
        if (done == 0) return;
        first = false;
        // Every field read: the object's end as the objects before laid it out, on this cursor,
        // so the position need not go back through the reader first.
        if (done == n && tokenAt(at, static_cast<std::size_t>(end - at), order.objectEnd)) {
            at += order.objectEnd.size;
            closed = true;
        }
        r.skip(static_cast<std::size_t>(at - start));
        return;
    }
    auto step = [&](auto isFirst) __attribute__((always_inline)) {
        return withFieldIndex<n>(order.after(previous), [&](auto index) __attribute__((always_inline)) {
            return readField(index, isFirst, std::false_type{});
        });
    };
    if (first) {
        if (!step(std::true_type{})) return;
        first = false;
    }
    while (step(std::false_type{})) {
    }
    r.skip(static_cast<std::size_t>(at - start));
}

template <JsonRecord T>
[[gnu::always_inline]] inline void readRecordObject(Reader& r, T& out, KeyOrder<T>& order) {
    constexpr auto fields = T::jsonFields();
    constexpr std::size_t n = std::tuple_size_v<decltype(fields)>;
    static_assert(n <= 64, "a record reads at most 64 fields");
    static_assert(keysArePlainAndDistinct(fields), "a record names each key once, in plain bytes");
    static constexpr auto tokens = fieldTokens(fields);
    uint64_t seen = 0;
    bool first = true;
    std::size_t previous = KeyOrder<T>::kStart;
    bool closed = false;  // the object's '}' read already
    // The lambdas are always inlined: as calls (a unity batch leaves a record's many fields
    // so) each key's comparison is a call to memcmp of a length known only at run time.
    while (true) {
        readCompactFields(r, out, order, seen, first, previous, closed);
        if (closed) break;
        const std::size_t expected = order.after(previous);
        std::size_t index = expected;
        // The field that came next last time, comma, key and colon together in one compare;
        // then the same one on its own, past white space; then any key, looked up.
        const bool tokenRead = expected < n && (r.consumeToken(tokens[first ? 0 : 1][expected]) ||
                                                r.consumeSpacedToken(tokens[0][expected], first));
        if (tokenRead) {
            first = false;
        } else {
            // Where the order says the object ends: its '}' straight away, or its white space
            // and '}' in one compare as the objects before ended; each kept for the next object.
            if (expected == n && r.at('}')) {
                if (order.objectEnd.size != 1) order.objectEnd = makeLaidOutToken("}");
                break;
            }
            if (expected == n && r.passToken(order.objectEnd)) {
                closed = true;
                break;
            }
            const std::size_t before = r.position();
            if (!r.hasNextKey(first, order.beforeKey)) {
                if (expected == n) order.objectEnd = r.tokenUpTo(before, '}');
                break;
            }
            const bool inOrder = withField(fields, expected, [&](const auto& spec) __attribute__((always_inline)) {
                return r.consumeKey(spec.key);
            });
            if (!inOrder) index = fieldIndex(fields, r.parseKey(r.keyScratch()));
            if (index == n) {
                r.parseColon();
                r.skipValue();
                continue;
            }
        }
        withField(fields, index, [&](const auto& spec) __attribute__((always_inline)) {
            if (seen & (uint64_t{1} << index)) {
                if (tokenRead) r.unreadColon();
                failDuplicateField(r, spec.key);
            }
            seen |= uint64_t{1} << index;
            if (!tokenRead) r.parseColon();
            readInto(r, out.*(spec.member));
            return true;
        });
        order.learn(previous, index);
        previous = index;
    }
    if (!closed) r.endMap();
    constexpr uint64_t required = requiredFields(fields);
    if ((seen & required) == required) return;
    std::size_t index = 0;
    auto checkPresent = [&](const auto& spec) {
        if (spec.isRequired && !(seen & (uint64_t{1} << index))) failMissingField(r, spec.key);
        ++index;
    };
    std::apply([&](const auto&... spec) { (checkPresent(spec), ...); }, fields);
}

template <JsonRecord T>
[[gnu::always_inline]] inline void readRecord(Reader& r, T& out, KeyOrder<T>& order, bool opened) {
    // `opened`: the '{' consumed already, where an object of the same array passed this depth.
    const int c = opened ? '{' : r.peek();
    if (c == '[') {
        r.enterNested();
        r.eat();
        readRecordArray(r, out);
        r.endSeq();
        r.leaveNested();
    } else if (c == '{') {
        r.enterNested();
        if (!opened) r.eat();
        readRecordObject(r, out, order);
        r.leaveNested();
    } else {
        r.invalidType(std::string("struct ") + std::string(T::kJsonName));
    }
}

}  // namespace detail

template <JsonRecord T>
void readInto(Reader& r, T& out) {
    detail::KeyOrder<T> order;
    detail::readRecord(r, out, order);
}

// Reads one document as T; throws ReadError with the reader's text.
template <class T>
T read(std::string_view document) {
    Reader r(document);
    T value{};
    readInto(r, value);
    r.finish();
    return value;
}

}  // namespace veltrane::json
