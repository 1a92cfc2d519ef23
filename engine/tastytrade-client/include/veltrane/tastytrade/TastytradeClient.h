// The engine's access to the tastytrade REST API: the API root, the HTTPS
// client, and sign-in. Shared read-only by the creation call and the driver.
#pragma once

#include "veltrane/core/Expected.h"
#include "veltrane/core/net/EventLoop.h"
#include "veltrane/core/net/Http.h"
#include "veltrane/tastytrade/TtError.h"

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

namespace veltrane::tastytrade {

inline constexpr char kUserAgent[] = "veltrane-dorizar/1.0";
inline constexpr char kDefaultBaseUrl[] = "https://api.tastyworks.com";

struct TastytradeClient {
    std::string base_url;  // no trailing "/"
    std::shared_ptr<net::HttpClient> http;

    // `requestTimeout` bounds a sign-in, which the tastytrade API itself never does.
    static Expected<TastytradeClient, TtError> create(std::string baseUrl,
                                                      std::chrono::milliseconds requestTimeout = std::chrono::seconds(15));
};

// POST <base>/sessions {"login","password"} -> the session token. One try.
Expected<std::string, TtError> create_session(net::EventLoop& loop, const TastytradeClient& client,
                                              std::string_view login, std::string_view password);

}  // namespace veltrane::tastytrade
