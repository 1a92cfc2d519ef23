#include "veltrane/ibkr/GatewayMessage.h"

#include "GatewayNumbers.h"

#include <cstddef>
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
                GatewayMessage message = withObject(GatewayMessage::Kind::BookData, std::move(object));
                message.conid = *conid;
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

}  // namespace

GatewayMessage parse_gateway_message(std::string_view text) {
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
