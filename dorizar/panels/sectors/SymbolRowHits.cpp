/*
 * Finds the first row rectangle holding a point; an unpublishable symbol there yields an empty
 * string without trying later rows.
 */
#include "panels/sectors/SymbolRowHits.h"

#include "marketdata/Symbols.h"

namespace veltrane {

QString symbolRowAt(const std::vector<SymbolRowHit>& hits, const QPoint& point)
{
    for (const SymbolRowHit& hit : hits) {
        if (hit.rect.contains(point))
            return isPublishableSymbol(hit.symbol) ? hit.symbol : QString();
    }
    return {};
}

} // namespace veltrane
