// How the market stream and the sign-in service keep each other's token current.
#pragma once

namespace veltrane {

class AuthManager;
class WsStreamClient;

// A stream refused for an expired token, or told the user's role changed, asks the sign-in
// service for a refresh, and every token the service takes on goes to the stream, which
// reconnects with it. The two may live on different threads: the connections queue across
// them. A sign-in the service already holds is the caller's to hand over first.
void wireStreamAuth(WsStreamClient& client, AuthManager& auth);

} // namespace veltrane
