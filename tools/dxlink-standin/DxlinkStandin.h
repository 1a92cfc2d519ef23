// A stand-in for tastytrade's DXLink quote service on 127.0.0.1 over WSS
// (trusted through the shared test CA), speaking the protocol's set-up
// (SETUP, AUTH_STATE, CHANNEL_OPENED, FEED_CONFIG) by itself and recording
// every message; the test plays FEED_DATA and faults. The same server can
// answer tastytrade's REST routes, so one object stands in for the API.
#pragma once

#include "GatewayStandin.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace veltrane::testing {

class DxlinkStandin {
public:
    struct Options {
        std::string token = "dx-token";  // the quote token AUTH must carry
        int unauthorizedBeforeAuthorized = 1;  // AUTH_STATE UNAUTHORIZED sent before the answer to a right AUTH
        bool neverAuthorize = false;     // answer every AUTH with UNAUTHORIZED
        std::string errorInsteadOf;      // "CHANNEL_OPENED" or "FEED_CONFIG": send ERROR in its place
        std::string errorMessage = "bad";
        bool errorWithoutMessage = false;
        bool keepaliveBeforeReplies = true;  // a KEEPALIVE ahead of CHANNEL_OPENED and FEED_CONFIG
    };

    DxlinkStandin() : DxlinkStandin(Options{}) {}
    explicit DxlinkStandin(Options options);
    ~DxlinkStandin();
    DxlinkStandin(const DxlinkStandin&) = delete;
    DxlinkStandin& operator=(const DxlinkStandin&) = delete;

    std::string url() const;     // wss://127.0.0.1:P/dxlink
    std::string origin() const;  // https://127.0.0.1:P, the REST base
    // Raw frames (ping, binary, close, drop), REST routes, upgrades.
    GatewayStandin& server() { return *server_; }

    // POST /sessions (token `sessionToken`), GET /api-quote-tokens (this
    // stand-in's token and URL) and GET /option-chains/<symbol>/nested.
    void routeTastytradeApi(const std::string& symbol, const std::string& nestedChainBody,
                            const std::string& sessionToken = "session-1");

    // GET /customers/me/accounts (that one account), GET /accounts/<number>/balances
    // ({"data": balances}) and GET /accounts/<number>/positions ({"data": {"items": [...]}}),
    // each position item one object's JSON.
    void routeTastytradeAccount(const std::string& accountNumber, const std::string& balancesJson,
                                const std::vector<std::string>& positionItems);

    std::vector<std::string> received() const;  // every text from clients, in order
    // Messages of one "type" received so far, as sent.
    std::vector<std::string> receivedOfType(const std::string& type) const;
    bool waitForType(const std::string& type, std::size_t count, std::chrono::milliseconds timeout) const;

    // {"type":"FEED_DATA","channel":1,"data":<dataJson>} to the newest socket.
    bool sendFeedData(const std::string& dataJson);

private:
    std::vector<std::string> answer(const std::string& text);

    Options options_;
    std::unique_ptr<GatewayStandin> server_;
};

}  // namespace veltrane::testing
