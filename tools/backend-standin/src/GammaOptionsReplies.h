// Options and gamma answers beyond the chain and the public gamma picture:
// "/api/panels/vol-surface?symbol=" (an IV grid by expiry and strike around the symbol's
// last print), "/api/panels/put-call-ratio" (volume and open-interest ratios of the most
// traded option names), "/api/panels/opex" (the coming monthly, quarterly and VIX
// expirations), "/api/gex/history?symbol=&at_ms=" (the stored gamma ladder of a past
// minute) and "/api/gex/positioning-stats?symbol=" (how price moved after visits to the
// gamma level, by horizon).
#pragma once

#include "HttpMessage.h"

#include <QStringList>

#include <optional>

class QDate;

namespace veltrane::standin {

class Market;

std::optional<HttpReply> gammaOptionsReply(const HttpRequest& request, Market& market);
// Every path the family answers.
QStringList gammaOptionsPaths();

// The monthly equity-option expiry: the month's third Friday.
QDate thirdFriday(int year, int month);

// The money and fifteen strikes a side.
inline constexpr int kVolSurfaceStrikes = 31;
inline constexpr int kOpexMonths = 12;
// How far back the stored gamma ladders reach.
inline constexpr qint64 kGexHistoryDays = 5;

}  // namespace veltrane::standin
