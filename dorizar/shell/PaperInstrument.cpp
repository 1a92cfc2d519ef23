/*
 * Decides when two symbols are one instrument and folds the paper orders and positions of several
 * symbols into one book. The caller passes the test for belonging, so paperInstrumentBook does not
 * call sameInstrument itself.
 */
#include "shell/PaperInstrument.h"

#include "marketdata/Symbols.h"
#include "paper/PaperZorevavEngine.h"

#include <QStringList>

namespace veltrane {

bool sameInstrument(const QString& a, const QString& b)
{
    if (symbolsMatch(a, b) || symbolsMatch(b, a))
        return true;
    // Two contracts of one root: both must be that root's own dated contracts.
    const QString root = stripFuturesMonthCode(a);
    return !root.isEmpty() && symbolsMatch(root, a) && symbolsMatch(root, b);
}

bool orderAddsToPosition(int net, bool buy)
{
    // With net -2, net > 0 is false, so a sell (buy false) adds and a buy reduces.
    return net == 0 || (net > 0) == buy;
}

PaperInstrumentBook paperInstrumentBook(const PaperZorevavEngine& engine, const QString& symbol,
                                        const std::function<bool(const QString& bookSymbol)>& belongs)
{
    // The symbol's own slot counts even while flat: it may hold the newest mark.
    QStringList books = engine.activeSymbols();
    const QString own = symbol.trimmed().toUpper();
    if (!own.isEmpty() && !books.contains(own))
        books.append(own);

    PaperInstrumentBook book;
    double cost = 0.0;
    for (const QString& key : std::as_const(books)) {
        if (!belongs(key))
            continue;
        book.orders.append(engine.ordersFor(key));
        const PaperPosition part = engine.positionFor(key);
        book.position.qty += part.qty;
        book.position.realized += part.realized;
        // Signed cost: 2 at 100 and -1 at 110 give 200 - 110 = 90 over a net of 1, so the average
        // is 90.
        cost += part.qty * part.avg;
        // On equal times the later symbol wins.
        if (part.lastMs >= book.position.lastMs && part.last > 0.0) {
            book.position.last = part.last;
            book.position.lastMs = part.lastMs;
        }
    }
    book.position.avg = book.position.qty != 0 ? cost / book.position.qty : 0.0;
    return book;
}

} // namespace veltrane
