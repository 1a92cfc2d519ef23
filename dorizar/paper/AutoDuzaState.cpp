// The duza's state file: its ledger and, per session, the current trade day's levels and
// counters. An empty ledger never replaces trades on disk unless the record was reset.
#include "paper/AutoDuza.h"

#include "marketdata/DepthBook.h"
#include "services/FileWriteBehind.h"
#include "services/WriteLeftovers.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QTimeZone>

#include <cmath>
#include <utility>

namespace veltrane {
namespace {

// An integer JSON value, or the fallback.
int duzaStateInt(const QJsonValue& value, int fallback)
{
    if (!value.isDouble())
        return fallback;
    const double v = value.toDouble();
    // Fractions are refused, not rounded: 3.5 gives the fallback. The 2e9 limit lies below the
    // largest 32-bit int, so the cast cannot overflow.
    return v == std::floor(v) && std::abs(v) < 2e9 ? static_cast<int>(v) : fallback;
}

// A paper order id (a positive whole number), or 0.
int64_t duzaStateId(const QJsonValue& value)
{
    const double v = value.toDouble(0.0);
    // The 9e15 limit lies just under 2^53, up to which a double holds every whole number exactly.
    // Ids are stored as JSON doubles, so a larger one could come back as a different order.
    return v >= 1.0 && v == std::floor(v) && v < 9e15 ? static_cast<int64_t>(v) : 0;
}

// Strict on purpose of type: 1, "true" and a missing key all read as false.
bool duzaStateBool(const QJsonValue& value)
{
    return value.isBool() && value.toBool();
}

} // namespace

// AppDataLocation depends on the application and organization names, so changing either moves the
// file and loadState would find no record.
QString AutoDuza::statePath()
{
    // The state's writer makes the folder on its own thread.
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/autodesk.json");
}

// Takes a snapshot of the model and hands it to the background writer; a return from here does not
// mean the file is on disk. That is known only when onStateWritten gets the outcome for the
// snapshot's serial.
void AutoDuza::saveState()
{
    // What the file holds once the states handed over have landed.
    const int onDisk = tradesInWrite.isEmpty() ? tradesOnDisk : tradesInWrite.last();
    // The count includes writes still under way: with 4 trades on disk and a snapshot of 5 handed
    // over, onDisk is 5. A refused save is not held for later, as this return comes before
    // stateSaveHeld is touched.
    if (model.trades.isEmpty() && onDisk >= 1 && !allowEmptyRecordWrite) {
        qWarning() << "autodesk: refusing to write an empty record over" << onDisk << "trade(s) on disk";
        emit logLine(QStringLiteral("Refusing to write an empty record over %1 trade(s) on disk — the ledger is not in "
                                    "memory. The state file is untouched; the journal holds every trade regardless.")
                         .arg(onDisk));
        return;
    }
    // Only the wish to save is kept, not the data. Several held saves become a single one, which
    // writes the model as it is once loadState's copy has succeeded.
    if (stateFileLocked) {
        stateSaveHeld = true;
        return;
    }

    QJsonArray sessions;
    for (const AutoDuzaDay& day : model.days) {
        QJsonArray levels;
        for (const DuzaLevel& level : day.levels)
            levels.append(level.toJson());
        QJsonArray states;
        // Of the level only its key is stored here, which loadState uses to find the matching
        // state again. An order id is written only while the order rests; 0 stands for none.
        for (const DuzaLevelState& s : day.levelStates)
            states.append(QJsonObject{{QStringLiteral("key"), s.level.key},
                                      {QStringLiteral("touches"), s.touches},
                                      {QStringLiteral("inTrade"), s.inTrade},
                                      {QStringLiteral("tradeIdx"), s.tradeIndex},
                                      {QStringLiteral("needAway"), s.awaitingFresh},
                                      {QStringLiteral("done"), s.done},
                                      {QStringLiteral("orderId"), s.resting ? double(s.orderId) : 0.0}});
        // Sessions are stored by id and not by position, so a changed order of sessions in the
        // rules does not hand one session's counters to another.
        sessions.append(QJsonObject{{QStringLiteral("id"), duzaSessionAt(model.rules.sessions, day.sessionIndex).id},
                                    {QStringLiteral("date"), day.date},
                                    {QStringLiteral("regime"), day.regime},
                                    {QStringLiteral("closed"), day.closed},
                                    {QStringLiteral("levels"), levels},
                                    {QStringLiteral("levelStates"), states}});
    }
    QJsonArray trades;
    // Written in ledger order, because the tradeIdx values in levelStates and exitOrders are
    // positions in this array.
    for (const DuzaTrade& t : model.trades)
        trades.append(t.toJson());
    QJsonArray exits;
    for (auto it = exitOrders.cbegin(); it != exitOrders.cend(); ++it)
        exits.append(QJsonObject{{QStringLiteral("id"), double(it.key())},
                                 {QStringLiteral("tradeIdx"), it->tradeIndex},
                                 {QStringLiteral("child"), it->child},
                                 {QStringLiteral("kind"), it->kind}});
    // loadState does not look at "v"; it recognizes the older layout by an empty "sessions" and a
    // "day" object. A change of layout therefore needs a mark it can see.
    const QJsonObject root{{QStringLiteral("v"), 2},
                           {QStringLiteral("sessions"), sessions},
                           {QStringLiteral("rangeAskedFor"), rangeAskedFor},
                           {QStringLiteral("trades"), trades},
                           {QStringLiteral("exitOrders"), exits}};

    // Made on the first save. The quit connection sits in the same block so that it is made just
    // once, and it lets the last snapshot be flushed before the application ends.
    if (!stateWriter) {
        stateWriter = std::make_unique<StateFileWriter>(
            this, "autodesk", [this](const StateFileWriter::Outcome& outcome) { onStateWritten(outcome); });
        if (QCoreApplication* app = QCoreApplication::instance())
            connect(app, &QCoreApplication::aboutToQuit, this, &AutoDuza::flushState);
    }
    const uint64_t serial = stateWriter->write(statePath(), QJsonDocument(root).toJson(QJsonDocument::Compact));
    // Files the trade count under its serial, so that onStateWritten can tell how many trades
    // landed and the empty-record guard can count writes still under way.
    tradesInWrite.insert(serial, int(trades.size()));
}

void AutoDuza::flushState()
{
    // Without a writer nothing has been saved yet, so there is nothing to flush.
    if (stateWriter)
        stateWriter->flush();
}

void AutoDuza::onStateWritten(const StateFileWriter::Outcome& outcome)
{
    // States replaced by this one before their turn have no outcome of their own.
    const int trades = tradesInWrite.value(outcome.serial, tradesOnDisk);
    // Drops this serial and all earlier ones, after the count was looked up. With serials 5, 6 and
    // 7 holding 10, 11 and 12 trades, an outcome for 6 yields 11 and leaves 7 for the guard in
    // saveState.
    tradesInWrite.erase(tradesInWrite.begin(), tradesInWrite.upperBound(outcome.serial));
    if (outcome.landed()) {
        // Changed only when the write landed. After a failure the count still describes the last
        // record that reached the disk.
        tradesOnDisk = trades;
        tellStoredCloses(outcome.serial);
        return;
    }
    // Closes waiting for this serial stay in untoldCloses. They are told when a later save lands,
    // since its serial is higher.
    if (outcome.stage == StateFileWriter::Stage::Folder || outcome.stage == StateFileWriter::Stage::Open)
        emit logLine(QStringLiteral("Could not write the duza state to %1 — the record on disk is now behind.")
                         .arg(outcome.path));
    else
        emit logLine(QStringLiteral("The duza state write did not commit (%1) — the record on disk is now behind.")
                         .arg(outcome.path));
}

// Each waiting close carries the serial of the save it depends on. When 6 lands, those marked 5
// and 6 are told and one marked 7 goes on waiting.
void AutoDuza::tellStoredCloses(uint64_t landedSerial)
{
    // Taken out first: a receiver may close or save again while it is told.
    QList<std::function<void()>> due;
    untoldCloses.removeIf([&due, landedSerial](const std::pair<uint64_t, std::function<void()>>& close) {
        if (close.first > landedSerial)
            return false;
        due.append(close.second);
        return true;
    });
    for (const std::function<void()>& tell : std::as_const(due))
        tell();
}

// Restores the trades first, then the session days, then the exit orders, because the later two
// are checked against the ledger. The rules must already be in place, as stored sessions are
// matched to them by id.
void AutoDuza::loadState()
{
    const QString path = statePath();
    sweepWriteLeftoversOnce(path);
    if (!QFileInfo::exists(path)) {
        // With no file there is no record to protect, so a save with an empty ledger is allowed.
        tradesOnDisk = 0;
        return;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning() << "autodesk: the state file exists but could not be opened —" << path
                   << "— starting with an empty ledger and NOT writing over it";
        // The file may hold a good record that just can't be read now, so saves are held from here
        // on and the file keeps its content.
        stateFileLocked = true;
        return;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    // Catches both text that does not parse, which gives a null document, and valid JSON whose
    // root is an array.
    if (!doc.isObject()) {
        // QFile::copy does not overwrite, so the UTC time in the name keeps copies from different
        // loads apart.
        const QString copy = path + QStringLiteral(".unreadable-")
                             + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-hhmmss"));
        const QString why = error.error == QJsonParseError::NoError ? QStringLiteral("the root is not an object")
                                                                    : error.errorString();
        // Copied on the file writer; nothing is written over the file until the copy is on disk.
        stateFileLocked = true;
        // The work returns an empty string for success. The second function acts on that result,
        // and until it runs each save with trades in the ledger is only noted as held.
        fileWorkBehind(
            this, [path, copy] { return QFile::copy(path, copy) ? QString() : QStringLiteral("no copy"); },
            [this, why, copy](const QString& error) {
                if (!error.isEmpty()) {
                    // Without a copy the only trace of the old record is the file itself.
                    qWarning() << "autodesk: the state file did not parse —" << why << "— no copy could be made at"
                               << copy << "so it is left in place and NOT written over";
                    return;
                }
                qWarning() << "autodesk: the state file did not parse —" << why << "— a copy is at" << copy
                           << "and the ledger starts empty";
                // Must come before saveState(), which would otherwise see the lock and hold the
                // save again. The exchange clears the wish in the same step that reads it.
                stateFileLocked = false;
                if (std::exchange(stateSaveHeld, false))
                    saveState();
            });
        return;
    }
    const QJsonObject root = doc.object();

    QList<DuzaTrade> trades;
    for (const QJsonValue& element : root.value(QLatin1String("trades")).toArray()) {
        if (element.isObject())
            trades.append(duzaTradeFromJson(element.toObject()));
    }
    model.trades = trades;
    tradesOnDisk = trades.size();

    // Read once, so all sessions are judged against the same moment even if midnight passes during
    // the load.
    const DuzaEasternDay now = duzaEasternDay(depthClockMs());
    QJsonArray sessions = root.value(QLatin1String("sessions")).toArray();
    // Rewritten into the current form, so the loop below handles both layouts. The id "cash" ties
    // the day to the cash session in the rules.
    if (sessions.isEmpty() && root.value(QLatin1String("day")).isObject()) {
        // The older single-day layout: the cash session's day with its states at the root.
        QJsonObject day = root.value(QLatin1String("day")).toObject();
        day.insert(QStringLiteral("id"), QStringLiteral("cash"));
        day.insert(QStringLiteral("levelStates"), root.value(QLatin1String("levelStates")).toArray());
        sessions = {day};
    }
    for (const QJsonValue& element : sessions) {
        const QJsonObject o = element.toObject();
        const int index = model.rules.sessionIndex(o.value(QLatin1String("id")).toString());
        if (index < 0)
            continue;
        // The date the session belongs to now, worked out for each session from its own window. A
        // stored day with another date is skipped, so its touches and done marks do not carry
        // over; its trades stay in the ledger.
        const QString key = duzaDateKey(model.rules.sessions.at(index), now.minute, now.date, now.weekday).first;
        if (o.value(QLatin1String("date")).toString() != key)
            continue;
        DaySnapshot set;
        set.date = key;
        set.regime = o.value(QLatin1String("regime")).toString();
        for (const QJsonValue& value : o.value(QLatin1String("levels")).toArray()) {
            const QJsonObject level = value.toObject();
            set.levels.append({level.value(QLatin1String("key")).toString(), level.value(QLatin1String("label")).toString(),
                               level.value(QLatin1String("price")).toDouble(0.0), duzaStateBool(level.value(QLatin1String("buy")))});
        }
        // Must come before the loop over the saved states, which only updates entries found in
        // day.levelStates. A saved state whose key is not among them is dropped.
        model.publishLevels(index, set);
        AutoDuzaDay& day = model.days[index];
        day.closed = duzaStateBool(o.value(QLatin1String("closed")));
        for (const QJsonValue& value : o.value(QLatin1String("levelStates")).toArray()) {
            const QJsonObject saved = value.toObject();
            const QString levelKey = saved.value(QLatin1String("key")).toString();
            for (DuzaLevelState& s : day.levelStates) {
                if (s.level.key != levelKey)
                    continue;
                s.touches = duzaStateInt(saved.value(QLatin1String("touches")), 0);
                s.inTrade = duzaStateBool(saved.value(QLatin1String("inTrade")));
                s.tradeIndex = duzaStateInt(saved.value(QLatin1String("tradeIdx")), -1);
                s.awaitingFresh = duzaStateBool(saved.value(QLatin1String("needAway")));
                s.barMinute = -1;
                s.done = duzaStateBool(saved.value(QLatin1String("done")));
                // No entry order is taken as resting after a load. The stored ids go to
                // restoredEntryIds instead of back into the level.
                s.resting = false;
                s.orderId = 0;
                if (const int64_t id = duzaStateId(saved.value(QLatin1String("orderId"))); id > 0)
                    restoredEntryIds.append(uint64_t(id));
                // Only a trade still open in the restored ledger keeps its level.
                if (s.inTrade
                    && (s.tradeIndex < 0 || s.tradeIndex >= model.trades.size()
                        || model.trades.at(s.tradeIndex).exitAt != 0)) {
                    // For example, tradeIdx 4 with a ledger of 4 trades points past the end, so
                    // the level is released. Its touches and done mark are kept.
                    s.inTrade = false;
                    s.tradeIndex = -1;
                }
            }
        }
    }
    for (const QJsonValue& value : root.value(QLatin1String("exitOrders")).toArray()) {
        const QJsonObject saved = value.toObject();
        const int64_t id = duzaStateId(saved.value(QLatin1String("id")));
        const int trade = duzaStateInt(saved.value(QLatin1String("tradeIdx")), -1);
        // The range is tested before the ledger is read, and exits of trades already closed are
        // dropped. This runs outside the session loop, so an open trade keeps its exits even when
        // its session's stored day was skipped.
        if (id > 0 && trade >= 0 && trade < model.trades.size() && model.trades.at(trade).isOpen())
            exitOrders.insert(uint64_t(id), OwnExit{trade, duzaStateBool(saved.value(QLatin1String("child"))),
                                                    saved.value(QLatin1String("kind")).toString()});
    }
    rangeAskedFor.clear();
}

} // namespace veltrane
