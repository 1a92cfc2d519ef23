// The three look-ups only the options driver uses: strike lists, stocks and
// futures by symbol. Query values are percent-encoded by the shared exchange.
#include "veltrane/ibkr/RestClient.h"

#include <string>

namespace veltrane::ibkr {

namespace {

// Joins the symbols unescaped, because escaping follows later for each piece between commas. A
// symbol must therefore not contain a comma itself, or it would be sent as two.
std::string joinSymbols(const std::vector<std::string>& symbols) {
    std::string joined;
    for (const std::string& symbol : symbols) {
        if (!joined.empty()) joined += ',';
        joined += symbol;
    }
    return joined;
}

}  // namespace

// Asks with the same keys as secdef_info except strike and right.
Expected<StrikesResponse, IbkrError> RestClient::secdef_strikes(net::EventLoop& loop, int64_t conid,
                                                                std::string_view secType, std::string_view month,
                                                                std::optional<std::string_view> exchange) const {
    std::vector<Query> query{{"conid", std::to_string(conid)},
                             {"sectype", std::string(secType)},
                             {"month", std::string(month)}};
    // An absent exchange leaves the key out, which differs from sending it with an empty value.
    if (exchange) query.push_back({"exchange", std::string(*exchange)});
    return getJson<StrikesResponse>(loop, "/iserver/secdef/strikes", query);
}

// The reply is keyed by symbol. Unlike snapshot, an empty list has no shortcut here and is still
// passed on as a request.
Expected<StocksResponse, IbkrError> RestClient::stocks(net::EventLoop& loop,
                                                       const std::vector<std::string>& symbols) const {
    return getJson<StocksResponse>(loop, "/trsrv/stocks", {{"symbols", joinSymbols(symbols)}});
}

// Takes the same symbol list as stocks, but the records under each symbol are futures contracts.
Expected<FuturesResponse, IbkrError> RestClient::futures(net::EventLoop& loop,
                                                         const std::vector<std::string>& symbols) const {
    return getJson<FuturesResponse>(loop, "/trsrv/futures", {{"symbols", joinSymbols(symbols)}});
}

}  // namespace veltrane::ibkr
