#include "alerts/AlertEntry.h"

#include "marketdata/PriceFormat.h"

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

QString alertOpSymbol(int op)
{
    switch (op) {
    case AlertEntry::Above:
        return QStringLiteral(">=");
    case AlertEntry::Below:
        return QStringLiteral("<=");
    case AlertEntry::CrossesUp:
        return QStringLiteral("crosses ↑");
    case AlertEntry::CrossesDown:
        return QStringLiteral("crosses ↓");
    default:
        return QStringLiteral("?");
    }
}

QString bookMetricLabel(const AlertEntry& entry)
{
    switch (entry.bookMetric) {
    case 1:
        return QStringLiteral("net γ flips");
    case 2:
        return QStringLiteral("call wall moves");
    case 3:
        return QStringLiteral("put wall moves");
    case 4:
        return QStringLiteral("zero γ moves");
    case 5:
        return QStringLiteral("0DTE %1").arg(alertOpSymbol(entry.op));
    default:
        return alertOpSymbol(entry.op);
    }
}

QString bookThresholdLabel(const AlertEntry& entry)
{
    switch (entry.bookMetric) {
    case 1:
        return QStringLiteral("—");
    case 2:
    case 3:
    case 4:
        return QStringLiteral(">= %1 pts").arg(formatPriceForSymbol(entry.threshold, entry.symbol));
    case 5:
        return QStringLiteral("%1%").arg(QString::number(entry.threshold, 'f', 1));
    default:
        return formatPriceForSymbol(entry.threshold, entry.symbol);
    }
}

QString describeAlert(const AlertEntry& entry)
{
    // Codes past the known metrics read as price rules.
    const bool bookRule = entry.bookMetric >= 1 && entry.bookMetric <= 5;
    if (bookRule && entry.bookMetric == 1)
        return QStringLiteral("%1 %2").arg(entry.symbol, bookMetricLabel(entry));
    if (bookRule)
        return QStringLiteral("%1 %2 %3").arg(entry.symbol, bookMetricLabel(entry), bookThresholdLabel(entry));
    const qsizetype conditions = entry.conditions.toArray().size();
    if (conditions > 0)
        return QStringLiteral("%1 rule (%2 cond)").arg(entry.symbol).arg(conditions);
    return QStringLiteral("%1 %2 %3").arg(entry.symbol, alertOpSymbol(entry.op),
                                          formatPriceForSymbol(entry.threshold, entry.symbol));
}

} // namespace veltrane
