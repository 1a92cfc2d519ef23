/*
 * Puts a drill's simulated orders through the evaluation run's check before they reach the paper
 * engine, and finds or requests the journal tags that label the drill. An order's path is
 * validation, a count of the contracts already working, the run's verdict, then a cue and the
 * placement. Nothing is stored here: the paper engine, run, tag store and id list all belong to
 * the caller, who passes them in on each call.
 */
#include "replay/SimOrders.h"

#include "audio/SoundEngine.h"
#include "journal/TradeStore.h"
#include "paper/PaperZorevavEngine.h"
#include "replay/EvalRun.h"
#include "settings/DisplayZone.h"

#include <QDateTime>

#include <algorithm>

namespace veltrane {

namespace {

// Context group, a colour of their own and no score: drill tags never grade a trade.
constexpr int32_t kSimTagKind = 3;
constexpr int32_t kSimTagColour = 10;
constexpr int32_t kSimTagScore = 0;

} // namespace

SimWorkingContracts simWorkingContracts(const PaperZorevavEngine& paper, const QString& symbol)
{
    SimWorkingContracts working;
    // Bracket children are skipped so that protection is not counted as new exposure: a working
    // buy of 2 with two child sells of 2 gives buys 2, sells 0.
    for (const PaperOrder& order : paper.ordersFor(symbol)) {
        if (order.child)
            continue;
        (order.buy ? working.buys : working.sells) += order.qty;
    }
    return working;
}

SimOrderOutcome routeSimOrder(PaperZorevavEngine* paper, const EvalRun* run, const SimOrderRequest& request,
                              QString* evalRefusal)
{
    if (!paper || request.symbol.isEmpty() || request.qty < 1)
        return SimOrderOutcome::Ignored;
    if (run) {
        // Counted before placement, so the totals exclude the order being asked about; its side
        // and quantity go to the run separately.
        const SimWorkingContracts working = simWorkingContracts(*paper, request.symbol);
        QString reason;
        if (!run->allowsOrder(request.buy, request.qty, working.buys, working.sells, &reason)) {
            if (evalRefusal)
                *evalRefusal = reason;
            SoundEngine::instance().play(SoundEvent::order_reject);
            return SimOrderOutcome::Refused;
        }
        if (evalRefusal)
            evalRefusal->clear();
    }
    SoundEngine::instance().play(SoundEvent::order_submit);
    paper->placeOrder(request.symbol, request.buy, request.qty, request.limitPrice, request.market, request.tpTicks,
                      request.slTicks, request.tick, std::clamp(request.bracketMode, 0, 2));
    return SimOrderOutcome::Placed;
}

// The drill's start as the desk shows its times: in the display zone, the attempt's named.
QString simDrillTagName(qint64 fromMs)
{
    const QDateTime start = toDisplayTime(QDateTime::fromMSecsSinceEpoch(fromMs, Qt::UTC));
    return QStringLiteral("SIM %1").arg(start.toString(QStringLiteral("yyyy-MM-dd")));
}

QString simAttemptTagName(qint64 fromMs, int attempt)
{
    const QDateTime start = toDisplayTime(QDateTime::fromMSecsSinceEpoch(fromMs, Qt::UTC));
    return QStringLiteral("SIM %1 %2 #%3")
        .arg(start.toString(QStringLiteral("yyyy-MM-dd HH:mm")), displayZoneLabel(fromMs / 1000),
             QString::number(attempt));
}

// When the tag already exists, `done` runs inside this call and `receiver` is not consulted, so
// the caller's state must be ready beforehand.
void requestSimTag(TradeStore& store, const QString& name, QObject* receiver, std::function<void(int32_t)> done)
{
    const QList<JournalTag>& tags = store.tags();
    const auto found = std::find_if(tags.begin(), tags.end(), [&name](const JournalTag& tag) { return tag.name == name; });
    if (found != tags.end()) {
        done(found->id);
        return;
    }
    store.requestTag(name, kSimTagKind, kSimTagColour, kSimTagScore, receiver, std::move(done));
}

// Attempts count from 1 and lower numbers are ignored. An empty list with attempt 3 and tag 7
// becomes 0, 0, 7; a failed tag is stored as 0.
void noteAttemptTag(QList<int32_t>& ids, int attempt, int32_t tagId)
{
    if (attempt < 1)
        return;
    while (ids.size() < attempt)
        ids.append(0);
    ids[attempt - 1] = tagId > 0 ? tagId : 0;
}

} // namespace veltrane
