// The paper book's state file: one compact JSON document per book key, written whole
// through a save file, off the GUI thread, after every change that matters; read back
// strictly at start. A file that fails any test is set aside under ".rejected" and the
// book starts empty.
#include "paper/PaperZorevavEngine.h"

#include "marketdata/DepthBook.h"
#include "services/StateFileWriter.h"
#include "services/WriteLeftovers.h"
#include "services/Logger.h"
#include "ui/Translate.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace veltrane {

namespace {

// Turns the book into JSON and back, and holds back news of a change until the write that carries
// it has finished. Book keys, position keys and fills wait in the untold lists; saveState moves
// them to the unlanded lists under the serial of the document it hands over, and onStateWritten
// releases them when the writer reports that serial. restoreState flushes the writer, parses under
// restoring_, then either announces the book or clears it. An empty statePath_ turns saving off,
// and book and position signals then go out at once.
constexpr char kPaperStateFormat[] = "veltrane.paper.state";
constexpr int kPaperStateVersion = 1;
constexpr char kPaperStateFolder[] = "/paper_state/";
constexpr char kRejectedSuffix[] = ".rejected";

// What waits to be told goes with the document of `serial`.
template <typename T>
void awaitDocument(QList<T>& untold, QList<std::pair<uint64_t, T>>& unlanded, uint64_t serial)
{
    // Entries go on the end, so with rising serials the list stays sorted by serial, which
    // takeWritten relies on.
    for (T& item : untold)
        unlanded.append({serial, std::move(item)});
    // The items were moved from, so the list has to be emptied before the next change is queued.
    untold.clear();
}

// What the document of `serial` held: every later document holds what the earlier ones did.
template <typename T>
QList<T> takeWritten(QList<std::pair<uint64_t, T>>& unlanded, uint64_t serial)
{
    QList<T> due;
    // Stops at the first entry with a larger serial: with entries tagged 3, 3 and 5, serial 4
    // releases both 3s and leaves the 5 waiting.
    while (!unlanded.isEmpty() && unlanded.first().first <= serial)
        due.append(unlanded.takeFirst().second);
    return due;
}

// A JSON number as an id: fractions cut off; negative, missing and non-finite read 0 and
// values past the range saturate.
uint64_t paperStateId(const QJsonValue& value)
{
    const double number = value.toDouble(0.0);
    // An infinity is caught here and reads 0 instead of reaching the saturating branch. 0.5 also
    // gives 0, while 7.9 goes on and becomes 7.
    if (!std::isfinite(number) || number < 1.0)
        return 0;
    // As a double this constant rounds to 2^64, the first value a uint64_t cannot hold. Converting
    // such a double is undefined behaviour, so the test has to come before the cast.
    if (number >= 18446744073709551615.0)
        return std::numeric_limits<uint64_t>::max();
    return uint64_t(number);
}

// A missing or non-numeric field reads 0.0. Callers that demand a value above zero thereby refuse
// it, and those that allow zero take it as "not set".
double paperStateNumber(const QJsonObject& object, const char* key)
{
    return object.value(QLatin1String(key)).toDouble(0.0);
}

// Upper-casing makes "es" and "ES" the same hash key. A value that is not a string gives an empty
// symbol, which the row checks refuse.
QString paperStateSymbol(const QJsonObject& object)
{
    return object.value(QLatin1String("sym")).toString().toUpper();
}

// Every character that is neither a letter, a digit, "_" nor "-" becomes "_".
QString paperStateFileStem(const QString& key)
{
    QString stem;
    // Walks whole code points, so a letter stored as a surrogate pair is judged as one character
    // and not as two halves. "A/1.b" becomes "A_1_b", which stays a single file name.
    for (const char32_t c : key.toUcs4()) {
        if (QChar::isLetterOrNumber(c) || c == U'_' || c == U'-')
            stem += QString::fromUcs4(&c, 1);
        else
            stem += QLatin1Char('_');
    }
    return stem;
}

} // namespace

QString PaperZorevavEngine::paperStatePath(const QString& key)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // The empty path is the signal for "no persistence": saveState returns on it and the tell
    // functions emit directly.
    if (folder.isEmpty() || key.isEmpty())
        return QString();
    return folder + QLatin1String(kPaperStateFolder) + paperStateFileStem(key) + QStringLiteral(".json");
}

QByteArray PaperZorevavEngine::stateToJson() const
{
    QJsonArray positions;
    for (auto it = positions_.cbegin(); it != positions_.cend(); ++it) {
        // A flat position must be left out, because stateFromJson refuses the whole file over a
        // row with quantity 0.
        if (it->qty == 0)
            continue;
        positions.append(QJsonObject{{QStringLiteral("sym"), it.key()},
                                     {QStringLiteral("qty"), it->qty},
                                     {QStringLiteral("avg"), it->avg}});
    }
    QJsonArray orders;
    // Collects the ids of the orders that went into the document, so that the bracket loop below
    // can leave out a spec whose order is gone.
    QSet<uint64_t> written;
    for (auto it = orders_.cbegin(); it != orders_.cend(); ++it) {
        for (const PaperOrder& order : *it) {
            written.insert(order.id);
            // JSON numbers are doubles, so ids go through one; whole numbers are exact up to 2^53.
            orders.append(QJsonObject{{QStringLiteral("id"), double(order.id)},
                                      {QStringLiteral("sym"), order.symbol},
                                      {QStringLiteral("buy"), order.buy},
                                      {QStringLiteral("qty"), order.qty},
                                      {QStringLiteral("px"), order.price},
                                      {QStringLiteral("kind"), order.kind},
                                      {QStringLiteral("gid"), double(order.groupId)},
                                      {QStringLiteral("child"), order.child},
                                      {QStringLiteral("tick"), order.tick}});
        }
    }
    QJsonArray pending;
    for (auto it = pendingBrackets_.cbegin(); it != pendingBrackets_.cend(); ++it) {
        if (!written.contains(it.key()))
            continue;
        const PaperBracketSpec& spec = it.value();
        // Written as the bracket will arm, in the forms the reader takes: a negative
        // distance arms no leg, and a mode past 2 splits without the break-even move.
        const int mode = spec.mode >= 0 && spec.mode <= 2 ? spec.mode : (spec.mode != 0 ? 2 : 0);
        // Without the clamping the reader would refuse the file: target ticks of -4 are written as
        // 0, and modes -1 and 7 are both written as 2.
        pending.append(QJsonObject{{QStringLiteral("id"), double(it.key())},
                                   {QStringLiteral("tp"), std::max(spec.targetTicks, 0)},
                                   {QStringLiteral("sl"), std::max(spec.stopTicks, 0)},
                                   {QStringLiteral("tick"), spec.tick},
                                   {QStringLiteral("mode"), mode},
                                   {QStringLiteral("tpAbs"), spec.tpAbs},
                                   {QStringLiteral("slAbs"), spec.slAbs}});
    }
    QJsonArray groups;
    for (auto it = groups_.cbegin(); it != groups_.cend(); ++it) {
        const PaperBracketGroup& group = it.value();
        groups.append(QJsonObject{{QStringLiteral("gid"), double(it.key())},
                                  {QStringLiteral("sym"), group.symbol},
                                  {QStringLiteral("entry"), group.entry},
                                  {QStringLiteral("be"), group.breakEven},
                                  {QStringLiteral("moved"), group.moved}});
    }
    QJsonArray fills;
    // The row has no field for the fill's orderId, so that id does not outlive the process.
    for (const PaperFill& fill : recentFills_) {
        fills.append(QJsonObject{{QStringLiteral("key"), fill.key},
                                 {QStringLiteral("sym"), fill.symbol},
                                 {QStringLiteral("buy"), fill.buy},
                                 {QStringLiteral("qty"), fill.qty},
                                 {QStringLiteral("px"), fill.price},
                                 {QStringLiteral("ms"), double(fill.ms)},
                                 {QStringLiteral("kind"), fill.kind},
                                 {QStringLiteral("child"), fill.child}});
    }
    const QJsonObject document{{QStringLiteral("fmt"), QLatin1String(kPaperStateFormat)},
                               {QStringLiteral("ver"), kPaperStateVersion},
                               {QStringLiteral("savedMs"), double(depthClockMs())},
                               {QStringLiteral("nextId"), double(nextId_)},
                               {QStringLiteral("nextGroupId"), double(nextGroupId_)},
                               {QStringLiteral("positions"), positions},
                               {QStringLiteral("orders"), orders},
                               {QStringLiteral("pending"), pending},
                               {QStringLiteral("groups"), groups},
                               {QStringLiteral("fills"), fills}};
    return QJsonDocument(document).toJson(QJsonDocument::Compact);
}

// Everything is built in local containers and the members are replaced after the last check, so a
// false return leaves the book as it was, with `reason` filled in. A missing array reads as an
// empty one: a document with just a valid "fmt" and "ver" is accepted as an empty book.
bool PaperZorevavEngine::stateFromJson(const QByteArray& bytes, QString& reason)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        const QString why = error.error != QJsonParseError::NoError ? error.errorString()
                                                                     : translate(QStringLiteral("not an object"));
        reason = translate(QStringLiteral("not readable JSON (%1)")).arg(why);
        return false;
    }
    const QJsonObject root = document.object();
    if (root.value(QLatin1String("fmt")).toString() != QLatin1String(kPaperStateFormat)) {
        reason = translate(QStringLiteral("not a paper-state file"));
        return false;
    }
    // A missing version, a string or a fraction reads -1 and so fails the comparison below.
    const int version = root.value(QLatin1String("ver")).toInt(-1);
    if (version != kPaperStateVersion) {
        reason = translate(QStringLiteral("saved by a different version (file v%1, this build reads v%2)"))
                     .arg(QString::number(version), QString::number(kPaperStateVersion));
        return false;
    }

    QHash<QString, PaperPosition> positions;
    for (const QJsonValue& row : root.value(QLatin1String("positions")).toArray()) {
        if (!row.isObject()) {
            reason = translate(QStringLiteral("malformed position row"));
            return false;
        }
        const QJsonObject object = row.toObject();
        const QString symbol = paperStateSymbol(object);
        // toInt gives the default for anything but a whole number in int range, so 2.5 reads 0 and
        // the row is refused. Either sign passes, unlike an order's quantity, whose side is held
        // in `buy`.
        const int qty = object.value(QLatin1String("qty")).toInt(0);
        const double avg = paperStateNumber(object, "avg");
        if (symbol.isEmpty() || qty == 0 || !std::isfinite(avg) || avg <= 0.0) {
            reason = translate(QStringLiteral("invalid position for '%1'")).arg(symbol);
            return false;
        }
        // insert would silently replace the first row, so a repeat is refused first. The symbol is
        // upper-cased by now, which makes "es" and "ES" a repeat.
        if (positions.contains(symbol)) {
            reason = translate(QStringLiteral("duplicate position for '%1'")).arg(symbol);
            return false;
        }
        PaperPosition position;
        position.qty = qty;
        position.avg = avg;
        positions.insert(symbol, position);
    }

    QHash<QString, QList<PaperOrder>> orders;
    QSet<uint64_t> orderIds;
    // 0 can stand for "no duplicate" because a row with id 0 is refused before it gets that far.
    uint64_t duplicateId = 0;
    uint64_t largestId = 0;
    uint64_t largestGroupId = 0;
    for (const QJsonValue& row : root.value(QLatin1String("orders")).toArray()) {
        if (!row.isObject()) {
            reason = translate(QStringLiteral("malformed order row"));
            return false;
        }
        const QJsonObject object = row.toObject();
        PaperOrder order;
        order.id = paperStateId(object.value(QLatin1String("id")));
        order.symbol = paperStateSymbol(object);
        order.buy = object.value(QLatin1String("buy")).toBool(false);
        order.qty = object.value(QLatin1String("qty")).toInt(0);
        order.price = paperStateNumber(object, "px");
        order.kind = object.value(QLatin1String("kind")).toString();
        order.groupId = paperStateId(object.value(QLatin1String("gid")));
        order.child = object.value(QLatin1String("child")).toBool(false);
        order.tick = paperStateNumber(object, "tick");
        const bool knownKind =
            order.kind == kPaperLimitKind || order.kind == kPaperStopKind || order.kind == kPaperMarketKind;
        // A resting market order has no price; every other order has one.
        const bool market = order.kind == kPaperMarketKind;
        // The market price is compared with exactly 0: a market order at 0 passes and one at 6500
        // fails, while a limit or stop at 0 fails.
        const bool priced = market ? order.price == 0.0 : std::isfinite(order.price) && order.price > 0.0;
        // A tick of 0 is allowed here, though a bracket spec below needs one above 0. The group id
        // is not tested, so an order without a group reads 0 and passes.
        if (order.id == 0 || order.symbol.isEmpty() || order.qty <= 0 || !knownKind || !priced
            || !std::isfinite(order.tick) || order.tick < 0.0) {
            reason = translate(QStringLiteral("invalid working order (id %1)")).arg(order.id);
            return false;
        }
        // Keeps the first repeated id and reports it after the loop, so an invalid row further
        // down is named ahead of the duplicate.
        if (orderIds.contains(order.id) && duplicateId == 0)
            duplicateId = order.id;
        orderIds.insert(order.id);
        largestId = std::max(largestId, order.id);
        largestGroupId = std::max(largestGroupId, order.groupId);
        // operator[] creates the list at a symbol's first order, and appending keeps the file's
        // order within each symbol.
        orders[order.symbol].append(order);
    }
    if (duplicateId != 0) {
        reason = translate(QStringLiteral("duplicate order id %1")).arg(duplicateId);
        return false;
    }

    QHash<uint64_t, PaperBracketSpec> pending;
    for (const QJsonValue& row : root.value(QLatin1String("pending")).toArray()) {
        if (!row.isObject()) {
            reason = translate(QStringLiteral("malformed bracket spec"));
            return false;
        }
        const QJsonObject object = row.toObject();
        const uint64_t id = paperStateId(object.value(QLatin1String("id")));
        PaperBracketSpec spec;
        spec.targetTicks = object.value(QLatin1String("tp")).toInt(0);
        spec.stopTicks = object.value(QLatin1String("sl")).toInt(0);
        spec.tick = paperStateNumber(object, "tick");
        // The default of -1 makes a missing mode fail the range test, where a default of 0 would
        // pass as a real mode.
        spec.mode = object.value(QLatin1String("mode")).toInt(-1);
        spec.tpAbs = paperStateNumber(object, "tpAbs");
        spec.slAbs = paperStateNumber(object, "slAbs");
        // Zero is valid for both tick distances and both absolute prices, but the tick itself must
        // be positive.
        if (id == 0 || spec.targetTicks < 0 || spec.stopTicks < 0 || !std::isfinite(spec.tick) || spec.tick <= 0.0
            || spec.mode < 0 || spec.mode > 2 || !std::isfinite(spec.tpAbs) || spec.tpAbs < 0.0
            || !std::isfinite(spec.slAbs) || spec.slAbs < 0.0) {
            reason = translate(QStringLiteral("invalid bracket spec (order %1)")).arg(id);
            return false;
        }
        // The id is not matched against the orders read above, and a repeated id keeps its last
        // row. It still counts towards largestId, so a new order cannot be given the id of a
        // stored spec.
        pending.insert(id, spec);
        largestId = std::max(largestId, id);
    }

    QHash<uint64_t, PaperBracketGroup> groups;
    for (const QJsonValue& row : root.value(QLatin1String("groups")).toArray()) {
        if (!row.isObject()) {
            reason = translate(QStringLiteral("malformed bracket group"));
            return false;
        }
        const QJsonObject object = row.toObject();
        const uint64_t groupId = paperStateId(object.value(QLatin1String("gid")));
        PaperBracketGroup group;
        group.symbol = paperStateSymbol(object);
        group.entry = paperStateNumber(object, "entry");
        group.breakEven = object.value(QLatin1String("be")).toBool(false);
        group.moved = object.value(QLatin1String("moved")).toBool(false);
        if (groupId == 0 || group.symbol.isEmpty() || !std::isfinite(group.entry) || group.entry <= 0.0) {
            reason = translate(QStringLiteral("invalid bracket group %1")).arg(groupId);
            return false;
        }
        // A repeated group id keeps the last row. Ids seen on orders and ids seen here feed the
        // same maximum, so a group named in just one of the two places is covered as well.
        groups.insert(groupId, group);
        largestGroupId = std::max(largestGroupId, groupId);
    }

    QList<PaperFill> fills;
    for (const QJsonValue& row : root.value(QLatin1String("fills")).toArray()) {
        const QJsonObject object = row.toObject();
        PaperFill fill;
        fill.key = object.value(QLatin1String("key")).toString();
        fill.symbol = paperStateSymbol(object);
        fill.buy = object.value(QLatin1String("buy")).toBool(false);
        fill.qty = object.value(QLatin1String("qty")).toInt(0);
        fill.price = paperStateNumber(object, "px");
        // The time is not among the tests below: a missing or negative one reads 0 and the row is
        // still accepted.
        fill.ms = int64_t(paperStateId(object.value(QLatin1String("ms"))));
        fill.kind = object.value(QLatin1String("kind")).toString();
        fill.child = object.value(QLatin1String("child")).toBool(false);
        // toObject on a row that is no object yields an empty object, so the reads above are
        // harmless and one test at the end covers both malformed and invalid rows.
        if (!row.isObject() || fill.key.isEmpty() || fill.symbol.isEmpty() || fill.qty <= 0
            || !std::isfinite(fill.price) || fill.price <= 0.0) {
            reason = translate(QStringLiteral("invalid fill record '%1'")).arg(fill.key);
            return false;
        }
        fills.append(fill);
    }
    // Drops rows from the front and keeps the tail of the list; with three rows over the limit,
    // the first three go.
    if (fills.size() > kRecentFillsKept)
        fills.remove(0, fills.size() - kRecentFillsKept);

    // Nothing from here on can refuse the document, so the five containers change together and
    // always come from the same file.
    orders_ = std::move(orders);
    positions_ = std::move(positions);
    recentFills_ = std::move(fills);
    pendingBrackets_ = std::move(pending);
    groups_ = std::move(groups);
    // Has to follow the replacement of the containers, as it follows their clearing in
    // restoreState.
    invalidateSymbolMatches();
    // The next id never repeats one the file holds, whatever its counters say.
    const auto counter = [](uint64_t saved, uint64_t largest) {
        // Adding 1 to the largest uint64_t would wrap to 0, an id the reader treats as invalid.
        const uint64_t afterLargest = largest == std::numeric_limits<uint64_t>::max() ? largest : largest + 1;
        return std::max<uint64_t>({saved, afterLargest, 1});
    };
    // With a saved nextId of 5 and an order 9 in the file, the result is 10; with 20 saved it
    // stays 20. An empty book without a counter gives 1, because 0 is no valid id.
    nextId_ = counter(paperStateId(root.value(QLatin1String("nextId"))), largestId);
    nextGroupId_ = counter(paperStateId(root.value(QLatin1String("nextGroupId"))), largestGroupId);
    return true;
}

void PaperZorevavEngine::saveState()
{
    // With no path there is nowhere to write, and during a restore a write could replace the very
    // file being read. Neither case sets savePending_.
    if (statePath_.isEmpty() || restoring_)
        return;
    // However many saves are asked for while the hold count is above zero, they leave one flag.
    // The untold lists stay untouched, since no document exists yet to tie them to.
    if (saveHold_ > 0) {
        savePending_ = true;
        return;
    }
    // Created at the first save that gets this far. A commit function given earlier through
    // setStateCommit was kept in stateCommit_ and is handed over here.
    if (!writer_) {
        writer_ = std::make_unique<StateFileWriter>(this, "paper", [this](const StateFileWriter::Outcome& outcome) {
            onStateWritten(outcome.serial, outcome.landed(), outcome.path, outcome.reason);
        });
        if (stateCommit_)
            writer_->setCommit(stateCommit_);
    }
    // With nobody waiting for this document its serial is not needed, so the plain write is
    // enough.
    if (!hasUntoldChanges()) {
        writer_->write(statePath_, stateToJson());
        return;
    }
    // The serial exists once the document has been handed over, so the three lists are tagged
    // afterwards. They share it and are therefore released by the same report.
    const uint64_t serial = writer_->writeAtOnce(statePath_, stateToJson());
    awaitDocument(untoldFills_, unlandedFills_, serial);
    awaitDocument(untoldBooks_, unlandedBooks_, serial);
    awaitDocument(untoldPositions_, unlandedPositions_, serial);
}

void PaperZorevavEngine::onStateWritten(uint64_t serial, bool landed, const QString& path, const QString& reason)
{
    // The failure is told first, so listeners know the save failed before they hear of the changes
    // it held.
    if (!landed)
        emit stateSaveFailed(path, reason);
    // What a failed document held is told as well: it happened, and the user hears the
    // book was not saved.
    const QStringList books = takeWritten(unlandedBooks_, serial);
    const QStringList positions = takeWritten(unlandedPositions_, serial);
    const QList<PaperFill> due = takeWritten(unlandedFills_, serial);
    // All three lists were taken out before the first emit. A listener may change the book and
    // queue or save more, which then cannot disturb the lists being walked here.
    for (const QString& key : books)
        emit orderBookChanged(key);
    for (const QString& key : positions)
        emit positionChanged(key);
    for (const PaperFill& fill : due)
        tellFill(fill);
}

bool PaperZorevavEngine::hasUntoldFill(uint64_t orderId) const
{
    // 0 names no order, so it must not match a fill that carries no order id.
    if (orderId == 0)
        return false;
    // A fill can wait in two places: not yet in a document, or in one whose write has not been
    // reported. Both have to be searched.
    return std::any_of(untoldFills_.cbegin(), untoldFills_.cend(),
                       [orderId](const PaperFill& fill) { return fill.orderId == orderId; })
           || std::any_of(unlandedFills_.cbegin(), unlandedFills_.cend(),
                          [orderId](const auto& entry) { return entry.second.orderId == orderId; });
}

// When onStateWritten calls this, the fill has already left the waiting lists, so fillingOrderId_
// is what still names its order during the signal. The old value is put back afterwards: if a
// listener's order 9 fills inside the signal for order 7, the member reads 9 and then 7 again.
void PaperZorevavEngine::tellFill(const PaperFill& fill)
{
    // A listener's own order filling at once inside this signal has an id of its own.
    const uint64_t outerFill = std::exchange(fillingOrderId_, fill.orderId);
    emit filled(fill.symbol, fill.buy, fill.qty, fill.price, fill.kind, fill.child, fill.key);
    // Restored before positionChanged goes out, so the id is set just for the listeners of
    // `filled`.
    fillingOrderId_ = outerFill;
    emit positionChanged(fill.symbol);
}

// Queues the key but does not save; the signal waits for a later saveState and its report. Without
// a path or during a restore saveState returns at once, no report would come, and so the signal is
// sent directly.
void PaperZorevavEngine::tellBookOnceSaved(const QString& key)
{
    if (statePath_.isEmpty() || restoring_) {
        emit orderBookChanged(key);
        return;
    }
    // One entry per key is enough for the next document. A key still waiting on an earlier
    // document is queued again, because this change is newer than what that document holds.
    if (!untoldBooks_.contains(key))
        untoldBooks_.append(key);
}

// Follows the same rule as tellBookOnceSaved, and its test must match the one in saveState: a key
// queued while saving is off would wait for a report that does not come.
void PaperZorevavEngine::tellPositionOnceSaved(const QString& key)
{
    if (statePath_.isEmpty() || restoring_) {
        emit positionChanged(key);
        return;
    }
    if (!untoldPositions_.contains(key))
        untoldPositions_.append(key);
}

// Searches the same two lists as hasUntoldFill, but by symbol. The comparison is exact, so the key
// must be in the case the fills use.
bool PaperZorevavEngine::fillAwaitsDisk(const QString& key) const
{
    return std::any_of(untoldFills_.cbegin(), untoldFills_.cend(),
                       [&key](const PaperFill& fill) { return fill.symbol == key; })
           || std::any_of(unlandedFills_.cbegin(), unlandedFills_.cend(),
                          [&key](const auto& waiting) { return waiting.second.symbol == key; });
}

// Works before or after the first save: without a writer the function is just kept for saveState
// to pass on. Given an empty function, an existing writer gets one that calls writeNow, which
// replaces the commit set before.
void PaperZorevavEngine::setStateCommit(StateFileWriter::Commit commit)
{
    stateCommit_ = std::move(commit);
    if (writer_)
        writer_->setCommit(stateCommit_ ? stateCommit_ : [](const QString& path, const QByteArray& document,
                                                             StateFileWriter::Stage* stage) {
            return StateFileWriter::writeNow("paper", path, document, stage);
        });
}

void PaperZorevavEngine::flushState()
{
    // The writer is created by the first save, so without one nothing is waiting to be written.
    if (writer_)
        writer_->flush();
}

// Returns true when at least one symbol came back. A missing, unopenable or rejected file gives
// false, and so does an accepted one without positions or orders. The returns ahead of the parse
// leave the containers in memory as they are; a rejected document clears them.
bool PaperZorevavEngine::restoreState(const QString& key)
{
    flushState(); // a save still on its way is on disk before the file is read
    statePath_ = paperStatePath(key);
    // Cleared on each call, so both describe this attempt and not the previous one.
    restoredSymbols_.clear();
    lastRejectReason_.clear();
    if (statePath_.isEmpty()) {
        lastRejectReason_ = translate(QStringLiteral("no writable app-data location"));
        emit stateRejected(lastRejectReason_);
        return false;
    }
    sweepWriteLeftoversOnce(statePath_);
    QFile file(statePath_);
    // Having no file is the normal first start: no reason is recorded and no signal is sent.
    if (!file.exists())
        return false;
    // The content is unknown here, so the file stays where it is and is not renamed as a rejected
    // one.
    if (!file.open(QIODevice::ReadOnly)) {
        lastRejectReason_ = translate(QStringLiteral("saved paper state could not be opened"));
        logFormat(LogLevel::Info, "paper: state unreadable at {}", statePath_.toStdString());
        emit stateRejected(lastRejectReason_);
        return false;
    }
    const QByteArray bytes = file.readAll();
    file.close();

    // Covers just the parse. While it is set saveState does nothing, and the signals sent further
    // down already run with saving enabled again.
    restoring_ = true;
    QString reason;
    const bool accepted = stateFromJson(bytes, reason);
    restoring_ = false;

    if (!accepted) {
        // stateFromJson left the old contents in place when it failed, so the empty book is made
        // here. The id counters are not touched and carry on from their current values.
        orders_.clear();
        positions_.clear();
        recentFills_.clear();
        pendingBrackets_.clear();
        groups_.clear();
        invalidateSymbolMatches();
        const QString rejected = statePath_ + QLatin1String(kRejectedSuffix);
        // QFile::rename does not replace an existing file, so the previous rejected copy has to go
        // first. One such copy is kept per book file.
        QFile::remove(rejected);
        QFile::rename(statePath_, rejected);
        lastRejectReason_ =
            translate(QStringLiteral("Saved paper state was not restored (%1). The paper book started empty.")).arg(reason);
        logFormat(LogLevel::Info, "paper: REJECTED saved state — {}", reason.toStdString());
        emit stateRejected(lastRejectReason_);
        return false;
    }

    for (auto it = positions_.cbegin(); it != positions_.cend(); ++it) {
        if (it->qty != 0)
            restoredSymbols_.append(it.key());
    }
    for (auto it = orders_.cbegin(); it != orders_.cend(); ++it) {
        // A symbol with both a position and working orders is already listed from the loop above
        // and must not be announced twice.
        if (!it->isEmpty() && !restoredSymbols_.contains(it.key()))
            restoredSymbols_.append(it.key());
    }
    // QHash iterates in no fixed order; sorting gives listeners the same sequence on every start.
    std::sort(restoredSymbols_.begin(), restoredSymbols_.end());
    // The document was accepted, so its fills and counters are in place, but no symbol has
    // anything to announce.
    if (restoredSymbols_.isEmpty())
        return false;
    logFormat(LogLevel::Info, "paper: restored {} symbol(s) from {}", restoredSymbols_.size(),
              statePath_.toStdString());
    // A handler may fill or cancel while it hears of the restore; the list is walked as taken.
    const QStringList symbols = restoredSymbols_;
    // The whole list is announced before the per-symbol signals, at a point where all containers
    // are already filled.
    emit stateRestored(symbols);
    for (const QString& symbol : symbols) {
        emit orderBookChanged(symbol);
        emit positionChanged(symbol);
    }
    return true;
}

} // namespace veltrane
