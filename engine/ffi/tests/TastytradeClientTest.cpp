// The tastytrade C functions against the HTTPS stand-in: creation and its
// refusals, the handle's status, subscribe and free, and the error event.
// The password is distinctive so that any leak into a text shows.
#include "veltrane/brokers.h"
#include "veltrane/engine.h"
#include "veltrane/events.h"

#include "GatewayStandin.h"
#include "TestCa.h"
#include "WorkerWaits.h"
#include "tastytrade/TastytradeHandle.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace veltrane;
using namespace std::chrono_literals;
using veltrane::testing::GatewayStandin;
using veltrane::testing::sharedTestCa;
using veltrane::test::threadsNamed;
using veltrane::test::waitUntil;

constexpr char kPassword[] = "Qz7-secret-Pw";

struct Event {
    std::string kind;
    std::string payload;
    std::string threadName;
};

// Collects the engine's events behind a mutex, because the callback can run on the driver thread
// while the test body reads. all() returns a copy, so callers walk the list without holding the
// lock.
class Events {
public:
    static void callback(const char* kind, const uint8_t* payload, size_t length, void* userData) {
        // Linux limits a thread name to 16 bytes including the terminator. "tastytrade-ffi" has 14
        // characters and comes back whole.
        char name[16] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        auto* self = static_cast<Events*>(userData);
        const std::lock_guard lock(self->mutex_);
        // The payload comes as pointer and length, so the length sets the end of the copy, and a
        // null payload is recorded as an empty string.
        self->events_.push_back({kind, payload ? std::string(reinterpret_cast<const char*>(payload), length) : "", name});
    }
    std::vector<Event> all() const {
        const std::lock_guard lock(mutex_);
        return events_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<Event> events_;
};

class TastytradeClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        ffi::setTastytradeSignInBoundForTesting(2s);
        ASSERT_EQ(veltrane_set_event_callback(&Events::callback, &events), 0);
    }

    void TearDown() override {
        veltrane_tastytrade_client_free(handle);
        veltrane_clear_event_callback();
        ffi::setTastytradeSignInBoundForTesting(15s);
        // Runs after every test in this fixture, once the client is freed and no more events can
        // arrive, so each event of each test is searched for the password.
        for (const Event& e : events.all()) EXPECT_EQ(e.payload.find(kPassword), std::string::npos) << e.kind;
    }

    std::string config(const std::string& login = "trader") const {
        // The base URL ends in a slash here, so tests built on this config also depend on the
        // client trimming it.
        return R"({"login":")" + login + R"(","password":")" + kPassword + R"(","base_url":")" + standin.origin() + R"(/"})";
    }

    int32_t create(const std::string& configJson) { return veltrane_tastytrade_client_new(configJson.c_str(), &handle); }

    void signInAnswers(GatewayStandin::Reply reply) { standin.route("POST", "/sessions", std::move(reply)); }

    int32_t createSignedIn() {
        signInAnswers(GatewayStandin::Reply::with(200, R"({"data":{"session-token":"tok"}})"));
        return create(config());
    }

    // Returns a copy, so a text saved before further calls can be compared with a later one.
    static std::string lastError() { return veltrane_last_error(); }

    // Serves with the shared test certificate, so origin() is an https address and a plain http
    // client gets no usable answer from it.
    GatewayStandin standin{{true, sharedTestCa().serverCert, sharedTestCa().serverKey}};
    Events events;
    TastytradeHandle* handle = nullptr;
};

TEST_F(TastytradeClientTest, SignsInAndQueuesSubscribeToItsOwnDriver) {
    ASSERT_EQ(createSignedIn(), 0) << lastError();
    ASSERT_NE(handle, nullptr);
    ASSERT_EQ(standin.countOf("/sessions"), 1u);
    // The sign-in body holds just the login and the password, in this order; base_url is not sent
    // along.
    EXPECT_EQ(standin.requests().front().body, std::string(R"({"login":"trader","password":")") + kPassword + "\"}");
    EXPECT_EQ(veltrane_tastytrade_client_get_status(handle), 2);

    // Lower case and a trailing blank are accepted. The call returns once the request is queued,
    // and the status event arrives later from the driver thread, hence the wait.
    EXPECT_EQ(veltrane_tastytrade_subscribe_options(handle, R"({"symbol":"spy "})"), 0) << lastError();
    ASSERT_TRUE(waitUntil([&] { return !events.all().empty(); }));
    const Event status = events.all().front();
    EXPECT_EQ(status.kind, "tastytrade.status");
    EXPECT_EQ(status.payload, R"({"status":"connecting"})");
    EXPECT_EQ(status.threadName, "tastytrade-ffi");

    EXPECT_EQ(threadsNamed("tastytrade-ffi"), 2);
    EXPECT_EQ(veltrane_tastytrade_client_free(handle), 0);
    // Keeps TearDown from freeing the same handle a second time.
    handle = nullptr;
    // A joined thread can linger in /proc for a moment after it ended.
    EXPECT_TRUE(waitUntil([] { return threadsNamed("tastytrade-ffi") == 0; }));
}

TEST_F(TastytradeClientTest, BaseUrlTrailingSlashesAndArrayFormSignInAtTheSameAddress) {
    signInAnswers(GatewayStandin::Reply::with(200, R"({"data":{"session-token":"tok"}})"));
    const std::string pw = kPassword;
    const std::string base = standin.origin();
    const struct {
        const char* name;
        std::string config;
    } cases[] = {
        {"no slash", R"({"base_url":")" + base + R"(","login":"a","password":")" + pw + R"("})"},
        {"one slash", R"({"base_url":")" + base + R"(/","login":"a","password":")" + pw + R"("})"},
        {"three slashes", R"({"base_url":")" + base + R"(///","login":"a","password":")" + pw + R"("})"},
        {"array in declaration order", R"([")" + base + R"(//","a",")" + pw + R"("])"},
        {"extra member ignored, one-space password", R"({"login":"a","password":" ","extra":[1],"base_url":")" + base + R"("})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = standin.requests().size();
        ASSERT_EQ(create(c.config), 0) << lastError();
        EXPECT_EQ(veltrane_tastytrade_client_get_status(handle), 2);
        const auto requests = standin.requests();
        ASSERT_EQ(requests.size(), before + 1);
        // The slashes have to be trimmed before the path is added; otherwise a base ending in
        // "///" would ask for "////sessions".
        EXPECT_EQ(requests.back().target, "/sessions");
        EXPECT_EQ(veltrane_tastytrade_client_free(handle), 0);
        handle = nullptr;
    }
}

TEST_F(TastytradeClientTest, PlainHttpIsTriedOnlyTowardThisComputer) {
    // The two loopback cases may wait out the whole sign-in bound, so a short one keeps the test
    // quick.
    ffi::setTastytradeSignInBoundForTesting(300ms);
    // Takes what follows the last colon of the origin: ":50123" at the end gives "50123".
    const std::string port = standin.origin().substr(standin.origin().rfind(':') + 1);
    // The code tells the two outcomes apart: 3 means the address was refused by the config check,
    // 8 means a sign-in was tried and failed. The lookalike begins with the loopback address but
    // is an ordinary host name, so comparing only the start of the host would let it through.
    const struct {
        const char* name;
        std::string baseUrl;
        int32_t code;
        std::string error;  // prefix
    } cases[] = {
        {"remote host", "http://api.example.com", 3, "Tastytrade base_url must use https"},
        {"loopback lookalike name", "http://127.0.0.1.example.com", 3, "Tastytrade base_url must use https"},
        {"remote websocket", "ws://api.example.com", 3, "Tastytrade base_url must use https"},
        // Allowed, then the TLS-only stand-in gives no usable answer.
        {"loopback address", "http://127.0.0.1:" + port, 8, "Tastytrade sign-in failed: "},
        {"localhost", "http://localhost:" + port, 8, "Tastytrade sign-in failed: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string configJson =
            R"({"login":"a","password":")" + std::string(kPassword) + R"(","base_url":")" + c.baseUrl + R"("})";
        EXPECT_EQ(create(configJson), c.code);
        EXPECT_EQ(handle, nullptr);
        // rfind with position 0 can match only at the very start, so this is a starts-with check.
        EXPECT_EQ(lastError().rfind(c.error, 0), 0u) << lastError();
    }
}

TEST_F(TastytradeClientTest, SignInFailuresEndCreationWithNetworkError) {
    struct Case {
        const char* name;
        GatewayStandin::Reply reply;
        std::string error;  // exact, or the prefix when `prefixOnly`
        bool prefixOnly;
    };
    // Only the refused case is compared in full: its message carries the status and the server's
    // body. In the others a parser or transport detail may follow the fixed part. A repeated
    // "data" member is an error, so neither of its two tokens is used.
    const Case cases[] = {
        {"refused", GatewayStandin::Reply::with(401, "B"), "Tastytrade sign-in failed: auth error: session create failed (401): B", false},
        {"2xx empty body", GatewayStandin::Reply::with(200, ""), "Tastytrade sign-in failed: json error: ", true},
        {"no token", GatewayStandin::Reply::with(200, R"({"data":{}})"), "Tastytrade sign-in failed: json error: missing field `session-token`", true},
        {"repeated data", GatewayStandin::Reply::with(200, R"({"data":{"session-token":"a"},"data":{"session-token":"b"}})"),
         "Tastytrade sign-in failed: json error: duplicate field `data`", true},
        {"hung answer", GatewayStandin::Reply::hung(), "Tastytrade sign-in failed: http error: ", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the hung answer waits the bound out, so it is short there; an answer keeps
        // the fixture's bound, which a loaded machine under the sanitizers still meets.
        ffi::setTastytradeSignInBoundForTesting(c.reply.hang ? 300ms : 2s);
        signInAnswers(c.reply);
        EXPECT_EQ(create(config()), 8);
        // A failed creation leaves the output null, so there is nothing to free before the next
        // case.
        EXPECT_EQ(handle, nullptr);
        const std::string error = lastError();
        if (c.prefixOnly)
            EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
        else
            EXPECT_EQ(error, c.error);
        EXPECT_EQ(error.find(kPassword), std::string::npos) << error;
    }
}

TEST_F(TastytradeClientTest, BadConfigIsRefusedBeforeAnyRequestAndNeverQuotesIt) {
    const std::string pw = kPassword;
    const std::string base = standin.origin();
    struct Case {
        const char* name;
        std::string config;
        int32_t code;
        std::string error;  // prefix
    };
    // The expected codes follow the order of the checks: 2 for bad encoding, 9 for JSON of the
    // wrong form, 3 for well-formed values that are not acceptable. A login made only of white
    // space, Unicode spaces included, counts as missing. For the password only the empty text is
    // refused, since a single space signs in elsewhere in this fixture.
    const Case cases[] = {
        {"not UTF-8", "{\"login\":\"a\xff\",\"password\":\"" + pw + "\"}", 2, "config_json is not valid UTF-8"},
        {"trailing text", R"({"login":"a","password":")" + pw + R"("} x)", 9, "config_json parse error: trailing characters"},
        {"repeated key", R"({"login":"a","password":")" + pw + R"(","login":"b"})", 9, "config_json parse error: duplicate field `login`"},
        {"array too short", R"([null,"a"])", 9, "config_json parse error: invalid length"},
        {"base_url a number", R"({"base_url":5,"login":"a","password":")" + pw + R"("})", 9, "config_json parse error: invalid type"},
        {"no password", R"({"login":"a"})", 9, "config_json parse error: missing field `password`"},
        {"password as a number", R"({"login":"a","password":7182818284})", 9, "config_json parse error: invalid type: integer, expected"},
        {"the whole config a text", "\"" + pw + "\"", 9, "config_json parse error: invalid type: string, expected"},
        {"broken escape in the password", R"({"login":"a","password":")" + pw + R"(\q"})", 9, "config_json parse error: invalid escape"},
        {"blank login", R"({"login":"  ","password":")" + pw + R"(","base_url":")" + base + R"("})", 3,
         "Tastytrade config must include login + password"},
        {"login of Unicode spaces", "{\"login\":\" \u2003\\t\",\"password\":\"" + pw + "\"}", 3,
         "Tastytrade config must include login + password"},
        {"empty password", R"({"login":"a","password":"","base_url":")" + base + R"("})", 3,
         "Tastytrade config must include login + password"},
        {"clear-text base off this machine", R"({"login":"a","password":")" + pw + R"(","base_url":"http://api.example.com"})", 3,
         "Tastytrade base_url must use https"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(create(c.config), c.code);
        EXPECT_EQ(handle, nullptr);
        const std::string error = lastError();
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
        EXPECT_EQ(error.find(pw), std::string::npos) << error;
        // This is the password of the case that gives it as a number. The error may name the type
        // it found but must not repeat the value.
        EXPECT_EQ(error.find("7182818284"), std::string::npos) << error;
    }
    EXPECT_EQ(standin.requests().size(), 0u);
}

TEST_F(TastytradeClientTest, NullArgumentsLeaveTheLastErrorAndFreeOfNothing) {
    ASSERT_EQ(createSignedIn(), 0) << lastError();
    // Puts a known text into the last error first, so the comparison below can tell an untouched
    // error from one that was set or cleared.
    ASSERT_EQ(veltrane_tastytrade_subscribe_options(handle, "{}"), 3);
    const std::string before = lastError();
    TastytradeHandle* out = nullptr;
    EXPECT_EQ(veltrane_tastytrade_client_new(nullptr, &out), 1);
    EXPECT_EQ(veltrane_tastytrade_client_new(config().c_str(), nullptr), 1);
    EXPECT_EQ(out, nullptr);
    // Null is answered differently by each function: status gives -1, free treats it as success
    // with 0, and the others return 1.
    EXPECT_EQ(veltrane_tastytrade_client_get_status(nullptr), -1);
    EXPECT_EQ(veltrane_tastytrade_client_free(nullptr), 0);
    EXPECT_EQ(veltrane_tastytrade_subscribe_options(nullptr, R"({"symbol":"SPY"})"), 1);
    EXPECT_EQ(veltrane_tastytrade_subscribe_options(handle, nullptr), 1);
    EXPECT_EQ(lastError(), before);
    // Still the one sign-in from the creation above, so the calls with a null argument sent
    // nothing.
    EXPECT_EQ(standin.countOf("/sessions"), 1u);
}

TEST_F(TastytradeClientTest, SubscribeRefusesBadRequests) {
    ASSERT_EQ(createSignedIn(), 0) << lastError();
    struct Case {
        const char* name;
        std::string request;
        int32_t code;
        std::string error;  // prefix
    };
    // Text that does not parse gives 9, while valid JSON without a usable symbol gives 3, whether
    // it is an object, an array or a bare string. The control byte case contains a JSON escape
    // that becomes a real line break only after parsing, so the check has to look at the decoded
    // symbol.
    const Case cases[] = {
        {"not UTF-8", "{\"symbol\":\"\xc3\"}", 2, "request_json is not valid UTF-8"},
        {"not JSON", "{", 9, "subscribe_options JSON parse error: "},
        {"trailing text", R"({"symbol":"SPY"} x)", 9, "subscribe_options JSON parse error: trailing characters at line 1 column "},
        {"symbol not a text", R"({"symbol":5})", 3, "subscribe_options: symbol required and non-empty"},
        {"symbol null", R"({"symbol":null})", 3, "subscribe_options: symbol required and non-empty"},
        {"no symbol", "{}", 3, "subscribe_options: symbol required and non-empty"},
        {"empty symbol", R"({"symbol":""})", 3, "subscribe_options: symbol required and non-empty"},
        {"array", R"(["SPY"])", 3, "subscribe_options: symbol required and non-empty"},
        {"empty array", "[]", 3, "subscribe_options: symbol required and non-empty"},
        {"bare text", R"("SPY")", 3, "subscribe_options: symbol required and non-empty"},
        {"control byte", R"({"symbol":"SPY\n"})", 3, "subscribe_options: symbol must not contain control characters"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(veltrane_tastytrade_subscribe_options(handle, c.request.c_str()), c.code);
        EXPECT_EQ(lastError().rfind(c.error, 0), 0u) << lastError();
    }
    // Refusals are reported through the return code and the last error only; no event is emitted
    // and no connection is announced.
    EXPECT_TRUE(events.all().empty());
}

TEST_F(TastytradeClientTest, ShutDownHandleAndExitedDriverRefuseSubscribe) {
    ASSERT_EQ(createSignedIn(), 0) << lastError();
    // Goes past the C interface and puts the shutdown command straight into the driver's queue.
    // The driver ends while the handle itself stays open, a state that shutDown() alone would not
    // show.
    handle->commands->offer(ffi::TastytradeShutdown{});
    // Without this wait the driver might still take commands, and the subscribe below could
    // succeed.
    handle->driverDone.wait();
    // The status belongs to the handle and not to the driver, so it stays at 2 until shutDown() is
    // called.
    EXPECT_EQ(veltrane_tastytrade_client_get_status(handle), 2);
    EXPECT_EQ(veltrane_tastytrade_subscribe_options(handle, R"({"symbol":"SPY"})"), 100);
    EXPECT_EQ(lastError(), "Tastytrade driver task has exited; subscribe dropped");

    // Has to come last. The driver is gone by now as well, yet subscribe answers 4 instead of 100,
    // so the shut-down check takes precedence. TearDown still frees this handle afterwards.
    handle->shutDown();
    EXPECT_EQ(veltrane_tastytrade_client_get_status(handle), 0);
    EXPECT_EQ(veltrane_tastytrade_subscribe_options(handle, R"({"symbol":"SPY"})"), 4);
    EXPECT_EQ(lastError(), "Tastytrade handle is shut down");
}

TEST_F(TastytradeClientTest, ErrorEventEscapesTheMessage) {
    const struct {
        const char* name;
        std::string message;
        std::string payload;
    } cases[] = {
        {"plain", "dxlink connect timed out", R"({"kind":"options","error":"dxlink connect timed out"})"},
        {"quotes, backslash, breaks, control", "a\"b\\c\nd\te\x01", R"({"kind":"options","error":"a\"b\\c\nd\te\u0001"})"},
        {"empty", "", R"({"kind":"options","error":""})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Emits directly, without a client. The event is read back on the next line with no wait,
        // so delivery has to finish before this call returns.
        ffi::emit_tastytrade_error(c.message);
        const auto all = events.all();
        ASSERT_FALSE(all.empty());
        // Events from earlier cases stay in the list, so only the last one belongs to this case.
        EXPECT_EQ(all.back().kind, "tastytrade.error");
        EXPECT_EQ(all.back().payload, c.payload);
    }
}

}  // namespace
