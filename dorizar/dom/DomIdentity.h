// The instrument the ladder shows: its symbol key and the key's hash, made once per symbol
// for the caches and probes that fold it in.
#pragma once

#include <QString>

#include <cstdint>

namespace veltrane {

struct DomIdentity {
    QString symbol = QStringLiteral("ES");
    uint64_t symbolHash = 0;
};

} // namespace veltrane
