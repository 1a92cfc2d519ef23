// GET /api/stocks/screener: the stand-in's screener universe, sixty-six large US stocks in
// the eleven screener sectors, each with its tape's last price, the change since the
// previous day's close and a 52-week high and low drawn from the seed around the tape's
// first price (and widened by today's prices). GET
// /api/panels/macro-indices: SPX, NDX and RUT (from the ES, NQ and RTY tapes), VIX and DXY
// with their last price and change. The same seed and clock give the same replies.
#pragma once

#include "HttpMessage.h"

namespace veltrane::standin {

class Market;

HttpReply screenerReply(Market& market);
HttpReply macroIndicesReply(Market& market);

}  // namespace veltrane::standin
