#pragma once

// The fixed books the journal, playbook and report-card modes seed through the trade
// store's own operations, and the small helpers they share.

#include <QDate>
#include <QList>
#include <QString>

#include <cstdint>

class QCoreApplication;

namespace veltrane {

class TemporarySettingsSandbox;
class TradeStore;

// Enters the mode's harness sandbox and deletes the journal there (with its write-ahead
// files), ready to be seeded through the store's own operations. The journal's path, or
// empty with nothing deleted when the settings are not redirected or the journal would not
// lie inside the sandbox.
QString enterSeededJournalSandbox(QCoreApplication* app, const QString& tag, const TemporarySettingsSandbox& settings);

// VELTRANE_SHOT_EMPTY_BOOK set: the mode leaves its journal unseeded, so that the content
// its pictures must hold is seen missing.
bool shotBookLeftEmpty();

// The `count` most recent weekdays up to and including `from`, newest first.
QList<QDate> recentWeekdays(const QDate& from, int count);

// A UTC instant of `day`, in epoch milliseconds.
int64_t utcMs(const QDate& day, int hour, int minute, int second = 0);

// One fill with no order, intent, source, import key or book.
bool recordFillFixture(TradeStore& store, const QString& symbol, const QString& side, int32_t qty, double price,
                       const QString& account, int64_t timeMs, double fee = 0.0);

// A derived picture's path: the suffix goes before a trailing ".png", else the suffix and
// ".png" are appended.
QString pictureWithSuffix(const QString& path, const QString& suffix);

// One round trip of the journal shot's book.
struct JournalShotTrade {
    QString symbol;
    int direction = 1; // +1 long, -1 short
    int32_t qty = 1;
    double entry = 0.0;
    double exit = 0.0;
    double mark = 0.0; // between the fills, so the trade has an excursion
    bool planned = true;
    double stop = 0.0;
    double target = 0.0;
    int64_t entryMs = 0;
    int64_t exitMs = 0;
    double fee = 0.0; // on each fill
    int32_t feeSource = 0;
};

inline constexpr int kJournalShotTrades = 30;
inline constexpr int kJournalShotDays = 15;

// Trade `i` (0 .. 29) on the day list `days` (at least 15 days, newest first).
JournalShotTrade journalShotTrade(int i, const QList<QDate>& days);

// The tags the journal shot puts on the closed trade at position `n` of the journal's
// newest-first list: a setup tag, a mistake tag for a loser, a day tag every fourth.
QList<QString> journalShotTagsFor(int n, bool loser);

} // namespace veltrane

namespace veltrane {

// The playbook edge shot's 16 seed trades: ES, one lot, 8 on the first setup, 6 on the
// second, 2 on the third.
inline constexpr int kPlaybookEdgeTrades = 16;
inline constexpr int kPlaybookEdgeDays = 12;

// Seed row `i`'s setup: 0, 1 or 2.
int playbookEdgeSetupOf(int i);
// Trade `i` (0 .. 15) on the day list `days` (12 days, newest first).
JournalShotTrade playbookEdgeTrade(int i, const QList<QDate>& days);

} // namespace veltrane
