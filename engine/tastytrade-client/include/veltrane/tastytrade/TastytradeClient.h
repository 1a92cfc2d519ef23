// The engine's access to the tastytrade REST API: the API root, the HTTPS
// client, and sign-in. Shared read-only by the creation call and the driver.
#pragma once

#include "veltrane/core/Expected.h"
#include "veltrane/core/net/EventLoop.h"
#include "veltrane/core/net/Http.h"
#include "veltrane/tastytrade/TastytradeRecords.h"
#include "veltrane/tastytrade/TtError.h"

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace veltrane::tastytrade {

inline constexpr char kUserAgent[] = "veltrane-dorizar/1.0";
inline constexpr char kDefaultBaseUrl[] = "https://api.tastyworks.com";

// Every request: at most 5 s to connect, 25 s in all; the API sets no bound.
inline constexpr std::chrono::milliseconds kRequestBound = std::chrono::seconds(25);

struct TastytradeClient {
    std::string base_url;  // no trailing "/"
    std::shared_ptr<net::HttpClient> http;

    // `requestBound` covers connecting (half of it, 5 s at most) and the exchange.
    static Expected<TastytradeClient, TtError> create(std::string baseUrl,
                                                      std::chrono::milliseconds requestBound = kRequestBound);

    // POST <base>/sessions {"login","password"} -> the session token. One try.
    Expected<std::string, TtError> login(net::EventLoop& loop, std::string_view login, std::string_view password) const;

    // GET <base>/option-chains/<symbol>/nested with the token as Authorization.
    // The symbol is percent-encoded so that it stays one path segment.
    Expected<NestedChainData, TtError> nested_chain(net::EventLoop& loop, std::string_view sessionToken,
                                                    std::string_view symbol) const;
    // GET <base>/customers/me/accounts: the numbers of the accounts the login may see.
    Expected<std::vector<CustomerAccount>, TtError> accounts(net::EventLoop& loop, std::string_view sessionToken) const;
    // GET <base>/accounts/<number>/balances and .../positions: the "data" record and the
    // position items, unchanged. The number is percent-encoded.
    Expected<json::RawValue, TtError> balances(net::EventLoop& loop, std::string_view sessionToken,
                                               std::string_view accountNumber) const;
    Expected<std::vector<json::RawValue>, TtError> positions(net::EventLoop& loop, std::string_view sessionToken,
                                                             std::string_view accountNumber) const;
    // GET <base>/api-quote-tokens: the DXLink token and URL.
    Expected<QuoteTokenData, TtError> quote_token(net::EventLoop& loop, std::string_view sessionToken) const;
};

// The same sign-in as a free function.
Expected<std::string, TtError> create_session(net::EventLoop& loop, const TastytradeClient& client,
                                              std::string_view login, std::string_view password);

// A reader message without the values it quotes ("invalid type: string, expected
// ... at line 1 column 9"): the texts read here hold passwords and tokens.
std::string without_quoted_values(std::string readerMessage);

// Overwrites a secret's bytes before its memory is given back.
void wipe_secret(std::string& secret) noexcept;

}  // namespace veltrane::tastytrade
