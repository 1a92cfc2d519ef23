/*
 * Swaps the fetcher in a caller's slot, retiring the old one first.
 */
#include "dom/DomTickFetcherSlot.h"

#include "journal/HistoricalTickFetcher.h"

namespace veltrane {

bool adoptTickFetcher(QObject* owner, HistoricalTickFetcher*& slot, HistoricalTickFetcher* fetcher)
{
    // Going on would cancel and delete the very fetcher being kept.
    if (fetcher == slot)
        return false;
    if (slot) {
        // Cut before cancel(), so no signal emitted there reaches the owner.
        QObject::disconnect(slot, nullptr, owner, nullptr);
        slot->cancel();
        slot->deleteLater();
    }
    slot = fetcher;
    if (!fetcher)
        return false;
    fetcher->setParent(owner);
    return true;
}

} // namespace veltrane
