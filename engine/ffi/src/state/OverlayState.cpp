/*
 * Keeps the overlay elements in one process-wide map and converts them to and from a JSON object
 * keyed by element. Reading goes through doubles and refuses values a float cannot hold; writing
 * uses the shortest digits that read back as the same float. Parsing builds a separate set that
 * replace then swaps in, so a document that fails halfway never shows in the map. The map's mutex
 * guards both the swap and the writing.
 */
#include "state/OverlayState.h"

#include "veltrane/core/json/Reader.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <tuple>

namespace veltrane::overlay {

namespace {

// One element as the reader sees it; narrowed to floats once read.
struct OverlayStateJson {
    double dx = 0.0;
    double dy = 0.0;
    bool hidden = false;
    static constexpr std::string_view kJsonName = "OverlayState";
    static constexpr auto jsonFields() {
        return std::tuple{json::field("dx", &OverlayStateJson::dx), json::field("dy", &OverlayStateJson::dy),
                          json::field("hidden", &OverlayStateJson::hidden)};
    }
};

// Doubles from half an ulp above the largest float round to an infinity.
constexpr double kFloatOverflow = static_cast<double>(std::numeric_limits<float>::max()) + 0x1p103;

float narrow(double value, std::string_view name, const std::string& key) {
    // The bound itself is refused too, because it lies halfway and ties round to infinity. Values
    // between the largest float and the bound round back to the largest float.
    if (std::fabs(value) >= kFloatOverflow) {
        throw OutOfRange("\"" + std::string(name) + "\" of element \"" + key + "\" is beyond the 32-bit float range");
    }
    return static_cast<float>(value);
}

void appendKey(std::string& out, std::string_view key) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    for (const char ch : key) {
        // Where char is signed, a UTF-8 byte above 0x7F would be negative without this cast, pass
        // the test for control bytes and index outside the hex table.
        const auto byte = static_cast<unsigned char>(ch);
        switch (byte) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case 0x08: out += "\\b"; break;
        case 0x09: out += "\\t"; break;
        case 0x0A: out += "\\n"; break;
        case 0x0C: out += "\\f"; break;
        case 0x0D: out += "\\r"; break;
        default:
            if (byte < 0x20) {
                out += "\\u00";
                out += kHex[byte >> 4];
                out += kHex[byte & 0x0F];
            } else {
                out += ch;
            }
        }
    }
    out += '"';
}

}  // namespace

void appendOverlayFloat(std::string& out, float value) {
    // JSON has no notation for infinity or NaN.
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    // Negative zero compares equal to zero, so the sign is asked for separately to keep it.
    if (value == 0.0f) {
        out += std::signbit(value) ? "-0.0" : "0.0";
        return;
    }
    // Shortest round-trip digits as d.ddde±x, then laid out by magnitude.
    char buf[32];
    // 1234.5 gives "1.2345e+03", which is taken apart into the digits 12345 and the exponent 3.
    // The longest float needs about half the buffer.
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    const std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
    const std::size_t e = sci.find('e');
    int exponent = 0;
    // from_chars accepts a minus sign but no plus, so a plus is stepped over and a minus is left
    // in.
    std::from_chars(sci.data() + e + (sci[e + 1] == '+' ? 2 : 1), sci.data() + sci.size(), exponent);
    const bool negative = sci.front() == '-';
    std::string digits;
    for (const char c : sci.substr(0, e))
        if (c >= '0' && c <= '9') digits += c;

    if (negative) out += '-';
    const float magnitude = std::fabs(value);
    if (magnitude >= 1e-6f && magnitude < 1e13f) {
        const int pointAt = exponent + 1;  // digits before the point
        // 0.00125 has digits 125 and exponent -3, so pointAt is -2 and two zeros follow "0.".
        if (pointAt <= 0) {
            out += "0.";
            out.append(static_cast<std::size_t>(-pointAt), '0');
            out += digits;
        } else if (static_cast<std::size_t>(pointAt) >= digits.size()) {
            // 1500 has digits 15 and pointAt 4, so two zeros are added to give "1500.0".
            out += digits;
            out.append(static_cast<std::size_t>(pointAt) - digits.size(), '0');
            out += ".0";
        } else {
            // 12.5 has digits 125 and pointAt 2, which splits them into "12" and "5".
            out += std::string_view(digits).substr(0, static_cast<std::size_t>(pointAt));
            out += '.';
            out += std::string_view(digits).substr(static_cast<std::size_t>(pointAt));
        }
        return;
    }
    // Outside that range the exponent form stays, without plus sign or padding: 1e-7 is written
    // "1e-7" and 1.5e20 "1.5e20".
    out += digits.front();
    if (digits.size() > 1) {
        out += '.';
        out += std::string_view(digits).substr(1);
    }
    out += 'e';
    out += std::to_string(exponent);
}

OverlayElements parseOverlayDocument(std::string_view document) {
    json::Reader r(document);
    if (r.peek() != '{') r.invalidType("a map");
    r.enterNested();
    r.eat();
    OverlayElements elements;
    bool first = true;
    std::string key;
    while (r.hasNextKey(first)) {
        r.parseString(key);
        r.parseColon();
        OverlayStateJson read;
        json::readInto(r, read);
        // A repeated key keeps its last element. The key string is reused by the next round, so it
        // is copied here and not moved.
        elements.insert_or_assign(key, OverlayState{narrow(read.dx, "dx", key), narrow(read.dy, "dy", key), read.hidden});
    }
    r.endMap();
    r.leaveNested();
    r.finish();
    return elements;
}

std::string writeOverlayDocument(const OverlayElements& elements) {
    std::string out = "{";
    bool first = true;
    for (const auto& [key, state] : elements) {
        if (!first) out += ',';
        first = false;
        appendKey(out, key);
        out += ":{\"dx\":";
        appendOverlayFloat(out, state.dx);
        out += ",\"dy\":";
        appendOverlayFloat(out, state.dy);
        out += ",\"hidden\":";
        out += state.hidden ? "true" : "false";
        out += '}';
    }
    out += '}';
    return out;
}

std::string OverlayMap::json() const {
    // Held for the whole writing, so the document shows the map either before or after a replace,
    // never between.
    const std::lock_guard lock(mutex_);
    return writeOverlayDocument(elements_);
}

std::size_t OverlayMap::replace(OverlayElements elements) {
    // Taken before the swap, after which elements holds the old set.
    const std::size_t count = elements.size();
    {
        const std::lock_guard lock(mutex_);
        elements_.swap(elements);
    }
    return count;  // the old elements are freed outside the lock
}

OverlayMap& overlayMap() {
    // Built on the first call, which the language makes safe from several threads; every caller
    // shares this one map.
    static OverlayMap map;
    return map;
}

}  // namespace veltrane::overlay
