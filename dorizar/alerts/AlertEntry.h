// One alert rule as the alerts table holds it, and its saved JSON form.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QMetaType>
#include <QString>

#include <cstdint>
#include <vector>

namespace veltrane {

// One condition of an indicator rule.
struct AlertCondition {
    enum Field { Price = 0, Rsi14 = 1, Vwap5 = 2, Volume = 3, Study = 4 };
    enum Comb { And = 0, Or = 1 };

    int field = Price;
    int op = 0;  // as AlertEntry::op
    double value = 0.0;
    int comb = And;  // how it joins the conditions before it
    QString studyTypeId;
    int studyOutput = 0;
    QString studyLabel;

    bool operator==(const AlertCondition&) const = default;
};

struct AlertEntry {
    enum Op { Above = 0, Below = 1, CrossesUp = 2, CrossesDown = 3 };

    QString id;  // filled with a new UUID by the model when empty
    QString symbol;
    int op = Above;
    double threshold = 0.0;
    bool armed = true;
    bool fired = false;
    int64_t firedAtMs = 0;
    double firedPrice = 0.0;
    QDateTime created;  // UTC; filled with the current time by the model when invalid
    QString note;       // the source key, such as "level:%1"
    int book_metric = 0;  // 0: not a book alert
    QString firedDetail;
    int cooldown_secs = 0;  // 0: one-shot
    int64_t next_eligible_ms = 0;
    std::vector<AlertCondition> conditions;
    QString timeframe = QStringLiteral("1D");

    // The kind follows from the fields: book metric first, then conditions.
    bool isBookAlert() const { return book_metric != 0; }
    bool isIndicatorRule() const { return !isBookAlert() && !conditions.empty(); }
    bool isPriceAlert() const { return !isBookAlert() && conditions.empty(); }
    // True when some condition reads something other than the price.
    bool hasNonPriceCondition() const
    {
        for (const AlertCondition& condition : conditions) {
            if (condition.field != AlertCondition::Price)
                return true;
        }
        return false;
    }
};

// The stored op keys: "above", "below", "crosses_up", "crosses_down"; anything else is 0
// (above) when read and a code outside 0..3 writes "above".
QString alertOpKey(int op);
int alertOpFromKey(const QString& key);

// One entry object as saved; missing or mistyped keys read as their defaults, an empty id
// reads as a new UUID and a created_ms below 1 as the time of reading.
AlertEntry alertEntryFromJson(const QJsonObject& object);
QJsonObject alertEntryToJson(const AlertEntry& entry);
AlertCondition alertConditionFromJson(const QJsonObject& object);
QJsonObject alertConditionToJson(const AlertCondition& condition);
// The conditions of a saved "conditions" array; elements that are not objects are skipped.
std::vector<AlertCondition> alertConditionsFromJson(const QJsonArray& array);

// A JSON array of entry objects, compact; and the entries of such an array, false when the
// text does not parse to an array.
QByteArray alertEntryListToJson(const std::vector<AlertEntry>& entries);
bool alertEntryListFromJson(const QByteArray& json, std::vector<AlertEntry>& out);

// The saved entries (bytes): a JSON array of entry objects, or an object with "alerts".
inline constexpr char kAlertEntriesKey[] = "alerts/entries";
// Where saved entries that could not be read are kept, so the next save loses nothing.
inline constexpr char kUnreadableAlertEntriesKey[] = "alerts/entries_unreadable";

// The saved entries as an alerts snapshot: a bare array wrapped as {"alerts": [...]}
// (compact), an object whose "alerts" is an array kept byte for byte.
struct SavedAlerts {
    enum Form { Empty, Snapshot, Unreadable };
    Form form = Empty;
    QByteArray snapshot;
};
SavedAlerts savedAlertsSnapshot(const QByteArray& saved);

} // namespace veltrane

Q_DECLARE_METATYPE(veltrane::AlertEntry)
