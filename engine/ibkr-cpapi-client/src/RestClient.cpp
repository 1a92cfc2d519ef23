/*
 * Sends requests to the gateway over HTTP and turns the answers into records or an IbkrError. The
 * exchange method builds the URL, sends the request and sorts the answer by status; tickle hands
 * its result to decode_answer, while the look-ups that carry a query go through getJson. create
 * gives one cookie jar to both the HTTP client and the RestClient, which is how cookie_header can
 * read the session's cookies for the WebSocket handshake.
 */
#include "veltrane/ibkr/RestClient.h"

namespace veltrane::ibkr {

namespace {

// Query values are percent-encoded; "," stays literal because it is the
// gateway's list separator (conids, fields, symbols).
std::string encodeQueryValue(std::string_view value) {
    std::string out;
    std::size_t start = 0;
    while (true) {
        const auto comma = value.find(',', start);
        // For the last piece comma is npos, and npos - start is still at least the remaining
        // length, so substr clamps it to the rest. A trailing comma leaves start equal to the
        // size, which substr accepts as an empty piece.
        out += net::percentEncode(value.substr(start, comma - start));
        if (comma == std::string_view::npos) break;
        out += ',';
        start = comma + 1;
    }
    return out;
}

template <class Number>
std::string joinNumbers(const std::vector<Number>& values) {
    std::string joined;
    for (const Number value : values) {
        // A number never prints as empty text, so an empty result can only mean the first value:
        // {1, 2} gives "1,2" and an empty vector gives "".
        if (!joined.empty()) joined += ',';
        joined += std::to_string(value);
    }
    return joined;
}

bool isVisibleAsciiOrTab(std::string_view text) {
    // The unsigned type makes bytes from 128 up fail the range check as large values, whatever the
    // signedness of plain char.
    for (unsigned char c : text) {
        if ((c < 32 || c > 126) && c != '\t') return false;
    }
    return true;
}

}  // namespace

// Adds no slash of its own: the paths here start with "/", so the base must end without one.
std::string join_url(std::string_view base, std::string_view path) {
    std::string url(base);
    url += path;
    return url;
}

std::string strike_text(double strike) {
    return json::formatPlainDouble(strike);
}

RestClient::RestClient(std::string baseUrl, std::shared_ptr<net::HttpClient> http, std::shared_ptr<net::CookieJar> cookies)
    : baseUrl_(std::move(baseUrl)), http_(std::move(http)), cookies_(std::move(cookies)) {}

Expected<RestClient, IbkrError> RestClient::create(std::string baseUrl, RestTimeouts timeouts) {
    // The jar is shared, not copied: options takes one reference and the RestClient the other.
    // With two separate jars, cookie_header would not see what the HTTP client stores.
    auto cookies = std::make_shared<net::CookieJar>();
    net::HttpClientOptions options;
    options.userAgent = kBrowserUserAgent;
    options.connectTimeout = timeouts.connect;
    options.requestTimeout = timeouts.request;
    options.cookies = cookies;
    auto http = net::HttpClient::create(std::move(options));
    if (!http) return unexpected(IbkrError::transport(std::move(http).error()));
    return RestClient(std::move(baseUrl), std::move(*http), std::move(cookies));
}

// A failed send and a success whose body could not be read both become transport errors. A status
// outside 200 to 299 becomes an api error that keeps the status and the body, so callers can still
// read the gateway's explanation.
Expected<std::string, IbkrError> RestClient::exchange(net::EventLoop& loop, std::string_view method,
                                                      std::string_view path, const std::vector<Query>& query,
                                                      std::string_view jsonBody) const {
    std::string url = join_url(baseUrl_, path);
    for (std::size_t i = 0; i < query.size(); ++i) {
        url += i == 0 ? '?' : '&';
        // Keys are appended as they are, so they must be plain literals that need no escaping.
        url += query[i].key;
        url += '=';
        url += encodeQueryValue(query[i].value);
    }
    std::vector<net::HttpHeader> headers;
    if (!jsonBody.empty()) headers.push_back({"Content-Type", "application/json"});
    auto answer = http_->send(loop, method, url, headers, jsonBody);
    if (!answer) return unexpected(IbkrError::transport(std::move(answer).error()));
    net::HttpResponse& response = *answer;
    if (response.status >= 200 && response.status <= 299) {
        if (!response.bodyRead) return unexpected(IbkrError::transport("error reading response body"));
        // response is a reference into answer, so without std::move the body would be copied.
        return std::move(response.body);
    }
    return unexpected(IbkrError::api(static_cast<uint16_t>(response.status), std::move(response.body)));
}

Expected<TickleResponse, IbkrError> RestClient::tickle(net::EventLoop& loop) const {
    // The body "{}" is not empty, which is what makes exchange add the JSON content type.
    return decode_answer<TickleResponse>(exchange(loop, "POST", "/tickle", {}, "{}"));
}

Expected<std::vector<SecDefInfoEntry>, IbkrError> RestClient::secdef_info(net::EventLoop& loop, int64_t conid,
                                                                          std::string_view secType,
                                                                          std::string_view month, double strike,
                                                                          char right,
                                                                          std::optional<std::string_view> exchange) const {
    std::vector<Query> query{{"conid", std::to_string(conid)},
                             {"sectype", std::string(secType)},
                             {"month", std::string(month)},
                             {"strike", strike_text(strike)},
                             {"right", std::string(1, right)}};
    // The parameter hides the member function exchange inside this body. When it is absent the key
    // is left out instead of being sent blank.
    if (exchange) query.push_back({"exchange", std::string(*exchange)});
    return getJson<std::vector<SecDefInfoEntry>>(loop, "/iserver/secdef/info", query);
}

Expected<json::RawValue, IbkrError> RestClient::snapshot(net::EventLoop& loop, const std::vector<int64_t>& conids,
                                                         const std::vector<uint16_t>& fields) const {
    // Without conids there is nothing to ask for, so the answer is an empty JSON array and no
    // request is made.
    if (conids.empty()) return json::RawValue{"[]"};
    return getJson<json::RawValue>(loop, "/iserver/marketdata/snapshot",
                                   {{"conids", joinNumbers(conids)}, {"fields", joinNumbers(fields)}});
}

Expected<std::string, IbkrError> RestClient::cookie_header() const {
    std::string error;
    const auto url = net::Url::parse(baseUrl_, &error);
    if (!url) return unexpected(IbkrError::url(error));
    std::string header = cookies_->headerFor(*url);
    // A header with bytes outside visible ASCII and tab is dropped, not reported: the caller gets
    // an empty string, the same as when there are no cookies.
    if (!isVisibleAsciiOrTab(header)) return std::string();
    return header;
}

}  // namespace veltrane::ibkr
