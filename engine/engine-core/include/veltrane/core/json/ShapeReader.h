// A second road through a document, for records whose documents a writer lays out the same
// way object after object (a chart's bars and their footprint levels): the keys in the order
// the record declares them, each field's value a short number or a plain string, and the
// white space between two values the same bytes as in the object before. Those bytes, learned
// from the first objects, are then passed in one compare of up to 32 bytes (between two
// elements of an array, the one's '}' through the next one's first key), and each number
// is read with the reader's own word scan, on a cursor held in a register.
//
// The road reads no document differently from the general reader: it takes only what it can
// read exactly as that reader would, and gives up, with nothing to report, at the first byte
// that is not so (another key order, an unknown or repeated key, an escape, a number of
// another form, a truncated or malformed document). readShaped then reads the document again
// from its start with the general reader, which gives the records or the error.
//
// It reads the member types below; a record with any other keeps to the general reader.
#pragma once

#include "veltrane/core/json/Reader.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace veltrane::json {

namespace shape {

// The bytes one place of a document held between two values last time (a comma, white space,
// a key and its colon, a bracket), up to 32 of them.
class Span {
public:
    static constexpr std::size_t kMaxSize = 32;

    // Whether the document holds exactly these bytes at `at`.
    [[gnu::always_inline]] bool at(const char* at, const char* end) const {
        if (size_ == 0) return false;
        if (static_cast<std::size_t>(end - at) < kMaxSize)
            return static_cast<std::size_t>(end - at) >= size_ && std::memcmp(at, bytes_.data(), size_) == 0;
        // The span's size is the same object after object, so the branch is foreseen.
        uint64_t diff = (word(at, 0) ^ word(bytes_.data(), 0)) & masks_[0];
        if (size_ > 8) {
            diff |= (word(at, 1) ^ word(bytes_.data(), 1)) & masks_[1];
            if (size_ > 16) {
                diff |= (word(at, 2) ^ word(bytes_.data(), 2)) & masks_[2];
                diff |= (word(at, 3) ^ word(bytes_.data(), 3)) & masks_[3];
            }
        }
        return diff == 0;
    }
    std::size_t size() const { return size_; }
    // Keeps [from, to) for the next compare; a run too long to keep is compared no more.
    void learn(const char* from, const char* to) {
        const auto size = static_cast<std::size_t>(to - from);
        if (size > kMaxSize) {
            size_ = 0;
            return;
        }
        bytes_.fill(0);
        std::memcpy(bytes_.data(), from, size);
        for (std::size_t i = 0; i < masks_.size(); ++i) {
            const std::size_t covered = size > 8 * i ? size - 8 * i : 0;
            masks_[i] = covered >= 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * covered)) - 1;
        }
        size_ = size;
    }

private:
    [[gnu::always_inline]] static uint64_t word(const char* p, std::size_t index) {
        uint64_t value;
        std::memcpy(&value, p + 8 * index, 8);
        return value;
    }

    std::array<char, kMaxSize> bytes_{};
    std::array<uint64_t, 4> masks_{};
    std::size_t size_ = 0;
};

// The cursor over the document: the position and the end, kept in registers.
struct Cursor {
    const char* at;
    const char* end;
};

[[gnu::always_inline]] inline const char* pastWhitespace(const char* at, const char* end) {
    return detail::jsonSkipWhitespace(at, end);
}

// White space, then `c`, then white space: where the next token starts, or nullptr.
[[gnu::always_inline]] inline const char* pastByte(const char* at, const char* end, char c) {
    at = pastWhitespace(at, end);
    if (at == end || *at != c) return nullptr;
    return pastWhitespace(at + 1, end);
}

// `"key"`, white space, ':' and white space at `at`: where the value starts, or nullptr.
inline const char* pastKey(const char* at, const char* end, std::string_view key) {
    if (static_cast<std::size_t>(end - at) < key.size() + 2 || at[0] != '"' || at[key.size() + 1] != '"' ||
        std::memcmp(at + 1, key.data(), key.size()) != 0)
        return nullptr;
    return pastByte(at + key.size() + 2, end, ':');
}

// Passes the bytes `span` learned, when the document holds them; else reads them the long
// way with `read` (the position past them, or nullptr) and learns them. False, nothing
// passed, when the document holds neither.
template <class Read>
[[gnu::always_inline]] inline bool pass(Cursor& c, Span& span, Read&& read) {
    if (span.at(c.at, c.end)) {
        c.at += span.size();
        return true;
    }
    const char* next = read(c.at, c.end);
    if (!next) return false;
    span.learn(c.at, next);
    c.at = next;
    return true;
}

enum class Passed : uint8_t { None, Read, Failed };

// The same for the bytes before a value, then the value, read by `value`: None, nothing
// passed, when the bytes are not there. The value must start right past them: a document
// with more white space there than the object before is read the long way.
template <class Read, class Value>
[[gnu::always_inline]] inline Passed passToValue(Cursor& c, Span& span, Read&& read, Value&& value) {
    const char* next = c.at + span.size();
    if (span.at(c.at, c.end) && next < c.end && static_cast<unsigned char>(*next) > ' ') {
        c.at = next;
    } else {
        next = read(c.at, c.end);
        if (!next) return Passed::None;
        if (next == c.end) return Passed::Failed;
        span.learn(c.at, next);
        c.at = next;
    }
    return value() ? Passed::Read : Passed::Failed;
}

template <class T>
concept ShortNumber = ShortNumberKind<T>;

template <class T>
inline constexpr bool kIsText = std::is_same_v<T, std::string> || std::is_same_v<T, std::optional<std::string>>;

template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};

template <class T>
constexpr bool readable();

template <class Owner, class Member>
Member memberType(Member Owner::*);

// Whether this road reads a value of type T.
template <class T>
constexpr bool readable() {
    if constexpr (ShortNumber<T> || kIsText<T>) {
        return true;
    } else if constexpr (IsVector<T>::value) {
        return JsonRecord<typename T::value_type> && readable<typename T::value_type>();
    } else if constexpr (JsonRecord<T>) {
        return std::apply([](const auto&... spec) { return (readable<decltype(memberType(spec.member))>() && ...); },
                          T::jsonFields());
    } else {
        return false;
    }
}

// What a value of type T learned of the document's layout (nothing, for a number or a text).
template <class T>
struct Layout {};

template <JsonRecord T>
struct FieldLayouts;

template <class T>
struct Layout<std::vector<T>> {
    Span open;       // '[' and white space, to the first element
    Span between;    // the element's '}', ',', the next one's '{' and first key, to its value
    Span next;       // white space, ',' and white space, to the next element
    Span close;      // white space and ']'
    Layout<T> element;
    std::size_t lastCount = 0;  // the array before held as many, mostly
};

template <JsonRecord T>
struct Layout<T> {
    static constexpr std::size_t kFields = std::tuple_size_v<decltype(T::jsonFields())>;
    // To field I's value: from the '{' as the object's first field, or from the value before.
    std::array<Span, kFields> first;
    std::array<Span, kFields> later;
    Span close;  // white space and '}'
    typename FieldLayouts<T>::type members;
};

template <JsonRecord T>
struct FieldLayouts {
    template <class Fields>
    static auto layouts(const Fields& fields) {
        return std::apply(
            [](const auto&... spec) { return std::tuple<Layout<decltype(memberType(spec.member))>...>{}; }, fields);
    }
    using type = decltype(layouts(T::jsonFields()));
};

template <JsonRecord T>
[[gnu::always_inline]] inline bool passClose(Cursor& c, Layout<T>& layout) {
    return pass(c, layout.close, [](const char* at, const char* end) -> const char* {
        at = pastWhitespace(at, end);
        return at != end && *at == '}' ? at + 1 : nullptr;
    });
}

// A string the general reader takes whole: no escape and no control byte. The bytes from
// 0x80 up are taken as they stand, as it takes them.
[[gnu::always_inline]] inline bool readText(Cursor& c, std::string& out) {
    if (*c.at != '"') return false;
    const char* begin = c.at + 1;
    for (const char* p = begin; p < c.end; ++p) {
        const auto byte = static_cast<unsigned char>(*p);
        if (byte == '"') {
            out.assign(begin, static_cast<std::size_t>(p - begin));
            c.at = p + 1;
            return true;
        }
        if (byte == '\\' || byte < 0x20) return false;
    }
    return false;
}

// The short form only, as the general reader reads it first; any other form is left to it.
template <ShortNumber Number>
[[gnu::always_inline]] inline bool readValue(Cursor& c, Number& out, Layout<Number>&) {
    // Most numbers lie within eight bytes and have no sign: read as the short-number scan
    // reads them first, without its checks for a sign and for the end of the text.
    if (detail::JsonShortNumber quick;
        detail::jsonScanWordNumber(c.at, static_cast<std::size_t>(c.end - c.at), false, quick)) [[likely]] {
        if constexpr (std::is_same_v<Number, double>) {
            out = quick.fractionCount == 0 ? static_cast<double>(quick.digits) : quick.value();
            c.at += quick.length;
            return true;
        } else if (!quick.hasFraction) {
            out = static_cast<Number>(quick.digits);  // seven digits at most: in range of every kind
            c.at += quick.length;
            return true;
        }
    }
    const std::size_t used = readShortNumber(std::string_view(c.at, static_cast<std::size_t>(c.end - c.at)), out);
    c.at += used;
    return used != 0;
}

[[gnu::always_inline]] inline bool readValue(Cursor& c, std::string& out, Layout<std::string>&) {
    return readText(c, out);
}

[[gnu::always_inline]] inline bool readValue(Cursor& c, std::optional<std::string>& out,
                                             Layout<std::optional<std::string>>&) {
    if (c.end - c.at >= 4 && std::memcmp(c.at, "null", 4) == 0) {
        out.reset();
        c.at += 4;
        return true;
    }
    return readText(c, out.emplace());
}

// `entered`: the cursor is at the first field's value already, its key passed; `leaveOpen`:
// the '}' is left to the caller (an array, which passes it with what follows in one compare).
template <JsonRecord T>
[[gnu::always_inline]] inline bool readValue(Cursor& c, T& out, Layout<T>& layout, bool entered = false,
                                             bool leaveOpen = false) {
    static constexpr auto fields = T::jsonFields();
    bool opened = false;  // a field read, so the next comes after a comma
    // Each field in declared order, present or, when not required, left out.
    const bool read = [&]<std::size_t... I>(std::index_sequence<I...>) __attribute__((always_inline)) {
        auto field = [&](auto index) __attribute__((always_inline)) {
            constexpr std::size_t F = decltype(index)::value;
            constexpr auto spec = std::get<F>(fields);
            constexpr std::string_view key = spec.key;
            auto value = [&]() __attribute__((always_inline)) {
                return readValue(c, out.*(spec.member), std::get<F>(layout.members));
            };
            if constexpr (F == 0) {
                if (entered) {
                    opened = true;
                    return value();
                }
            }
            // One call for both spans: each nesting's values are inlined once, not once a span.
            const Passed passed = passToValue(
                c, opened ? layout.later[F] : layout.first[F],
                [key, opened](const char* at, const char* end) -> const char* {
                    if (!opened) return *at == '{' ? pastKey(pastWhitespace(at + 1, end), end, key) : nullptr;
                    at = pastByte(at, end, ',');
                    return at ? pastKey(at, end, key) : nullptr;
                },
                value);
            if (passed == Passed::None) return !spec.isRequired;
            opened = true;
            return passed == Passed::Read;
        };
        return (field(std::integral_constant<std::size_t, I>{}) && ...);
    }(std::make_index_sequence<Layout<T>::kFields>{});
    // No field at all: an empty object, which the general reader takes with its defaults.
    if (!read || !opened) return false;
    return leaveOpen || passClose(c, layout);
}

template <class T>
[[gnu::always_inline]] inline bool readValue(Cursor& c, std::vector<T>& out, Layout<std::vector<T>>& layout) {
    out.clear();
    if (*c.at != '[') return false;
    if (const char* inside = pastWhitespace(c.at + 1, c.end); inside != c.end && *inside == ']') {
        c.at = inside + 1;
        return true;
    }
    // As many elements as the array before held are made in one go and read in place; a
    // call to grow the array per element kept the cursor in memory across it.
    out.resize(layout.lastCount);
    std::size_t count = 0;
    static constexpr std::string_view firstKey = std::get<0>(T::jsonFields()).key;
    // The first element past the '['; the next, mostly, past the element before's '}', the
    // comma, its own '{' and first key in one compare; else past the '}' and the comma apart.
    enum class Lead : uint8_t { Open, Between, Next };
    Lead lead = Lead::Open;
    auto element = [&]() __attribute__((always_inline)) {
        if (count == out.size()) [[unlikely]]
            out.emplace_back();
        return readValue(c, out[count++], layout.element, lead == Lead::Between, true);
    };
    // Every element through one call, so that each nesting's reading is inlined once.
    for (;;) {
        const Passed passed = passToValue(
            c, lead == Lead::Open ? layout.open : lead == Lead::Between ? layout.between : layout.next,
            [lead](const char* at, const char* end) -> const char* {
                if (lead == Lead::Open) return pastWhitespace(at + 1, end);
                if (lead == Lead::Next) return pastByte(at, end, ',');
                at = pastWhitespace(at, end);
                if (at == end || *at != '}') return nullptr;
                at = pastByte(at + 1, end, ',');
                if (!at || at == end || *at != '{') return nullptr;
                return pastKey(pastWhitespace(at + 1, end), end, firstKey);
            },
            element);
        if (passed == Passed::Read) {
            lead = Lead::Between;
            continue;
        }
        if (passed == Passed::Failed || lead == Lead::Open) return false;
        if (lead == Lead::Between) {
            // No next element that opens with its first key: the '}' on its own.
            if (!passClose(c, layout.element)) return false;
            lead = Lead::Next;
            continue;
        }
        // The document's last ']' may end it; the root's '}' must still follow then.
        if (!pass(c, layout.close, [](const char* at, const char* end) -> const char* {
                at = pastWhitespace(at, end);
                return at != end && *at == ']' ? at + 1 : nullptr;
            }))
            return false;
        break;
    }
    out.resize(count);
    layout.lastCount = count;
    return true;
}

}  // namespace shape

// The shape road alone: true with `out` read when it took the document whole; false, `out`
// in no state to use, when it gave up.
template <JsonRecord T>
bool readInShape(std::string_view document, T& out) {
    if constexpr (shape::readable<T>()) {
        shape::Layout<T> layout;
        const char* const end = document.data() + document.size();
        shape::Cursor cursor{shape::pastWhitespace(document.data(), end), end};
        return cursor.at != end && shape::readValue(cursor, out, layout) &&
               shape::pastWhitespace(cursor.at, end) == end;
    } else {
        return false;
    }
}

// Reads `document` as T on the shape road when it can (see the top of this file), else with
// the general reader: the same records either way, and the general reader's ReadError.
template <JsonRecord T>
T readShaped(std::string_view document) {
    T value{};
    if (readInShape(document, value)) return value;
    return read<T>(document);
}

}  // namespace veltrane::json
