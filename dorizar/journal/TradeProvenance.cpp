/*
 * Turns a list of trades into two short notes, one on where the fills came from and one on how far
 * the fees are known. The fill label collects flags over the trades and then picks one wording by
 * fixed precedence. The filter variant fetches its trades from a store first and hands them to the
 * same labelling. The commission note counts trades and leaves the wording to its overload that
 * takes counts.
 */
#include "journal/TradeProvenance.h"

#include "journal/TradeStore.h"
#include "ui/Translate.h"

namespace veltrane {

namespace {

bool provenanceTextIs(const QString& text, const char* wanted)
{
    return text.compare(QLatin1String(wanted), Qt::CaseInsensitive) == 0;
}

} // namespace

QString fillProvenanceLabel(const QList<JournalTrade>& trades)
{
    bool simulated = false;
    bool imported = false;
    bool live = false;
    bool paper = false;
    for (const JournalTrade& trade : trades) {
        // The account decides alone here: a SIM trade is simulated whatever its fills say, even if
        // it has none.
        if (provenanceTextIs(trade.account, "SIM")) {
            simulated = true;
            continue;
        }
        const bool liveAccount = provenanceTextIs(trade.account, "LIVE");
        for (const QList<JournalFill>* fills : {&trade.entryFills, &trade.exitFills}) {
            for (const JournalFill& fill : *fills) {
                // An empty source takes its kind from the account, so on any account but LIVE it
                // counts as paper. Any other source except SIM_THEO is imported, even on a LIVE
                // account.
                if (provenanceTextIs(fill.source, "SIM_THEO"))
                    simulated = true;
                else if (fill.source.isEmpty())
                    (liveAccount ? live : paper) = true;
                else
                    imported = true;
            }
        }
    }
    // Simulated outranks paper: with simulated and paper flags but no live or imported fills the
    // result is still "simulated only".
    if (simulated)
        return live || imported ? QStringLiteral("includes simulated") : QStringLiteral("simulated only");
    if (paper)
        return live || imported ? QStringLiteral("includes simulated (paper)") : QStringLiteral("paper only");
    if (live && imported)
        return QStringLiteral("mixed live + imported");
    if (live)
        return QStringLiteral("live fills");
    if (imported)
        return QStringLiteral("includes imported history");
    return QStringLiteral("no journaled fills");
}

QString fillProvenanceLabelFor(const TradeFilter& filter, const TradeStore* store)
{
    TradeFilter seen = filter;
    seen.excludeAccount.clear();
    seen.excludeFillSource.clear();
    seen.includeOpen = false;
    return fillProvenanceLabel((store ? *store : TradeStore::instance()).trades(seen));
}

QString commissionProvenanceNote(const QList<JournalTrade>& trades)
{
    int unverified = 0;
    int estimated = 0;
    for (const JournalTrade& trade : trades) {
        // Missing fees win over estimated ones, so a trade with both flags is counted once.
        if (trade.feesMissing)
            ++unverified;
        else if (trade.feesEstimated)
            ++estimated;
    }
    return commissionProvenanceNote(estimated, unverified);
}

QString commissionProvenanceNote(int estimated, int unverified)
{
    if (unverified > 0 && estimated > 0)
        return translate(QStringLiteral("Commissions: %1 estimated, %2 with no fee data (those nets are gross)"))
            .arg(QString::number(estimated), QString::number(unverified));
    if (unverified > 0)
        return translateCount(QStringLiteral("Commissions: no fee data on %1 trade — those nets are gross"),
                              QStringLiteral("Commissions: no fee data on %1 trades — those nets are gross"), unverified);
    if (estimated > 0)
        return translateCount(QStringLiteral("Commissions: %1 trade estimated from your schedule"),
                              QStringLiteral("Commissions: %1 trades estimated from your schedule"), estimated);
    return QString();
}

} // namespace veltrane
