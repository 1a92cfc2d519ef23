#include "journal/TradeStore.h"

#include "journal/JournalDb.h"

namespace veltrane {

void TradeStore::setRatingNote(int64_t tradeId, const QString& note)
{
    for (OpenTrip& trip : openTrips_) {
        if (trip.trade.id != tradeId)
            continue;
        if (trip.trade.note != note) {
            trip.trade.note = note;
            checkpoint(trip);
        }
        return;
    }
    for (JournalTrade& trade : closedList_) {
        if (trade.id != tradeId)
            continue;
        if (trade.note != note) {
            trade.note = note;
            JournalDb::instance().updateRatingNote(tradeId, trade.rating, note);
        }
        return;
    }
}

void TradeStore::saveDayNoteText(const QDate& date, const QString& text)
{
    if (!date.isValid())
        return;
    JournalDb& db = JournalDb::instance();
    DayNote day = db.loadDayNote(date);
    if (day.note == text)
        return;
    day.date = date;
    day.note = text;
    db.saveDayNote(day);
}

} // namespace veltrane
