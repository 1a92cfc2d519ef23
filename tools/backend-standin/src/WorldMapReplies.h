// The world map's feeds: the live layers under "/api/panels/world-map/" (events, quakes,
// storms, fires, ships, sanctions, rates and the other readouts, the overlay layers), the
// World Bank table, and the static sets under "/map-data/" (lanes, sites, ETFs, sanctions
// regimes, facility tickers, trade flows, power plants, pipelines, cities).
#pragma once

#include "HttpMessage.h"
#include "Market.h"

#include <QStringList>

#include <optional>

namespace veltrane::standin {

// Empty for any other path.
std::optional<HttpReply> worldMapReply(const HttpRequest& request, Market& market);
// Every path the family answers: its live feeds and its static sets.
QStringList worldMapPaths();

}  // namespace veltrane::standin
