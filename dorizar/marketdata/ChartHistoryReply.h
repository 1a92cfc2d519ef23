// The backend's /api/chart reply: one compact JSON object whose "ohlc" array holds
// the bars, oldest first. Readers take only the members named here.
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QLatin1StringView>
#include <QString>

#include <cstdint>
#include <optional>

namespace veltrane {

inline constexpr QLatin1StringView kReplyOhlc{"ohlc"};
inline constexpr QLatin1StringView kReplyDelayed{"delayed"};
inline constexpr QLatin1StringView kReplyDelaySeconds{"delay_seconds"};
inline constexpr QLatin1StringView kReplyStaleSource{"stale_source"};
inline constexpr QLatin1StringView kBarTime{"time"};

// A backend reply body's top-level object; nullopt when the body is not JSON or not an object.
std::optional<QJsonObject> parseReplyObject(const QByteArray& body);

// A bar's "time" through a generic numeric conversion: a JSON number or a numeric
// string, truncated and saturated to 64 bits; 0 when missing or not numeric.
int64_t chartBarTime(const QJsonObject& bar);

// Only "time", "open", "high", "low", "close" and "volume", each copied when present.
QJsonObject reducedBar(const QJsonObject& bar);

// Byte matches of the pre-screen; nothing is parsed, so a blank after the colon
// does not match.
bool replyMarkedDelayed(const QByteArray& body);
bool replyCarriesBarMode(const QByteArray& body, const QString& mode);

} // namespace veltrane
