#pragma once

// What a venue handler hands on for one book: "<symbol>|<depth JSON>", levels in order.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <utility>
#include <vector>

namespace veltrane::testing_support {

using DepthLevels = std::vector<std::pair<double, double>>;

inline QString depthEmission(const QString& symbol, const DepthLevels& bids, const DepthLevels& asks)
{
    auto side = [](const DepthLevels& levels) {
        QJsonArray out;
        for (const auto& [price, size] : levels)
            out.append(QJsonObject{{"price", price}, {"size", size}});
        return out;
    };
    const QJsonObject depth{{"bids", side(bids)}, {"asks", side(asks)}};
    return symbol + QLatin1Char('|') + QString::fromUtf8(QJsonDocument(depth).toJson(QJsonDocument::Compact));
}

} // namespace veltrane::testing_support
