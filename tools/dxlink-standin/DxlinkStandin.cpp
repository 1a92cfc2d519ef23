/*
 * Plays the server side of a DXLink session for tests: each text from a client is parsed, matched
 * on its "type" and turned into a list of replies, while the same server gives canned REST
 * answers. The constructor hands the server `answer` as a callback, so scripted replies are made
 * apart from the calls a test makes to route, wait and send. The REST routes give out the quote
 * token and socket URL that the AUTH step then checks, so a client can go from login to feed
 * against one object.
 */
#include "DxlinkStandin.h"

#include "TestCa.h"

#include <nlohmann/json.hpp>

#include <thread>

namespace veltrane::testing {
namespace {

using Json = nlohmann::json;

constexpr char kDxlinkPath[] = "/dxlink";

std::string dxlinkText(Json object) { return object.dump(); }

std::string dxlinkAuthState(const char* state) {
    return dxlinkText({{"type", "AUTH_STATE"}, {"channel", 0}, {"state", state}});
}

// Parsing with exceptions off turns bad JSON into a value that is not an object, so malformed
// text, an array and a missing or non-string "type" all give an empty string.
std::string dxlinkTypeOf(const std::string& text) {
    const Json value = Json::parse(text, nullptr, false);
    if (!value.is_object()) return {};
    const auto it = value.find("type");
    return it != value.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

DxlinkStandin::DxlinkStandin(Options options) : options_(std::move(options)) {
    const TestCaFiles& ca = sharedTestCa();
    server_ = std::make_unique<GatewayStandin>(GatewayStandin::Options{true, ca.serverCert, ca.serverKey});
    GatewayStandin::WebSocketOptions ws;
    ws.path = kDxlinkPath;
    server_->acceptWebSockets(ws);
    server_->answerTexts([this](const std::string& text) { return answer(text); });
}

// The server's callback holds `this` and reads options_, so the server goes first, whatever order
// the members are declared in.
DxlinkStandin::~DxlinkStandin() { server_.reset(); }

// Shares the path constant with the constructor's WebSocket options, so the URL and the accepted
// path stay the same.
std::string DxlinkStandin::url() const { return "wss://127.0.0.1:" + std::to_string(server_->port()) + kDxlinkPath; }
std::string DxlinkStandin::origin() const { return server_->origin(); }

// Runs on the server's thread; reads only the options, fixed at construction.
std::vector<std::string> DxlinkStandin::answer(const std::string& text) {
    const Json value = Json::parse(text, nullptr, false);
    if (!value.is_object()) return {};
    const std::string type = dxlinkTypeOf(text);
    const auto keepalive = [&](std::vector<std::string>& out) {
        if (options_.keepaliveBeforeReplies) out.push_back(dxlinkText({{"type", "KEEPALIVE"}, {"channel", 0}}));
    };
    // Returns true once it has put an ERROR in the list, which tells the caller to leave out its
    // normal reply. With errorInsteadOf set to "FEED_CONFIG", CHANNEL_REQUEST is still answered
    // normally and only FEED_SETUP gets the ERROR.
    const auto errorFor = [&](const char* awaited, std::vector<std::string>& out) {
        if (options_.errorInsteadOf != awaited) return false;
        Json error{{"type", "ERROR"}, {"channel", 0}, {"error", "BAD_ACTION"}};
        if (!options_.errorWithoutMessage) error["message"] = options_.errorMessage;
        out.push_back(dxlinkText(error));
        return true;
    };

    std::vector<std::string> out;
    if (type == "SETUP") {
        out.push_back(dxlinkText({{"type", "SETUP"}, {"channel", 0}, {"version", "dxlink-standin"},
                               {"keepaliveTimeout", 60}, {"acceptKeepaliveTimeout", 60}}));
        out.push_back(dxlinkAuthState("UNAUTHORIZED"));
    } else if (type == "AUTH") {
        const auto token = value.find("token");
        // The order of the tests matters: the iterator may be read only after it is known not to
        // be the end, and a token that is not a string counts as wrong.
        const bool right = token != value.end() && token->is_string() && *token == options_.token;
        if (!right || options_.neverAuthorize) {
            out.push_back(dxlinkAuthState("UNAUTHORIZED"));
        } else {
            // The UNAUTHORIZED sent with the SETUP reply counts as the first, so the loop starts
            // at 1: a setting of 1 adds none here, and 3 adds two before AUTHORIZED.
            for (int i = 1; i < options_.unauthorizedBeforeAuthorized; ++i) out.push_back(dxlinkAuthState("UNAUTHORIZED"));
            out.push_back(dxlinkAuthState("AUTHORIZED"));
        }
    } else if (type == "CHANNEL_REQUEST") {
        // Runs before errorFor, so an ERROR sent in place of the reply also has the KEEPALIVE
        // ahead of it.
        keepalive(out);
        if (!errorFor("CHANNEL_OPENED", out))
            out.push_back(dxlinkText({{"type", "CHANNEL_OPENED"}, {"channel", 1}, {"service", "FEED"},
                                   {"parameters", {{"contract", "AUTO"}}}}));
    } else if (type == "FEED_SETUP") {
        keepalive(out);
        if (!errorFor("FEED_CONFIG", out))
            out.push_back(dxlinkText({{"type", "FEED_CONFIG"}, {"channel", 1}, {"dataFormat", "COMPACT"},
                                   {"aggregationPeriod", 0.5}}));
    }
    // Types with no branch above, such as a client's own KEEPALIVE, leave the list empty and get
    // no reply.
    return out;
}

void DxlinkStandin::routeTastytradeApi(const std::string& symbol, const std::string& nestedChainBody,
                                       const std::string& sessionToken) {
    server_->route("POST", "/sessions",
                   GatewayStandin::Reply::with(201, dxlinkText({{"data", {{"session-token", sessionToken}}}})));
    server_->route("GET", "/api-quote-tokens",
                   GatewayStandin::Reply::with(
                       200, dxlinkText({{"data", {{"token", options_.token}, {"dxlink-url", url()}, {"level", "api"}}}})));
    server_->route("GET", "/option-chains/" + symbol + "/nested", GatewayStandin::Reply::with(200, nestedChainBody));
}

void DxlinkStandin::routeTastytradeAccount(const std::string& accountNumber, const std::string& balancesJson,
                                           const std::vector<std::string>& positionItems) {
    Json items = Json::array();
    // Unlike the parsing of client texts, this call throws on malformed JSON, so a mistake in a
    // position item surfaces in the test that set up the route.
    for (const std::string& item : positionItems) items.push_back(Json::parse(item));
    server_->route("GET", "/customers/me/accounts",
                   GatewayStandin::Reply::with(
                       200, dxlinkText({{"data",
                                         {{"items", Json::array({{{"account", {{"account-number", accountNumber}}},
                                                                  {"authority-level", "owner"}}})}}}})));
    server_->route("GET", "/accounts/" + accountNumber + "/balances",
                   GatewayStandin::Reply::with(200, dxlinkText({{"data", Json::parse(balancesJson)}})));
    server_->route("GET", "/accounts/" + accountNumber + "/positions",
                   GatewayStandin::Reply::with(200, dxlinkText({{"data", {{"items", items}}}})));
}

std::vector<std::string> DxlinkStandin::received() const { return server_->received(); }

std::vector<std::string> DxlinkStandin::receivedOfType(const std::string& type) const {
    std::vector<std::string> out;
    for (const std::string& text : server_->received())
        if (dxlinkTypeOf(text) == type) out.push_back(text);
    return out;
}

// Polls the whole record, so `count` is a total and not a number of new arrivals: after one SETUP
// has been seen, waiting for the next needs a count of 2. The record is checked before the clock,
// so messages already there succeed even with a zero timeout.
bool DxlinkStandin::waitForType(const std::string& type, std::size_t count, std::chrono::milliseconds timeout) const {
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (receivedOfType(type).size() < count) {
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// The data is spliced in as text without parsing, so its spelling and key order stay as given, and
// it must be a complete JSON value for the message to be valid.
bool DxlinkStandin::sendFeedData(const std::string& dataJson) {
    return server_->sendText(R"({"type":"FEED_DATA","channel":1,"data":)" + dataJson + "}");
}

}  // namespace veltrane::testing
