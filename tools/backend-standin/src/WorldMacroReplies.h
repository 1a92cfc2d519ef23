// The international macro panels' paths: the sovereign debt, fiscal balance and current
// account series of twelve economies and their three tables, the euro-area member series
// and their table, the ECB table, the emerging-market series and their table, and the four
// cross-country boards (global macro matrix, EU macro, leading indicators, Brazil focus).
#pragma once

#include "HttpMessage.h"
#include "Market.h"

#include <QStringList>

#include <optional>

namespace veltrane::standin {

// Every path of a series or sheet among them.
QStringList worldMacroSeriesPaths();
// The answer for one of those paths; empty for any other path.
std::optional<HttpReply> worldMacroReply(const HttpRequest& request, Market& market);
// Every path the family answers.
QStringList worldMacroPaths();

}  // namespace veltrane::standin
