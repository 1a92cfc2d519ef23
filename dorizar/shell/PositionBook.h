// The shell's live fill book (live positions built from live fills) and the trade-day
// clock the risk and statistics code share. Plain functions, GUI thread.
#pragma once

#include "journal/JournalRecords.h"
#include "journal/SessionRealized.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

namespace veltrane {

// One live position of the live fill book.
struct LiveBookEntry {
    int qty = 0;  // never 0: a flat symbol has no entry
    double avgPrice = 0.0;
    double brokerPnl = 0.0;
    bool hasBrokerPnl = false;
    // Mirrors the broker's own report: fills never change it.
    bool brokerOwned = false;

    friend bool operator==(const LiveBookEntry&, const LiveBookEntry&) = default;
};
using LiveFillBook = QHash<QString, LiveBookEntry>;

// A live fill is known by its order's ClOrdID and the broker's ExecID: a fill the broker
// sends again after a restart carries the same pair. Empty without an ExecID.
QString liveFillKey(const QByteArray& clOrdId, const QByteArray& execId);

// The keys of the fills the live book took, each under the trade day it took it on. No
// count bounds them: a resend reaches back to the session's last stored mark, however
// many fills ago that was. The current trade day and the last one before it with fills
// are kept, so a resend across the 18:00 New York turn (or a weekend) is still known;
// anything older is forgotten.
class LiveFillKeys {
public:
    bool contains(const QString& key) const;
    bool isEmpty() const { return keysOfDay.isEmpty(); }
    qsizetype size() const;
    void clear() { keysOfDay.clear(); }
    // Keeps the key under `tradeDate` (a key held already keeps its first day), then
    // forgets every day before the last kept one before `tradeDate`.
    void remember(const QString& key, const QDate& tradeDate);
    // The keys of each trade day, days as ISO dates ("2027-01-04": ["o|e", ...]).
    QJsonObject toJson() const;
    // Reads what toJson wrote; a key or day that does not read cleanly is left out.
    void readJson(const QJsonObject& days, const QDate& tradeDate);
    // The last day before `tradeDate` with keys, the earliest kept; invalid when none.
    QDate lastDayBefore(const QDate& tradeDate) const;

private:
    void forgetBefore(const QDate& tradeDate);
    // Two days are kept (more only while the clock runs back): a fill asks a set per day,
    // never every key of the day.
    QMap<QDate, QSet<QString>> keysOfDay;
};

// Remembers the key under the trade day of the trade-day clock; an empty key is ignored.
void rememberLiveFillKey(LiveFillKeys* keys, const QString& key);

// Applies one live fill to the book, keyed by the upper-cased symbol. Nothing happens for a
// missing book, an empty symbol, a quantity below 1 or an unreadable price not above 0.
void applyFillToBook(LiveFillBook* book, const QString& symbol, bool isBuy, int qty, double price);

// "ES_CALL_5000", "SPY_PUT_450"; letter case is kept.
bool isOptionLegSymbol(const QString& symbol);

// The book and the keys of the fills it took as a JSON document and back. Entries that
// do not read cleanly are dropped.
QByteArray liveFillBookJson(const LiveFillBook& book, const LiveFillKeys& fillKeys = {});
LiveFillBook liveFillBookFromJson(const QByteArray& json, bool* ok = nullptr, LiveFillKeys* fillKeys = nullptr);
// Writes the whole book (temp file, flush, rename); false when the old file stayed.
bool writeLiveFillBook(const QString& path, const LiveFillBook& book, QString* error = nullptr,
                       const LiveFillKeys& fillKeys = {});
// The saved book of the last run; empty when there is none. `error` is set when a file
// exists but cannot be read back.
LiveFillBook readLiveFillBook(const QString& path, QString* error = nullptr, LiveFillKeys* fillKeys = nullptr);
// "live_fill_book.json" in the application's data folder.
QString defaultLiveFillBookPath();

// The same for the current moment of the trade-day clock.
int64_t tradeDayStartMs();
// The trade-day clock's now (epoch ms); tests pin it, an empty function unpins it.
void setTradeDayClock(std::function<int64_t()> clock);
int64_t tradeDayNowMs();

// `sessionRealizedSince`'s realised figure; the number of closed trips summed goes to `count`.
double pnlExcludingSimSince(int64_t sinceMs, int* count = nullptr);
// The same from the start of the current trade day.
double todayPnlExcludingSim(int* count = nullptr);

} // namespace veltrane
