// FX and positioning answers: the EUR crosses and the two real effective exchange rates
// (indicator documents), the large-trader positioning sheet, the pin-risk calendar of a
// symbol's expiries, and the fx-matrix of the majors' moves against each other.
#pragma once

#include "HttpMessage.h"

#include <QStringList>

#include <optional>

namespace veltrane::standin {

class Market;

// Every path of a series or sheet this family answers.
QStringList fxFlowsSeriesPaths();
std::optional<HttpReply> fxFlowsReply(const HttpRequest& request, Market& market);
// Every path the family answers.
QStringList fxFlowsPaths();

// Expiries the pin-risk calendar lists, nearest first.
inline constexpr int kPinRiskExpiries = 8;

}  // namespace veltrane::standin
