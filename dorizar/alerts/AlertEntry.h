// One alert rule as the alerts table holds it, with the texts the shell builds from it.
#pragma once

#include <QDateTime>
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

    bool isBookAlert() const { return bookMetric != 0; }
};

// ">=", "<=", "crosses ↑" or "crosses ↓"; empty for any other op.
inline QString alertOpSymbol(int op)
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
        return {};
    }
}

// One line per rule. Book metrics have no labels of their own yet and show by number.
inline QString describeAlert(const AlertEntry& entry)
{
    if (entry.isBookAlert())
        return QStringLiteral("%1 book metric %2").arg(entry.symbol).arg(entry.bookMetric);
    return QStringLiteral("%1 %2 %3").arg(entry.symbol, alertOpSymbol(entry.op), QString::number(entry.threshold, 'f', 2));
}

} // namespace veltrane

Q_DECLARE_METATYPE(veltrane::AlertEntry)
