#pragma once

// VELTRANE_PRESENCETEST: the chat-client presence never carries money, prices, sizes or
// accounts, and names a symbol only when the user shares context. Pure functions only:
// nothing connects to the chat client. Exit code: the failure count.

#include <cstdio>

namespace veltrane {

inline constexpr char kPresenceTestSelector[] = "VELTRANE_PRESENCETEST";

int runPresenceTestMode(std::FILE* out = stderr);

} // namespace veltrane
