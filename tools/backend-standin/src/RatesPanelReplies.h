// The rates, credit and liquidity panels' own documents: the yield curve and its spreads,
// net liquidity, money supply, bank credit and delinquencies, the Treasury's debt, cash,
// buybacks and auctions, the Fed's funding rates and reverse repo, swap lines, breakevens,
// credit conditions, bank failures, the CDS tape, the stress index and the large banks.
// Each answer is the same for one seed and clock, and its figures agree with the series
// and tables the stand-in serves for the same things.
#pragma once

#include "HttpMessage.h"
#include "Market.h"

#include <QStringList>

#include <optional>

namespace veltrane::standin {

// Every path answered, in the order of the panels.
QStringList ratesPanelPaths();

// Empty for any other path.
std::optional<HttpReply> ratesPanelReply(const HttpRequest& request, Market& market);

// Whether the Treasury sells notes or bonds on `day`, on the calendar the auctions panel lists.
bool holdsCouponAuction(const QDate& day);

}  // namespace veltrane::standin
