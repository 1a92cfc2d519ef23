#pragma once

// VELTRANE_WSAUTHTEST: how the market stream sorts incoming frames (data, sign-in answers,
// server events) and when a refused sign-in may be tried again.

#include <QJsonObject>

#include <cstdio>
#include <initializer_list>
#include <utility>

namespace veltrane {

// A frame made of text members, in the given order.
QJsonObject streamFrame(std::initializer_list<std::pair<const char*, const char*>> members);

// Returns the failure count.
int runWsAuthTest(std::FILE* out = stderr);

} // namespace veltrane
