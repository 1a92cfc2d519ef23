// The tastytrade account driver: one per handle once asked for, polling the
// login's first account's balances and positions as "tastytrade.account".
#pragma once

#include "AccountDriverStop.h"
#include "veltrane/core/net/EventLoop.h"
#include "veltrane/tastytrade/TastytradeClient.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace veltrane::ffi {

// A fresh session token, for when the API says the old one is no longer good.
using TastytradeSignIn = std::function<Expected<std::string, tastytrade::TtError>()>;

// {"account_number":..,"balances":<the balances record>,"positions":[<items>]}.
std::string tastytrade_account_payload(const std::string& accountNumber, const std::string& balances,
                                       const std::vector<json::RawValue>& positions);

// The account list once, then balances and positions every period until
// stopped. The first failure of a run is reported as a "tastytrade.error" of
// kind "account"; a 401 signs in again for the next poll.
void run_tastytrade_account_driver(const tastytrade::TastytradeClient& client, std::string sessionToken,
                                   const TastytradeSignIn& signIn, const std::shared_ptr<AccountDriverStop>& stop,
                                   net::EventLoop& loop, AccountDriverTiming timing = {});

}  // namespace veltrane::ffi
