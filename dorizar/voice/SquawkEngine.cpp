#include "voice/SquawkEngine.h"

#include "marketdata/ListedFutures.h"
#include "marketdata/Symbols.h"

namespace veltrane {

double futuresTickSize(const QString& symbol)
{
    constexpr double kCommonFuturesTick = 0.25;
    // The symbol table knows the roots' ticks; anything else is spoken in index ticks.
    return isListedFuturesRoot(symbol) ? tickSizeForSymbol(symbol) : kCommonFuturesTick;
}

} // namespace veltrane
