#include "shell/CockpitVitals.h"

#include "journal/JournalRecords.h"
#include "shell/ShellHelpers.h"

#include <algorithm>

namespace veltrane {

bool isVitalsCountedAccount(const JournalTrade& trade)
{
    const QString account = trade.account.trimmed();
    if (account.isEmpty() || account.compare(QLatin1String(kVitalsSimAccount), Qt::CaseInsensitive) == 0
        || account.contains(QLatin1String(kVitalsReplayMark), Qt::CaseInsensitive))
        return false;
    if (trade.note.contains(QLatin1String(kAutoDuzaTradeNote), Qt::CaseSensitive))
        return false;
    return std::none_of(trade.entryFills.cbegin(), trade.entryFills.cend(), [](const JournalFill& fill) {
        return fill.source == QLatin1String(kTheoFillSource);
    });
}

} // namespace veltrane
