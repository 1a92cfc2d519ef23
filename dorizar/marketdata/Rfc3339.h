// The RFC 3339 reader that stamps each trade print.
#pragma once

#include <QStringView>

#include <cstdint>

namespace veltrane {

// "2026-09-30T18:26:21.129Z" -> microseconds since the epoch. A zone is
// required; 0 for any text the reader does not accept.
int64_t parseRfc3339Micros(QStringView text);

}  // namespace veltrane
