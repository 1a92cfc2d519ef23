// Footprint tests: stored profile histories built from bar lists.
#pragma once

#include "ProfilesTestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace veltrane::testing_support {

// A chart reply of `bars` one-minute bars around 5000, each with three levels a tick apart.
inline QByteArray profileHistoryBody(int bars, QJsonObject top = {})
{
    QJsonArray ohlc;
    for (int i = 0; i < bars; ++i) {
        const double base = 5000.0 + 0.25 * (i % 8);
        QJsonArray levels;
        for (int k = 0; k < 3; ++k)
            levels.append(QJsonObject{{"p", base + 0.25 * k}, {"bv", 10.0 + k}, {"sv", 5.0 + i % 3}, {"tc", 4}});
        ohlc.append(QJsonObject{{"time", qint64(1'772'700'000 + 60 * i)},
                                {"open", base},
                                {"high", base + 0.5},
                                {"low", base},
                                {"close", base + 0.25},
                                {"volume", 60},
                                {"levels", levels}});
    }
    top.insert("ohlc", ohlc);
    return QJsonDocument(top).toJson(QJsonDocument::Compact);
}

} // namespace veltrane::testing_support
