// The tastytrade feed driver: for each subscribed underlying it fetches the
// nested chain, picks an expiration and a window of strikes around the middle
// one, opens DXLink and folds quotes, trades and greeks into the cache, which
// goes out as "tastytrade.option_chain" every two seconds.
#pragma once

#include "tastytrade/QuoteCache.h"
#include "tastytrade/TastytradeHandle.h"
#include "veltrane/core/Expected.h"
#include "veltrane/core/net/EventLoop.h"
#include "veltrane/tastytrade/DxlinkStream.h"
#include "veltrane/tastytrade/NestedChain.h"
#include "veltrane/tastytrade/TastytradeClient.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace veltrane::ffi {

// The driver's clocks; only tests shorten them.
struct FeedTiming {
    std::chrono::milliseconds setup{15000};      // DXLink connect up to FEED_CONFIG
    std::chrono::milliseconds read{400};         // one wait for a message
    std::chrono::milliseconds chain{2000};       // between chain events
    std::chrono::milliseconds keepalive{30000};  // between KEEPALIVE checks
};
void setFeedTimingForTesting(const FeedTiming& timing);
FeedTiming feedTiming();

struct ChainFeed {
    ChainWindow window;
    tastytrade::DxlinkStream stream;
};

// The strike nearest to `centre` (the first of equally near ones) with up to
// `halfWidth` strikes either side, in list order.
std::span<const tastytrade::ChainStrike> pick_strike_window(std::span<const tastytrade::ChainStrike> strikes,
                                                            double centre, std::size_t halfWidth);

// The events of a COMPACT "data" array, in order; anything unreadable is skipped.
std::vector<FeedEvent> decode_compact_feed_data(const nlohmann::json& data);

// Chain, window, quote token, DXLink set-up and subscription; the failure is
// the text the driver reports ("chain fetch failed: ..." and so on).
Expected<ChainFeed, std::string> open_chain_feed(net::EventLoop& loop, const tastytrade::TastytradeClient& client,
                                                 const std::string& sessionToken, const std::string& symbol,
                                                 const FeedTiming& timing);

class FeedDriver {
public:
    FeedDriver(tastytrade::TastytradeClient client, std::string sessionToken, std::string login, std::string password,
               std::shared_ptr<TastytradeCommandQueue> commands, std::shared_ptr<net::EventLoop> loop);
    ~FeedDriver();
    FeedDriver(const FeedDriver&) = delete;
    FeedDriver& operator=(const FeedDriver&) = delete;

    // The task body: returns on Shutdown, a closed channel or a stopped loop.
    void run();

private:
    void subscribe(std::string symbol);
    Expected<ChainFeed, std::string> openFeed();
    void read();
    bool stopped() const { return loop_->stopped(); }

    tastytrade::TastytradeClient client_;
    std::string token_;
    std::string login_;
    std::string password_;
    std::shared_ptr<TastytradeCommandQueue> commands_;
    std::shared_ptr<net::EventLoop> loop_;
    FeedTiming timing_;

    std::string symbol_;
    std::optional<ChainWindow> window_;
    QuoteCache cache_;
    std::optional<tastytrade::DxlinkStream> stream_;
    std::chrono::steady_clock::time_point chainTimer_;
    std::chrono::steady_clock::time_point keepaliveTimer_;
};

// run_feed_driver: builds the FeedDriver and runs it on the calling thread.
void run_feed_driver(tastytrade::TastytradeClient client, std::string sessionToken, std::string login,
                     std::string password, std::shared_ptr<TastytradeCommandQueue> commands,
                     std::shared_ptr<net::EventLoop> loop);

}  // namespace veltrane::ffi
