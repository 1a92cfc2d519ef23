/*
 * Gathers a ladder's settings, switches, modes, symbol constants and row grid into one plain
 * record of print rules, and sizes volume buckets by symbol.
 */
#include "dom/DomLadderPrintRules.h"

namespace veltrane {

int64_t volumeBucketSizeFor(const QString& symbol)
{
    const QString s = symbol.trimmed().toUpper();
    // Matches by prefix after trimming and upper-casing, so " mesz5" gives 3000. MES needs its own
    // test because it does not begin with ES.
    if (s.startsWith(u"ES") || s.startsWith(u"MES"))
        return 3000;
    if (s.startsWith(u"NQ") || s.startsWith(u"MNQ"))
        return 1500;
    return 1000;
}

DomPrintRules ladderPrintRules(const DomLadderSettings& settings, const DomViewSwitches& switches,
                               const DomOwnerModes& modes, const DomSymbolConstants& constants,
                               const DomRowGrid& grid, const QString& symbol)
{
    DomPrintRules rules;
    rules.keepMtfPrints = switches.mtfVa && !modes.screenshot;
    rules.keepFootprint = !modes.screenshot;
    rules.keepRenkoPrints = settings.fpBrick > 0;
    rules.keepVolumeBuckets = switches.volumeBuckets;
    rules.tapePacedFade = settings.tapePacedFade;
    rules.fadePrints = constants.fadePrints;
    rules.rowStep = grid.rowStep();
    rules.footprintTick = grid.tickInUse();
    // A book tick of zero or less would give the clusters no usable grid, hence the fallback.
    rules.clusterTick = grid.bookTick() > 0 ? grid.bookTick() : 0.25;
    rules.clusterGridTicks = constants.clusterGridTicks;
    rules.clusterMinPrint = constants.clusterMinPrint;
    rules.clusterBigVolume = constants.clusterBigVolume;
    rules.clusterStaleFactor = constants.clusterStaleFactor;
    rules.crypto = constants.isCrypto;
    // Reads the flag set above, so it must stay after it.
    rules.volumeBucketSize = rules.keepVolumeBuckets ? volumeBucketSizeFor(symbol) : 0;
    return rules;
}

} // namespace veltrane
