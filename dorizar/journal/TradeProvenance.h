// Honest labels for a list of round trips: where their fills come from and how far their
// fees can be trusted. Pure; the journal views and the trading panels show them.
#pragma once

#include "journal/JournalRecords.h"

#include <QList>
#include <QString>

namespace veltrane {

class TradeStore;

// "live fills", "paper only", "includes simulated", ... (untranslated). Paper counts as
// simulated in the wording, so a list with any paper fill is never "live fills".
QString fillProvenanceLabel(const QList<JournalTrade>& trades);

// The label of the closed trades the filter accepts, its account and fill-source exclusions
// cleared so simulated trades are seen and named. A null store is the process-wide one.
QString fillProvenanceLabelFor(const TradeFilter& filter, const TradeStore* store = nullptr);

// One translated "Commissions: ..." line; empty when every fee was reported.
QString commissionProvenanceNote(const QList<JournalTrade>& trades);
// The same note from the counts of trades with estimated and with missing fees.
QString commissionProvenanceNote(int estimated, int unverified);

} // namespace veltrane
