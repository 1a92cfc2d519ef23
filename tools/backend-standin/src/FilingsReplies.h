// The filings documents ("/api/panels/buyback-filings", "/api/panels/going-concern", the
// other EDGAR, FDA and tariff tapes, and "/api/panels/activist-stakes") and the award tapes
// ("/api/panels/federal-contracts" and the six others): recent invented filings and awards,
// newest or largest first.
#pragma once

#include "HttpMessage.h"
#include "Market.h"

#include <QStringList>

#include <optional>

namespace veltrane::standin {

// Every answer of the filings, events, company-detail and ownership tables, asked in that
// order; empty for any other path.
std::optional<HttpReply> filingsFamilyReply(const HttpRequest& request, Market& market);
// Every path the family answers: filings, events, company details and ownership.
QStringList filingsFamilyPaths();

// Empty for a path that is neither a filings document nor an award tape.
std::optional<HttpReply> filingsReply(const HttpRequest& request, Market& market);
// The filings tapes of dated rows, each row drawn from its own day.
QStringList datedFilingPaths();

}  // namespace veltrane::standin
