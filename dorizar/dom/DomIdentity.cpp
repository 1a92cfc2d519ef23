#include "dom/DomIdentity.h"

#include "marketdata/Symbols.h"

namespace veltrane {

bool DomIdentity::matches(const QString& ladderSymbol, const QString& incoming)
{
    // A root and its contracts are one instrument, whichever of the two the ladder shows.
    const QString a = ladderSymbol.trimmed();
    const QString b = incoming.trimmed();
    return symbolsMatch(a, b) || symbolsMatch(b, a);
}

} // namespace veltrane
