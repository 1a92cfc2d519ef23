/*
 * Picks the ladder's cluster and fade figures from the symbol's name alone: exact matches for two
 * symbols, then one branch that splits crypto from the rest.
 */
#include "dom/DomSymbolConstants.h"

#include "marketdata/Symbols.h"

namespace veltrane {

DomSymbolConstants DomSymbolConstants::forSymbol(const QString& symbol)
{
    DomSymbolConstants constants;
    // A hyphen alone settles it, as in BTC-USD; a symbol without one is crypto when its base asset
    // is a known one.
    constants.isCrypto = symbol.contains(QLatin1Char('-')) || knownCryptoAssets().contains(cryptoBaseAsset(symbol));
    if (symbol == QLatin1String("ES")) {
        constants.clusterGridTicks = 1;
        constants.fadePrints = 100;
        constants.clusterBigVolume = 275;
    } else if (symbol == QLatin1String("NQ")) {
        constants.clusterGridTicks = 4;
        constants.fadePrints = 100;
        constants.clusterBigVolume = 35;
    } else {
        constants.fadePrints = 200;
        constants.clusterGridTicks = constants.isCrypto ? 1 : 4;
        constants.clusterBigVolume = constants.isCrypto ? 0 : 25;
    }
    constants.clusterStaleFactor = 10;
    constants.clusterMinPrint = 0;
    return constants;
}

} // namespace veltrane
