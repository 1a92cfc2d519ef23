// What the local feed says: the index, the feed envelope and the redaction net every
// payload passes before it leaves the process. The health document is the server's.
#pragma once

#include "localfeed/LocalDataServer.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace veltrane {

inline constexpr char kLocalFeedServerName[] = "veltrane-desktop-local-feed";
inline constexpr int kLocalFeedSchema = 1;

QJsonObject buildFeedIndex(const LocalDataServer& server);
// Calls the entry's provider; `available` tells whether the feed had data (200) or not (503).
QJsonObject buildFeedEnvelope(const LocalDataServer& server, const QString& name,
                              const LocalDataServer::FeedEntry& entry, bool* available);

// Drops credential-shaped members and nulls what lies 33 levels deep or more; adds the
// number of removals to `removed`.
QJsonValue redactJson(const QJsonValue& value, int* removed);
bool isCredentialShapedKey(const QString& key);
QString normalizeKey(const QString& key);

} // namespace veltrane
