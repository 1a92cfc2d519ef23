// The local data server's "fills" feed: the journal's real fills of the current trade day,
// oldest first, with the notes that say what was left out.
#pragma once

#include "journal/JournalRecords.h"
#include "localfeed/LocalDataServer.h"

#include <QJsonObject>
#include <QList>

#include <cstdint>

namespace veltrane {

inline constexpr int kFillsFeedCap = 1000;

// One fill of a trip as the feed writes it.
QJsonObject fillFeedRecord(const JournalTrade& trip, const JournalFill& fill, bool exitLeg);

// The feed's answer from the trips the journal returned (drills and synthetic legs already
// left out) for the trade day that started at `windowStartMs`.
LocalFeedResult buildFillsFeed(const QList<JournalTrade>& trips, int64_t windowStartMs);

// The journal's query behind the feed: open trips too, no drills, no synthetic legs.
TradeFilter fillsFeedFilter();

} // namespace veltrane
