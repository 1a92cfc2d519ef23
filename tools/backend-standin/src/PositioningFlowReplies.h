// Short-side and flow tables: "/api/panels/regsho" (the day's threshold and short-sale
// restriction lists), "short-interest", "short-volume", "ftd" (fails to deliver),
// "dark-pool?symbol=" (a symbol's ATS venues of the report week), "etf-flows" and
// "cot-report" (managed-money positioning by futures root). Small caps get invented
// names; every table follows the stand-in's seed and clock.
#pragma once

#include "HttpMessage.h"

#include <QStringList>

#include <optional>

namespace veltrane::standin {

class Market;

// Every path of the family.
QStringList positioningFlowPaths();
std::optional<HttpReply> positioningFlowReply(const HttpRequest& request, Market& market);

inline constexpr int kSmallCapRows = 30;
inline constexpr int kDarkPoolVenues = 12;

}  // namespace veltrane::standin
