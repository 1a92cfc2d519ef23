// The energy sheet's eleven series paths ("/api/panels/crude-production" and the rest) and
// the refining table ("/api/panels/eia-refining-table"), as the macro sheets read them: live
// series with their histories ending before the stand-in's clock. The figures follow fixed
// waves keyed to the calendar, so every answer of a week agrees.
#pragma once

#include "HttpMessage.h"

#include <optional>

namespace veltrane::standin {

inline constexpr int kMacroSeriesWeeks = 60;
inline constexpr int kMacroSeriesMonths = 24;

// Empty for a path that is not one of the series.
std::optional<QJsonObject> macroSeriesAnswer(const QString& path, qint64 nowMs);
QJsonObject refiningTableAnswer(qint64 nowMs);
// Either of the above for its path; empty for any other path.
std::optional<HttpReply> macroSheetReply(const QString& path, qint64 nowMs);

}  // namespace veltrane::standin
