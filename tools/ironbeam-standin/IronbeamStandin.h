// Ironbeam's sign-in, stream creation, depth subscription and stream socket on
// 127.0.0.1 over TLS (the shared test CA), for the desktop's session tests. One
// account is accepted; every knob and record is safe to use from the test's thread.
#pragma once

#include "GatewayStandin.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace veltrane::testing {

class IronbeamStandin {
public:
    static constexpr char kUsername[] = "trader";
    static constexpr char kPassword[] = "pa55word";
    static constexpr char kApiKey[] = "key-1";
    static constexpr char kStreamId[] = "stream-1";

    IronbeamStandin();
    ~IronbeamStandin();
    IronbeamStandin(const IronbeamStandin&) = delete;
    IronbeamStandin& operator=(const IronbeamStandin&) = delete;

    // Adds the shared test CA to Qt's default TLS configuration, so sessions built
    // afterwards trust the stand-in with verification on.
    static void trustTestCaInQt();

    std::string host() const;  // "127.0.0.1:PORT", what the session's endpoint takes

    // Sign-in answers with this HTTP status and an empty object (0: the normal answer).
    void failSignIn(unsigned httpStatus);
    // Depth subscriptions answer with this HTTP status (0: accepted).
    void failSubscriptions(unsigned httpStatus);
    // Stream creation answers without "streamId".
    void omitStreamId(bool omit);
    // The stream socket's upgrade is answered with 403 instead of 101.
    void refuseStream(bool refuse);

    int signIns() const;          // sign-in requests so far, accepted or not
    int streamCreations() const;  // stream creations answered with an id
    // The "symbols" value of each accepted depth subscription, decoded, in order.
    std::vector<std::string> subscriptions() const;
    // Runs the calling thread's events meanwhile, so a session on that thread goes on.
    bool waitForSubscriptions(std::size_t count, std::chrono::milliseconds timeout) const;
    // The token the last stream socket was opened with ("" when none).
    std::string lastStreamToken() const;
    std::string issuedToken() const;  // the token the last accepted sign-in handed out

    int streamConnections() const;
    bool sendStreamText(std::string text);  // to the newest stream socket
    bool dropStream();                      // TCP close, no close frame
    int streamPings() const;                // keep-alive pings from the session

    GatewayStandin& gateway() { return gateway_; }

private:
    struct State;
    std::shared_ptr<State> state_;
    GatewayStandin gateway_;
};

}  // namespace veltrane::testing
