// The two public VIX quote services the terminal's VIX fetcher reads, answered from the
// stand-in's own VIX tape: the chart API's five daily closes with the last value
// ("/v8/finance/chart/^VIX") and the CSV quote it falls back to ("/q/l/").
#pragma once

#include "HttpMessage.h"

#include <QStringList>

#include <optional>

namespace veltrane::standin {

class Market;

// Nothing for any other path.
std::optional<HttpReply> vixReply(const HttpRequest& request, Market& market);
// Every path the family answers.
QStringList vixPaths();

}  // namespace veltrane::standin
