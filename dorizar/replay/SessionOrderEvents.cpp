/*
 * Picks order submits and modifies out of recorded session events and wraps that in a loader
 * callback. The loader fixes the folder on the calling thread, reads and filters in a pool task,
 * and passes the resulting list to the ready callback.
 */
#include "replay/SessionOrderEvents.h"

#include "services/PoolTask.h"

namespace veltrane {

QList<RecordedOrderEvent> recordedOrderEvents(const QList<SessionEvent>& events)
{
    QList<RecordedOrderEvent> orders;
    for (const SessionEvent& event : events) {
        if (event.type != SessionEventType::order_submit && event.type != SessionEventType::order_modify)
            continue;
        orders.append({event.tMs, int32_t(event.type), event.symbol, event.detail});
    }
    return orders;
}

SessionEventsLoader sessionEventsLoaderFor(const QString& folder)
{
    return [folder](int64_t fromMs, int64_t toMs, QObject* context, SessionEventsReady ready) {
        // An empty folder is resolved here, at each load, so a loader made earlier follows a later
        // change of the recorder's folder.
        const QString dir = folder.isEmpty() ? SessionRecorder::instance().dir() : folder;
        runOnPool(
            context, [dir, fromMs, toMs] { return recordedOrderEvents(loadSessionEvents(dir, fromMs, toMs)); },
            [ready = std::move(ready)](QList<RecordedOrderEvent> events) { ready(std::move(events)); });
    };
}

SessionEventsLoader recordedSessionEventsLoader()
{
    return sessionEventsLoaderFor(QString());
}

} // namespace veltrane
