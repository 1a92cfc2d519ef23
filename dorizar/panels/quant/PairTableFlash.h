// The row flash that the pair tables share: a row flashes for 120 ms when its value moved by
// more than 1e-6 since the previous computation; a first sighting never flashes.
#pragma once

#include <QHash>
#include <QString>

#include <cstdint>

namespace veltrane {

inline constexpr int64_t kPairFlashMs = 120;
inline constexpr int kPairFlashFrameMs = 33;

void notePairValueChange(QHash<QString, double>& last, QHash<QString, int64_t>& flashUntil,
                         QHash<QString, int>& flashDir, const QString& key, double value, int64_t now);
bool pairFlashPending(const QHash<QString, int64_t>& flashUntil, int64_t now);

} // namespace veltrane
