// The DXLink message transport against the WSS stand-in: the set-up
// conversation, pings on the way, binary frames, and every failure with its
// display text.
#include "veltrane/tastytrade/DxlinkStream.h"

#include "DxlinkStandin.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

namespace {

using namespace veltrane;
using namespace std::chrono_literals;
using veltrane::tastytrade::DxlinkStream;
using veltrane::testing::DxlinkStandin;
using Json = nlohmann::json;

// Counts from the moment of the call, so build the deadline right where the wait starts. The
// steady clock is not moved by changes to the system time.
auto dxlinkDeadlineIn(std::chrono::milliseconds span) { return std::chrono::steady_clock::now() + span; }

class DxlinkStreamTest : public ::testing::Test {
protected:
    explicit DxlinkStreamTest(DxlinkStandin::Options options = {}) : standin(std::move(options)) {}

    DxlinkStream open() {
        auto stream = DxlinkStream::connect(loop, standin.url(), dxlinkDeadlineIn(5s));
        // Throws because gtest's ASSERT macros work only in functions returning void; gtest
        // reports the exception as a failure of the test.
        if (!stream) throw std::runtime_error(stream.error().display());
        // Frames the test plays go to the socket the stand-in has registered.
        const int opened = ++connections;
        // connect can return before the server side has counted the socket, so this polls for up
        // to 5 s; a frame played earlier might find no socket.
        const auto until = dxlinkDeadlineIn(5s);
        while (standin.server().webSocketConnections() < opened && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(1ms);
        return std::move(stream).value();
    }

    // A message the stand-in sends as it is; waits until it was written.
    void play(const std::string& text) { ASSERT_TRUE(standin.server().sendText(text)); }

    // Returns the next message whatever its type. An error and an empty read both throw, so a test
    // can use the result directly.
    Json next(DxlinkStream& stream) {
        auto message = stream.recv_json(dxlinkDeadlineIn(5s));
        if (!message) throw std::runtime_error(message.error().display());
        if (!message->has_value()) throw std::runtime_error("no message dxlinkDeadlineIn 5 s");
        return **message;
    }

    // The streams are locals of the test bodies, so they are gone before this loop is destroyed.
    net::EventLoop loop;
    DxlinkStandin standin;
    // Lets every open() wait for its own socket: the second call waits until the server counts 2.
    int connections = 0;
};

TEST_F(DxlinkStreamTest, SetUpConversationRunsAndMessagesGoOutCompactAndSorted) {
    DxlinkStream stream = open();
    // nlohmann reads a braced list of pairs that start with a string as an object. The members are
    // given out of order on purpose, so that the comparison further down shows the sorting.
    ASSERT_TRUE(stream.send_json({{"type", "SETUP"}, {"channel", 0}, {"version", "0.1-veltrane/1.0"},
                                  {"keepaliveTimeout", 60}, {"acceptKeepaliveTimeout", 60}}));
    EXPECT_EQ(next(stream).at("type"), "SETUP");
    EXPECT_EQ(next(stream).at("state"), "UNAUTHORIZED");
    ASSERT_TRUE(stream.send_json({{"type", "AUTH"}, {"channel", 0}, {"token", "dx-token"}}));
    EXPECT_EQ(next(stream).at("state"), "AUTHORIZED");

    // The double braces around "contract" make the object {"contract":"AUTO"}; single braces would
    // make the array ["contract","AUTO"].
    ASSERT_TRUE(stream.send_json({{"type", "CHANNEL_REQUEST"}, {"channel", 1}, {"service", "FEED"},
                                  {"parameters", {{"contract", "AUTO"}}}}));
    // The stand-in sends a KEEPALIVE first: the wait skips it.
    auto opened = stream.await_type("CHANNEL_OPENED", dxlinkDeadlineIn(5s));
    ASSERT_TRUE(opened) << opened.error().display();
    // A separate check, because a wait that runs into its deadline is no error: it succeeds with
    // false.
    EXPECT_TRUE(*opened);

    ASSERT_TRUE(standin.waitForType("CHANNEL_REQUEST", 1, 5s));
    // Compared as raw text, not as parsed JSON, since only the text shows the member order and the
    // absence of spaces.
    EXPECT_EQ(standin.receivedOfType("SETUP").front(),
              R"({"acceptKeepaliveTimeout":60,"channel":0,"keepaliveTimeout":60,"type":"SETUP","version":"0.1-veltrane/1.0"})");
    EXPECT_EQ(standin.receivedOfType("CHANNEL_REQUEST").front(),
              R"({"channel":1,"parameters":{"contract":"AUTO"},"service":"FEED","type":"CHANNEL_REQUEST"})");
}

TEST_F(DxlinkStreamTest, PingDuringAWaitIsAnsweredAndTheWaitGoesOn) {
    DxlinkStream stream = open();
    // Sent ahead of both messages, so the client meets the ping while it waits for CHANNEL_OPENED.
    ASSERT_TRUE(standin.server().sendPing("p-1"));
    play(R"({"type":"KEEPALIVE","channel":0})");
    play(R"({"type":"CHANNEL_OPENED","channel":1})");

    auto opened = stream.await_type("CHANNEL_OPENED", dxlinkDeadlineIn(5s));
    ASSERT_TRUE(opened) << opened.error().display();
    EXPECT_TRUE(*opened);
    // The wait can end before the server has read the pong, so its count is polled rather than
    // checked at once.
    const auto until = dxlinkDeadlineIn(5s);
    while (standin.server().pongsReceived() < 1 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(1ms);
    EXPECT_EQ(standin.server().pongsReceived(), 1);
}

TEST_F(DxlinkStreamTest, BinaryFrameHoldingJsonReadsLikeText) {
    DxlinkStream stream = open();
    ASSERT_TRUE(standin.server().sendBinary(R"({"type":"FEED_DATA","data":["Quote",[]]})"));
    // Both sides are parsed values, so member order and spacing play no part in the comparison.
    EXPECT_EQ(next(stream), Json::parse(R"({"type":"FEED_DATA","data":["Quote",[]]})"));
}

TEST_F(DxlinkStreamTest, ReadReturnsNothingAtItsDeadlineAndLosesNothing) {
    DxlinkStream stream = open();
    // Nothing has been sent yet, so the 50 ms run out. The result is a success holding no message,
    // which callers must tell from an error.
    auto none = stream.recv_json(dxlinkDeadlineIn(50ms));
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->has_value());
    // Played only after the empty read, to show that running into a deadline leaves the stream
    // usable.
    play(R"({"type":"FEED_CONFIG"})");
    EXPECT_EQ(next(stream).at("type"), "FEED_CONFIG");
}

// Three messages must be skipped: a type in the wrong case, an array and a type that is a number.
// The ERROR then ends the wait at once instead of after 5 s, and its text "after" shows that the
// wait got past the other three.
TEST_F(DxlinkStreamTest, TypeMatchIsExactSoALowerCaseTypeDoesNotEndTheWait) {
    DxlinkStream stream = open();
    play(R"({"type":"channel_opened"})");
    play(R"(["not","an","object"])");
    play(R"({"type":42})");
    play(R"({"type":"ERROR","message":"after"})");
    auto waited = stream.await_type("CHANNEL_OPENED", dxlinkDeadlineIn(5s));
    ASSERT_FALSE(waited);
    EXPECT_EQ(waited.error().display(), "protocol error: dxlink error while awaiting CHANNEL_OPENED: after");
}

struct DxlinkFailureCase {
    // Becomes part of the gtest name through the generator below, so it may hold only letters,
    // digits and underscores.
    const char* name;
    const char* frame;   // played as text; null for the close or drop cases
    bool await;          // through await_type("FEED_CONFIG") rather than recv_json
    const char* display; // exact, or the prefix when `prefixOnly`
    bool prefixOnly;
};

// Joins the fixture with the parameter interface, so a TEST_P can use open() and play() and read
// its case from GetParam().
class DxlinkStreamFailureTest : public DxlinkStreamTest, public ::testing::WithParamInterface<DxlinkFailureCase> {};

TEST_P(DxlinkStreamFailureTest, EndsWithItsDisplay) {
    const DxlinkFailureCase& c = GetParam();
    DxlinkStream stream = open();
    play(c.frame);
    std::string display;
    if (c.await) {
        auto waited = stream.await_type("FEED_CONFIG", dxlinkDeadlineIn(5s));
        ASSERT_FALSE(waited);
        display = waited.error().display();
    } else {
        auto read = stream.recv_json(dxlinkDeadlineIn(5s));
        ASSERT_FALSE(read);
        display = read.error().display();
    }
    // The wording after "json error: " comes from the JSON library, so only the prefix is compared
    // there; the protocol texts are built by the stream's own code and must match whole.
    if (c.prefixOnly) {
        // rfind with position 0 tries a match only at the start, so a result of 0 means that
        // display begins with the prefix.
        EXPECT_EQ(display.rfind(c.display, 0), 0u) << display;
    } else {
        EXPECT_EQ(display, c.display);
    }
}

// Covers broken JSON through both ways of reading, and ERROR messages with absent, numeric and
// text messages. For the first two of those the expected display ends in ": " with nothing after
// it.
INSTANTIATE_TEST_SUITE_P(
    Frames, DxlinkStreamFailureTest,
    ::testing::Values(
        DxlinkFailureCase{"InvalidJsonEndsARead", R"({"type":"FEED_DATA",)", false, "json error: ", true},
        DxlinkFailureCase{"TrailingTextEndsARead", R"({"type":"A"} x)", false, "json error: ", true},
        DxlinkFailureCase{"InvalidJsonEndsAWait", "not json", true, "json error: ", true},
        DxlinkFailureCase{"ErrorWithoutMessage", R"({"type":"ERROR","channel":0})", true,
                    "protocol error: dxlink error while awaiting FEED_CONFIG: ", false},
        DxlinkFailureCase{"ErrorWithNonTextMessage", R"({"type":"ERROR","message":7})", true,
                    "protocol error: dxlink error while awaiting FEED_CONFIG: ", false},
        DxlinkFailureCase{"ErrorWithMessage", R"({"type":"ERROR","message":"bad"})", true,
                    "protocol error: dxlink error while awaiting FEED_CONFIG: bad", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DxlinkStreamTest, ServiceCloseIsDxlinkClosedAndLaterSendsFail) {
    DxlinkStream stream = open();
    ASSERT_TRUE(standin.server().closeSocket());
    auto read = stream.recv_json(dxlinkDeadlineIn(5s));
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().display(), "protocol error: dxlink closed");
    // Reads a second time on purpose: a close is reported again by later reads, not just by the
    // first.
    auto waited = stream.await_type("FEED_CONFIG", dxlinkDeadlineIn(5s));
    ASSERT_FALSE(waited);
    EXPECT_EQ(waited.error().display(), "protocol error: dxlink closed");

    // Sending on the closed socket is a transport failure, so the kind is WebSocket here although
    // the reads above gave Protocol.
    auto sent = stream.send_json({{"type", "KEEPALIVE"}, {"channel", 0}});
    ASSERT_FALSE(sent);
    EXPECT_EQ(sent.error().display().rfind("websocket error: ", 0), 0u) << sent.error().display();
}

// A connection cut without a close frame may surface as the end of the stream or as a failed read,
// so both displays are accepted.
TEST_F(DxlinkStreamTest, DroppedConnectionIsStreamEndedOrAWebSocketFailure) {
    DxlinkStream stream = open();
    ASSERT_TRUE(standin.server().dropSocket());
    auto read = stream.recv_json(dxlinkDeadlineIn(5s));
    ASSERT_FALSE(read);
    const std::string display = read.error().display();
    EXPECT_TRUE(display == "protocol error: dxlink stream ended" || display.rfind("websocket error: ", 0) == 0)
        << display;
}

// Uses plain TEST because the fixture's open() throws when connecting fails, and here that failure
// is the expected result.
TEST(DxlinkStreamConnectTest, RefusedUpgradeIsAWebSocketFailure) {
    DxlinkStandin standin;
    veltrane::testing::GatewayStandin::WebSocketOptions refuse;
    refuse.path = "/dxlink";
    refuse.refuseStatus = 403;
    // Has to be in place before connect, which runs the upgrade that is to be refused.
    standin.server().acceptWebSockets(refuse);
    net::EventLoop loop;
    auto stream = DxlinkStream::connect(loop, standin.url(), dxlinkDeadlineIn(5s));
    ASSERT_FALSE(stream);
    EXPECT_EQ(stream.error().display().rfind("websocket error: ", 0), 0u) << stream.error().display();
}

}  // namespace
