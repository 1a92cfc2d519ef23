// One trade print as the trade bus delivers it to the GUI thread.
#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

#include <cmath>
#include <cstdint>

namespace veltrane {

struct TradeTick {
    QString symbol;
    double price = 0.0;
    double size = 0.0;
    bool isBuy = false;  // the aggressor bought
    int64_t timeUs = 0;  // print time, microseconds since the epoch; 0 when unknown

    // Finite price and size, and no negative size: anything else is dropped.
    bool readable() const { return std::isfinite(price) && std::isfinite(size) && size >= 0; }
};

}  // namespace veltrane

Q_DECLARE_METATYPE(veltrane::TradeTick)
