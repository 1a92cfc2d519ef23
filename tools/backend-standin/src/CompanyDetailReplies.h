// The company panels' detail answers beyond the entity master and the fundamentals card:
// "/api/panels/corporate-blueprint", "company-relationships", "financials",
// "capital-returns", "stock-scorecard", "peer-comparison", "stock-screener" and
// "filing-diff". Listed companies get figures of their own size; a symbol the stand-in
// does not list is a company without SEC filings; a request without a symbol is refused.
#pragma once

#include "HttpMessage.h"
#include "Market.h"

#include <QStringList>

#include <optional>

namespace veltrane::standin {

// Empty for a path that is not one of the company details.
std::optional<HttpReply> companyDetailReply(const HttpRequest& request, Market& market);
QStringList companyDetailPaths();

}  // namespace veltrane::standin
