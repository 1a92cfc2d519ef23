// The trading modes on owners that are not the ones they were worked out for: each check
// that reads the broken owner fails with its own line, and the failures are the mode's
// exit status and its summary's count.
#include "selftest/AutoDeskSelfTest.h"
#include "selftest/BrokerGateSelfTest.h"
#include "selftest/DomFollowSelfTest.h"
#include "selftest/DomHonestySelfTest.h"
#include "selftest/FlattenSelfTest.h"
#include "selftest/KeyboardTradeSelfTest.h"
#include "selftest/ModifySelfTest.h"
#include "selftest/RiskLockSelfTest.h"
#include "selftest/TradeBusSelfTest.h"
#include "selftest/TradeMarkSelfTest.h"

#include "dom/DomV2Window.h"
#include "journal/TradeExcursions.h"
#include "marketdata/Symbols.h"
#include "marketdata/TradeBus.h"
#include "paper/AutoDuzaRules.h"
#include "paper/PaperZorevavEngine.h"
#include "shell/OrderRoute.h"
#include "shell/PositionBook.h"

#include "CapturedStream.h"
#include "ModeSandboxGuard.h"
#include "PaintRecording.h"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

// A mode's run on a broken owner: the named check among its failed ones, and a summary
// that counts every failed line of the mode's tag. Returns that count.
int failedChecks(const QByteArray& text, const char* failure, const QString& summaryForm)
{
    const QByteArray line(failure);
    const QByteArray failedPrefix = line.left(line.indexOf(": FAIL ") + 7);
    const int failed = int(text.count(failedPrefix));
    EXPECT_GT(failed, 0) << text.toStdString();
    EXPECT_TRUE(text.contains(line)) << text.toStdString();
    EXPECT_TRUE(text.endsWith(summaryForm.arg(failed).toUtf8())) << text.toStdString();
    return failed;
}

TEST(TradingModeOwnersTest, AnExcursionConversionThatFakesOrMisplacesABandFailsTradeMark)
{
    testing_support::panelTestApp();
    struct Case {
        const char* name;
        ExcursionPricing pricing;
        const char* failure;
    };
    const Case cases[] = {
        {"the point value left out",
         [](double entry, double mfe, double mae, double qty, double, bool isLong, double* mfePx, double* maePx) {
             return excursionPrices(entry, mfe, mae, qty, 1, isLong, mfePx, maePx);
         },
         "trademark: FAIL long: MFE 10pt above entry\n"},
        {"a short priced as a long",
         [](double entry, double mfe, double mae, double qty, double pv, bool, double* mfePx, double* maePx) {
             return excursionPrices(entry, mfe, mae, qty, pv, true, mfePx, maePx);
         },
         "trademark: FAIL short: MFE 10pt below entry\n"},
        {"a band made up when nothing was captured",
         [](double entry, double mfe, double mae, double qty, double pv, bool isLong, double* mfePx, double* maePx) {
             if (excursionPrices(entry, mfe, mae, qty, pv, isLong, mfePx, maePx))
                 return true;
             *mfePx = entry;
             *maePx = entry;
             return true;
         },
         "trademark: FAIL no-capture: returns false (no fake band)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CapturedStream out;
        const int failures = tradeMarkSelfTest(c.pricing, QStringLiteral("1"), out.file());
        EXPECT_EQ(failures, failedChecks(out.text(), c.failure, QStringLiteral("trademark: FAILED (%1 failure(s))\n")));
    }
}

TEST(TradingModeOwnersTest, ARouteRuleThatLetsARouteDoWhatItCannotFailsBrokerGate)
{
    using Route = OrderRoute;
    const ModeSandboxGuard guard;
    struct Case {
        const char* name;
        OrderRouteRule rule;
        const char* failure;
    };
    const Case cases[] = {
        {"FIX brackets",
         [](bool plantUp, bool identity, bool fix) {
             Route route = describeOrderRoute(plantUp, identity, fix);
             route.canBracket = route.canBracket || fix;
             return route;
         },
         "brokergate: FAIL FIX online: brackets OFF (NewOrderSingle carries no leg)\n"},
        {"the futures session routes entries",
         [](bool plantUp, bool identity, bool fix) {
             Route route = describeOrderRoute(plantUp, identity, fix);
             route.routesEntries = route.routesEntries || (plantUp && identity);
             return route;
         },
         "brokergate: FAIL futures session online: ticket does not route entries\n"},
        {"a session without identity taken as live",
         [](bool plantUp, bool, bool fix) { return describeOrderRoute(plantUp, plantUp, fix); },
         "brokergate: FAIL online without routing identity is not a live route\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CapturedStream out;
        const int failures = brokerGateSelfTest(testing_support::panelTestApp(), c.rule, QStringLiteral("1"), out.file());
        EXPECT_EQ(failures, failedChecks(out.text(), c.failure, QStringLiteral("brokergate: FAILED (%1 failure(s))\n")));
    }
}

TEST(TradingModeOwnersTest, ATradeDayThatRollsAtAnotherHourFailsRiskLock)
{
    const ModeSandboxGuard guard;
    struct Case {
        const char* name;
        TradeDateRule rule;
        const char* failure;
    };
    const Case cases[] = {
        {"rolls at midnight", [](const QDateTime& moment) { return moment.date(); },
         "risklock: FAIL trade day: 18:01 ET rolls to tomorrow\n"},
        {"rolls at 17:00", [](const QDateTime& moment) { return newYorkTradeDate(moment.addSecs(3600)); },
         "risklock: FAIL trade day: 17:59 ET stays today\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CapturedStream out;
        const int failures = riskLockSelfTest(testing_support::panelTestApp(), c.rule, QStringLiteral("1"), out.file());
        EXPECT_EQ(failures, failedChecks(out.text(), c.failure, QStringLiteral("risklock: FAILED (%1 failure(s))\n")));
    }
}

TEST(TradingModeOwnersTest, APublishThatLosesOrAltersAPrintFailsTradeBus)
{
    struct Case {
        const char* name;
        TradePublish publish;
        const char* failure;
    };
    const Case cases[] = {
        {"a refused print reported as taken",
         [](TradeBus& bus, QStringView symbol, double price, double size, bool isBuy, int64_t timeUs) {
             bus.publish(symbol, price, size, isBuy, timeUs);
             return true;
         },
         "tradebus: FAIL overflow-delivers-accepted-exactly\n"},
        {"the side turned",
         [](TradeBus& bus, QStringView symbol, double price, double size, bool isBuy, int64_t timeUs) {
             return bus.publish(symbol, price, size, !isBuy, timeUs);
         },
         "tradebus: FAIL payload-byte-exact\n"},
        {"every tenth print lost",
         [count = 0](TradeBus& bus, QStringView symbol, double price, double size, bool isBuy, int64_t timeUs) mutable {
             return ++count % 10 == 0 || bus.publish(symbol, price, size, isBuy, timeUs);
         },
         "tradebus: FAIL delivered==pushed\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CapturedStream out;
        const int failures = tradeBusSelfTest(c.publish, out.file());
        EXPECT_EQ(failures, failedChecks(out.text(), c.failure, QStringLiteral("tradebus: FAILED (%1 failure(s))\n")));
    }
}

// A move done as cancel and place again: the order the trader moved is gone.
bool replaceOrder(PaperZorevavEngine& engine, uint64_t id, double price)
{
    const QString es = QStringLiteral("ES");
    for (const PaperOrder& order : engine.ordersFor(es)) {
        if (order.id == id && engine.cancelOrder(id))
            return engine.placeOrder(es, order.buy, order.qty, price, false, 0, 0, order.tick, 0) != 0;
    }
    return false;
}

TEST(TradingModeOwnersTest, AMoveThatLosesTheOrderOrJudgesWrongFailsModify)
{
    struct Case {
        const char* name;
        OrderModify modify;
        const char* failure;
    };
    const Case cases[] = {
        {"cancel and place again", &replaceOrder, "modify: FAIL id-preserved\n"},
        {"every request answered as taken",
         [](PaperZorevavEngine& engine, uint64_t id, double price) {
             engine.modifyOrder(id, price);
             return true;
         },
         "modify: FAIL reject-noop\n"},
        {"a stop that may not move",
         [](PaperZorevavEngine& engine, uint64_t id, double price) {
             for (const PaperOrder& order : engine.ordersFor(QStringLiteral("ES"))) {
                 if (order.id == id && order.kind == QLatin1String("STP"))
                     return false;
             }
             return engine.modifyOrder(id, price);
         },
         "modify: FAIL through-entry-accepted\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CapturedStream out;
        const int status = modifySelfTest(c.modify, out.file());
        failedChecks(out.text(), c.failure, QStringLiteral("VELTRANE_MODIFYTEST: FAIL (%1 failure(s))\n"));
        EXPECT_EQ(status, 1) << "the mode's status says only that a check failed";
    }
}

TEST(TradingModeOwnersTest, ACloseThatLeavesExposureOrWaitsForAPrintFailsFlatten)
{
    struct Case {
        const char* name;
        FlattenActions closes;
        const char* failure;
    };
    const FlattenActions engine = engineFlattenActions();
    const Case cases[] = {
        {"orders cancelled, position kept",
         {[](PaperZorevavEngine& e, const QString& symbol, double) { e.cancelAllFor(symbol); }, engine.flattenAtLast},
         "flatten: FAIL book-flat-after-flatten\n"},
        {"the session-end close waits for a fresh print",
         {engine.flatten,
          [](PaperZorevavEngine& e, const QString& symbol, double tick) {
              e.flatten(symbol, tick);
              return true;
          }},
         "flatten: FAIL session-end-closes-at-a-stale-last-print\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CapturedStream out;
        const int failures = flattenSelfTest(c.closes, out.file());
        EXPECT_EQ(failures, failedChecks(out.text(), c.failure, QStringLiteral("flatten: FAILED (%1 failure(s))\n")));
    }
}

TEST(TradingModeOwnersTest, ALadderThatIgnoresItsScrollModeFailsDomFollow)
{
    testing_support::panelTestApp();
    struct Case {
        const char* name;
        bool autoFollow;
        bool keepCentered;
        const char* failure;
    };
    const Case cases[] = {
        {"always locked", false, false, "domfollow: FAIL CENTER pins price to centre "},
        {"always centred", true, true, "domfollow: FAIL LOCK freezes (price must leave) "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto stuck = [&c](bool, bool) { return followLadder(c.autoFollow, c.keepCentered); };
        const CapturedStream out;
        const int failures = domFollowSelfTest(stuck, QStringLiteral("1"), out.file());
        EXPECT_EQ(failures, failedChecks(out.text(), c.failure, QStringLiteral("domfollow: %1 failure(s)\n")));
    }
}

TEST(TradingModeOwnersTest, ALadderThatStartsArmedLockedOrElsewhereFailsKeyboardTrade)
{
    testing_support::panelTestApp();
    struct Case {
        const char* name;
        void (*spoil)(DomV2Window&);
        const char* failure;
    };
    const Case cases[] = {
        {"starts armed", [](DomV2Window& dom) { dom.toggleArmedFromChip(); }, "kbtrade: FAIL safe: buy-bid refused\n"},
        {"starts under the risk lockout", [](DomV2Window& dom) { dom.setRiskLockout(true); },
         "kbtrade: FAIL arm chip click arms the ladder\n"},
        {"starts on another symbol", [](DomV2Window& dom) { dom.setSymbol(QStringLiteral("NQ")); },
         "kbtrade: FAIL armed: buy-bid accepted\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto spoilt = [&c] {
            std::unique_ptr<DomV2Window> dom = keyboardLadder();
            c.spoil(*dom);
            return dom;
        };
        const CapturedStream out;
        const int failures = keyboardTradeSelfTest(spoilt, QStringLiteral("1"), out.file());
        EXPECT_EQ(failures, failedChecks(out.text(), c.failure, QStringLiteral("kbtrade: FAILED (%1 failure(s))\n")));
    }
}

TEST(TradingModeOwnersTest, ADishonestTickOrASwallowingMatchFailsDomHonesty)
{
    testing_support::panelTestApp();
    struct Case {
        const char* name;
        SymbolRules rules;
        const char* failure;
    };
    const SymbolRules shipped = shippedSymbolRules();
    const Case cases[] = {
        {"ES on a half-point tick",
         {[](const QString& symbol) { return symbol == QLatin1String("ES") ? 0.5 : tickSizeForSymbol(symbol); },
          shipped.symbolsMatch},
         "domhonesty: FAIL tick ES=0.25\n"},
        {"an unknown stock given the index tick",
         {[](const QString& symbol) {
              const double tick = tickSizeForSymbol(symbol);
              return tick == 0.01 ? 0.25 : tick;
          },
          shipped.symbolsMatch},
         "domhonesty: FAIL tick AAPL=0.01 (honest default)\n"},
        {"symbols matched by their first letters",
         {shipped.tickSize,
          [](const QString& reference, const QString& candidate) {
              return reference.startsWith(candidate) || candidate.startsWith(reference);
          }},
         "domhonesty: FAIL reject swallow ES/E\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CapturedStream out;
        const int failures = domHonestySelfTest(c.rules, out.file());
        EXPECT_EQ(failures, failedChecks(out.text(), c.failure, QStringLiteral("domhonesty: FAILED (%1 failure(s))\n")));
    }
}

AutoDuzaSession& sessionOf(AutoDuzaRules& rules, const char* id)
{
    return rules.sessions[rules.sessionIndex(QString::fromLatin1(id))];
}

TEST(TradingModeOwnersTest, DuzaRulesOtherThanTheResearchedOnesFailAutoDesk)
{
    const ModeSandboxGuard guard;
    struct Case {
        const char* name;
        void (*breakRules)(AutoDuzaRules&);
        const char* failure;
    };
    const Case cases[] = {
        {"London cut at 08:00", [](AutoDuzaRules& r) { sessionOf(r, "london").armUntil = 480; },
         "autodesk: FAIL defaults: London cut at 07:55, walls inside the overnight range from 09:40 (refinement pass "
         "2026-09-08)\n"},
        {"ES at $20 a point", [](AutoDuzaRules& r) { r.pointValue = 20; }, "autodesk: FAIL +4.00 pts = $200 on one ES\n"},
        {"a 20-point stop on the walls",
         [](AutoDuzaRules& r) {
             for (AutoDuzaLeg& leg : sessionOf(r, "cash").legs) {
                 if (leg.id == QLatin1String("wall"))
                     leg.stopPts = 20;
             }
         },
         "autodesk: FAIL put-wall entry 6501 / target 6507 / stop 6488\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AutoDuzaRules rules = AutoDuzaRules::researchedDefaults();
        c.breakRules(rules);
        const CapturedStream out;
        const int failures = autoDeskSelfTest(QCoreApplication::instance(), rules, QStringLiteral("1"), out.file());
        EXPECT_EQ(failures, failedChecks(out.text(), c.failure, QStringLiteral("autodesk: FAILED (%1 failure(s))\n")));
    }
}

} // namespace
} // namespace veltrane
