#include "veltrane/tastytrade/TastytradeClient.h"

#include "Records.h"
#include "veltrane/core/json/Writer.h"

#include <algorithm>

namespace veltrane::tastytrade {
namespace {

// The login and password go in unchanged, as JSON strings.
std::string signInBody(std::string_view login, std::string_view password) {
    std::string body = "{\"login\":";
    json::appendString(body, login);
    body += ",\"password\":";
    json::appendString(body, password);
    body.push_back('}');
    return body;
}

}  // namespace

Expected<TastytradeClient, TtError> TastytradeClient::create(std::string baseUrl, std::chrono::milliseconds requestTimeout) {
    while (!baseUrl.empty() && baseUrl.back() == '/') baseUrl.pop_back();
    net::HttpClientOptions options;
    options.userAgent = kUserAgent;
    // The bound covers the whole exchange: connecting takes at most half of
    // it (5 s at most), the request the rest.
    options.connectTimeout = std::min(options.connectTimeout, requestTimeout / 2);
    options.requestTimeout = requestTimeout - options.connectTimeout;
    auto http = net::HttpClient::create(std::move(options));
    if (!http) return unexpected(TtError{TtError::Kind::Http, http.error()});
    return TastytradeClient{std::move(baseUrl), std::move(http.value())};
}

Expected<std::string, TtError> create_session(net::EventLoop& loop, const TastytradeClient& client,
                                              std::string_view login, std::string_view password) {
    const std::string url = client.base_url + "/sessions";
    const std::vector<net::HttpHeader> headers{{"Content-Type", "application/json"}};
    auto answer = client.http->send(loop, "POST", url, headers, signInBody(login, password));
    if (!answer) return unexpected(TtError{TtError::Kind::Http, answer.error()});

    const net::HttpResponse& response = answer.value();
    // An unreadable body counts as empty (`body` is then empty already).
    if (response.status < 200 || response.status > 299)
        return unexpected(TtError{TtError::Kind::Auth,
                                  "session create failed (" + std::to_string(response.status) + "): " + response.body});
    try {
        return json::read<Envelope<SessionData>>(response.body).data.session_token;
    } catch (const json::ReadError& e) {
        return unexpected(TtError{TtError::Kind::Json, e.what()});
    }
}

}  // namespace veltrane::tastytrade
