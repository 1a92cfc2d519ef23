// One alert rule as the alerts table holds it, with the texts the shell builds from it.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMetaType>
#include <QString>

#include <cstdint>

namespace veltrane {

struct AlertEntry {
    enum Op { Above = 0, Below = 1, CrossesUp = 2, CrossesDown = 3 };

    QString id;  // filled with a new UUID by AlertsModel::addAlert when empty
    QString symbol;
    int op = Above;
    double threshold = 0.0;
    bool armed = true;
    bool fired = false;
    int64_t firedAtMs = 0;
    double firedPrice = 0.0;
    int bookMetric = 0;  // 0: a price alert; any other value a book alert
    QString firedDetail;
    QDateTime created;  // filled with the current time by AlertsModel::addAlert when invalid
    QString note;       // the source key, such as "level:%1"
    QString timeframe = QStringLiteral("1D");
    int cooldownSecs = 0;  // 0: one-shot
    int64_t nextEligibleMs = 0;
    // Multi-condition rules; kept as saved so a reload and a save change nothing.
    QJsonValue conditions;
    QJsonValue comb;

    bool isBookAlert() const { return bookMetric != 0; }
};

// One saved entry object ("id", "symbol", "op", "threshold", "armed", "fired", "firedAtMs",
// "firedPrice", "book_metric", "firedDetail", "created_ms", "note", "timeframe",
// "cooldown_secs", "next_eligible_ms", "conditions", "comb"); missing keys keep the defaults.
AlertEntry alertEntryFromJson(const QJsonObject& object);
QJsonObject alertEntryToJson(const AlertEntry& entry);

// The entries of an alerts snapshot ({"alerts": [...]}); members that are not objects are
// skipped. Empty for anything else.
QList<AlertEntry> alertEntriesFromSnapshot(const QByteArray& snapshot);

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

// ">=", "<=", "crosses ↑" or "crosses ↓"; "?" for any other op.
QString alertOpSymbol(int op);

// The book metric's short label ("net γ flips", "call wall moves", "0DTE >=" and so on);
// a price rule (metric 0 or unknown) gives its comparison symbol.
QString bookMetricLabel(const AlertEntry& entry);
// The threshold as tables and descriptions show it: a price of the symbol, "—" for the
// sign flip, ">= %1 pts" for the level moves, "%1%" for the 0DTE share.
QString bookThresholdLabel(const AlertEntry& entry);
// One line per rule: "ES >= 5012.25", "ES rule (2 cond)", "SPX net γ flips",
// "SPX call wall moves >= 5.00 pts".
QString describeAlert(const AlertEntry& entry);

} // namespace veltrane

Q_DECLARE_METATYPE(veltrane::AlertEntry)
