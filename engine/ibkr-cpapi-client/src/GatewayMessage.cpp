#include "veltrane/ibkr/GatewayMessage.h"

#include "GatewayNumbers.h"

#include "veltrane/core/json/Reader.h"

#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
#include <utility>

namespace veltrane::ibkr {

namespace {

using Json = nlohmann::json;

// Writing a value back out recurses once per level; the gateway's messages
// are a few levels deep, so anything far deeper is not one of them.
constexpr int kMaxNesting = 512;

bool nestsTooDeep(std::string_view text) {
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxNesting) return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

// No white space, members sorted by name (the object map keeps them so), non-ASCII
// as it came; bytes that are not UTF-8 never reach here, the parser refuses them.
std::string compactJson(const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

const std::string* stringMember(const Json& object, const char* name) {
    const auto it = object.find(name);
    if (it == object.end() || !it->is_string()) return nullptr;
    return it->get_ptr<const std::string*>();
}

std::optional<int64_t> integerAfterPrefix(std::string_view topic) {
    return detail::parseSignedDecimal(topic.substr(4));
}

GatewayMessage notice(std::string text) {
    GatewayMessage message;
    message.kind = GatewayMessage::Kind::Notice;
    message.text = std::move(text);
    return message;
}

GatewayMessage withObject(GatewayMessage::Kind kind, Json&& object) {
    GatewayMessage message;
    message.kind = kind;
    message.object = std::move(object);
    return message;
}

GatewayMessage marketData(int64_t conid, const Json& object) {
    GatewayMessage message;
    message.kind = GatewayMessage::Kind::MarketData;
    message.conid = conid;
    for (const auto& [name, value] : object.items()) {
        if (name == "topic" || name == "conid" || name == "conidEx" || name == "_updated") continue;
        message.fields.emplace(name, value.is_string() ? value.get<std::string>() : compactJson(value));
    }
    if (const auto updated = object.find("_updated"); updated != object.end()) {
        if (const auto number = detail::jsonInt64(*updated)) message.updated = *number;
    }
    return message;
}

GatewayMessage classify(std::string_view text, Json&& object) {
    const std::string* topicText = stringMember(object, "topic");
    const std::string_view topic = topicText ? std::string_view(*topicText) : std::string_view();

    if (const std::string* error = stringMember(object, "error")) return notice("error: " + *error);
    if (topic.empty()) {
        if (const std::string* text = stringMember(object, "message")) return notice(*text);
    }

    if (topic.size() >= 4) {
        if (topic.starts_with("smd+")) {
            if (const auto conid = integerAfterPrefix(topic)) return marketData(*conid, object);
        }
        if (topic.starts_with("sbd+")) {
            if (const auto conid = integerAfterPrefix(topic)) {
                GatewayMessage message;
                message.kind = GatewayMessage::Kind::BookData;
                message.conid = *conid;
                if (const auto data = object.find("data"); data != object.end()) book_updates_of(*data, message.book_rows);
                return message;
            }
        }
        if (topic == "system") return notice(std::string(topic) + ": " + compactJson(object));
        if (topic.starts_with("sor")) return withObject(GatewayMessage::Kind::OrderUpdate, std::move(object));
    } else if (topic.size() == 3) {
        if (topic == "sts") return notice("sts: " + compactJson(object));
        if (topic == "sor") return withObject(GatewayMessage::Kind::OrderUpdate, std::move(object));
        if (topic == "ntf") {
            const std::string* text = stringMember(object, "message");
            return notice("notification: " + (text ? *text : std::string()));
        }
    }
    GatewayMessage other;
    other.text = std::string(text);
    return other;
}

// The general road reads "-0" as the integer 0, the reader as floating
// point -0.0 (the only two-byte number it reads so): both roads take 0.
json::Number readGatewayJsonNumber(json::Reader& r) {
    const std::size_t start = r.position();
    json::Number n = r.parseNumber();
    if (n.kind == json::Number::Kind::Float && r.position() - start == 2) n = json::Number{};
    return n;
}

// Book messages are most of the gateway's traffic: they are read in one pass
// into row updates, without building a document. Anything else, or anything
// unusual (an "error" text, a repeated member, JSON the reader refuses),
// goes the general way, which then decides.
std::optional<double> readBookNumber(json::Reader& r, std::optional<double> (*fromText)(std::string_view),
                                     std::string& scratch) {
    const int c = r.peek();
    // A text without escapes is read in place.
    if (c == '"') return fromText(r.parseKey(scratch));
    if (c == '-' || (c >= '0' && c <= '9')) {
        const json::Number n = readGatewayJsonNumber(r);
        const double value = n.kind == json::Number::Kind::Float    ? n.f
                              : n.kind == json::Number::Kind::Signed ? static_cast<double>(n.i)
                                                                     : static_cast<double>(n.u);
        if (!std::isfinite(value)) return std::nullopt;
        return value;
    }
    r.skipValue();
    return std::nullopt;
}

std::optional<int64_t> readRowNumber(json::Reader& r, std::string& scratch) {
    const int c = r.peek();
    if (c == '"') return detail::parseSignedDecimal(r.parseKey(scratch));
    if (c == '-' || (c >= '0' && c <= '9')) {
        const json::Number n = readGatewayJsonNumber(r);
        if (n.kind == json::Number::Kind::Signed) return n.i;
        if (n.kind == json::Number::Kind::Unsigned && n.u <= uint64_t(std::numeric_limits<int64_t>::max()))
            return static_cast<int64_t>(n.u);
        return std::nullopt;
    }
    r.skipValue();
    return std::nullopt;
}

// A text without escapes or control bytes, `p` at its opening quote; moves
// `p` past the closing one.
bool scanBookRowText(const char*& p, const char* end, std::string_view& text) {
    const char* const start = ++p;
    for (; p < end; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c == '"') {
            text = std::string_view(start, static_cast<std::size_t>(p - start));
            ++p;
            return true;
        }
        if (c == '\\' || c < 0x20) return false;
    }
    return false;
}

// An optional "-" and up to 18 digits without a leading 0, or "0" ("-0" is
// 0 too, as on the general road): no overflow.
bool scanBookRowInteger(const char*& p, const char* end, int64_t& value) {
    const bool negative = p < end && *p == '-';
    const char* const digits = negative ? p + 1 : p;
    const char* q = digits;
    uint64_t magnitude = 0;
    while (q < end && *q >= '0' && *q <= '9' && q - digits < 19) {
        magnitude = magnitude * 10 + static_cast<uint64_t>(*q - '0');
        ++q;
    }
    const std::ptrdiff_t count = q - digits;
    if (count == 0 || count > 18 || (*digits == '0' && count > 1)) return false;
    value = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
    p = q;
    return true;
}

// A row as the gateway writes it, {"row":"+5","price":"12@101.25","bid":"1.5K"}:
// no blanks, names and texts without escapes, whole numbers bare. Reads it as
// the reader would and returns the bytes it took; 0, nothing read, for any
// other form, which the reader then takes from the same place.
std::size_t scanPlainBookRow(std::string_view text, std::vector<BookRowUpdate>& out) {
    const char* p = text.data() + 1;  // past '{'
    const char* const end = text.data() + text.size();
    BookRowUpdate update;
    std::optional<int64_t> row;
    for (;;) {
        std::string_view key;
        std::string_view value;
        int64_t whole = 0;
        if (p == end || *p != '"' || !scanBookRowText(p, end, key) || p == end || *p++ != ':' || p == end) return 0;
        const bool isText = *p == '"';
        if (isText ? !scanBookRowText(p, end, value) : !scanBookRowInteger(p, end, whole)) return 0;
        if (key == "row") {
            row = isText ? detail::parseSignedDecimal(value) : std::optional<int64_t>(whole);
        } else if (key == "price") {
            update.price = isText ? parse_book_price_text(value) : std::optional<double>(static_cast<double>(whole));
        } else if (key == "bid") {
            update.hasBid = true;
            update.bid = isText ? parse_book_size_text(value) : std::optional<double>(static_cast<double>(whole));
        } else if (key == "ask") {
            update.hasAsk = true;
            update.ask = isText ? parse_book_size_text(value) : std::optional<double>(static_cast<double>(whole));
        }
        if (p == end) return 0;
        if (*p == '}') break;
        if (*p++ != ',') return 0;
    }
    if (row) {
        update.row = *row;
        out.push_back(update);
    }
    return static_cast<std::size_t>(p + 1 - text.data());
}

// One element of "data"; a later member of the same name replaces an earlier one.
void readBookRow(json::Reader& r, std::vector<BookRowUpdate>& out, std::string& scratch, std::string& value) {
    if (r.peek() != '{') {
        r.skipValue();
        return;
    }
    if (const std::size_t used = scanPlainBookRow(r.rest(), out)) {
        r.skip(used);
        return;
    }
    r.enterNested();
    r.eat();
    BookRowUpdate update;
    std::optional<int64_t> row;
    bool first = true;
    while (r.hasNextKey(first)) {
        const std::string_view key = r.parseKey(scratch);
        const char which = key == "row" ? 'r' : key == "price" ? 'p' : key == "bid" ? 'b' : key == "ask" ? 'a' : 0;
        r.parseColon();
        switch (which) {
        case 'r': row = readRowNumber(r, value); break;
        case 'p': update.price = readBookNumber(r, parse_book_price_text, value); break;
        case 'b':
            update.hasBid = true;
            update.bid = readBookNumber(r, parse_book_size_text, value);
            break;
        case 'a':
            update.hasAsk = true;
            update.ask = readBookNumber(r, parse_book_size_text, value);
            break;
        default: r.skipValue(); break;
        }
    }
    r.endMap();
    r.leaveNested();
    if (!row) return;
    update.row = *row;
    out.push_back(update);
}

// The shortest full row: {"row":1,"price":"1","bid":"1"}
constexpr std::size_t kFewestRowBytes = 31;

bool readBookMessage(std::string_view text, GatewayMessage& out) {
    try {
        json::Reader r(text);
        if (r.peek() != '{') return false;
        r.enterNested();
        r.eat();
        std::string scratch;
        std::string value;
        std::string topic;
        bool haveTopic = false;
        bool haveData = false;
        std::vector<BookRowUpdate> rows;
        // A full row takes at least that many bytes: mostly one allocation a message.
        rows.reserve(text.size() / kFewestRowBytes);
        bool first = true;
        while (r.hasNextKey(first)) {
            const std::string_view key = r.parseKey(scratch);
            const char which = key == "topic" ? 't' : key == "data" ? 'd' : key == "error" ? 'e' : 0;
            r.parseColon();
            if (which == 't') {
                if (haveTopic || r.peek() != '"') return false;
                haveTopic = true;
                r.parseString(topic);
            } else if (which == 'd') {
                if (haveData) return false;
                haveData = true;
                if (r.peek() != '[') {
                    r.skipValue();
                    continue;
                }
                r.enterNested();
                r.eat();
                bool firstRow = true;
                while (r.hasNextElement(firstRow)) readBookRow(r, rows, scratch, value);
                r.endSeq();
                r.leaveNested();
            } else if (which == 'e' && r.peek() == '"') {
                return false;  // an error text makes the message a notice
            } else {
                r.skipValue();
            }
        }
        r.endMap();
        r.leaveNested();
        r.finish();
        if (!haveTopic || topic.size() < 4 || !topic.starts_with("sbd+")) return false;
        const auto conid = integerAfterPrefix(topic);
        if (!conid) return false;
        out.kind = GatewayMessage::Kind::BookData;
        out.conid = *conid;
        out.book_rows = std::move(rows);
        return true;
    } catch (const json::ReadError&) {
        return false;
    }
}

}  // namespace

GatewayMessage parse_gateway_message(std::string_view text) {
    if (GatewayMessage book; readBookMessage(text, book)) return book;
    try {
        if (!nestsTooDeep(text)) {
            Json value = Json::parse(text.begin(), text.end(), nullptr, false);
            if (value.is_object()) return classify(text, std::move(value));
        }
    } catch (const std::exception&) {
        // Out of memory or a writer fault: the text stays what it was.
    }
    GatewayMessage other;
    other.text = std::string(text);
    return other;
}

}  // namespace veltrane::ibkr
