// Live prices for a held chain: one snapshot of every contract and the
// underlying, emitted as "ibkr.option_chain".
#pragma once

#include "ibkr_options/ResolvedChain.h"
#include "veltrane/core/net/EventLoop.h"
#include "veltrane/ibkr/RestClient.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace veltrane::ffi {

// Fields 85 and 88 are asked for but not written.
inline constexpr std::array<uint16_t, 12> CHAIN_QUOTE_FIELDS{31, 84, 85, 86, 87, 88, 7289, 7291, 7292, 7293, 7294, 7311};

// Call then put conid of every row, then the underlying; duplicates kept.
std::vector<int64_t> chain_contract_list(const ResolvedChain& chain);

// The ChainJsonRoot text for one snapshot answer (compact, members in the
// record's order).
std::string build_option_chain_payload(std::string_view snapshotAnswer, const ResolvedChain& chain,
                                       int64_t lastUpdatedMs);

// One snapshot request, then "ibkr.option_chain" or one options error.
void publish_option_chain(const ibkr::RestClient& client, net::EventLoop& loop, const ResolvedChain& chain,
                          std::chrono::system_clock::time_point now);

}  // namespace veltrane::ffi
