/*
 * Converts alert rules to and from their saved JSON. Reading is lenient: typed getters replace a
 * missing or mistyped value with a default, so one bad key does not lose the entry, and only text
 * that fails to parse or has the wrong outer shape is refused. Writing leaves out optional fields
 * at their defaults, which reading then restores. The list functions build on the entry functions,
 * and those on the condition functions; the snapshot function works on the raw saved bytes without
 * decoding entries.
 */
#include "alerts/AlertEntry.h"

#include "alerts/AlertVocabulary.h"

#include <QJsonDocument>
#include <QJsonValue>
#include <QUuid>

#include <cmath>
#include <limits>

namespace veltrane {

namespace {

// Saved numbers cast to integers saturate; NaN never reaches here from JSON, but reads 0.
template <typename Int>
Int alertEntrySaturated(double value)
{
    // NaN is the one value unequal to itself. It would fail both range tests below and reach the
    // integer cast, which is undefined for it.
    if (!(value == value))
        return 0;
    const double truncated = std::trunc(value);
    if (truncated <= double(std::numeric_limits<Int>::min()))
        return std::numeric_limits<Int>::min();
    // The comparison must include equality: the largest int64_t, 2^63 - 1, rounds up to 2^63 as a
    // double, and casting that would overflow. For int, 3e9 gives 2147483647 and -3e9 gives
    // -2147483648.
    if (truncated >= double(std::numeric_limits<Int>::max()))
        return std::numeric_limits<Int>::max();
    return Int(truncated);
}

// A number or boolean under the key is not converted to text; it reads as an empty string.
QString alertEntryText(const QJsonObject& object, QLatin1StringView key)
{
    const QJsonValue value = object.value(key);
    return value.isString() ? value.toString() : QString();
}

// Strict about type as well: the string "12" reads as 0, not 12.
double alertEntryNumber(const QJsonObject& object, QLatin1StringView key)
{
    const QJsonValue value = object.value(key);
    return value.isDouble() ? value.toDouble() : 0.0;
}

// A number truncated to 64 bits.
int64_t alertEntryInt64(const QJsonObject& object, QLatin1StringView key)
{
    return alertEntrySaturated<int64_t>(alertEntryNumber(object, key));
}

// Only a whole number counts; 1.5 reads as missing.
int alertEntryWholeInt(const QJsonObject& object, QLatin1StringView key)
{
    const double value = alertEntryNumber(object, key);
    return std::trunc(value) == value ? alertEntrySaturated<int>(value) : 0;
}

// Only JSON true and false count. A 1 or "true" gives the fallback, which lets the caller pick the
// default for each flag.
bool alertEntryFlag(const QJsonObject& object, QLatin1StringView key, bool fallback)
{
    const QJsonValue value = object.value(key);
    return value.isBool() ? value.toBool() : fallback;
}

// Accepts only a name in the known list, compared after trimming, so " 1D " can match while an
// unknown name falls back to the default.
QString alertEntryTimeframe(const QJsonObject& object)
{
    const QString timeframe = alertEntryText(object, QLatin1StringView("timeframe")).trimmed();
    return alertTimeframes().contains(timeframe) ? timeframe : defaultAlertTimeframe();
}

// Returns the field code and tells the caller through `study` whether to read the study details.
// The presence of a studyTypeId key alone is enough, so {"field": "Price", "studyTypeId": "rsi"}
// is a study condition.
int alertConditionField(const QJsonObject& object, bool* study)
{
    const QString field = alertEntryText(object, QLatin1StringView("field"));
    *study = field == QLatin1String("study") || object.contains(QLatin1StringView("studyTypeId"));
    // A differently cased "Study" without a studyTypeId key still gets the Study code, but `study`
    // stays false and the details keep their defaults.
    if (*study || field.compare(QLatin1String("study"), Qt::CaseInsensitive) == 0)
        return AlertCondition::Study;
    // Matched by prefix, so both "rsi" and "RSI(14)" land here, whatever period the text names.
    if (field.startsWith(QLatin1String("rsi"), Qt::CaseInsensitive))
        return AlertCondition::Rsi14;
    if (field.startsWith(QLatin1String("vwap"), Qt::CaseInsensitive))
        return AlertCondition::Vwap5;
    if (field.compare(QLatin1String("volume"), Qt::CaseInsensitive) == 0)
        return AlertCondition::Volume;
    // Anything unrecognised, including a missing field, is read as a price condition.
    return AlertCondition::Price;
}

// Writes one fixed spelling per code, and each is accepted by alertConditionField. A condition
// loaded as "rsi" is therefore saved as "RSI(14)".
QString alertConditionFieldKey(int field)
{
    switch (field) {
    case AlertCondition::Study:
        return QStringLiteral("study");
    case AlertCondition::Rsi14:
        return QStringLiteral("RSI(14)");
    case AlertCondition::Vwap5:
        return QStringLiteral("VWAP(5)");
    case AlertCondition::Volume:
        return QStringLiteral("Volume");
    default:
        return QStringLiteral("Price");
    }
}

} // namespace

QString alertOpKey(int op)
{
    switch (op) {
    case AlertEntry::Below:
        return QStringLiteral("below");
    case AlertEntry::CrossesUp:
        return QStringLiteral("crosses_up");
    case AlertEntry::CrossesDown:
        return QStringLiteral("crosses_down");
    default:
        return QStringLiteral("above");
    }
}

// Matching is case-sensitive, unlike the field names: "Below" falls through to Above.
int alertOpFromKey(const QString& key)
{
    if (key == QLatin1String("below"))
        return AlertEntry::Below;
    if (key == QLatin1String("crosses_up"))
        return AlertEntry::CrossesUp;
    if (key == QLatin1String("crosses_down"))
        return AlertEntry::CrossesDown;
    return AlertEntry::Above;
}

AlertCondition alertConditionFromJson(const QJsonObject& object)
{
    AlertCondition condition;
    bool study = false;
    condition.field = alertConditionField(object, &study);
    if (study) {
        condition.studyTypeId = alertEntryText(object, QLatin1StringView("studyTypeId"));
        condition.studyOutput = alertEntryWholeInt(object, QLatin1StringView("studyOutput"));
        condition.studyLabel = alertEntryText(object, QLatin1StringView("studyLabel"));
    }
    condition.op = alertOpFromKey(alertEntryText(object, QLatin1StringView("op")));
    condition.value = alertEntryNumber(object, QLatin1StringView("value"));
    // Only the exact text "OR" selects Or; "or", a missing key or anything else joins with And.
    condition.comb = alertEntryText(object, QLatin1StringView("comb")) == QLatin1String("OR") ? AlertCondition::Or
                                                                                           : AlertCondition::And;
    return condition;
}

QJsonObject alertConditionToJson(const AlertCondition& condition)
{
    QJsonObject object{
        {QStringLiteral("field"), alertConditionFieldKey(condition.field)},
        {QStringLiteral("op"), alertOpKey(condition.op)},
        {QStringLiteral("value"), condition.value},
        {QStringLiteral("comb"), condition.comb == AlertCondition::Or ? QStringLiteral("OR") : QStringLiteral("AND")},
    };
    // The study keys must stay out of other conditions: the reader takes the mere presence of
    // studyTypeId as a study, so writing it for a price condition would change its field on the
    // next load.
    if (condition.field == AlertCondition::Study) {
        object.insert(QStringLiteral("studyTypeId"), condition.studyTypeId);
        object.insert(QStringLiteral("studyOutput"), condition.studyOutput);
        object.insert(QStringLiteral("studyLabel"), condition.studyLabel);
    }
    return object;
}

std::vector<AlertCondition> alertConditionsFromJson(const QJsonArray& array)
{
    std::vector<AlertCondition> conditions;
    conditions.reserve(std::size_t(array.size()));
    for (const QJsonValue& item : array) {
        if (item.isObject())
            conditions.push_back(alertConditionFromJson(item.toObject()));
    }
    return conditions;
}

AlertEntry alertEntryFromJson(const QJsonObject& object)
{
    AlertEntry entry;
    entry.id = alertEntryText(object, QLatin1StringView("id"));
    // The new id exists only in the returned entry. Reading the same object again gives a
    // different one until the entry is saved.
    if (entry.id.isEmpty())
        entry.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    entry.symbol = alertEntryText(object, QLatin1StringView("symbol"));
    entry.op = alertOpFromKey(alertEntryText(object, QLatin1StringView("op")));
    entry.threshold = alertEntryNumber(object, QLatin1StringView("threshold"));
    // Without usable flags an entry loads as armed and not fired, so it starts out live.
    entry.armed = alertEntryFlag(object, QLatin1StringView("armed"), true);
    entry.fired = alertEntryFlag(object, QLatin1StringView("fired"), false);
    entry.firedAtMs = alertEntryInt64(object, QLatin1StringView("firedAtMs"));
    entry.firedPrice = alertEntryNumber(object, QLatin1StringView("firedPrice"));
    entry.book_metric = bookMetricFromKey(alertEntryText(object, QLatin1StringView("book_metric")));
    entry.firedDetail = alertEntryText(object, QLatin1StringView("firedDetail"));
    // The number is truncated before the test below, so 0.9 becomes 0 and counts as no creation
    // time.
    const int64_t createdMs = alertEntryInt64(object, QLatin1StringView("created_ms"));
    entry.created = createdMs >= 1 ? QDateTime::fromMSecsSinceEpoch(createdMs, Qt::UTC)
                                   : QDateTime::currentDateTimeUtc();
    entry.note = alertEntryText(object, QLatin1StringView("note"));
    entry.timeframe = alertEntryTimeframe(object);
    // A fractional delay such as 1.5 reads as 0, which makes the alert one-shot instead of
    // rounding the delay.
    entry.cooldown_secs = alertEntryWholeInt(object, QLatin1StringView("cooldown_secs"));
    entry.next_eligible_ms = alertEntryInt64(object, QLatin1StringView("next_eligible_ms"));
    // A "conditions" value that is not an array converts to an empty one, leaving the entry
    // without conditions.
    if (object.contains(QLatin1StringView("conditions")))
        entry.conditions = alertConditionsFromJson(object.value(QLatin1StringView("conditions")).toArray());
    return entry;
}

QJsonObject alertEntryToJson(const AlertEntry& entry)
{
    // These keys are written for every entry. An invalid creation time is saved as 0, which the
    // reader replaces with the time of reading.
    QJsonObject object{
        {QStringLiteral("id"), entry.id},
        {QStringLiteral("symbol"), entry.symbol},
        {QStringLiteral("op"), alertOpKey(entry.op)},
        {QStringLiteral("threshold"), entry.threshold},
        {QStringLiteral("armed"), entry.armed},
        {QStringLiteral("fired"), entry.fired},
        {QStringLiteral("created_ms"), entry.created.isValid() ? entry.created.toMSecsSinceEpoch() : qint64(0)},
        {QStringLiteral("note"), entry.note},
        {QStringLiteral("timeframe"), entry.timeframe.isEmpty() ? defaultAlertTimeframe() : entry.timeframe},
    };
    // From here on a key is written only when its field holds something; an absent key reads back
    // as 0, empty text or no conditions.
    if (entry.firedAtMs > 0)
        object.insert(QStringLiteral("firedAtMs"), qint64(entry.firedAtMs));
    if (entry.firedPrice > 0)
        object.insert(QStringLiteral("firedPrice"), entry.firedPrice);
    if (entry.book_metric != 0)
        object.insert(QStringLiteral("book_metric"), bookMetricKey(entry.book_metric));
    if (!entry.firedDetail.isEmpty())
        object.insert(QStringLiteral("firedDetail"), entry.firedDetail);
    if (entry.cooldown_secs > 0)
        object.insert(QStringLiteral("cooldown_secs"), entry.cooldown_secs);
    if (entry.next_eligible_ms > 0)
        object.insert(QStringLiteral("next_eligible_ms"), qint64(entry.next_eligible_ms));
    if (!entry.conditions.empty()) {
        QJsonArray conditions;
        for (const AlertCondition& condition : entry.conditions)
            conditions.append(alertConditionToJson(condition));
        object.insert(QStringLiteral("conditions"), conditions);
    }
    return object;
}

QByteArray alertEntryListToJson(const std::vector<AlertEntry>& entries)
{
    QJsonArray array;
    for (const AlertEntry& entry : entries)
        array.append(alertEntryToJson(entry));
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

// On false, `out` keeps its previous contents, so a failed load does not wipe the caller's
// entries.
bool alertEntryListFromJson(const QByteArray& json, std::vector<AlertEntry>& out)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return false;
    const QJsonArray array = document.array();
    // Cleared only once the text is known to be an array. A valid "[]" therefore succeeds and
    // leaves `out` empty.
    out.clear();
    out.reserve(std::size_t(array.size()));
    for (const QJsonValue& item : array) {
        if (item.isObject())
            out.push_back(alertEntryFromJson(item.toObject()));
    }
    return true;
}

// Checks just the outer shape; the elements of the array are not examined here.
SavedAlerts savedAlertsSnapshot(const QByteArray& saved)
{
    // Nothing saved yields the Empty form, distinct from Unreadable. A saved "[]" is neither: it
    // becomes the snapshot {"alerts":[]}.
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
    // Valid JSON also ends up here when it is an object without an "alerts" array.
    return {SavedAlerts::Unreadable, {}};
}

} // namespace veltrane
