// How the market stream and the sign-in service keep each other's token current.
#pragma once

namespace veltrane {

class AuthManager;
class WsStreamClient;

// A stream refused for an expired token asks the sign-in service for a refresh, and every
// token the service takes on goes to the stream, which reconnects with it. The two may
// live on different threads: both connections queue across them. Wire before the service
// loads its stored sign-in, so the stream also receives that first token.
void wireStreamAuth(WsStreamClient& client, AuthManager& auth);

} // namespace veltrane
