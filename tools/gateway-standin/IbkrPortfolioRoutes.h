// The Client Portal gateway's portfolio routes on a gateway stand-in: the
// account list, one account's summary and its positions in pages of 30.
#pragma once

#include "GatewayStandin.h"

#include <string>
#include <vector>

namespace veltrane::testing {

inline constexpr std::size_t kIbkrPositionsPageRows = 30;

// `apiBase` is the gateway's base path ("/v1/api"); each row is one position
// object's JSON. Pages past the last are empty, as the gateway answers them.
void routeIbkrPortfolio(GatewayStandin& server, const std::string& apiBase, const std::string& account,
                        const std::string& summaryJson, const std::vector<std::string>& positionRows);

}  // namespace veltrane::testing
