// The engine's client of the Client Portal gateway's REST interface. Every
// operation is one blocking exchange on the caller's thread, run on the
// caller's EventLoop; several threads may use one client at once.
#pragma once

#include "veltrane/core/Expected.h"
#include "veltrane/core/json/Reader.h"
#include "veltrane/core/net/Http.h"
#include "veltrane/ibkr/IbkrError.h"
#include "veltrane/ibkr/Records.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veltrane::ibkr {

inline constexpr char kBrowserUserAgent[] =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/130.0.0.0 Safari/537.36";

struct RestTimeouts {
    std::chrono::milliseconds connect{5000};
    std::chrono::milliseconds request{25000};
};

// The base URL immediately followed by the path; no slash added or removed.
std::string join_url(std::string_view base, std::string_view path);

class RestClient {
public:
    static Expected<RestClient, IbkrError> create(std::string baseUrl, RestTimeouts timeouts = {});

    const std::string& base_url() const { return baseUrl_; }
    const std::shared_ptr<net::CookieJar>& cookies() const { return cookies_; }

    Expected<TickleResponse, IbkrError> tickle(net::EventLoop& loop) const;
    Expected<std::vector<SecDefInfoEntry>, IbkrError> secdef_info(net::EventLoop& loop, int64_t conid,
                                                                  std::string_view secType, std::string_view month,
                                                                  double strike, char right,
                                                                  std::optional<std::string_view> exchange) const;
    // The answer unchanged, as JSON text; "[]" at once for no conids.
    Expected<json::RawValue, IbkrError> snapshot(net::EventLoop& loop, const std::vector<int64_t>& conids,
                                                 const std::vector<uint16_t>& fields) const;
    Expected<StrikesResponse, IbkrError> secdef_strikes(net::EventLoop& loop, int64_t conid, std::string_view secType,
                                                        std::string_view month,
                                                        std::optional<std::string_view> exchange) const;
    Expected<StocksResponse, IbkrError> stocks(net::EventLoop& loop, const std::vector<std::string>& symbols) const;
    Expected<FuturesResponse, IbkrError> futures(net::EventLoop& loop, const std::vector<std::string>& symbols) const;

    // The Cookie header value for the base URL; empty when there are none or
    // when a value holds a byte outside visible ASCII and tab.
    Expected<std::string, IbkrError> cookie_header() const;

    // The shared exchange: GET (or POST with `body`) of base + path + query,
    // query values percent-encoded, the answer read as T (2xx) or Api.
    struct Query {
        std::string key;
        std::string value;
    };
    template <class T>
    Expected<T, IbkrError> getJson(net::EventLoop& loop, std::string_view path, const std::vector<Query>& query) const;
    Expected<std::string, IbkrError> exchange(net::EventLoop& loop, std::string_view method, std::string_view path,
                                              const std::vector<Query>& query, std::string_view jsonBody) const;

private:
    RestClient(std::string baseUrl, std::shared_ptr<net::HttpClient> http, std::shared_ptr<net::CookieJar> cookies);

    std::string baseUrl_;
    std::shared_ptr<net::HttpClient> http_;
    std::shared_ptr<net::CookieJar> cookies_;
};

// A 2xx body read as T; a body that is not T is Json with the reader's message.
template <class T>
Expected<T, IbkrError> decode_answer(Expected<std::string, IbkrError> body) {
    if (!body) return unexpected(std::move(body).error());
    try {
        return json::read<T>(*body);
    } catch (const json::ReadError& e) {
        return unexpected(IbkrError::json(e.what()));
    }
}

// Query value texts: integers in plain decimal, strikes as the shortest text
// that reads back to the same double ("185", "187.5").
std::string strike_text(double strike);

template <class T>
Expected<T, IbkrError> RestClient::getJson(net::EventLoop& loop, std::string_view path,
                                           const std::vector<Query>& query) const {
    return decode_answer<T>(exchange(loop, "GET", path, query, {}));
}

}  // namespace veltrane::ibkr
