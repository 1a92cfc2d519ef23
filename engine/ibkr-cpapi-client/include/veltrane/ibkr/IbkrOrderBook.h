// The book of one depth subscription as the gateway numbers its rows, and the
// "ibkr.market_depth" payload built from its best levels.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace veltrane::ibkr {

inline constexpr std::size_t kDepthLevelsPerSide = 40;

struct IbkrBookRow {
    std::optional<double> price;
    std::optional<double> bid;
    std::optional<double> ask;
};

struct IbkrOrderBook {
    std::string symbol;
    int64_t conid = 0;
    std::map<int64_t, IbkrBookRow> rows;  // keyed by the gateway's row number
};

// One element of a book message's "data" array as read.
struct BookRowUpdate {
    int64_t row = 0;
    std::optional<double> price;  // none: the row keeps its price
    bool hasBid = false;          // present: `bid` replaces the side, an unreadable one clears it
    std::optional<double> bid;
    bool hasAsk = false;
    std::optional<double> ask;
};

struct BookSnapshot {
    std::string symbol;
    std::vector<std::pair<double, double>> bids;  // (price, size), highest first, at most 40
    std::vector<std::pair<double, double>> asks;  // lowest first, at most 40
};

struct DepthLevel {
    double price = 0.0;
    double size = 0.0;
    int32_t orders = 0;
};

struct MarketDepthEvent {
    std::string symbol;
    std::string exchange;  // "" without one
    std::vector<DepthLevel> bids;
    std::vector<DepthLevel> asks;
    bool cleared = false;  // both sides empty
    uint64_t client_id = 0;  // the client it came from; written after "cleared" when not 0
};

// Rows of the message's "data" array; 0 when it has none.
std::size_t apply_book_message(IbkrOrderBook& book, const nlohmann::json& message);
std::size_t apply_book_rows(IbkrOrderBook& book, const nlohmann::json& rows);
std::size_t apply_book_updates(IbkrOrderBook& book, const std::vector<BookRowUpdate>& updates);

// The updates of a parsed "data" array (elements that are no object or have
// no row number are skipped), appended to `out`.
void book_updates_of(const nlohmann::json& rows, std::vector<BookRowUpdate>& out);

// "12@101.25" -> 101.25; a non-finite value is unreadable.
std::optional<double> parse_book_price(const nlohmann::json& value);
std::optional<double> parse_book_price_text(std::string_view text);
// "1.5K" -> 1500, "7:350" -> 350; a non-finite value is unreadable.
std::optional<double> parse_book_size(const nlohmann::json& value);
std::optional<double> parse_book_size_text(std::string_view text);

BookSnapshot book_snapshot(const IbkrOrderBook& book);
// The same into `out`, reusing its storage.
void book_snapshot(const IbkrOrderBook& book, BookSnapshot& out);

MarketDepthEvent build_market_depth_event(const BookSnapshot& snapshot, std::optional<std::string_view> exchange);
// Appends the compact payload: symbol, exchange, bids, asks, cleared.
void write_market_depth_event(const MarketDepthEvent& event, std::string& out);

// "sbd+ACCT+CONID[+EXCH]" and "ubd+ACCT", unchecked; callers check the
// account and exchange with breaks_subscription_command first.
std::string format_sbd_subscribe(std::string_view account, int64_t conid, std::optional<std::string_view> exchange);
std::string format_ubd_unsubscribe(std::string_view account);

}  // namespace veltrane::ibkr
