/*
 * Checks that a DockSymbolBus follows the link group its dock is assigned to and sends its own
 * picks back into that group. Both tests drive one SymbolBus and one LinkGroupManager, then read
 * the outcome from the bus, the group or the active symbol. The cases rest on group 1 being the
 * active symbol, group 3 holding a symbol of its own, and group 0 (None) being cut off from both.
 */
#include "marketdata/DockSymbolBus.h"
#include "marketdata/LinkGroupManager.h"
#include "marketdata/SymbolBus.h"

#include "CoreApp.h"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

class DockSymbolBusTest : public test::QtFixture {
protected:
    // Declared before groups because the manager is built with its address; members are destroyed
    // in reverse, so the manager goes first.
    SymbolBus active;
    LinkGroupManager groups{&active};
};

TEST_F(DockSymbolBusTest, ItCarriesTheSymbolOfTheGroupItsDockIsInAndMovesWithTheDock)
{
    active.setSymbol(QStringLiteral("ES"));
    groups.publish(3, QStringLiteral("CL"));
    DockSymbolBus bus(groups, QStringLiteral("dock"));
    EXPECT_EQ(bus.symbol(), QStringLiteral("ES")) << "a dock never assigned is in group 1";

    groups.assign(QStringLiteral("dock"), 3);
    EXPECT_EQ(bus.symbol(), QStringLiteral("CL"));
    active.setSymbol(QStringLiteral("NQ"));
    EXPECT_EQ(bus.symbol(), QStringLiteral("CL")) << "the active symbol is another group's";
    groups.publish(3, QStringLiteral("GC"));
    EXPECT_EQ(bus.symbol(), QStringLiteral("GC"));

    // Leaving group 3 for None keeps GC, the last symbol carried, and the change to YM passes the
    // dock by until it joins group 1.
    groups.assign(QStringLiteral("dock"), 0);
    active.setSymbol(QStringLiteral("YM"));
    EXPECT_EQ(bus.symbol(), QStringLiteral("GC")) << "in None it keeps its own";
    groups.assign(QStringLiteral("dock"), 1);
    EXPECT_EQ(bus.symbol(), QStringLiteral("YM"));
}

TEST_F(DockSymbolBusTest, APanelsOwnPickMovesItsGroupAndNoneMovesNothing)
{
    active.setSymbol(QStringLiteral("ES"));
    groups.assign(QStringLiteral("dock"), 3);
    DockSymbolBus bus(groups, QStringLiteral("dock"));
    bus.setSymbol(QStringLiteral("ZN"));
    EXPECT_EQ(groups.groupSymbol(3), QStringLiteral("ZN"));
    EXPECT_EQ(active.symbol(), QStringLiteral("ES"));

    groups.assign(QStringLiteral("dock"), 1);
    bus.setSymbol(QStringLiteral("RTY"));
    EXPECT_EQ(active.symbol(), QStringLiteral("RTY")) << "in group 1 a pick is the active symbol";

    groups.assign(QStringLiteral("lone"), 0);
    // This bus is built while its dock is already in None, so it has no earlier symbol to keep and
    // starts on RTY; its later pick of 6E reaches neither the active symbol nor group 3.
    DockSymbolBus lone(groups, QStringLiteral("lone"));
    EXPECT_EQ(lone.symbol(), QStringLiteral("RTY")) << "a dock in None starts on the active symbol";
    lone.setSymbol(QStringLiteral("6E"));
    EXPECT_EQ(active.symbol(), QStringLiteral("RTY"));
    EXPECT_EQ(groups.groupSymbol(3), QStringLiteral("ZN"));
}

} // namespace
} // namespace veltrane
