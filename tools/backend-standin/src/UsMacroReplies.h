// The US macro and economy family: the single-series panels ("/api/panels/nonfarm-payrolls"
// and the rest), the labour, inflation, consumer and freight tables, the labour-turnover and
// other indicator cards, and the four metrics lists, each in the shape its panel reads.
#pragma once

#include "HttpMessage.h"
#include "Market.h"

#include <QJsonObject>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace veltrane::standin {

// Every path the family answers, series first, then tables, cards and metrics lists.
QStringList usMacroPaths();
// The answer for one of those paths; empty for any other.
std::optional<QJsonObject> usMacroAnswer(const QString& path, uint32_t seed, int64_t nowMs);
std::optional<HttpReply> usMacroReply(const HttpRequest& request, Market& market);

}  // namespace veltrane::standin
