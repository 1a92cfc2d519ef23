// Word rules of spoken and typed requests: the reply to "which instrument?" as a ticker,
// and the price level of a spoken alert request. Pure functions.
#pragma once

#include <QHash>
#include <QSet>
#include <QString>

namespace veltrane {

// The ticker the reply names, or empty for a yes, a no, a filler word or anything that is
// no symbol. A non-empty known set limits ticker-shaped replies to its members; aliases
// (lower-case keys) need no membership.
QString resolveClarifiedSymbol(const QString& heard, const QHash<QString, QString>* aliases = nullptr,
                               const QSet<QString>* known = nullptr);
// The level named in the request, greater than 0, or 0 when it names none. The first
// number right after a cue word ("at", "hits", "breaks" ...) wins, else the last number.
double parseAlertRequest(const QString& request);

} // namespace veltrane
