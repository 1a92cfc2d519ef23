/*
 * Holds one canonical symbol and signals only real changes, storing the new value first so that
 * slots reading symbol() already see it.
 */
#include "marketdata/SymbolBus.h"

#include "marketdata/Symbols.h"

namespace veltrane {

SymbolBus::SymbolBus(QObject* parent) : QObject(parent) {}

void SymbolBus::setSymbol(const QString& symbol)
{
    const QString canonical = canonicalSymbol(symbol);
    if (canonical.isEmpty() || canonical == symbol_)
        return;
    symbol_ = canonical;
    emit symbolChanged(symbol_);
}

void SymbolBus::clear()
{
    if (symbol_.isEmpty())
        return;
    symbol_.clear();
    emit symbolChanged(symbol_);
}

} // namespace veltrane
