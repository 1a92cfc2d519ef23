// One instrument across several symbols: a root and its dated contracts count together
// for the risk caps, the ladders and the trailing stop. Plain functions, GUI thread.
#pragma once

#include "paper/PaperOrder.h"
#include "paper/PaperPosition.h"

#include <QList>
#include <QString>

#include <functional>

namespace veltrane {

class PaperZorevavEngine;

// ES, ESZ5 and ESH6 are one instrument; a longer root (MES) or a bare prefix (ESTC) is
// another. Letter case is ignored.
bool sameInstrument(const QString& a, const QString& b);

// Whether a working order of that side adds to a signed net position: every order does
// while flat.
bool orderAddsToPosition(int net, bool buy);

// The paper book as seen under one symbol: the orders of every book symbol `belongs`
// accepts, and their positions summed. The average is the break-even of the sum, so the
// open P&L at a mark stays the sum of the parts; last and its time are the newest mark.
struct PaperInstrumentBook {
    QList<PaperOrder> orders;
    PaperPosition position;
};
PaperInstrumentBook paperInstrumentBook(const PaperZorevavEngine& engine, const QString& symbol,
                                        const std::function<bool(const QString& bookSymbol)>& belongs);

} // namespace veltrane
