// One text from the gateway's WebSocket, sorted by what it carries.
#pragma once

#include "veltrane/ibkr/IbkrOrderBook.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace veltrane::ibkr {

struct GatewayMessage {
    enum class Kind { MarketData, BookData, OrderUpdate, Notice, Other };

    Kind kind = Kind::Other;
    int64_t conid = 0;                          // MarketData, BookData
    std::map<std::string, std::string> fields;  // MarketData: member name -> text
    int64_t updated = 0;                        // MarketData: "_updated", else 0
    std::vector<BookRowUpdate> book_rows;       // BookData: the rows of its "data" array
    nlohmann::json object;                      // OrderUpdate: the whole parsed object
    std::string text;                           // Notice: the notice; Other: the text as received
};

// Never fails: anything it cannot place is Other.
GatewayMessage parse_gateway_message(std::string_view text);

}  // namespace veltrane::ibkr
