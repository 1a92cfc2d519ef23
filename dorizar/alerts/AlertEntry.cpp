#include "alerts/AlertEntry.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace veltrane {

namespace {

QString text(const QJsonObject& object, QLatin1StringView key, const QString& fallback)
{
    const QJsonValue value = object.value(key);
    return value.isString() ? value.toString() : fallback;
}

double number(const QJsonObject& object, QLatin1StringView key, double fallback)
{
    const QJsonValue value = object.value(key);
    return value.isDouble() ? value.toDouble() : fallback;
}

int64_t integer(const QJsonObject& object, QLatin1StringView key, int64_t fallback)
{
    const QJsonValue value = object.value(key);
    return value.isDouble() ? value.toInteger(fallback) : fallback;
}

bool flag(const QJsonObject& object, QLatin1StringView key, bool fallback)
{
    const QJsonValue value = object.value(key);
    return value.isBool() ? value.toBool() : fallback;
}

} // namespace

AlertEntry alertEntryFromJson(const QJsonObject& object)
{
    AlertEntry entry;
    entry.id = text(object, QLatin1StringView("id"), entry.id);
    entry.symbol = text(object, QLatin1StringView("symbol"), entry.symbol);
    entry.op = int(integer(object, QLatin1StringView("op"), entry.op));
    entry.threshold = number(object, QLatin1StringView("threshold"), entry.threshold);
    entry.armed = flag(object, QLatin1StringView("armed"), entry.armed);
    entry.fired = flag(object, QLatin1StringView("fired"), entry.fired);
    entry.firedAtMs = integer(object, QLatin1StringView("firedAtMs"), entry.firedAtMs);
    entry.firedPrice = number(object, QLatin1StringView("firedPrice"), entry.firedPrice);
    entry.bookMetric = int(integer(object, QLatin1StringView("book_metric"), entry.bookMetric));
    entry.firedDetail = text(object, QLatin1StringView("firedDetail"), entry.firedDetail);
    const int64_t createdMs = integer(object, QLatin1StringView("created_ms"), 0);
    if (createdMs > 0)
        entry.created = QDateTime::fromMSecsSinceEpoch(createdMs, Qt::UTC);
    entry.note = text(object, QLatin1StringView("note"), entry.note);
    entry.timeframe = text(object, QLatin1StringView("timeframe"), entry.timeframe);
    entry.cooldownSecs = int(integer(object, QLatin1StringView("cooldown_secs"), entry.cooldownSecs));
    entry.nextEligibleMs = integer(object, QLatin1StringView("next_eligible_ms"), entry.nextEligibleMs);
    entry.conditions = object.value(QLatin1StringView("conditions"));
    entry.comb = object.value(QLatin1StringView("comb"));
    return entry;
}

QJsonObject alertEntryToJson(const AlertEntry& entry)
{
    QJsonObject object{
        {QStringLiteral("id"), entry.id},
        {QStringLiteral("symbol"), entry.symbol},
        {QStringLiteral("op"), entry.op},
        {QStringLiteral("threshold"), entry.threshold},
        {QStringLiteral("armed"), entry.armed},
        {QStringLiteral("fired"), entry.fired},
        {QStringLiteral("firedAtMs"), qint64(entry.firedAtMs)},
        {QStringLiteral("firedPrice"), entry.firedPrice},
        {QStringLiteral("book_metric"), entry.bookMetric},
        {QStringLiteral("firedDetail"), entry.firedDetail},
        {QStringLiteral("created_ms"), entry.created.isValid() ? entry.created.toMSecsSinceEpoch() : qint64(0)},
        {QStringLiteral("note"), entry.note},
        {QStringLiteral("timeframe"), entry.timeframe},
        {QStringLiteral("cooldown_secs"), entry.cooldownSecs},
        {QStringLiteral("next_eligible_ms"), qint64(entry.nextEligibleMs)},
    };
    if (!entry.conditions.isUndefined())
        object.insert(QStringLiteral("conditions"), entry.conditions);
    if (!entry.comb.isUndefined())
        object.insert(QStringLiteral("comb"), entry.comb);
    return object;
}

QList<AlertEntry> alertEntriesFromSnapshot(const QByteArray& snapshot)
{
    const QJsonDocument document = QJsonDocument::fromJson(snapshot);
    const QJsonValue alerts = document.object().value(QLatin1StringView("alerts"));
    QList<AlertEntry> entries;
    for (const QJsonValue& item : alerts.toArray()) {
        if (item.isObject())
            entries.append(alertEntryFromJson(item.toObject()));
    }
    return entries;
}

SavedAlerts savedAlertsSnapshot(const QByteArray& saved)
{
    if (saved.isEmpty())
        return {};
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(saved, &error);
    if (error.error != QJsonParseError::NoError)
        return {SavedAlerts::Unreadable, {}};
    if (document.isArray()) {
        const QJsonObject wrapped{{QStringLiteral("alerts"), document.array()}};
        return {SavedAlerts::Snapshot, QJsonDocument(wrapped).toJson(QJsonDocument::Compact)};
    }
    // An "alerts" that is not an array is refused by the store as well.
    if (document.object().value(QLatin1StringView("alerts")).isArray())
        return {SavedAlerts::Snapshot, saved};
    return {SavedAlerts::Unreadable, {}};
}

} // namespace veltrane
