// The journal's fill grading reads the trader's recorded order events; the session files
// are read on the pool and the events come back to the GUI thread.
#pragma once

#include "journal/JournalAnalyticsView.h"
#include "replay/SessionRecorder.h"

namespace veltrane {

// Reads the session recorder's folder as it is when each load starts.
SessionEventsLoader recordedSessionEventsLoader();
// The same over a given folder.
SessionEventsLoader sessionEventsLoaderFor(const QString& folder);
// The order submits and moves among the events, in their order.
QList<RecordedOrderEvent> recordedOrderEvents(const QList<SessionEvent>& events);

} // namespace veltrane
