/*
 * Remembers the last value per key and, when it moves enough, records the flash's end time and
 * direction; pairFlashPending then tells whether any flash is still running.
 */
#include "panels/quant/PairTableFlash.h"

#include <cmath>

namespace veltrane {

void notePairValueChange(QHash<QString, double>& last, QHash<QString, int64_t>& flashUntil,
                         QHash<QString, int>& flashDir, const QString& key, double value, int64_t now)
{
    if (!last.isEmpty()) {
        const auto previous = last.constFind(key);
        if (previous != last.cend() && std::abs(*previous - value) > 1e-6) {
            flashUntil[key] = now + kPairFlashMs;
            flashDir[key] = value > *previous ? 1 : -1;
        }
    }
    // Stored even after a tiny change, so slow drift does not add up to a flash.
    last[key] = value;
}

bool pairFlashPending(const QHash<QString, int64_t>& flashUntil, int64_t now)
{
    for (const int64_t until : flashUntil) {
        if (until > now)
            return true;
    }
    return false;
}

} // namespace veltrane
