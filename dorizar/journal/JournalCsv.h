// The journal's CSV file: a header line and one line per round trip, for spreadsheets and
// other tools. Touches neither the store nor a widget, so it runs on a worker.
#pragma once

#include "journal/JournalRecords.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>

class QObject;
class QThread;

namespace veltrane {

inline constexpr char kJournalCsvHeader[] = "open_time,close_time,account,symbol,side,qty,avg_entry,avg_exit,hold_s,"
                                            "gross_pnl,fees,fee_source,net_pnl,r_multiple,mfe,mae,rating,tags,note";

// The trades in list order, tag ids named through `tagNames` (unknown ids left out).
// True only when the whole file was written and committed; otherwise the target keeps
// what it held, or stays absent.
bool writeJournalCsv(const QString& path, const QList<JournalTrade>& trades, const QHash<int, QString>& tagNames);

// Writes the copies on a thread of its own named "journal-csv-export"; `done` gets the
// result on the GUI thread, and is dropped when `context` is gone first. The thread, started,
// deletes itself once finished.
QThread* startJournalCsvExport(QObject* context, const QString& path, const QList<JournalTrade>& trades,
                           const QHash<int, QString>& tagNames, std::function<void(bool written)> done);

// Silent, offscreen and screenshot runs, read afresh each time: the journal's exports then
// leave the clipboard alone.
bool isHeadlessJournalRun();

} // namespace veltrane
