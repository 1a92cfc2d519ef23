/*
 * Sends HTTP requests to the tastytrade API and turns each answer into a record or a TtError.
 * create comes first, as it fixes the base address and the HTTP client the requests use. login
 * returns a session token without storing it, and the caller passes that token to each of the
 * other requests. Those share getTastytradeRecord, which checks the transport, then the status,
 * then the body, so a body is parsed only after a 2xx status. Error texts from parsing have the
 * values they quote cut out first.
 */
#include "veltrane/tastytrade/TastytradeClient.h"

#include "veltrane/core/json/PayloadWriter.h"
#include "veltrane/tastytrade/TastytradeRecords.h"

#include <algorithm>
#include <cstring>

namespace veltrane::tastytrade {
namespace {

// The login and password go in unchanged, as JSON strings.
std::string signInBody(std::string_view login, std::string_view password) {
    return json::PayloadWriter::textObject({{"login", login}, {"password", password}});
}

// Http without an answer head, Api outside 2xx (an unread body is empty),
// else the body read as the envelope's record (Json on failure).
template <class T>
Expected<T, TtError> getTastytradeRecord(net::EventLoop& loop, const net::HttpClient& http, const std::string& url,
                               std::string_view sessionToken) {
    // The token is the whole header value, with no scheme word such as "Bearer" before it.
    const std::vector<net::HttpHeader> headers{{"Authorization", std::string(sessionToken)}};
    auto answer = http.send(loop, "GET", url, headers, {});
    if (!answer) return unexpected(TtError{TtError::Kind::Http, answer.error()});
    net::HttpResponse& response = answer.value();
    if (response.status < 200 || response.status > 299)
        return unexpected(TtError{TtError::Kind::Api, std::move(response.body), static_cast<uint16_t>(response.status)});
    try {
        // The envelope is a temporary that dies with this statement; the move takes the record out
        // of it without a copy.
        return std::move(json::read<Envelope<T>>(response.body).data);
    } catch (const json::ReadError& e) {
        // A type error can quote the value it found, and this answer may hold tokens or account
        // data, so the value is cut from the text.
        return unexpected(TtError{TtError::Kind::Json, without_quoted_values(e.what())});
    }
}

}  // namespace

Expected<NestedChainData, TtError> TastytradeClient::nested_chain(net::EventLoop& loop, std::string_view sessionToken,
                                                                  std::string_view symbol) const {
    // The literal "/" joins cleanly because create strips trailing slashes from the base address.
    // The symbol is encoded since it stands as one part of the path.
    const std::string url = base_url + "/option-chains/" + net::percentEncode(symbol) + "/nested";
    return getTastytradeRecord<NestedChainData>(loop, *http, url, sessionToken);
}

Expected<std::vector<CustomerAccount>, TtError> TastytradeClient::accounts(net::EventLoop& loop,
                                                                         std::string_view sessionToken) const {
    auto list = getTastytradeRecord<ItemsData<CustomerAccount>>(loop, *http, base_url + "/customers/me/accounts",
                                                                 sessionToken);
    if (!list) return unexpected(std::move(list).error());
    // The move is needed: items is a member, not a local, so a plain return would copy the vector.
    return std::move(list->items);
}

Expected<json::RawValue, TtError> TastytradeClient::balances(net::EventLoop& loop, std::string_view sessionToken,
                                                             std::string_view accountNumber) const {
    const std::string url = base_url + "/accounts/" + net::percentEncode(accountNumber) + "/balances";
    // With RawValue as the record, only the "data" wrapper is checked here; the fields inside are
    // left for the caller to read.
    return getTastytradeRecord<json::RawValue>(loop, *http, url, sessionToken);
}

Expected<std::vector<json::RawValue>, TtError> TastytradeClient::positions(net::EventLoop& loop,
                                                                           std::string_view sessionToken,
                                                                           std::string_view accountNumber) const {
    const std::string url = base_url + "/accounts/" + net::percentEncode(accountNumber) + "/positions";
    // Only the list wrapper is mapped. An account without positions gives an empty vector, while
    // an answer without "items" is a Json error.
    auto list = getTastytradeRecord<ItemsData<json::RawValue>>(loop, *http, url, sessionToken);
    if (!list) return unexpected(std::move(list).error());
    return std::move(list->items);
}

Expected<QuoteTokenData, TtError> TastytradeClient::quote_token(net::EventLoop& loop, std::string_view sessionToken) const {
    // Two tokens are in play: sessionToken authorizes this request, and the record returned
    // carries another one with the address it goes with.
    return getTastytradeRecord<QuoteTokenData>(loop, *http, base_url + "/api-quote-tokens", sessionToken);
}

Expected<TastytradeClient, TtError> TastytradeClient::create(std::string baseUrl, std::chrono::milliseconds requestBound) {
    while (!baseUrl.empty() && baseUrl.back() == '/') baseUrl.pop_back();
    net::HttpClientOptions options;
    options.userAgent = kUserAgent;
    // The bound is split so that both timeouts add up to requestBound. Were the default connect
    // timeout 10 s, a bound of 8 s would give 4 s and 4 s, and a bound of 30 s would give 10 s and
    // 20 s. The next line needs the value set here.
    options.connectTimeout = std::min(options.connectTimeout, requestBound / 2);
    options.requestTimeout = requestBound - options.connectTimeout;
    auto http = net::HttpClient::create(std::move(options));
    if (!http) return unexpected(TtError{TtError::Kind::Http, http.error()});
    return TastytradeClient{std::move(baseUrl), std::move(http.value())};
}

Expected<std::string, TtError> TastytradeClient::login(net::EventLoop& loop, std::string_view login,
                                                       std::string_view password) const {
    const std::string url = base_url + "/sessions";
    const std::vector<net::HttpHeader> headers{{"Content-Type", "application/json"}};
    std::string body = signInBody(login, password);
    auto answer = http->send(loop, "POST", url, headers, body);
    // Done before the first return below, so this buffer with the password is cleared when the
    // request failed too.
    wipe_secret(body);
    if (!answer) return unexpected(TtError{TtError::Kind::Http, answer.error()});

    // A refused sign-in is Auth rather than Api, and its status goes into the text: 401 with the
    // body "no" displays as "auth error: session create failed (401): no".
    net::HttpResponse& response = answer.value();
    // An unreadable body counts as empty (`body` is then empty already).
    if (response.status < 200 || response.status > 299)
        return unexpected(TtError{TtError::Kind::Auth,
                                  "session create failed (" + std::to_string(response.status) + "): " + response.body});
    // The answer holds the token: only the copy handed back outlives this call.
    struct WipeAnswer {
        // Refers into `answer`, which was declared earlier and so outlives this guard.
        std::string& body;
        // A destructor, so the wipe runs after a good read and after a failed one alike.
        ~WipeAnswer() { wipe_secret(body); }
    } wipeAnswer{response.body};
    try {
        // The result is built before the guard's destructor runs, so wiping the body cannot touch
        // the token handed back.
        return json::read<Envelope<SessionData>>(response.body).data.session_token;
    } catch (const json::ReadError& e) {
        return unexpected(TtError{TtError::Kind::Json, without_quoted_values(e.what())});
    }
}

Expected<std::string, TtError> create_session(net::EventLoop& loop, const TastytradeClient& client,
                                              std::string_view login, std::string_view password) {
    return client.login(loop, login, password);
}

// Cuts the found value out of a reader message and keeps its kind: `invalid type: string "abc",
// expected i64` becomes `invalid type: string, expected i64`. Messages with another beginning,
// such as "missing field `data`", come back unchanged.
std::string without_quoted_values(std::string message) {
    for (const std::string_view prefix : {"invalid type: ", "invalid value: "}) {
        if (message.rfind(prefix, 0) != 0) continue;
        // The last match counts, since the quoted value may itself contain ", expected "; stopping
        // at the first would leave part of the value in. Without a match only "invalid type" or
        // "invalid value" is returned.
        const std::size_t expected = message.rfind(", expected ");
        if (expected == std::string::npos || expected < prefix.size())
            return std::string(prefix.substr(0, prefix.size() - 2));
        // The kind is the first word. For "null, expected ..." the first space comes after the
        // comma, so the smaller of the two positions is taken and the kind is "null", not "null,".
        const std::size_t kindEnd = message.find_first_of(" `\"", prefix.size());
        const std::string kind = message.substr(prefix.size(), std::min(kindEnd, expected) - prefix.size());
        return std::string(prefix) + kind + message.substr(expected);
    }
    return message;
}

void wipe_secret(std::string& secret) noexcept {
    // Through a volatile pointer so the stores are not dropped as dead.
    volatile char* bytes = secret.data();
    for (std::size_t i = 0; i < secret.size(); ++i) bytes[i] = '\0';
    // Must follow the loop: clear sets the size to 0, and the loop would then overwrite nothing.
    secret.clear();
}

}  // namespace veltrane::tastytrade
