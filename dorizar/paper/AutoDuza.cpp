/*
 * Trades price levels on the paper engine without a user's hand. Prints enter through onPrint, the
 * model answers with actions, and executeActions turns them into engine orders once the entry gate
 * agrees. The engine's signals then come back as fills, armed brackets and book changes, which are
 * matched to the duza's trades by order id, because the user may hold orders in the same symbol. A
 * clock tick handles cutoffs, session ends and the spaced export. An engine must be attached
 * before prints have any effect.
 */
#include "paper/AutoDuza.h"

#include "ui/Translate.h"

#include "marketdata/DepthBook.h"
#include "marketdata/Symbols.h"
#include "marketdata/TradeTick.h"
#include "paper/PaperZorevavEngine.h"
#include "services/Logger.h"
#include "services/SettingsBehind.h"
#include "voice/AssistantTime.h"
#include "voice/SpokenNumbers.h"

#include <QJsonDocument>
#include <QMetaObject>
#include <QSettings>

#include <algorithm>
#include <cmath>
#include <utility>

namespace veltrane {
namespace {

constexpr char kGatesRefusedWhy[] = "refused by the risk gates";
constexpr char kCancelledOutsideWhy[] = "cancelled outside the duza";

// For log text; orders carry the unrounded doubles.
QString duzaPrice(double price)
{
    return QString::number(price, 'f', 2);
}

// True while the model still counts this order as a resting entry, in any of its days. Id 0 stands
// for no order and never matches.
bool restsAsOwnEntry(const AutoDuzaModel& model, uint64_t orderId)
{
    return std::any_of(model.days.cbegin(), model.days.cend(), [orderId](const AutoDuzaDay& day) {
        return std::any_of(day.levelStates.cbegin(), day.levelStates.cend(), [orderId](const DuzaLevelState& s) {
            return s.resting && s.orderId != 0 && uint64_t(s.orderId) == orderId;
        });
    });
}

} // namespace

// The date is zero-padded, such as 2025-03-07, because dates are compared as strings elsewhere and
// an unpadded one would not match.
DuzaEasternDay duzaEasternDay(int64_t utcMs)
{
    const EasternTime clock = easternClock(utcMs / 1000);
    DuzaEasternDay day;
    day.minute = clock.minuteOfDay;
    day.weekday = clock.weekday;
    day.date = QStringLiteral("%1-%2-%3")
                   .arg(QString::number(clock.year).rightJustified(4, QLatin1Char('0')),
                        QString::number(clock.month).rightJustified(2, QLatin1Char('0')),
                        QString::number(clock.day).rightJustified(2, QLatin1Char('0')));
    return day;
}

// Narrows the rules to a comma-separated list of session ids or session.leg pairs, ignoring case
// and spaces. With "a, b.x", session a stays whole, b keeps leg x alone, and the others are never
// entered. A blank list changes nothing, but a list whose names match nothing stops every session.
AutoDuzaRules applySessionLeash(const AutoDuzaRules& rules, const QString& text)
{
    QStringList parts;
    for (const QString& part : text.split(u',', Qt::SkipEmptyParts)) {
        const QString p = part.trimmed().toLower();
        if (!p.isEmpty())
            parts.append(p);
    }
    if (parts.isEmpty())
        return rules;
    AutoDuzaRules leashed = rules;
    for (AutoDuzaSession& session : leashed.sessions) {
        const QString n = session.id.trimmed().toLower();
        // A session named by itself keeps all its legs, even if one of them is listed too.
        if (parts.contains(n))
            continue;
        QStringList legIds;
        for (const QString& p : parts) {
            if (p.startsWith(n + u'.'))
                legIds.append(p.mid(n.size() + 1));
        }
        QList<AutoDuzaLeg> kept;
        for (const AutoDuzaLeg& leg : session.legs) {
            if (legIds.contains(leg.id.trimmed().toLower()))
                kept.append(leg);
        }
        // A session left without legs stays in the list, because the model's days are looked up by
        // the same index as the sessions. Closing its entry window at the start is what keeps it
        // out.
        if (!kept.isEmpty())
            session.legs = kept;
        else
            session.armUntil = session.from;  // shown, never entered
    }
    return leashed;
}

AutoDuza::AutoDuza(QObject* parent) : QObject(parent)
{
    registerDuzaTradeMetaType();
    loadRules();
    loadState();
    // Set directly, not through setArmed, so a restart neither writes the setting back nor speaks
    // the arming line.
    model.armed = settingValue(QLatin1String(kAutoDuzaArmedSetting), false).toBool();
    connect(&clock, &QTimer::timeout, this, &AutoDuza::onClockTick);
    // The clock runs while disarmed as well, since ending past days and writing the export do not
    // wait for arming.
    clock.start(kClockMs);
}

void AutoDuza::loadRules()
{
    // Nobody is connected yet during construction: these lines also go to the log.
    const auto say = [this](const QString& line) {
        logFormat(LogLevel::Info, "autodesk: {}", line.toStdString());
        emit logLine(line);
    };
    SettingsBatch settings;
    AutoDuzaRules rules = AutoDuzaRules::researchedDefaults();
    const QString text = settings.value(QLatin1String(kAutoDuzaRulesSetting)).toString();
    if (!text.trimmed().isEmpty()) {
        const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
        bool ok = true;
        // Text that does not parse to a JSON object is read as an empty object, so fromJson
        // decides the outcome in that case too.
        rules = AutoDuzaRules::fromJson(doc.isObject() ? doc.object() : QJsonObject(), &ok);
        if (!ok)
            say(QStringLiteral("autodesk/rules had a field out of range; the researched defaults stand for that field."));
    }
    const QString leash = qEnvironmentVariable(kAutoDuzaSessionsEnv).trimmed();
    if (!leash.isEmpty()) {
        // Applied after the settings, so the environment can narrow the configured rules but not
        // add a session to them.
        rules = applySessionLeash(rules, leash);
        QStringList trading;
        for (const AutoDuzaSession& session : rules.sessions) {
            // An entry window that ends where it starts is how applySessionLeash marks a session
            // as out, so it is not listed as trading.
            if (session.armUntil <= session.from)
                continue;
            QStringList legs;
            for (const AutoDuzaLeg& leg : session.legs)
                legs.append(leg.id);
            trading.append(QStringLiteral("%1 (%2)").arg(session.id, legs.join(QStringLiteral(", "))));
        }
        say(QStringLiteral("VELTRANE_AUTODESK_SESSIONS=%1 — trading only: %2.")
                         .arg(leash, trading.isEmpty() ? QStringLiteral("nothing") : trading.join(QStringLiteral("; "))));
    }
    model.setRules(rules);
    exportPath = settings.value(QLatin1String(kAutoDuzaExportPathSetting)).toString().trimmed();
}

// Switches to another engine, or to none when given null; passing the current one again does
// nothing. Once connected, it settles what the last run left behind: resting entries first, then
// ids no longer in the book, then a trade that the book no longer holds.
void AutoDuza::attachPaperEngine(PaperZorevavEngine* paper)
{
    if (paper == engine)
        return;
    if (engine)
        disconnect(engine, nullptr, this, nullptr);
    engine = paper;
    if (!paper)
        return;
    connect(paper, &PaperZorevavEngine::filled, this, &AutoDuza::onPaperFill);
    connect(paper, &PaperZorevavEngine::bracketArmed, this,
            [this](const QString& symbol, double, double) { onPaperBracketArmed(symbol); });
    connect(paper, &PaperZorevavEngine::orderBookChanged, this, [this] { queueForgetGoneOrders(); });

    // The entries the last run left resting, by their own ids: the user's orders at the
    // same prices are not the duza's.
    if (model.armed) {
        int cancelled = 0;
        // Only cancels that succeed are counted, so an entry already gone from the book does not
        // appear in the message.
        for (const uint64_t id : std::as_const(restoredEntryIds))
            cancelled += paper->cancelOrder(id) ? 1 : 0;
        if (cancelled > 0)
            emit logLine(QStringLiteral("Restart: %1 resting order(s) at the duza's entries cancelled before re-arming.")
                             .arg(cancelled));
    }
    restoredEntryIds.clear();
    // Called directly and not queued, so levels whose orders are gone, including those just
    // cancelled, are released before the open trade is looked at.
    forgetOrdersGoneFromTheBook();

    const int i = model.openTradeIndex();
    // A position still in the book means that the restored trade goes on; only a flat book leads
    // to the zero close below.
    if (i == -1 || paper->positionFor(model.rules.symbol.toUpper()).qty != 0)
        return;
    DuzaTrade& t = model.trades[i];
    t.exitPx = t.entryPx;
    t.exitAt = depthClockMs();
    t.pts = 0.0;
    t.usd = 0.0;
    t.result = QStringLiteral("restart");
    // Built after the exit fields and the result are set, because the sentence is made from the
    // trade itself.
    t.note = duzaTradeSentence(t, QString())
             + QStringLiteral(" The terminal restarted with this trade open and the paper book came back flat; counted as zero.");
    for (AutoDuzaDay& day : model.days) {
        for (DuzaLevelState& s : day.levelStates) {
            if (!s.inTrade || s.tradeIndex != i)
                continue;
            // The level lets go of the closed trade; otherwise it would go on counting as in a
            // trade that has ended.
            s.inTrade = false;
            s.tradeIndex = -1;
            s.awaitingFresh = true;
            s.barMinute = -1;
        }
    }
    emit logLine(QStringLiteral("Restart: the open trade came back flat; recorded as zero."));
    noteChange(false);
}

void AutoDuza::setArmed(bool armed)
{
    if (armed == model.armed)
        return;
    // Arming places nothing by itself: orders follow from later prints. Disarming pulls the
    // resting entries and leaves an open trade to its target and stop.
    model.armed = armed;
    writeSettingBehind(QLatin1String(kAutoDuzaArmedSetting), armed);
    if (armed) {
        QStringList sessions;
        for (const AutoDuzaSession& session : model.rules.sessions)
            sessions.append(QStringLiteral("%1 %2–%3").arg(session.id, duzaClockText(session.from), duzaClockText(session.to)));
        emit logLine(QStringLiteral("Duza armed — paper, %1 contract: %2.")
                         .arg(QString::number(model.rules.qty), sessions.join(QStringLiteral(", "))));
        emit speak(QStringLiteral("I've got your levels. I'll call the crosses."));
    } else {
        for (AutoDuzaDay& day : model.days) {
            for (DuzaLevelState& s : day.levelStates) {
                if (!s.resting)
                    continue;
                if (s.orderId != 0 && engine)
                    engine->cancelOrder(static_cast<uint64_t>(s.orderId));
                // Cleared in the same call as the cancel. The book change that the cancel signals
                // is handled later from the queue, and by then the level no longer counts as
                // resting, so it is not marked as cancelled outside the duza.
                s.resting = false;
                s.orderId = 0;
            }
        }
        emit logLine(QStringLiteral("Duza disarmed — resting orders cancelled; an open trade keeps its bracket."));
    }
    noteChange();
}

// Refuses while a trade is open, which an exitAt of 0 marks. Level states and exit orders refer to
// trades by index, so clearing the list under an open trade would leave those indexes pointing at
// nothing.
bool AutoDuza::resetRecord()
{
    for (int i = model.trades.size() - 1; i >= 0; --i) {
        if (model.trades.at(i).exitAt == 0) {
            emit logLine(QStringLiteral("The record is not reset while a trade is open."));
            return false;
        }
    }
    const int n = model.trades.size();
    model.trades.clear();
    // Raised for this one save and lowered straight after, so no later save runs with it.
    allowEmptyRecordWrite = true;
    saveState();
    allowEmptyRecordWrite = false;
    exportPending = true;
    // Written at once, without waiting for the spacing that the clock tick keeps between exports.
    writeExport();
    emit logLine(QStringLiteral("Record reset: %1 trade(s) cleared; the count starts again from here.").arg(n));
    emit changed();
    return true;
}

// Saves the state now but just marks the export as due; a later clock tick writes it. With
// tellWindow false, changed() is not emitted.
void AutoDuza::noteChange(bool tellWindow)
{
    saveState();
    exportPending = true;
    if (tellWindow)
        emit changed();
}

// Brings the model up to the present minute even when no prints arrive, so cutoffs and session
// ends do not depend on the market moving. Past days are closed before the current minute is
// handled.
void AutoDuza::onClockTick()
{
    const int64_t now = depthClockMs();
    const DuzaEasternDay t = duzaEasternDay(now);
    if (model.armed)
        refreshSessionLevels(t.minute, now);

    QList<DuzaAction> actions = model.closePastDays(t.minute, t.date, t.weekday);
    actions += model.onMinute(t.minute);
    if (!actions.isEmpty()) {
        // The log line is worded from the first action's session, while executeActions below
        // carries out the whole list.
        const int w = actions.first().sessionIndex;
        const QString id = duzaSessionAt(model.rules.sessions, w).id;
        if (w >= 0 && w < model.days.size() && model.days.at(w).closed) {
            const bool flattened = std::any_of(actions.cbegin(), actions.cend(),
                                               [](const DuzaAction& a) { return a.kind == DuzaAction::Flatten; });
            emit logLine(QStringLiteral("%1 — the %2 session is done: resting orders cancelled%3.")
                             .arg(duzaClockText(t.minute), id,
                                  flattened ? QStringLiteral(", the open trade flattened") : QString()));
        } else {
            emit logLine(QStringLiteral("%1 — %2 cutoff: %3 resting entr%4 pulled, no new entries today.")
                             .arg(duzaClockText(t.minute), id, QString::number(actions.size()),
                                  actions.size() == 1 ? QStringLiteral("y") : QStringLiteral("ies")));
        }
        executeActions(actions);
        noteChange();
    }

    // A digest of what the export shows for each level, so that a change made without noteChange,
    // such as a new touch, still marks it as due. A level with key K, touched twice and resting,
    // adds "K|2|a;".
    QString fingerprint;
    for (const AutoDuzaDay& day : model.days) {
        for (const DuzaLevelState& s : day.levelStates) {
            const QString code = s.inTrade   ? QStringLiteral("t")
                                 : s.resting ? QStringLiteral("a")
                                 : s.done    ? QStringLiteral("d")
                                             : s.why;
            fingerprint += s.level.key + u'|' + QString::number(s.touches) + u'|' + code + u';';
        }
    }
    if (fingerprint != levelFingerprint) {
        levelFingerprint = fingerprint;
        exportPending = true;
    }
    // Too soon after the last export, the flag simply stays set and a later tick tries again.
    if (exportPending && now - lastExportMs >= kExportSpacingMs)
        writeExport();
}

bool AutoDuza::symbolMatches(const QString& symbol) const
{
    // A dated contract of the root, never a longer root (MES) or a bare prefix.
    const QString s = symbol.trimmed().toUpper();
    const QString& root = model.rules.symbol;
    if (s == root)
        return true;
    // The length test allows two characters after the root. For a root of ES, ESZ5 has four and
    // goes on to symbolsMatch, while a five-character name is turned down before it.
    return s.size() <= root.size() + 2 && symbolsMatch(root, s);
}

void AutoDuza::onPrint(const TradeTick& print, double x)
{
    // Written as !(x > 0.0) beside the finite test, so NaN, infinity, zero and negative prices are
    // all dropped before they reach the model.
    if (!model.armed || !engine || !std::isfinite(x) || !(x > 0.0) || !symbolMatches(print.symbol))
        return;
    const int64_t now = depthClockMs();
    const DuzaEasternDay t = duzaEasternDay(now);
    const int g = activeSession(model.rules, t.minute);
    const bool haveDay = g >= 0 && g < model.days.size();
    // Taken before onPrice, which may add levels or finish the opening range; the difference
    // afterwards tells what this print brought.
    const int statesBefore = haveDay ? model.days.at(g).levelStates.size() : 0;
    const bool orDoneBefore = haveDay && model.days.at(g).orDone;

    const QList<DuzaAction> actions = model.onPrice(x, t.minute);

    if (haveDay) {
        const AutoDuzaDay& day = model.days.at(g);
        const QString id = model.rules.sessions.at(g).id;
        // True just on the print that finishes the opening range, so the late-start message is not
        // repeated. The minute may run past midnight, hence the modulo: 1500 becomes 60, or one
        // o'clock.
        if (!orDoneBefore && day.orDone && day.lateStart)
            emit logLine(QStringLiteral("%1 — the duza saw its first %2 print at %3, after the opening half hour began: "
                                        "no opening-range levels this session, those legs sit out.")
                             .arg(duzaClockText(t.minute), id, duzaClockText(day.firstMinute % 1440)));
        // New levels are appended, so those from the old count onward are the ones to report.
        if (day.levelStates.size() > statesBefore) {
            QStringList added;
            for (int i = statesBefore; i < day.levelStates.size(); ++i)
                added.append(day.levelStates.at(i).level.label + u' ' + duzaPrice(day.levelStates.at(i).level.price));
            emit logLine(QStringLiteral("%1 levels in: %2.").arg(id, added.join(QStringLiteral(" · "))));
            noteChange();
        }
    }
    if (!actions.isEmpty()) {
        executeActions(actions);
        noteChange();
    }
}

// Carries out the model's actions in order and reports the fate of each placement back, so that
// the model's levels agree with the engine's book.
void AutoDuza::executeActions(const QList<DuzaAction>& actions)
{
    if (!engine)
        return;
    const AutoDuzaRules& rules = model.rules;
    for (const DuzaAction& a : actions) {
        // Checked again before each action, because the engine emits signals during its calls and
        // a slot may have detached it.
        if (!engine)
            return;
        switch (a.kind) {
        case DuzaAction::Cancel:
            engine->cancelOrder(static_cast<uint64_t>(a.orderId));
            break;
        case DuzaAction::Flatten:
            flattenOwnPosition();
            break;
        case DuzaAction::Place: {
            // No gate is no order: the lockout and the caps must have had their say.
            if (!entryGate || !entryGate(rules.symbol, a.buy, a.qty)) {
                // The model has to hear of the refusal, since it asked for this order and would
                // otherwise get no answer for the level.
                model.onOrderRefused(a.sessionIndex, a.stateIndex, QString::fromLatin1(kGatesRefusedWhy));
                emit logLine(QStringLiteral("The risk gates refused a %1 at %2.")
                                 .arg(a.buy ? QStringLiteral("buy") : QStringLiteral("sell"), duzaPrice(a.entryPx)));
                break;
            }
            const uint64_t id = engine->placeTicketOrder(rules.symbol, a.buy, a.qty, a.entryPx, false, false, a.targetPx,
                                                         a.stopPx, rules.tick);
            // Passed on even when it is 0, the engine's sign of a refusal, so the model learns of
            // both outcomes in one call.
            model.onOrderResult(a.sessionIndex, a.stateIndex, static_cast<int64_t>(id));
            QString label;
            // The indexes are checked because the label serves the log line alone; if the level
            // cannot be found, the label stays empty.
            if (a.sessionIndex >= 0 && a.sessionIndex < model.days.size()) {
                const AutoDuzaDay& day = model.days.at(a.sessionIndex);
                if (a.stateIndex >= 0 && a.stateIndex < day.levelStates.size())
                    label = day.levelStates.at(a.stateIndex).level.label;
            }
            const QString side = a.buy ? QStringLiteral("buy") : QStringLiteral("sell");
            if (id == 0)
                emit logLine(QStringLiteral("The paper engine refused a %1 at %2.").arg(side, duzaPrice(a.entryPx)));
            else
                emit logLine(QStringLiteral("Resting: %1 %2 %3 at %4, in front of %5 · target %6 · stop %7.")
                                 .arg(side, QString::number(a.qty), rules.symbol, duzaPrice(a.entryPx), label,
                                      duzaPrice(a.targetPx), duzaPrice(a.stopPx)));
            break;
        }
        }
    }
}

// Open trades and trades of exactly zero points count on neither side, so wins and losses may add
// up to less than the day's trades.
void AutoDuza::dayWinsLosses(const QString& date, int* wins, int* losses) const
{
    *wins = *losses = 0;
    for (const DuzaTrade& t : model.trades) {
        if (t.date != date || t.exitAt == 0)
            continue;
        if (t.pts > 0.0)
            ++*wins;
        else if (t.pts < 0.0)
            ++*losses;
    }
}

// Sorts a fill by the id of its order: a known exit closes its trade, an entry the model
// recognises opens one, and the rest is ignored as the user's.
void AutoDuza::onPaperFill(const QString& symbol, bool /*buy*/, int qty, double price, const QString& kind,
                           bool wasBracketChild, const QString& fillKey)
{
    if (!engine || !symbolMatches(symbol))
        return;
    // The bracket of an entry told at once is armed right after the entry's fill, before any other.
    bracketAwaitedFor = -1;
    bracketAwaitedEntry = 0;
    const int64_t now = depthClockMs();
    // By the id of the order that filled: an order of the user's on the same side is never
    // taken for one of the duza's, even in the turn its own left the book unfilled.
    const uint64_t filledId = engine->fillingOrderId();
    if (filledId == 0)
        return;
    if (const auto exit = exitOrders.constFind(filledId); exit != exitOrders.cend()) {
        // An exit that is not a bracket child is the duza's own flatten order. Among the children,
        // the limit is the target and the other kind is the stop.
        const QString result = !exit->child                   ? QStringLiteral("flat")
                               : exit->kind == kPaperLimitKind ? QStringLiteral("target")
                                                               : QStringLiteral("stop");
        // The entry behind exit is removed inside this call, so exit must not be read after it.
        closeOwnTrade(exit->tradeIndex, price, now, result, fillKey);
        return;
    }
    // A bracket child that is not among the known exits belongs to someone else's trade, and the
    // duza enters with limit orders only.
    if (wasBracketChild || kind != kPaperLimitKind)
        return;
    const int trade = model.onEntryFilled(int64_t(filledId), qty, price, now);
    if (trade < 0)
        return;
    // The bracket can be armed before its entry's fill is told. If so, its orders were kept under
    // the entry's id and are now tied to the trade; if not, the awaited pair lets
    // onPaperBracketArmed tie them when it runs.
    if (const auto armed = bracketsOfUntoldEntries.constFind(filledId); armed != bracketsOfUntoldEntries.cend()) {
        for (const auto& [id, exitKind] : *armed)
            exitOrders.insert(id, OwnExit{trade, true, exitKind});
        bracketsOfUntoldEntries.erase(armed);
    } else {
        bracketAwaitedEntry = filledId;
        bracketAwaitedFor = trade;
    }
    announceEntry(trade);
    noteChange();
}

// Logs and speaks the new trade with its target and stop. The level is found through its trade
// index, since the trade does not hold the leg that sets those prices. Without a match, a default
// leg is used and the stop reads as 0.
void AutoDuza::announceEntry(int tradeIndex)
{
    const DuzaTrade& t = model.trades.at(tradeIndex);
    const AutoDuzaRules& rules = model.rules;
    const AutoDuzaDay* day = nullptr;
    const DuzaLevelState* state = nullptr;
    for (const AutoDuzaDay& d : model.days) {
        for (const DuzaLevelState& s : d.levelStates) {
            if (s.inTrade && s.tradeIndex == tradeIndex) {
                day = &d;
                state = &s;
            }
        }
    }
    const AutoDuzaLeg leg = state ? model.legOf(*day, *state) : AutoDuzaLeg();
    const double target = model.targetPriceOf(t, leg);
    const double stop = state ? duzaStopPrice(state->level, leg, rules.tick, duzaRangeWidth(*day)) : 0.0;
    emit logLine(QStringLiteral("Filled: %1 %2 %3 at %4, %5 · target %6 · stop %7.")
                     .arg(t.isLong ? QStringLiteral("long") : QStringLiteral("short"), QString::number(t.qty),
                          rules.symbol, duzaPrice(t.entryPx), t.label, duzaPrice(target), duzaPrice(stop)));
    emit speak(QStringLiteral("Target — %1. Stop — %2.")
                   .arg(spokenPrice(target, rules.tick), spokenPrice(stop, rules.tick)));
}

// Ends a trade in the model and queues the news of it. It is reached from an exit's fill and from
// a flatten that finds nothing left to close.
void AutoDuza::closeOwnTrade(int tradeIndex, double price, int64_t atMs, const QString& result,
                             const QString& exitFillKey)
{
    // All exits of the trade go at once, so the other half of the bracket cannot close it a second
    // time.
    exitOrders.removeIf([tradeIndex](const auto& entry) { return entry.value().tradeIndex == tradeIndex; });
    if (!model.onExitFilled(tradeIndex, price, atMs, result))
        return;
    // A copy, because the lambda below runs later, when the list of trades may have changed.
    const DuzaTrade t = model.trades.at(tradeIndex);
    int wins = 0;
    int losses = 0;
    dayWinsLosses(t.date, &wins, &losses);
    const QString word = t.result == QLatin1String("target") ? QStringLiteral("Target")
                         : t.result == QLatin1String("stop") ? QStringLiteral("Stopped")
                                                             : QStringLiteral("Flat");
    // Composed now, so the day's points and counts are those at this close even if another trade
    // ends before the line is told.
    const QString line = QStringLiteral("%1 at %2: %3 pts (%4) · today %5 pts, %6W %7L.")
                             .arg(word, duzaPrice(t.exitPx), duzaPointsText(t.pts), duzaDollarsText(t.usd),
                                  duzaPointsText(model.dayPoints(t.date)), QString::number(wins),
                                  QString::number(losses));
    // Comes before the append, so that the newest key in tradesInWrite can be that of the save
    // holding this close.
    noteChange();
    // Told once the state holding the close is on disk; a held save is told by the next that lands.
    untoldCloses.append({tradesInWrite.isEmpty() ? 0 : tradesInWrite.lastKey(), [this, line, t, exitFillKey] {
                             emit logLine(line);
                             emit tradeClosed(t, exitFillKey);
                         }});
}

// Records which orders are the target and stop of the duza's own entry, whether the entry's fill
// has been told already or is still to come.
void AutoDuza::onPaperBracketArmed(const QString& symbol)
{
    if (!engine || !symbolMatches(symbol))
        return;
    const uint64_t entry = engine->armingOrderId();
    const bool entryTold = entry != 0 && entry == bracketAwaitedEntry && bracketAwaitedFor >= 0;
    // A bracket armed by any other order is the user's.
    if (!entryTold && (entry == 0 || !restsAsOwnEntry(model, entry)))
        return;
    // Group ids only grow: the bracket just armed is the book's newest.
    const QList<PaperOrder> book = engine->ordersFor(symbol);
    // Finds the highest group among the bracket children, then takes that group's orders: with
    // groups 7, 7, 9 and 9, the two in group 9 are the new bracket.
    uint64_t newest = 0;
    for (const PaperOrder& order : book)
        newest = order.child ? std::max(newest, order.groupId) : newest;
    QList<std::pair<uint64_t, QString>> bracket;
    for (const PaperOrder& order : book) {
        if (order.child && order.groupId == newest)
            bracket.append({order.id, order.kind});
    }
    if (!entryTold) {
        // The entry's fill is told once the book holding it is on disk.
        bracketsOfUntoldEntries.insert(entry, bracket);
        return;
    }
    // Read and cleared in one step, so that a second bracket cannot be tied to the same trade.
    const int trade = std::exchange(bracketAwaitedFor, -1);
    bracketAwaitedEntry = 0;
    for (const auto& [id, kind] : std::as_const(bracket))
        exitOrders.insert(id, OwnExit{trade, true, kind});
    // Saves without noteChange, so neither changed() nor an export follows from learning the order
    // ids.
    saveState();
}

void AutoDuza::queueForgetGoneOrders()
{
    // After the whole change: a fill in it still finds its own order missing from the book.
    if (std::exchange(forgetQueued, true))
        return;
    // Runs from the event loop. The flag set above merges the many book changes of one turn into a
    // single pass.
    QMetaObject::invokeMethod(this, &AutoDuza::forgetOrdersGoneFromTheBook, Qt::QueuedConnection);
}

// Drops what the duza remembers about orders that left the book without a fill, and releases the
// levels that were waiting on them.
void AutoDuza::forgetOrdersGoneFromTheBook()
{
    // Lowered first, so a book change caused during this pass can queue another one.
    forgetQueued = false;
    bracketAwaitedFor = -1;
    bracketAwaitedEntry = 0;
    if (!engine)
        return;
    const QList<PaperOrder> book = engine->ordersFor(model.rules.symbol);
    const PaperZorevavEngine& paper = *engine;
    // An order missing from the book may have filled with the news still to come. Forgetting it
    // then would leave its fill unrecognised, so hasUntoldFill keeps it.
    const auto gone = [&book, &paper](int64_t id) {
        return std::none_of(book.cbegin(), book.cend(), [id](const PaperOrder& o) { return int64_t(o.id) == id; })
               && !paper.hasUntoldFill(uint64_t(id));
    };
    bracketsOfUntoldEntries.removeIf([&gone](const auto& entry) { return gone(int64_t(entry.key())); });
    bool changedAny = exitOrders.removeIf([&gone](const auto& entry) { return gone(int64_t(entry.key())); }) > 0;
    // Walks by index because onOrderRefused takes the day's and the level's positions, not the
    // state itself.
    for (int d = 0; d < model.days.size(); ++d) {
        for (int j = 0; j < model.days.at(d).levelStates.size(); ++j) {
            const DuzaLevelState& s = model.days.at(d).levelStates.at(j);
            if (!s.resting || s.orderId == 0 || !gone(s.orderId))
                continue;
            model.onOrderRefused(d, j, QString::fromLatin1(kCancelledOutsideWhy));
            changedAny = true;
        }
    }
    if (changedAny)
        noteChange();
}

// Closes the open trade at market after removing its target and stop, so that neither can fill as
// well and turn the position around.
void AutoDuza::flattenOwnPosition()
{
    const int index = model.openTradeIndex();
    if (!engine || index < 0)
        return;
    const AutoDuzaRules& rules = model.rules;
    // The cancels and the close land in one document: a kill never restores the position
    // without its stop and target.
    const PaperZorevavEngine::SaveBatch batch(*engine);
    for (auto it = exitOrders.begin(); it != exitOrders.end();) {
        if (it->tradeIndex != index) {
            ++it;
            continue;
        }
        engine->cancelOrder(it.key());
        // Erasing returns the next iterator; advancing the old one after the erase would be
        // invalid.
        it = exitOrders.erase(it);
    }
    const DuzaTrade t = model.trades.at(index);
    const PaperPosition position = engine->positionFor(rules.symbol.toUpper());
    // Closes no more than the trade's own share of the position. A long trade of 2 in a position
    // of 5 gives 2; a short trade of 2 in a position of -1 gives 1; a position on the other side
    // gives 0.
    const int held = std::clamp(t.isLong ? position.qty : -position.qty, 0, t.qty);
    if (held == 0) {
        // The book no longer holds the trade on its side: it ended outside the duza.
        closeOwnTrade(index, position.last > 0.0 ? position.last : t.entryPx, depthClockMs(), QStringLiteral("flat"));
        return;
    }
    // Known as its own before it is placed: a close that fills at once may be told inside
    // the call, or only once the book holding it is on disk.
    const uint64_t id = engine->nextOrderId();
    exitOrders.insert(id, OwnExit{index, false, kPaperMarketKind});
    const uint64_t resting =
        engine->placeTicketOrder(rules.symbol, !t.isLong, held, 0.0, true, false, 0.0, 0.0, rules.tick);
    // A return of 0 alone does not prove a refusal, since an order that fills at once leaves
    // nothing resting. If nextOrderId has moved on, the id was used and the exit must stay known
    // until its fill is told.
    if (resting == 0 && engine && engine->nextOrderId() == id)
        exitOrders.remove(id);  // refused: no order took the id
}

QString AutoDuza::statusLine() const
{
    return statusLineIn(false);
}

QString AutoDuza::shownStatusLine() const
{
    return statusLineIn(true);
}

// Builds the line for both callers. Each template is translated before its numbers are filled in,
// so the translation lookup sees the fixed text.
QString AutoDuza::statusLineIn(bool shown) const
{
    const auto phrase = [shown](const QString& english) { return shown ? translate(english) : english; };
    if (!model.armed)
        return phrase(QStringLiteral("SIM · disarmed"));
    const DuzaEasternDay t = duzaEasternDay(depthClockMs());
    const int g = activeSession(model.rules, t.minute);
    if (g != -1 && g < model.days.size()) {
        // The day's stored date must equal the session's key for this moment, or the line would
        // show figures left over from an earlier day.
        const QString key = duzaDateKey(model.rules.sessions.at(g), t.minute, t.date, t.weekday).first;
        const AutoDuzaDay& day = model.days.at(g);
        if (!day.date.isEmpty() && day.date == key) {
            const QString id = model.rules.sessions.at(g).id;
            const double points = model.dayPoints(key);
            int wins = 0;
            int losses = 0;
            dayWinsLosses(key, &wins, &losses);
            QString regime = day.regime;
            // The day's own regime comes first; the live source is asked only when that is empty
            // and a source is set.
            if (regime.isEmpty() && levelsSource)
                regime = levelsSource(model.rules.symbol).regime;
            QString line = regime.isEmpty()
                               ? phrase(QStringLiteral("SIM · armed · %1 · today %2 pts · %3W %4L"))
                                     .arg(id, duzaPointsText(points), QString::number(wins), QString::number(losses))
                               : phrase(QStringLiteral("SIM · armed · %1 · %2 gamma · today %3 pts · %4W %5L"))
                                     .arg(id, regime, duzaPointsText(points), QString::number(wins),
                                          QString::number(losses));
            if (model.openTradeIndex() != -1)
                line += QStringLiteral(" · ") + phrase(QStringLiteral("in a trade"));
            return line;
        }
    }
    int best = -1;
    int bestWait = 0;
    for (int i = 0; i < model.rules.sessions.size(); ++i) {
        const int from = model.rules.sessions.at(i).from;
        // Minutes until the session next opens, wrapping past midnight. At minute 600, an opening
        // at 930 is 330 away, one at 570 is 1410 away, and one at 600 counts as tomorrow's, 1440
        // away. On a tie the earlier session in the list wins.
        const int wait = t.minute < from ? from - t.minute : from - t.minute + 1440;
        if (best == -1 || wait < bestWait) {
            best = i;
            bestWait = wait;
        }
    }
    // Reached when the rules hold no session at all; the opening time is then left blank.
    if (best == -1)
        return phrase(QStringLiteral("SIM · armed · %1 opens at %2 ET")).arg(phrase(QStringLiteral("the duza")), QString());
    const AutoDuzaSession& next = model.rules.sessions.at(best);
    return phrase(QStringLiteral("SIM · armed · %1 opens at %2 ET")).arg(next.id, duzaClockText(next.from));
}

} // namespace veltrane
