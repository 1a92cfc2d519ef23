// The levels of one session and trade date, as the duza's owner publishes them.
#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

namespace veltrane {

struct DuzaLevel {
    QString key;
    QString label;  // spoken name, "the put wall"
    double price = 0.0;
    bool buy = false;  // price is expected to come down to it; the duza buys in front of it

    QJsonObject toJson() const
    {
        return {{QStringLiteral("key"), key},
                {QStringLiteral("label"), label},
                {QStringLiteral("price"), price},
                {QStringLiteral("buy"), buy}};
    }

    friend bool operator==(const DuzaLevel&, const DuzaLevel&) = default;
};

struct DaySnapshot {
    QString date;    // trade date "yyyy-MM-dd"
    QString regime;  // "positive", "negative" or empty
    QList<DuzaLevel> levels;
    double rangeHigh = 0.0;  // the overnight range; 0 while absent
    double rangeLow = 0.0;
};

} // namespace veltrane
