// The ownership panels' answers: Form 4 insider transactions ("/api/panels/insider-activity"),
// analyst ratings ("/api/panels/analyst-ratings"), both for any equity symbol, and the 13F
// fund browser ("/api/panels/fund-holdings": the roster, and one fund's filing with ?cik=).
#pragma once

#include "HttpMessage.h"
#include "Market.h"

#include <QStringList>

#include <optional>

namespace veltrane::standin {

// Empty for a path that is not one of the ownership answers.
std::optional<HttpReply> ownershipReply(const HttpRequest& request, Market& market);
QStringList ownershipPaths();

}  // namespace veltrane::standin
