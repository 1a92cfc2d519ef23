// Energy, power, metals and farm series ("/api/panels/wti-spot", "/api/panels/corn-stocks" and
// the rest), the four tables built from them (power and fuels, US and EU gas storage, the ag
// complex), the chokepoint transits and the petroleum demand card.
#pragma once

#include "HttpMessage.h"

#include <QStringList>
#include "Market.h"

#include <cstdint>
#include <optional>

namespace veltrane::standin {

// The EU storage fill the tables show today, in percent (the world map's gas readout).
double euGasFillPct(uint32_t seed, int64_t nowMs);
// Empty for any other path.
// Every path of a series or sheet this family answers.
QStringList commoditySeriesPaths();
std::optional<HttpReply> commodityReply(const HttpRequest& request, Market& market);
// Every path the family answers.
QStringList commodityPaths();

}  // namespace veltrane::standin
