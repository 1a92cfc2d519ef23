// The day's levels the duza may trade, as its owner publishes them for one symbol.
#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

namespace veltrane {

struct DayLevel {
    QString key;
    QString label;
    double price = 0.0;
    bool buy = false;

    QJsonObject toJson() const
    {
        return {{QStringLiteral("key"), key},
                {QStringLiteral("label"), label},
                {QStringLiteral("price"), price},
                {QStringLiteral("buy"), buy}};
    }

    friend bool operator==(const DayLevel&, const DayLevel&) = default;
};

struct DaySnapshot {
    QString date;
    QString regime;
    QList<DayLevel> levels;
};

} // namespace veltrane
