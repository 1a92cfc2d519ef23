/*
 * Moves paper orders and checks what the engine's book shows afterwards. Three groups run in turn,
 * one on a resting limit order and two on the legs of a filled bracket, and each builds its own
 * engine so that no orders carry over. Moves go through the callable passed in, while results are
 * read back from the engine, so a callable that reports success but moves nothing is caught. One
 * reporter gathers the outcomes, and its failure count decides the verdict.
 */
#include "selftest/ModifySelfTest.h"

#include "paper/PaperZorevavEngine.h"
#include "selftest/CheckReporter.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace veltrane {

// Named, so the unity build keeps these helpers apart from other modes' ones.
namespace modifymode {
namespace {

constexpr double kTick = 0.25;
const QString kEs = QStringLiteral("ES");

// Hands back a copy, because callers pass the temporary list from ordersFor, which is gone once
// the calling statement ends.
std::optional<PaperOrder> orderWithId(const QList<PaperOrder>& orders, uint64_t id)
{
    for (const PaperOrder& order : orders) {
        if (order.id == id)
            return order;
    }
    return std::nullopt;
}

// A market buy of 1 with a stop 8 and a target 4 ticks away, filled by a print at 7500.
std::unique_ptr<PaperZorevavEngine> filledBracket()
{
    auto engine = std::make_unique<PaperZorevavEngine>();
    // Target ticks come before stop ticks: 4 * 0.25 puts the target 1.0 above the fill, at 7501,
    // and 8 * 0.25 puts the stop 2.0 below it, at 7498.
    engine->placeOrder(kEs, true, 1, 0.0, true, 4, 8, kTick, 0);
    engine->onReplayTrade(kEs, 7500.0, 0.0, false);
    return engine;
}

void restingLimit(CheckReporter& modifyCheck, const OrderModify& modifyOrder)
{
    PaperZorevavEngine engine;
    const uint64_t id = engine.placeOrder(kEs, true, 1, 7500.0, false, 0, 0, kTick, 0);
    modifyCheck.check(id != 0, QStringLiteral("submit-rests"));
    modifyCheck.check(modifyOrder(engine, id, 7495.0), QStringLiteral("modify-returns-true"));
    QList<PaperOrder> orders = engine.ordersFor(kEs);
    modifyCheck.check(orders.size() == 1 && orders[0].id == id, QStringLiteral("id-preserved"));
    modifyCheck.check(orders.size() == 1 && nearlyEqual(orders[0].price, 7495.0), QStringLiteral("price-moved"));
    // 7490.13 / 0.25 is 29960.52, so the nearest tick is 29961 * 0.25 = 7490.25.
    modifyCheck.check(modifyOrder(engine, id, 7490.13), QStringLiteral("modify-offgrid"));
    orders = engine.ordersFor(kEs);
    modifyCheck.check(orders.size() == 1 && nearlyEqual(orders[0].price, 7490.25), QStringLiteral("snapped-to-tick"));
    modifyCheck.check(!modifyOrder(engine, id, 0.0), QStringLiteral("reject-nonpositive"));
    modifyCheck.check(!modifyOrder(engine, id + 9999, 7490.25), QStringLiteral("reject-unknown-id"));
    // Asks for the price the off-grid move snapped to, so it has to follow that move to be a
    // request that changes nothing.
    modifyCheck.check(!modifyOrder(engine, id, 7490.25), QStringLiteral("reject-noop"));
}

void bracketChild(CheckReporter& modifyCheck, const OrderModify& modifyOrder)
{
    const auto engine = filledBracket();
    const QList<PaperOrder> orders = engine->ordersFor(kEs);
    modifyCheck.check(orders.size() >= 2, QStringLiteral("bracket-spawned"));
    // With an empty book, id and group stay 0 and the && below stops before orders[0], so the case
    // fails its checks without indexing an empty list.
    const bool haveChild = !orders.isEmpty();
    const uint64_t id = haveChild ? orders[0].id : 0;
    const uint64_t group = haveChild ? orders[0].groupId : 0;
    modifyCheck.check(group != 0, QStringLiteral("child-has-group"));
    modifyCheck.check(haveChild && modifyOrder(*engine, id, orders[0].price + 0.25), QStringLiteral("child-modifies"));
    const std::optional<PaperOrder> moved = orderWithId(engine->ordersFor(kEs), id);
    modifyCheck.check(haveChild && moved && moved->groupId == group, QStringLiteral("group-preserved"));
}

void stopThroughEntry(CheckReporter& modifyCheck, const OrderModify& modifyOrder)
{
    const auto engine = filledBracket();
    const double entry = engine->positionFor(kEs).avg;
    modifyCheck.check(entry > 0.0, QStringLiteral("through-entry-has-position"));
    const PaperOrder* stop = nullptr;
    const QList<PaperOrder> orders = engine->ordersFor(kEs);
    for (const PaperOrder& order : orders) {
        if (order.kind == QLatin1String("STP")) {
            stop = &order;
            break;
        }
    }
    modifyCheck.check(stop && stop->price < entry, QStringLiteral("stop-starts-below-entry"));
    const uint64_t id = stop ? stop->id : 0;
    // Takes the stop from 7498 to 7503. No print follows, so the lookup below finds the order
    // still resting and not triggered.
    modifyCheck.check(stop && modifyOrder(*engine, id, entry + 3.0), QStringLiteral("through-entry-accepted"));
    const std::optional<PaperOrder> moved = orderWithId(engine->ordersFor(kEs), id);
    modifyCheck.check(stop && moved && nearlyEqual(moved->price, entry + 3.0) && moved->price > entry,
                      QStringLiteral("stop-rests-above-entry"));
}

} // namespace
} // namespace modifymode

int modifySelfTest(std::FILE* out)
{
    // std::function calls a member pointer with its first argument as the object, which is why the
    // engine leads OrderModify's parameters.
    return modifySelfTest(&PaperZorevavEngine::modifyOrder, out);
}

int modifySelfTest(const OrderModify& modifyOrder, std::FILE* out)
{
    using namespace modifymode;
    CheckReporter modifyCheck(QStringLiteral("modify"), out);
    restingLimit(modifyCheck, modifyOrder);
    bracketChild(modifyCheck, modifyOrder);
    stopThroughEntry(modifyCheck, modifyOrder);
    const int failures = modifyCheck.failures();
    std::fprintf(out, "VELTRANE_MODIFYTEST: %s (%d failure(s))\n", failures == 0 ? "PASS" : "FAIL", failures);
    std::fflush(out);
    return failures == 0 ? 0 : 1;
}

} // namespace veltrane
