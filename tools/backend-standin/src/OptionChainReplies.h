// "/api/panels/options-chain?symbol=": one weekly expiry of strikes around the
// underlying's last print, priced by Black-Scholes (no rates, no carry) over a smile
// drawn from the symbol's generator, in the document the engine's chain reader takes.
#pragma once

#include "HttpMessage.h"

namespace veltrane::standin {

class Market;

HttpReply optionsChainReply(Market& market, const HttpRequest& request);

// Strikes listed a side of the at-the-money strike.
constexpr int kChainStrikesEachSide = 12;
// Weekly expiries offered; the first one is the chain's.
constexpr int kChainExpiries = 4;

}  // namespace veltrane::standin
