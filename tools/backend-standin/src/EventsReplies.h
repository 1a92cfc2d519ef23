// The news and events tables: clinical-trial setbacks ("/api/panels/trial-setbacks") and the
// event calendars and wires of the catalyst panels.
#pragma once

#include "HttpMessage.h"
#include "Market.h"

#include <QStringList>

#include <optional>

namespace veltrane::standin {

// Empty for a path that is not one of the events tables.
std::optional<HttpReply> eventsReply(const HttpRequest& request, Market& market);
QStringList eventsPaths();
// The events tables that list dated records, each record drawn from its own day.
QStringList datedEventPaths();

}  // namespace veltrane::standin
