#include "EventRecorder.h"
#include "GatewayStandin.h"
#include "ibkr_options/OptionsDriver.h"
#include "records/ChainJson.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono;
using namespace std::chrono_literals;
using veltrane::ffi::ChainJsonRoot;
using veltrane::ffi::OptionsCommand;
using veltrane::ffi::OptionsCommandQueue;
using veltrane::ffi::OptionsDriverTiming;
using veltrane::testing::GatewayStandin;
using Reply = GatewayStandin::Reply;
using Request = GatewayStandin::Request;

constexpr int64_t kSpyConid = 756733;
const std::string kApi = "/v1/api";

std::string percentDecoded(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // "%2C" becomes a comma. A "%" with fewer than two characters after it is copied as it
        // stands, and a "+" stays a plus.
        if (text[i] == '%' && i + 2 < text.size()) {
            out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Splits at "&" and "=" before decoding, so an encoded "&" stays inside its value. A repeated name
// keeps its last value.
std::map<std::string, std::string> queryOf(const Request& r) {
    std::map<std::string, std::string> pairs;
    std::string_view q = r.query;
    while (!q.empty()) {
        const std::string_view pair = q.substr(0, q.find('&'));
        const auto eq = pair.find('=');
        pairs[std::string(pair.substr(0, eq))] = percentDecoded(pair.substr(eq + 1));
        // Steps over the pair and its "&". The last pair has no "&" behind it, and the minimum
        // keeps the step within the text.
        q.remove_prefix(std::min(q.size(), pair.size() + 1));
    }
    return pairs;
}

// Builds a JSON array; an empty list gives "[]".
std::string numberList(const std::vector<double>& values) {
    std::string out = "[";
    for (std::size_t i = 0; i < values.size(); ++i) out += (i ? "," : "") + veltrane::json::formatPlainDouble(values[i]);
    return out + "]";
}

// Strikes 5 apart: strikesFrom(400, 30) runs from 400 to 545.
std::vector<double> strikesFrom(double first, int count) {
    std::vector<double> strikes;
    for (int i = 0; i < count; ++i) strikes.push_back(first + 5.0 * i);
    return strikes;
}

// A contract id that names the leg: strike * 10, +1 for puts.
int64_t legConid(double strike, const std::string& right) {
    // The 450 call becomes 4500 and its put 4501; 402.5 becomes 4025. Strikes finer than a tenth
    // would be cut and could share an id.
    return static_cast<int64_t>(strike * 10) + (right == "P" ? 1 : 0);
}

class IbkrOptionsDriverTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(recorder_.registerWithEngine(), 0);
        routeDefaults();
    }

    // A new route for a path replaces the old one. Tests rely on this to override one answer, and
    // the failure test calls this again to undo its script.
    void routeDefaults() {
        standin_.route("POST", kApi + "/tickle", Reply{200, "{}"});
        standin_.route("GET", kApi + "/trsrv/stocks",
                       Reply{200, R"({"SPY":[{"name":"SPDR S&P 500","contracts":[{"conid":756733,"exchange":"ARCA"}]}]})"});
        standin_.route("GET", kApi + "/trsrv/futures", Reply{200, "{}"});
        setStrikes(strikesFrom(400, 30), strikesFrom(400, 30));
        standin_.route("GET", kApi + "/iserver/marketdata/snapshot", [](const Request& r) {
            const auto q = queryOf(r);
            // A request for field 31 alone is the driver asking for the underlying's price before
            // it picks strikes. The price carries a leading letter that has to be skipped to get
            // 452.50.
            if (q.at("fields") == "31") return Reply{200, R"([{"conid":756733,"31":"C452.50"}])"};
            std::string body = "[";
            std::string_view conids = q.at("conids");
            // Answers with one object for every id asked for, the underlying's included. That is
            // why a published chain shows 1.5 as the underlying price and not 452.50.
            while (!conids.empty()) {
                const std::string id(conids.substr(0, conids.find(',')));
                body += (body.size() > 1 ? "," : "") + std::string("{\"conid\":") + id +
                        ",\"31\":\"1.5\",\"7289\":0.253,\"87\":\"1.2K\"}";
                conids.remove_prefix(std::min(conids.size(), id.size() + 1));
            }
            return Reply{200, body + "]"};
        });
        standin_.route("GET", kApi + "/iserver/secdef/info", [](const Request& r) {
            const auto q = queryOf(r);
            // Deriving the id from strike and side gives each leg its own contract, so the
            // snapshot values can be matched to the right row.
            const int64_t conid = legConid(std::stod(q.at("strike")), q.at("right"));
            return Reply{200, "[{\"conid\":" + std::to_string(conid) + ",\"maturityDate\":\"20250221\"}]"};
        });
    }

    void TearDown() override {
        // The thread must have ended before the callback is removed and the members it works with
        // are destroyed. Destroying a std::thread that is still joinable would end the process.
        stop();
        veltrane_set_event_callback(nullptr, nullptr);
    }

    void setStrikes(const std::vector<double>& calls, const std::vector<double>& puts) {
        standin_.route("GET", kApi + "/iserver/secdef/strikes",
                       Reply{200, "{\"call\":" + numberList(calls) + ",\"put\":" + numberList(puts) + "}"});
    }

    // With periods of an hour just the first ticks fall into a test, so the request counts stay
    // exact. Tests of the repeated work pass short periods.
    void start(milliseconds fast = 1h, milliseconds slow = 1h) {
        OptionsDriverTiming timing;
        timing.fastPeriod = fast;
        timing.slowPeriod = slow;
        // Monday, 20 January 2025, 15:00 UTC. The month FEB25 in the strikes request depends on
        // this date.
        timing.now = [] { return sys_days{year{2025} / January / day{20}} + 15h; };  // 10:00 New York
        // Copies the timing, which is a local of start() and gone before the thread ends.
        thread_ = std::thread([this, timing] {
            veltrane::ffi::run_ibkr_options_driver(client_, queue_, loop_, timing);
        });
        // Idle: the start tickle and the first slow tick (after the first fast one) are done.
        ASSERT_TRUE(standin_.waitForRequests(kApi + "/tickle", 2, 10s));
    }

    void stop() {
        // Lets a test stop the driver early, or join it itself, and still have TearDown call this.
        if (!thread_.joinable()) return;
        veltrane::ffi::stop_ibkr_options_driver(*queue_, loop_);
        thread_.join();
    }

    // The push is refused once the driver has ended, which fails the test here and not in a later
    // wait.
    void subscribe(const std::string& symbol) { ASSERT_TRUE(queue_->push({OptionsCommand::Subscribe{symbol}})); }

    std::vector<veltrane::test::RecordedEvent> eventsOf(const std::string& kind) const {
        std::vector<veltrane::test::RecordedEvent> found;
        for (auto& e : recorder_.events()) {
            if (e.kind == kind) found.push_back(e);
        }
        return found;
    }

    // Waits (bounded) until `count` events of `kind` arrived.
    std::vector<veltrane::test::RecordedEvent> waitFor(const std::string& kind, std::size_t count = 1) const {
        // On a timeout the events found so far are returned, so callers check the number
        // themselves.
        const auto deadline = steady_clock::now() + 10s;
        while (eventsOf(kind).size() < count && steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
        return eventsOf(kind);
    }

    std::vector<Request> requestsTo(const std::string& path) const {
        std::vector<Request> found;
        for (const Request& r : standin_.requests()) {
            if (r.path == kApi + path) found.push_back(r);
        }
        return found;
    }

    GatewayStandin standin_{GatewayStandin::Options{false, {}, {}}};
    veltrane::ibkr::RestClient client_ =
        std::move(*veltrane::ibkr::RestClient::create(standin_.origin() + kApi, {1000ms, 3000ms}));
    std::shared_ptr<OptionsCommandQueue> queue_ = std::make_shared<OptionsCommandQueue>();
    veltrane::net::EventLoop loop_;
    veltrane::test::EventRecorder recorder_;
    std::thread thread_;
};

// Calls run from 400 to 545 in both cases; the puts decide whether the two sides share rows.
struct RowsCase {
    const char* name;
    std::vector<double> puts;
    std::size_t rows;
    std::size_t centreRow;  // the row of strike 450
};

class IbkrOptionsChainRowsTest : public IbkrOptionsDriverTest, public ::testing::WithParamInterface<RowsCase> {};

TEST_P(IbkrOptionsChainRowsTest, SubscribeBuildsAndPublishesTheChain) {
    const RowsCase& c = GetParam();
    setStrikes(strikesFrom(400, 30), c.puts);
    start();
    subscribe("SPY");
    const auto chains = waitFor("ibkr.option_chain");
    // Exactly one chain, as the next periodic publication is an hour away.
    ASSERT_EQ(chains.size(), 1u);
    // Ends the driver first, so the request log can no longer grow while it is counted.
    stop();

    const auto stocks = requestsTo("/trsrv/stocks");
    ASSERT_EQ(stocks.size(), 1u);
    EXPECT_EQ(queryOf(stocks[0]).at("symbols"), "SPY");
    const auto strikes = requestsTo("/iserver/secdef/strikes");
    ASSERT_EQ(strikes.size(), 1u);
    EXPECT_EQ(percentDecoded(strikes[0].query), "conid=756733&sectype=OPT&month=FEB25");
    const auto snapshots = requestsTo("/iserver/marketdata/snapshot");
    // The first snapshot asks for the underlying's price to choose the strikes, the second fetches
    // the values for the publication.
    ASSERT_EQ(snapshots.size(), 2u);
    EXPECT_EQ(percentDecoded(snapshots[0].query), "conids=756733&fields=31");
    EXPECT_EQ(queryOf(snapshots[1]).at("fields"), "31,84,85,86,87,88,7289,7291,7292,7293,7294,7311");
    EXPECT_EQ(requestsTo("/iserver/secdef/info").size(), 34u);  // 17 strikes per side

    const ChainJsonRoot root = veltrane::json::read<ChainJsonRoot>(chains[0].payload);
    EXPECT_EQ(root.underlying, "SPY");
    EXPECT_DOUBLE_EQ(root.underlying_price, 1.5);  // from the publication's own snapshot
    EXPECT_EQ(root.expiries, std::vector<std::string>{"2025-02-21"});
    ASSERT_EQ(root.entries.size(), c.rows);
    // Strictly rising strikes also rule out two rows for one strike.
    for (std::size_t i = 1; i < root.entries.size(); ++i) EXPECT_LT(root.entries[i - 1].strike, root.entries[i].strike);
    const auto& centre = root.entries[c.centreRow];
    EXPECT_DOUBLE_EQ(centre.strike, 450);
    // The snapshot's 0.253 is published as a percentage, 25.3, and the volume text "1.2K" as 1200.
    EXPECT_DOUBLE_EQ(centre.call_iv, 25.3);
    EXPECT_EQ(centre.call_volume, 1200u);
    EXPECT_TRUE(eventsOf("ibkr.error").empty());
}

// The price 452.50 lies midway between 450 and 455, and 450 becomes the centre of the calls: 410
// to 490, eight strikes on either side. Equal puts share these 17 rows. Puts shifted by 2.5 centre
// on 452.5 and run from 412.5 to 492.5, so there are 34 rows, and 450 has eight calls and eight
// puts below it, which makes it row 16.
INSTANTIATE_TEST_SUITE_P(Windows, IbkrOptionsChainRowsTest,
                         ::testing::Values(RowsCase{"SameStrikes", strikesFrom(400, 30), 17, 8},
                                           RowsCase{"PutsBetweenCalls", strikesFrom(402.5, 30), 34, 16}),
                         [](const auto& info) { return std::string(info.param.name); });

// A script that spoils one step of the build, and the one error payload this must cause.
struct DriverFailureCase {
    const char* name;
    std::function<void(GatewayStandin&)> script;
    const char* payload;
};

class IbkrOptionsFailureTest : public IbkrOptionsDriverTest, public ::testing::WithParamInterface<DriverFailureCase> {};

TEST_P(IbkrOptionsFailureTest, ReportsOneOptionsErrorAndHoldsNoChain) {
    // Runs after SetUp, so its routes replace the default ones, and before the driver starts.
    GetParam().script(standin_);
    start();
    subscribe("SPY");
    const auto errors = waitFor("ibkr.error");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].payload, GetParam().payload);
    // A later successful build shows that the failed one left nothing behind.
    routeDefaults();
    // Lists QQQ alone, so the chain that follows cannot come from a look-up of SPY.
    standin_.route("GET", kApi + "/trsrv/stocks",
                   Reply{200, R"({"QQQ":[{"name":"QQQ","contracts":[{"conid":320227571,"exchange":"NASDAQ"}]}]})"});
    subscribe("QQQ");
    const auto chains = waitFor("ibkr.option_chain");
    ASSERT_FALSE(chains.empty());
    // Checks the first chain published. If the failed build had left one behind, SPY would come
    // first.
    EXPECT_EQ(veltrane::json::read<ChainJsonRoot>(chains[0].payload).underlying, "QQQ");
    EXPECT_EQ(eventsOf("ibkr.error").size(), 1u);
}

// The cases follow the order of a build, from the look-up of the underlying to the snapshot for
// the publication. The error names the step that failed and, where there is one, the gateway's
// status and body.
INSTANTIATE_TEST_SUITE_P(
    Builds, IbkrOptionsFailureTest,
    ::testing::Values(
        DriverFailureCase{"NoUnderlying",
                    [](GatewayStandin& s) { s.route("GET", kApi + "/trsrv/stocks", Reply{500, "down"}); },
                    R"j({"kind":"options","error":"could not resolve an underlying for SPY"})j"},
        DriverFailureCase{"StrikesRequestFailed",
                    [](GatewayStandin& s) { s.route("GET", kApi + "/iserver/secdef/strikes", Reply{500, "boom"}); },
                    R"j({"kind":"options","error":"secdef/strikes failed: api error: 500 — boom"})j"},
        DriverFailureCase{"StrikesAnswerUndecodable",
                    [](GatewayStandin& s) {
                        // A text stands where a list belongs. The error's column 13 is the closing
                        // quote of "450" in the body.
                        s.route("GET", kApi + "/iserver/secdef/strikes", Reply{200, R"({"call":"450"})"});
                    },
                    R"j({"kind":"options","error":"secdef/strikes failed: json: invalid type: string \"450\", expected a sequence at line 1 column 13"})j"},
        DriverFailureCase{"NoStrikes",
                    [](GatewayStandin& s) {
                        s.route("GET", kApi + "/iserver/secdef/strikes", Reply{200, R"({"call":[],"put":[]})"});
                    },
                    R"j({"kind":"options","error":"no strikes for SPY/FEB25 (check options entitlement)"})j"},
        DriverFailureCase{"NoUsableStrikes",
                    [](GatewayStandin& s) {
                        // A failed price request does not end the build: the driver falls back on
                        // estimating the price from the strikes. Zero and negative strikes are no
                        // use for that, which gives the error expected here.
                        s.route("GET", kApi + "/iserver/marketdata/snapshot", Reply{500, "no data"});
                        s.route("GET", kApi + "/iserver/secdef/strikes", Reply{200, R"({"call":[0,-5],"put":[]})"});
                    },
                    R"j({"kind":"options","error":"no usable strikes to estimate ATM"})j"},
        DriverFailureCase{"NoContracts",
                    [](GatewayStandin& s) { s.route("GET", kApi + "/iserver/secdef/info", Reply{200, "[]"}); },
                    R"j({"kind":"options","error":"no option contracts resolved for SPY (OPRA/CME-options entitlement required)"})j"},
        DriverFailureCase{"PublicationSnapshotFailed",
                    [](GatewayStandin& s) {
                        // The price request gets an empty list, which the build survives. The 503
                        // then hits the publication's own snapshot, and that failure is reported.
                        s.route("GET", kApi + "/iserver/marketdata/snapshot", [](const Request& r) {
                            return queryOf(r).at("fields") == "31" ? Reply{200, "[]"} : Reply{503, "busy"};
                        });
                    },
                    R"j({"kind":"options","error":"snapshot failed: api error: 503 — busy"})j"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(IbkrOptionsDriverTest, FuturesLookUpServesSymbolsWithoutAStockListing) {
    // The stock listing holds a lower-case "es", which must not match "ES", so the driver goes on
    // to the futures.
    standin_.route("GET", kApi + "/trsrv/stocks", Reply{200, R"({"es":[{"name":"x","contracts":[{"conid":1,"exchange":"X"}]}]})"});
    standin_.route("GET", kApi + "/trsrv/futures",
                   Reply{200, R"({"ES":[{"symbol":"ES","conid":495512563,"underlyingConid":11004968},{"symbol":"ES","conid":2}]})"});
    start();
    subscribe("ES");
    ASSERT_EQ(waitFor("ibkr.option_chain").size(), 1u);
    const auto strikes = requestsTo("/iserver/secdef/strikes");
    ASSERT_EQ(strikes.size(), 1u);
    // The first listing is used, by its own conid and not by its underlyingConid.
    EXPECT_EQ(queryOf(strikes[0]).at("conid"), "495512563");
}

TEST_F(IbkrOptionsDriverTest, SymbolIsPercentEncodedInTheLookUp) {
    start();
    subscribe("A&B=C#D");
    ASSERT_EQ(waitFor("ibkr.error").size(), 1u);
    const auto stocks = requestsTo("/trsrv/stocks");
    ASSERT_EQ(stocks.size(), 1u);
    // Unencoded, the "&" would have split the query into two parameters and the "#" would have cut
    // it off.
    EXPECT_EQ(queryOf(stocks[0]).size(), 1u);
    EXPECT_EQ(queryOf(stocks[0]).at("symbols"), "A&B=C#D");
}

// A line break inside a request would end the line it stands in, so the symbol is refused before a
// request is built. The error still quotes it, with the breaks escaped as JSON.
TEST_F(IbkrOptionsDriverTest, SymbolWithControlBytesIsRefusedBeforeAnyLookUp) {
    start();
    subscribe("SPY\r\nX-Evil: 1");
    const auto errors = waitFor("ibkr.error");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].payload,
              R"j({"kind":"options","error":"could not resolve an underlying for SPY\r\nX-Evil: 1: the symbol holds control characters"})j");
    EXPECT_TRUE(requestsTo("/trsrv/stocks").empty());
}

TEST_F(IbkrOptionsDriverTest, HeldChainIsRepublishedAndTheSessionKeptAlive) {
    // Short periods let both ticks come round many times: the fast one publishes, the slow one
    // sends the tickle.
    start(20ms, 20ms);
    subscribe("SPY");
    const auto chains = waitFor("ibkr.option_chain", 3);
    ASSERT_GE(chains.size(), 3u);
    EXPECT_TRUE(standin_.waitForRequests(kApi + "/tickle", 4, 10s));
    // Each publication asks afresh; the contracts were resolved only once.
    EXPECT_GE(requestsTo("/iserver/marketdata/snapshot").size(), 4u);
    // Still 17 calls and 17 puts after at least three publications; resolving them again would
    // double the number.
    EXPECT_EQ(requestsTo("/iserver/secdef/info").size(), 34u);
}

TEST_F(IbkrOptionsDriverTest, ShutdownEndsTheDriverAndLaterCommandsAreRefused) {
    start();
    ASSERT_TRUE(queue_->push({OptionsCommand::Shutdown{}}));
    // Returns only if the command ends the driver, and leaves nothing for the stop() in TearDown
    // to do.
    thread_.join();
    EXPECT_FALSE(queue_->receiverAlive());
    // The refused push is how a sender learns that the driver has gone.
    EXPECT_FALSE(queue_->push({OptionsCommand::Subscribe{"SPY"}}));
}

TEST_F(IbkrOptionsDriverTest, ClosedSendersEndTheDriver) {
    start();
    // No command is sent here: a queue that can receive nothing more is reason enough for the
    // driver to return.
    queue_->closeSending();
    thread_.join();
    EXPECT_FALSE(queue_->receiverAlive());
}

TEST_F(IbkrOptionsDriverTest, StopDuringAHangingBuildEndsItWithoutAnError) {
    standin_.route("GET", kApi + "/trsrv/stocks", Reply{200, "{}", {}, 0ms, true});
    start();
    subscribe("SPY");
    // Makes sure that the request is under way; a stop before it would not test the interruption.
    ASSERT_TRUE(standin_.waitForRequests(kApi + "/trsrv/stocks", 1, 10s));
    stop();
    EXPECT_TRUE(eventsOf("ibkr.error").empty());
    // An interrupted stock look-up must not be taken for an empty one, which would lead on to the
    // futures.
    EXPECT_TRUE(requestsTo("/trsrv/futures").empty());
}

}  // namespace
