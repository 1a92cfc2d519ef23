// One round trip the duza closed.
#pragma once

#include <QString>

#include <cstdint>

namespace veltrane {

struct DuzaTrade {
    QString date;        // ISO trade date
    int64_t exitAt = 0;  // ms since the epoch
    QString note;
};

} // namespace veltrane
