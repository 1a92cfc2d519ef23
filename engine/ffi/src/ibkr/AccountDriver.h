// The IBKR account driver: one per handle, polling the gateway's portfolio for
// the configured account and publishing it as "ibkr.account".
#pragma once

#include "AccountDriverStop.h"
#include "veltrane/core/net/EventLoop.h"
#include "veltrane/ibkr/RestClient.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace veltrane::ffi {

// The "ibkr.account" payload: {"client_id":N,"summary":<the summary answer>,
// "positions":[<every row of every positions page>]}.
std::string account_event_payload(uint64_t clientId, const std::string& summary,
                                  const std::vector<json::RawValue>& positions);

// The task body: the account list once (the gateway wants it before any
// portfolio call), then the summary and the positions pages every period
// until stopped. The first failure of a run of failures is reported as an
// "ibkr.error" of kind "account"; the next success lists the accounts again.
void run_ibkr_account_driver(const ibkr::RestClient& client, const std::string& accountId, uint64_t clientId,
                             const std::shared_ptr<AccountDriverStop>& stop, net::EventLoop& loop,
                             AccountDriverTiming timing = {});

}  // namespace veltrane::ffi
