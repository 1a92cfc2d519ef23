// The IBKR depth driver against the gateway stand-in: book messages become
// depth events, gateway notices become error events, the subscribe and
// unsubscribe texts, keep-alive, reconnection and its backoff.
#include "IbkrGatewayFixture.h"
#include "ibkr/DepthDriver.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace veltrane;
using namespace std::chrono_literals;
using test::waitUntil;
using test::threadsNamed;

constexpr const char* kAaplBookFrame =
    R"({"topic":"sbd+265598","data":[{"row":"+5","price":"12@101.25","bid":"1.5K"}]})";
// What kAaplBookFrame must turn into. The exchange is empty because the request named none, and
// the client id that ends the real payload is absent because payloadsOf() cuts it off.
constexpr const char* kAaplDepth =
    R"({"symbol":"AAPL","exchange":"","bids":[{"price":101.25,"size":1500,"orders":0}],"asks":[],"cleared":false})";
// A frame with an error member yields an event with or without a subscription, so it can close the
// traffic of a test in either state.
constexpr const char* kMarkerFrame = R"({"error":"marker"})";
constexpr const char* kMarkerError = R"({"kind":"gateway_message","error":"error: marker"})";

class IbkrDepthDriverTest : public test::IbkrGatewayFixture {
protected:
    // Returns void because the gtest ASSERT macros need that. A failed one leaves this helper, not
    // the test that called it.
    void startAndSubscribe(const char* request, const std::string& sbd) {
        ASSERT_EQ(start(), 0) << veltrane_last_error();
        ASSERT_EQ(veltrane_ibkr_subscribe_depth(handle, request), 0) << veltrane_last_error();
        ASSERT_TRUE(standin->waitForText(sbd, 5s));
    }

    // Every frame sent before the marker has been handled once its error arrives.
    void sendMarkerAndWait() {
        ASSERT_TRUE(waitUntil([&] { return standin->sendText(kMarkerFrame); }));
        // Compares the last error, so a second call within one test would be satisfied at once by
        // the first marker. An error event that follows the marker would make the wait fail.
        ASSERT_TRUE(waitUntil([&] {
            const auto errors = payloadsOf("ibkr.error");
            return !errors.empty() && errors.back() == kMarkerError;
        }));
    }

    // Waits until the driver has reconnected after `connectionsBefore` sockets.
    bool waitForReconnection(int connectionsBefore) {
        // The last status alone proves nothing, since it is "connected" before the socket ends as
        // well. Three statuses (connected, connecting, connected) show one finished round, which
        // suits the first reconnection of a test.
        return waitUntil([&] {
            return standin->webSocketConnections() > connectionsBefore && !statuses().empty() &&
                   statuses().back() == status("connected") && statuses().size() >= 3;
        });
    }
};

TEST_F(IbkrDepthDriverTest, StartPublishesConnectedAndFreeEndsDisconnectedWithBothWorkersStopped) {
    // Workers left over from an earlier test would spoil the counts further down.
    ASSERT_EQ(threadsNamed("ibkr-ffi"), 0);
    ASSERT_EQ(start(), 0) << veltrane_last_error();
    // The status numbers these tests meet are 2 when connected, 1 while reconnecting and 0 once
    // the driver has ended.
    EXPECT_EQ(veltrane_ibkr_client_get_status(handle), 2);
    ASSERT_TRUE(waitForStatuses(1));
    EXPECT_EQ(statuses().front(), status("connected"));
    EXPECT_TRUE(waitUntil([] { return threadsNamed("ibkr-ffi") == 2; }));

    EXPECT_EQ(veltrane_ibkr_client_free(handle), 0);
    // TearDown frees whatever this points to, so it must not keep the freed client.
    handle = nullptr;
    // A joined thread can linger in /proc for a moment after it ended.
    EXPECT_TRUE(waitUntil([] { return threadsNamed("ibkr-ffi") == 0; }));
    // The client is gone by now, but its id was saved by start(), so the payloads can still be
    // checked against it.
    EXPECT_EQ(statuses(), (std::vector<std::string>{status("connected"), status("disconnected")}));
}

TEST_F(IbkrDepthDriverTest, BookFrameGivesExactlyOneDepthEventForTheSubscribedSymbol) {
    // DU123 is the account id from the fixture's config. With no exchange in the request, the text
    // ends after the contract id.
    startAndSubscribe(R"({"symbol":"AAPL"})", "sbd+DU123+265598");
    EXPECT_EQ(standin->received(), std::vector<std::string>{"sbd+DU123+265598"});

    ASSERT_TRUE(waitUntil([&] { return standin->sendText(kAaplBookFrame); }));
    sendMarkerAndWait();
    // The marker has passed through the driver after the book frame, so a second depth event would
    // already be in this list.
    EXPECT_EQ(payloadsOf("ibkr.market_depth"), std::vector<std::string>{kAaplDepth});
}

// One frame sent to a fresh client, with the complete lists of depth and error events it may
// cause. An empty list means that the frame must leave no event of that kind.
struct FrameCase {
    const char* name;
    bool subscribed;  // to AAPL with exchange SMART
    std::string frame;
    bool binary;
    std::vector<std::string> depth;   // "ibkr.market_depth" payloads
    std::vector<std::string> errors;  // "ibkr.error" payloads before the marker's
    // gtest prints parameters through this function; the name says more than a dump of the
    // struct's bytes.
    friend void PrintTo(const FrameCase& c, std::ostream* os) { *os << c.name; }
};

class IbkrDepthFrameTest : public IbkrDepthDriverTest, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(IbkrDepthFrameTest, FrameYieldsItsEventsAndNothingElse) {
    const FrameCase& c = GetParam();
    ASSERT_EQ(start(), 0) << veltrane_last_error();
    if (c.subscribed) {
        // A named exchange becomes a further "+SMART" part of the subscribe text and comes back in
        // the depth events.
        ASSERT_EQ(veltrane_ibkr_subscribe_depth(handle, R"({"symbol":"AAPL","exchange":"SMART"})"), 0);
        ASSERT_TRUE(standin->waitForText("sbd+DU123+265598+SMART", 5s));
    }
    ASSERT_TRUE(waitUntil([&] { return c.binary ? standin->sendBinary(c.frame) : standin->sendText(c.frame); }));
    sendMarkerAndWait();

    EXPECT_EQ(payloadsOf("ibkr.market_depth"), c.depth);
    auto errors = payloadsOf("ibkr.error");
    errors.pop_back();  // the marker's
    EXPECT_EQ(errors, c.errors);
    // A single status shows that none of these frames, not even the undecodable ones, costs the
    // connection.
    EXPECT_EQ(statuses(), std::vector<std::string>{R"({"status":"connected"})"});
}

// Prices and sizes may be numbers or texts. A book for contract 42 is still reported as AAPL,
// because the current subscription names the symbol, not the topic. A row without a price adds
// nothing, yet the frame gives one event with both sides empty and cleared set. The system message
// comes back with "hb" before "topic", unlike the frame, so it is compared in its rewritten form.
// The binary case passes its length because the second byte is a zero that would otherwise end the
// string.
INSTANTIATE_TEST_SUITE_P(
    Frames, IbkrDepthFrameTest,
    ::testing::Values(
        FrameCase{"BookWithoutSubscriptionIsDropped", false, kAaplBookFrame, false, {}, {}},
        FrameCase{"TopicConidIsNotCompared", true,
                  R"({"topic":"sbd+42","data":[{"row":1,"price":10,"ask":"2"},{"row":2,"price":9.5,"bid":3}]})", false,
                  {R"({"symbol":"AAPL","exchange":"SMART","bids":[{"price":9.5,"size":3,"orders":0}],)"
                   R"("asks":[{"price":10,"size":2,"orders":0}],"cleared":false})"},
                  {}},
        FrameCase{"BookWithoutUsableRowsStillEmitsOnce", true, R"({"topic":"sbd+265598","data":[{"row":"5.0"}]})",
                  false,
                  {R"({"symbol":"AAPL","exchange":"SMART","bids":[],"asks":[],"cleared":true})"},
                  {}},
        FrameCase{"ErrorMemberIsAGatewayMessage", false, R"({"error":"x"})", false, {},
                  {R"({"kind":"gateway_message","error":"error: x"})"}},
        FrameCase{"SystemTopicIsAGatewayMessage", true, R"({"topic":"system","hb":1})", false, {},
                  {R"({"kind":"gateway_message","error":"system: {\"hb\":1,\"topic\":\"system\"}"})"}},
        FrameCase{"MarketDataIsDropped", true, R"({"topic":"smd+265598","31":"101.5"})", false, {}, {}},
        FrameCase{"OrderUpdateIsDropped", true, R"({"topic":"sor","args":[]})", false, {}, {}},
        FrameCase{"TextThatIsNotJsonIsDropped", true, "tic", false, {}, {}},
        FrameCase{"BinaryThatIsNotUtf8IsDropped", true, std::string("\xff\x00", 2), true, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(IbkrDepthDriverTest, SubscribeWhileSubscribedCancelsFirstAndStartsAnEmptyBook) {
    startAndSubscribe(R"({"symbol":"AAPL"})", "sbd+DU123+265598");
    ASSERT_TRUE(waitUntil([&] { return standin->sendText(kAaplBookFrame); }));
    // The first book must be handled before the next subscribe. Topics are not matched to the
    // subscription, so a late AAPL frame would be reported as MSFT and upset the counts.
    ASSERT_TRUE(waitUntil([&] { return payloadsOf("ibkr.market_depth").size() == 1; }));

    ASSERT_EQ(veltrane_ibkr_subscribe_depth(handle, R"({"symbol":"MSFT","exchange":"ISLAND"})"), 0);
    ASSERT_TRUE(standin->waitForText("sbd+DU123+272093+ISLAND", 5s));
    // The cancel text names just the account, not a contract. It has to go out before the new
    // subscribe text, or it could cancel the new subscription.
    EXPECT_EQ(standin->received(),
              (std::vector<std::string>{"sbd+DU123+265598", "ubd+DU123", "sbd+DU123+272093+ISLAND"}));

    const std::string msftFrame = R"({"topic":"sbd+272093","data":[{"row":7,"price":"410.5","ask":"300"}]})";
    ASSERT_TRUE(waitUntil([&] { return standin->sendText(msftFrame); }));
    ASSERT_TRUE(waitUntil([&] { return payloadsOf("ibkr.market_depth").size() == 2; }));
    // The empty bids are the point: a book carried over from AAPL would still show its bid at
    // 101.25.
    EXPECT_EQ(payloadsOf("ibkr.market_depth").back(),
              R"({"symbol":"MSFT","exchange":"ISLAND","bids":[],"asks":[{"price":410.5,"size":300,"orders":0}],)"
              R"("cleared":false})");
}

// The driver does not check for a subscription first, so the caller gets 0 and the gateway gets a
// cancel text with nothing to cancel.
TEST_F(IbkrDepthDriverTest, UnsubscribeWithoutSubscriptionStillSendsTheCancelText) {
    ASSERT_EQ(start(), 0) << veltrane_last_error();
    ASSERT_EQ(veltrane_ibkr_unsubscribe_depth(handle), 0);
    ASSERT_TRUE(standin->waitForText("ubd+DU123", 5s));
    EXPECT_EQ(standin->received(), std::vector<std::string>{"ubd+DU123"});
}

TEST_F(IbkrDepthDriverTest, UnsubscribeStopsTheDepthEvents) {
    startAndSubscribe(R"({"symbol":"AAPL"})", "sbd+DU123+265598");
    ASSERT_EQ(veltrane_ibkr_unsubscribe_depth(handle), 0);
    // Once the cancel text has gone out the driver has dropped its subscription, so the book sent
    // next meets the same state as a book before the first subscribe.
    ASSERT_TRUE(standin->waitForText("ubd+DU123", 5s));
    ASSERT_TRUE(waitUntil([&] { return standin->sendText(kAaplBookFrame); }));
    sendMarkerAndWait();
    // An empty list means something only after the marker; without that wait the event might
    // merely be late.
    EXPECT_TRUE(payloadsOf("ibkr.market_depth").empty());
}

TEST_F(IbkrDepthDriverTest, ReceiveErrorIsReportedThenTheSubscriptionIsRenewedWithAnEmptyBook) {
    startAndSubscribe(R"({"symbol":"AAPL"})", "sbd+DU123+265598");
    // Row 1 at price 99 differs from the "+5" row of kAaplBookFrame, so a row that outlived the
    // reconnection would show up as a second bid at the end.
    const std::string firstFrame = R"({"topic":"sbd+265598","data":[{"row":1,"price":99,"bid":5}]})";
    ASSERT_TRUE(waitUntil([&] { return standin->sendText(firstFrame); }));
    ASSERT_TRUE(waitUntil([&] { return payloadsOf("ibkr.market_depth").size() == 1; }));

    // A text frame that is not UTF-8 fails the read.
    ASSERT_TRUE(waitUntil([&] { return standin->sendText("\xff\xfe"); }));
    ASSERT_TRUE(waitForReconnection(1));
    // One text from the original subscribe and one from the renewal, which the driver sends
    // without a new call from the client.
    ASSERT_TRUE(waitUntil([&] { return countReceived("sbd+DU123+265598") == 2; }));

    const auto errors = payloadsOf("ibkr.error");
    ASSERT_EQ(errors.size(), 1u);
    const std::string expected = R"({"kind":"ws_recv_error","error":"websocket: )";
    // The part after "websocket: " is the wording of the socket layer, so only the beginning is
    // compared; the whole text is printed on a failure.
    EXPECT_EQ(errors[0].substr(0, expected.size()), expected) << errors[0];
    EXPECT_EQ(statuses(), (std::vector<std::string>{status("connected"), status("connecting"), status("connected")}));

    // The old row is gone: the book starts empty after a reconnection.
    ASSERT_TRUE(waitUntil([&] { return standin->sendText(kAaplBookFrame); }));
    ASSERT_TRUE(waitUntil([&] { return payloadsOf("ibkr.market_depth").size() == 2; }));
    EXPECT_EQ(payloadsOf("ibkr.market_depth").back(), kAaplDepth);
}

// The two ways a socket can end without a read error: the peer sends a close frame, or the stream
// just stops.
enum class Ending { CloseFrame, EndOfStream };

class IbkrDepthEndingTest : public IbkrDepthDriverTest, public ::testing::WithParamInterface<Ending> {};

TEST_P(IbkrDepthEndingTest, QuietEndTicklesAndReconnectsWithoutAnErrorEvent) {
    // This request brings its own contract id, and 756733 goes into the subscribe text as given.
    startAndSubscribe(R"({"symbol":"SPY","conid":756733})", "sbd+DU123+756733");
    // Counted after the start, so that the start's own tickle is left out of the comparison below.
    const std::size_t tickles = standin->countOf("/v1/api/tickle");
    const bool closeFrame = GetParam() == Ending::CloseFrame;
    ASSERT_TRUE(waitUntil([&] { return closeFrame ? standin->closeSocket() : standin->dropSocket(); }));

    ASSERT_TRUE(waitForReconnection(1));
    ASSERT_TRUE(waitUntil([&] { return countReceived("sbd+DU123+756733") == 2; }));
    EXPECT_TRUE(payloadsOf("ibkr.error").empty());
    // The same statuses as after a read error; the difference lies in the missing error event.
    EXPECT_EQ(statuses(), (std::vector<std::string>{status("connected"), status("connecting"), status("connected")}));
    // The keep-alive's tickle, then the reconnection's.
    EXPECT_GE(standin->countOf("/v1/api/tickle"), tickles + 2);
    EXPECT_EQ(veltrane_ibkr_client_get_status(handle), 2);
}

INSTANTIATE_TEST_SUITE_P(Endings, IbkrDepthEndingTest, ::testing::Values(Ending::CloseFrame, Ending::EndOfStream),
                         [](const auto& info) { return info.param == Ending::CloseFrame ? "CloseFrame" : "EndOfStream"; });

TEST_F(IbkrDepthDriverTest, QuietSocketIsKeptAliveWithoutReconnecting) {
    // Has to be set before start(), which hands the timing to the engine.
    timing.depth.idle = 100ms;
    ASSERT_EQ(start(), 0) << veltrane_last_error();
    ASSERT_TRUE(waitUntil([&] { return countReceived("tic") >= 2; }));
    EXPECT_GE(standin->countOf("/v1/api/tickle"), 3u);  // the start's, then one per keep-alive
    // Two keep-alives have passed by now, so a driver that took silence for a lost connection
    // would have opened a second socket.
    EXPECT_EQ(standin->webSocketConnections(), 1);
    EXPECT_EQ(statuses(), std::vector<std::string>{status("connected")});
}

// Runs with an idle time of 300 ms and a ping about every 50 ms, so some six pings fall into one
// idle wait.
TEST_F(IbkrDepthDriverTest, PingsDoNotPostponeTheKeepAlive) {
    timing.depth.idle = 300ms;
    ASSERT_EQ(start(), 0) << veltrane_last_error();
    // Pings every 50 ms; with each one restarting the idle wait no "tic" would ever go out.
    ASSERT_TRUE(waitUntil([&] {
        standin->sendPing("p");
        std::this_thread::sleep_for(50ms);
        return countReceived("tic") >= 1;
    }));
    // A pong proves that the pings reached the client, without which the test would show nothing.
    EXPECT_GE(standin->pongsReceived(), 1);
}

TEST_F(IbkrDepthDriverTest, ShutdownDuringAReconnectionWaitEndsDisconnected) {
    // The first delay and the cap are both a minute, so the driver is certain to be still waiting
    // when it is freed.
    timing.depth.backoff = {60000, 60000, 2.0};
    ASSERT_EQ(start(), 0) << veltrane_last_error();
    ASSERT_TRUE(waitUntil([&] { return standin->dropSocket(); }));
    // Status 1 means that the driver has noticed the lost socket. Freeing it earlier would test a
    // plain shutdown and leave out "connecting".
    ASSERT_TRUE(waitUntil([&] { return veltrane_ibkr_client_get_status(handle) == 1; }));

    EXPECT_EQ(veltrane_ibkr_client_free(handle), 0);  // wakes the wait instead of sitting out a minute
    handle = nullptr;
    EXPECT_EQ(statuses(),
              (std::vector<std::string>{status("connected"), status("connecting"), status("disconnected")}));
    EXPECT_EQ(standin->webSocketConnections(), 1);
}

TEST_F(IbkrDepthDriverTest, EndedDriverRefusesCommands) {
    ASSERT_EQ(start(), 0) << veltrane_last_error();
    // Ends the driver but leaves the handle valid, a state that free() does not let a test
    // observe. TearDown still frees the handle.
    ffi::endDepthDriverForTesting(*handle);
    EXPECT_EQ(veltrane_ibkr_client_get_status(handle), 0);
    EXPECT_EQ(statuses().back(), status("disconnected"));
    // Code 100 reports that no driver is there to take the command. The last error names the
    // dropped command, so both calls are checked for their own text.
    EXPECT_EQ(veltrane_ibkr_subscribe_depth(handle, R"({"symbol":"AAPL"})"), 100);
    EXPECT_STREQ(veltrane_last_error(), "IBKR driver task has exited; subscribe dropped");
    EXPECT_EQ(veltrane_ibkr_unsubscribe_depth(handle), 100);
    EXPECT_STREQ(veltrane_last_error(), "IBKR driver task has exited; unsubscribe dropped");
}

// A command queued while the driver reconnects is served after it, in order,
// never swallowed by the reconnection's look at the queue.
struct QueuedCase {
    const char* name;
    const char* request;  // nullptr: unsubscribe
    // The texts that follow the first subscribe: the renewal of AAPL comes first, then what the
    // queued command causes.
    std::vector<std::string> sentAfterReconnect;
    std::string depthSymbol;  // of the depth event after it; "" for none
    friend void PrintTo(const QueuedCase& c, std::ostream* os) { *os << c.name; }
};

class IbkrDepthQueuedCommandTest : public IbkrDepthDriverTest, public ::testing::WithParamInterface<QueuedCase> {};

TEST_P(IbkrDepthQueuedCommandTest, CommandQueuedDuringAFailedAttemptIsServedAfterTheReconnection) {
    const QueuedCase& c = GetParam();
    // A steady nominal wait of 150 ms leaves time to queue the command before the next attempt.
    timing.depth.backoff = {150, 150, 2.0};
    startAndSubscribe(R"({"symbol":"AAPL"})", "sbd+DU123+265598");

    // Refusals with 403 are set up before the socket is dropped, so that the first attempt to
    // reconnect already fails and the command has to outlast it.
    standin->acceptWebSockets({"/v1/api/ws", 403, true});
    ASSERT_TRUE(waitUntil([&] { return standin->dropSocket(); }));
    ASSERT_TRUE(waitUntil([&] { return veltrane_ibkr_client_get_status(handle) == 1; }));
    ASSERT_EQ(c.request ? veltrane_ibkr_subscribe_depth(handle, c.request) : veltrane_ibkr_unsubscribe_depth(handle), 0);
    // The next attempt begins by looking at the queue, where the command waits.
    ASSERT_TRUE(waitUntil([&] { return !payloadsOf("ibkr.error").empty(); }));
    // Back to the setting of SetUp, so a later attempt succeeds.
    standin->acceptWebSockets({});

    std::vector<std::string> expected{"sbd+DU123+265598"};
    expected.insert(expected.end(), c.sentAfterReconnect.begin(), c.sentAfterReconnect.end());
    ASSERT_TRUE(waitUntil([&] { return standin->received().size() >= expected.size(); })) << standin->received().size();
    // Compares the whole log in order, which catches a lost command as well as one served before
    // the renewal.
    EXPECT_EQ(standin->received(), expected);

    // The topic's contract id is not compared, so one frame serves both cases. The symbol in the
    // event tells which subscription is in force.
    const std::string bookFrame = R"({"topic":"sbd+1","data":[{"row":1,"price":5,"bid":1}]})";
    ASSERT_TRUE(waitUntil([&] { return standin->sendText(bookFrame); }));
    sendMarkerAndWait();
    const auto depth = payloadsOf("ibkr.market_depth");
    if (c.depthSymbol.empty()) {
        EXPECT_TRUE(depth.empty());
    } else {
        ASSERT_EQ(depth.size(), 1u);
        EXPECT_NE(depth[0].find(R"("symbol":")" + c.depthSymbol + "\""), std::string::npos) << depth[0];
    }
}

// In the first case AAPL is renewed, cancelled and replaced by MSFT. In the second it is renewed
// and cancelled, so the book that follows must give no depth event.
INSTANTIATE_TEST_SUITE_P(
    Commands, IbkrDepthQueuedCommandTest,
    ::testing::Values(QueuedCase{"Subscribe", R"({"symbol":"MSFT"})",
                                 {"sbd+DU123+265598", "ubd+DU123", "sbd+DU123+272093"}, "MSFT"},
                      QueuedCase{"Unsubscribe", nullptr, {"sbd+DU123+265598", "ubd+DU123"}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The range a delay in milliseconds may fall in. Attempt 3 has a nominal delay of 1000 * 2^3 =
// 8000, and 20 percent either way gives 6400 to 9600.
struct BackoffCase {
    uint32_t attempt;
    uint64_t low;
    uint64_t high;  // exclusive
    friend void PrintTo(const BackoffCase& c, std::ostream* os) { *os << "attempt " << c.attempt; }
};

class IbkrBackoffDelayTest : public ::testing::TestWithParam<BackoffCase> {};

TEST_P(IbkrBackoffDelayTest, DelayIsTheCappedNominalWithinTwentyPercent) {
    const BackoffCase& c = GetParam();
    uint64_t lowest = UINT64_MAX;
    uint64_t highest = 0;
    // Evenly spread draws would miss a given tenth of the range 2000 times in a row with a chance
    // of 0.9^2000, so the spread checks below do not fail by bad luck.
    for (int draw = 0; draw < 2000; ++draw) {
        const uint64_t delay = ffi::backoff_delay(ffi::ReconnectBackoff{}, c.attempt);
        lowest = std::min(lowest, delay);
        highest = std::max(highest, delay);
    }
    EXPECT_GE(lowest, c.low);
    EXPECT_LT(highest, c.high);
    // The jitter spreads the draws over most of the range.
    EXPECT_LT(lowest, c.low + (c.high - c.low) / 10);
    // For attempt 0 the range is 400 wide, so the draws must go below 840 and above 1160. A
    // constant delay of 1000 would pass the bounds but not this.
    EXPECT_GT(highest, c.high - (c.high - c.low) / 10);
}

// From attempt 5 on the nominal 32000 is capped at 30000. The jitter comes after the cap, so a
// delay can still reach almost 36000. The last case is the largest uint32_t, where the growth has
// long left the range of an integer and must still end at the cap.
INSTANTIATE_TEST_SUITE_P(Attempts, IbkrBackoffDelayTest,
                         ::testing::Values(BackoffCase{0, 800, 1200}, BackoffCase{1, 1600, 2400},
                                           BackoffCase{2, 3200, 4800}, BackoffCase{3, 6400, 9600},
                                           BackoffCase{4, 12800, 19200}, BackoffCase{5, 24000, 36000},
                                           BackoffCase{6, 24000, 36000}, BackoffCase{7, 24000, 36000},
                                           BackoffCase{4294967295u, 24000, 36000}),
                         [](const auto& info) { return "Attempt" + std::to_string(info.param.attempt); });

}  // namespace

namespace {

using IbkrClientIdentityTest = veltrane::test::IbkrGatewayFixture;

// A new client never takes an earlier one's identity, even at the same address.
TEST_F(IbkrClientIdentityTest, EveryClientHasItsOwnIdentityInItsStatusEvents) {
    // No client is reported as 0, which is why a real id must differ from it.
    EXPECT_EQ(veltrane_ibkr_client_id(nullptr), 0u);
    ASSERT_EQ(start(), 0) << veltrane_last_error();
    // The second start() overwrites clientId, so the first one is kept here.
    const uint64_t firstId = clientId;
    EXPECT_NE(firstId, 0u);
    ASSERT_TRUE(waitForStatuses(1));
    veltrane_ibkr_client_free(handle);
    handle = nullptr;
    const auto firstStatuses = statuses();  // checked against the first id
    ASSERT_FALSE(firstStatuses.empty());
    EXPECT_EQ(firstStatuses.back(), status("disconnected"));

    // payloadsOf() fails the test for a status with another client's id. The first client's events
    // must therefore go before clientId changes.
    recorder.clear();
    ASSERT_EQ(start(), 0) << veltrane_last_error();
    EXPECT_NE(clientId, firstId);
    ASSERT_TRUE(waitForStatuses(1));
    EXPECT_EQ(statuses().front(), status("connected"));
}

}  // namespace
