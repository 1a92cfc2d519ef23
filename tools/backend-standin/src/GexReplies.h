// GET /api/gex/public?symbol=<root>: a dealer-gamma picture of the root's tape around its
// last print. The named levels ("callWall", "putWall", "gexFlip", "maxPain", "volTrigger",
// "emHigh", "emLow", "vannaLevel", "charmLevel") lie on the tape's tick grid; "strikes",
// "strikesPrior" and "topLevels" describe the same profile; "regime", "spot", "zeroDtePct",
// "totalGex" and "updatedAt" (the current minute) sum it up; "maxChange", "positioning",
// "wallTrail" and the model "projection" are drawn from the same profile. The same seed,
// clock and symbol give the same reply.
#pragma once

#include "HttpMessage.h"

namespace veltrane::standin {

class Market;

HttpReply gexPublicReply(Market& market, const HttpRequest& request);

}  // namespace veltrane::standin
