// GET /api/panels/institutional-holdings?symbol=S: the 13F holders of one equity, as
// {"quarter", "quarter_prior", "holders": [{"manager_name", "manager_kind", "quarter",
// "shares", "shares_prior", "market_value_usd", "portfolio_pct", "float_pct"}],
// "excluded": [{"name", "reason", "as_of"}], "summary": {...}}: the last completed quarter
// against the one before, drawn from the seed and the symbol. No symbol: 400.
//
// GET /api/panels/sector-rotation: the eleven S&P 500 sector funds' changes over five
// horizons and their strength against SPY, with SPY's changes and a regime word. The
// numbers drift a little every minute, so the order changes now and then.
#pragma once

#include "HttpMessage.h"

namespace veltrane::standin {

class Market;

HttpReply institutionalHoldingsReply(const Market& market, const HttpRequest& request);
HttpReply sectorRotationReply(const Market& market);

}  // namespace veltrane::standin
