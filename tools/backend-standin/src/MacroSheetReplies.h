// The energy sheet's eleven series paths ("/api/panels/crude-production" and the rest) and
// the refining table ("/api/panels/eia-refining-table"), as the macro sheets read them: live
// series with their histories ending before the stand-in's clock.
#pragma once

#include "HttpMessage.h"
#include "Market.h"

#include <QJsonObject>

#include <QStringList>

#include <optional>

namespace veltrane::standin {

// Empty for a path that is not one of the series.
std::optional<QJsonObject> macroSeriesAnswer(const QString& path, uint32_t seed, int64_t nowMs);
QJsonObject refiningTableAnswer(uint32_t seed, int64_t nowMs);
// Either of the above for its path; empty for any other path.
// Every path of a series or sheet this family answers.
QStringList macroSheetPaths();
std::optional<HttpReply> macroSheetReply(const HttpRequest& request, Market& market);

}  // namespace veltrane::standin
