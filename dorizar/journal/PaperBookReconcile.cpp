#include "journal/PaperBookReconcile.h"

#include "journal/TradeStore.h"
#include "paper/PaperZorevavEngine.h"
#include "services/Logger.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

struct HeldPosition {
    int qty = 0;
    double avg = 0.0;
};

const char* sideOf(bool buy)
{
    return buy ? "BUY" : "SELL";
}

bool recordWithoutFee(TradeStore& store, const QString& account, const QString& source, const PaperFill& fill)
{
    return store.recordFill(fill.symbol, QString::fromLatin1(sideOf(fill.buy)), fill.qty, fill.price, 0.0, QString(),
                            fill.price, account, fill.ms, source, fill.key, 0, QString());
}

// The contracts of the journal's fills stored under `key`, newest trips first: the part
// that closed the last trip and the rest that opened the next are two rows.
int journaledQty(const TradeStore& store, const QString& key)
{
    const QString rest = TradeStore::reversalRestKey(key);
    int qty = 0;
    const auto add = [&](const JournalTrade& trade) {
        for (const QList<JournalFill>* fills : {&trade.entryFills, &trade.exitFills}) {
            for (const JournalFill& fill : *fills) {
                if (fill.importKey == key || fill.importKey == rest)
                    qty += std::abs(fill.qty);
            }
        }
    };
    for (const TradeStore::OpenTrip& trip : store.openTrips())
        add(trip.trade);
    const QList<JournalTrade>& closed = store.closedTrades();
    for (qsizetype i = closed.size() - 1; i >= 0 && qty == 0; --i)
        add(closed.at(i));
    return qty;
}

bool recordPart(TradeStore& store, const JournaledPaperBook& entry, const QString& account, const PaperFill& fill)
{
    const bool booked = entry.record ? entry.record(fill) : recordWithoutFee(store, account, entry.source, fill);
    const auto warn = [fill, booked] {
        logFormat(LogLevel::Warn, "paper: the journal lacked fill {} ({} {} {} @ {}) that the paper book holds — {}",
                  fill.key.toStdString(), sideOf(fill.buy), fill.qty, fill.symbol.toStdString(), fill.price,
                  booked ? "recorded now" : "the journal refused it");
    };
    // Recorded is said once it is on disk.
    if (booked)
        store.whenBooked(warn);
    else
        warn();
    return booked;
}

// The journal writes in order: a fill older than the newest one it holds was written (and
// maybe deleted since); only that one, when it turned the position and only its close
// part was written, and the fills after it can be missing.
int recordMissingFills(TradeStore& store, const JournaledPaperBook& entry, const QString& account)
{
    const QList<PaperFill>& fills = entry.book->recentFills();
    qsizetype first = fills.size();
    while (first > 0 && !store.holdsFillKey(entry.source, fills.at(first - 1).key))
        --first;
    int recorded = 0;
    if (first > 0) {
        PaperFill rest = fills.at(first - 1);
        rest.qty -= journaledQty(store, rest.key);
        rest.key = TradeStore::reversalRestKey(rest.key);
        if (rest.qty > 0 && recordPart(store, entry, account, rest))
            ++recorded;
    }
    for (qsizetype i = first; i < fills.size(); ++i) {
        if (recordPart(store, entry, account, fills.at(i)))
            ++recorded;
    }
    return recorded;
}

QHash<QString, HeldPosition> journalPositions(const TradeStore& store, const QString& account)
{
    QHash<QString, HeldPosition> held;
    for (const TradeStore::OpenTrip& trip : store.openTrips()) {
        if (trip.trade.account == account && trip.book.isEmpty() && bookedByPaperBook(trip.trade))
            held.insert(trip.trade.symbol, HeldPosition{trip.posQty, trip.avgOpenPx});
    }
    return held;
}

bool samePosition(const PaperPosition& book, const HeldPosition& journal)
{
    if (book.qty != journal.qty)
        return false;
    return book.qty == 0 || std::abs(book.avg - journal.avg) <= 1e-9 * std::max(1.0, std::abs(journal.avg));
}

// The book that holds the symbol, else one that rests orders or filled on it, else the first.
PaperZorevavEngine* bookOf(const QList<JournaledPaperBook>& books, const QString& symbol)
{
    for (const JournaledPaperBook& entry : books) {
        if (entry.book->positionFor(symbol).qty != 0)
            return entry.book;
    }
    for (const JournaledPaperBook& entry : books) {
        const QList<PaperFill>& fills = entry.book->recentFills();
        const bool filledThere = std::any_of(fills.cbegin(), fills.cend(),
                                             [&symbol](const PaperFill& fill) { return fill.symbol == symbol; });
        if (filledThere || !entry.book->ordersFor(symbol).isEmpty())
            return entry.book;
    }
    return books.first().book;
}

} // namespace

bool bookedByPaperBook(const JournalTrade& trade)
{
    const auto ofTheBook = [](const JournalFill& fill) {
        return fill.importKey.isEmpty() || isPaperFillKey(fill.importKey);
    };
    return std::any_of(trade.entryFills.cbegin(), trade.entryFills.cend(), ofTheBook)
           || std::any_of(trade.exitFills.cbegin(), trade.exitFills.cend(), ofTheBook);
}

PaperReconcileCounts reconcilePaperBooks(TradeStore& store, const QList<JournaledPaperBook>& books,
                                         const QString& account)
{
    PaperReconcileCounts counts;
    if (books.isEmpty())
        return counts;
    const QString upperAccount = account.trimmed().toUpper();
    for (const JournaledPaperBook& entry : books)
        counts.fillsRecorded += recordMissingFills(store, entry, upperAccount);

    const QHash<QString, HeldPosition> journal = journalPositions(store, upperAccount);
    QStringList symbols = journal.keys();
    for (const JournaledPaperBook& entry : books) {
        for (const QString& symbol : entry.book->activeSymbols()) {
            if (!symbols.contains(symbol))
                symbols.append(symbol);
        }
    }
    std::sort(symbols.begin(), symbols.end());
    for (const QString& symbol : std::as_const(symbols)) {
        PaperZorevavEngine* book = bookOf(books, symbol);
        const PaperPosition held = book->positionFor(symbol);
        const HeldPosition wanted = journal.value(symbol);
        if (samePosition(held, wanted))
            continue;
        logFormat(LogLevel::Warn, "paper: {} corrected from {} @ {} in the paper book to {} @ {} as the journal's fills have it",
                  symbol.toStdString(), held.qty, held.avg, wanted.qty, wanted.avg);
        book->correctPosition(symbol, wanted.qty, wanted.avg);
        ++counts.positionsCorrected;
    }
    return counts;
}

} // namespace veltrane
