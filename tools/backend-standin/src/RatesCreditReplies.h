// Rates, credit and liquidity: the single series (policy rates at home and abroad, money
// market and commercial paper rates, delinquencies and charge-offs, lending standards,
// dollar indices) and the tables built from them, as the indicator panels and the macro
// sheets read them; and the rates and credit panels' own documents.
#pragma once

#include "HttpMessage.h"
#include "Market.h"

#include <QDate>
#include <QJsonObject>
#include <QStringList>

#include <optional>
#include <vector>

namespace veltrane::standin {

// Every series path and table path answered, in table order.
QStringList ratesCreditSeriesPaths();
QStringList ratesCreditTablePaths();

// The history of one of the series above or of a table row (its key), oldest first, as
// its document gives it; empty for an unknown key.
std::vector<double> ratesCreditHistory(const char* key, uint32_t seed, int64_t nowMs);

// The dates of that history's points, oldest first.
std::vector<QDate> ratesCreditDates(const char* key, int64_t nowMs);
// One of those series read on the given dates (the day's print, or the last before it).
std::vector<double> ratesCreditValuesOn(const char* key, uint32_t seed, const std::vector<QDate>& dates);

// Empty for a path that is not one of the series or tables.
std::optional<QJsonObject> ratesCreditAnswer(const QString& path, uint32_t seed, int64_t nowMs);
// The above and the rates panels' documents; empty for any other path.
std::optional<HttpReply> ratesCreditReply(const HttpRequest& request, Market& market);
// Every path the family answers: its series, its tables and the rates panels.
QStringList ratesCreditPaths();

}  // namespace veltrane::standin
