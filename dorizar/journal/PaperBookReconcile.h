// The paper books and the journal's open trips of their account, made to agree at start.
// A fill a book holds on disk that the journal never committed (a kill came between the
// two) is recorded first; then the journal's fills are the record: every position they do
// not give is put where they have it. Each correction is logged at WARN.
#pragma once

#include "journal/JournalRecords.h"
#include "paper/PaperOrder.h"

#include <QList>
#include <QString>

#include <functional>

namespace veltrane {

class PaperZorevavEngine;
class TradeStore;

struct PaperReconcileCounts {
    int fillsRecorded = 0;
    int positionsCorrected = 0;
};

// One book as the journal knows its fills: the source they are stored under and how the
// terminal books one (false when refused); without it a fill is recorded without a fee.
struct JournaledPaperBook {
    PaperZorevavEngine* book = nullptr;
    QString source;
    std::function<bool(const PaperFill& fill)> record;
};

// Whether a paper book booked the trip: one of its fills carries a key the book gave it, or
// none at all, as the books' fills had before they were keyed. A trip typed in by hand or
// imported under the paper account is not the books' to follow.
bool bookedByPaperBook(const JournalTrade& trade);

// `books` as restored; the first takes a journal position that no book knows. Only trips
// the books booked are their positions.
PaperReconcileCounts reconcilePaperBooks(TradeStore& store, const QList<JournaledPaperBook>& books,
                                         const QString& account);

} // namespace veltrane
