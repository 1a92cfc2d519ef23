// What the stand-in trades: each symbol maps to one instrument (its tape), with a base
// price and a tick. Aliases share a tape: "ESZ5" trades as ES, "BTC-PERP" as BTC-USD.
#pragma once

#include <QList>
#include <QString>

#include <cstdint>

namespace veltrane::standin {

// What an instrument is, as the security master names it.
enum class InstrumentClass { Future, Equity, Fund, Index, Crypto, Currency, Yield, Spot };

struct Instrument {
    QString key;        // tape key, upper case
    QString name;       // shown by symbol search
    InstrumentClass kind = InstrumentClass::Equity;
    QString exchange;   // where it lists; empty for the generated ones
    double basePrice = 100.0;
    double tick = 0.01;
    int64_t ticksPerUnit = 100;  // 1 / tick when that is a whole number, else 0
    bool future = false;         // month-coded symbols ("ESZ5") trade as this root

    double priceOfRow(int64_t row) const;
    int64_t rowOfPrice(double price) const;
};

// The instrument a symbol trades as. Unknown symbols get a base price derived from
// their hash, so every symbol has a stable tape.
Instrument instrumentFor(const QString& symbol);

// "Future", "Common Stock", "ETF", ...: the security master's type of the class.
QString securityTypeOf(InstrumentClass kind);

// The instruments with a fixed base price, in table order (for symbol search).
const QList<Instrument>& listedInstruments();

// The registered name of a traded instrument; empty for others.
QString listingNameOf(const QString& ticker);

// Whether a real listing holds the ticker, so no invented company may take it.
bool isListedTicker(const QString& ticker);

// A symbol the stand-in accepts: 1 to 32 characters, no control or blank characters.
bool isAcceptableSymbol(const QString& symbol);

}  // namespace veltrane::standin
