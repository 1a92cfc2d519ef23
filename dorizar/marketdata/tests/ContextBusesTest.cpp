/*
 * Exercises the objects that share the current symbol, timeframe and crosshair, and the manager
 * that keeps them per link group. A setter compares the new value with the stored one and signals
 * a real change, so a receiver writing the same value back starts no loop; dock assignment is the
 * exception and repeats its signal. The symbol of group 1 follows the shared symbol bus in both
 * directions, while other groups need no bus. The step tables run in order on one object, so an
 * expected result depends on the steps before it.
 */
#include "marketdata/CrosshairBus.h"
#include "marketdata/LinkGroupManager.h"
#include "marketdata/SymbolBus.h"
#include "marketdata/TimeframeBus.h"

#include "CoreApp.h"

#include <QSignalSpy>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace veltrane {
namespace {

// Smallest 64-bit value, standing for no crosshair time: a clear emits it and the cleared group
// reads it back.
constexpr qint64 kNone = std::numeric_limits<qint64>::min();

class ContextBusesTest : public test::QtFixture {};

// Every signal of the manager and of its bus, in emission order, as readable text.
class Recorder {
public:
    // The lambdas capture this without a context object, so Qt does not disconnect them when the
    // recorder is destroyed: nothing may emit after that, and the recorder must not be copied or
    // moved. Qt runs slots in connection order, and the manager exists before the recorder
    // connects, which is why a group 1 change logs symbol before bus.
    Recorder(SymbolBus* bus, LinkGroupManager& manager)
    {
        if (bus)
            QObject::connect(bus, &SymbolBus::symbolChanged, [this](const QString& s) { add("bus", s); });
        QObject::connect(&manager, &LinkGroupManager::groupSymbolChanged,
                         [this](int g, const QString& s) { add("symbol", QString::number(g) + ',' + s); });
        QObject::connect(&manager, &LinkGroupManager::crosshairChanged, [this](int g, qint64 ms) {
            add("crosshair", QString::number(g) + ',' + QString::number(ms));
        });
        QObject::connect(&manager, &LinkGroupManager::dockGroupChanged,
                         [this](const QString& n, int g) { add("dock", n + ',' + QString::number(g)); });
        QObject::connect(&manager, &LinkGroupManager::intervalChanged,
                         [this](int g, const QString& i) { add("interval", QString::number(g) + ',' + i); });
        QObject::connect(&manager, &LinkGroupManager::dockSyncTfChanged,
                         [this](const QString& n, bool on) { add("sync", n + (on ? ",on" : ",off")); });
    }

    // Empties the log as it hands it over, so each step is compared with its own signals alone.
    QStringList take() { return std::exchange(events_, {}); }

private:
    void add(const char* kind, const QString& detail) { events_ << QString::fromLatin1(kind) + ':' + detail; }

    QStringList events_;
};

TEST_F(ContextBusesTest, CanonicalTimeframeUsesTheTableSpellingAndPassesOtherIdsUnchanged)
{
    // Matching ignores letter case, so 1M becomes 1m, whereas timeframeSeconds gives 0 for the raw
    // 1M. Blanks are not trimmed, so " 1h" misses the table and passes through.
    const struct {
        const char* name;
        QString in;
        QString out;
    } cases[] = {
        {"daily lower case", "1d", "1D"},
        {"weekly lower case", "1w", "1W"},
        {"hours upper case", "4H", "4h"},
        {"minutes upper case", "30M", "30m"},
        {"one M is a minute", "1M", "1m"},
        {"monthly any case", "1mn", "1MN"},
        {"volume", "vol", "VOL"},
        {"already canonical", "1D", "1D"},
        {"range", "R1", "R1"},
        {"tick", "T500", "T500"},
        {"point and figure", "PF1x3", "PF1x3"},
        {"custom minutes", "45m", "45m"},
        {"blanks are kept", " 1h", " 1h"},
        {"empty", "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(canonicalTimeframe(c.in), c.out) << c.name;
}

TEST_F(ContextBusesTest, SymbolBusEmitsOnlyForANewCanonicalSymbol)
{
    SymbolBus bus;
    QStringList seenInside;
    // A receiver reading the bus back already sees the new symbol.
    QObject::connect(&bus, &SymbolBus::symbolChanged, [&](const QString&) { seenInside << bus.symbol(); });
    QSignalSpy spy(&bus, &SymbolBus::symbolChanged);
    // An empty emitted list means no signal, while a list holding one empty string is the signal
    // of clear(). Blank input is ignored, not treated as a clear.
    const struct {
        const char* name;
        std::function<void()> act;
        QStringList emitted;
        QString after;
    } steps[] = {
        {"lower case is upper-cased", [&] { bus.setSymbol("es"); }, {"ES"}, "ES"},
        {"same symbol with blanks", [&] { bus.setSymbol(" ES "); }, {}, "ES"},
        {"blanks alone", [&] { bus.setSymbol("   "); }, {}, "ES"},
        {"crypto pair becomes its perpetual", [&] { bus.setSymbol("btcusdt"); }, {"BTC-PERP"}, "BTC-PERP"},
        {"clear", [&] { bus.clear(); }, {""}, ""},
        {"clear when empty", [&] { bus.clear(); }, {}, ""},
    };
    EXPECT_TRUE(bus.symbol().isEmpty());
    for (const auto& step : steps) {
        spy.clear();
        step.act();
        QStringList emitted;
        for (const QList<QVariant>& args : spy)
            emitted << args.at(0).toString();
        EXPECT_EQ(emitted, step.emitted) << step.name;
        EXPECT_EQ(bus.symbol(), step.after) << step.name;
    }
    // Three entries for six steps: the symbol is stored before the signal goes out, and steps that
    // change nothing do not reach the receiver.
    EXPECT_EQ(seenInside, (QStringList{"ES", "BTC-PERP", ""}));
}

TEST_F(ContextBusesTest, TimeframeBusStartsAtOneMinuteAndEmitsOnlyChanges)
{
    TimeframeBus bus;
    QSignalSpy spy(&bus, &TimeframeBus::timeframeChanged);
    EXPECT_EQ(bus.timeframe(), "1m");
    bus.setTimeframe("1m");
    // 1M is canonicalised to the current 1m, and the empty id below is ignored, so the count stays
    // 0.
    bus.setTimeframe("1M");
    bus.setTimeframe("");
    EXPECT_EQ(spy.count(), 0);
    bus.setTimeframe("1H");
    bus.setTimeframe("1h");
    bus.setTimeframe("T500");
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(0).at(0).toString(), "1h");
    EXPECT_EQ(spy.at(1).at(0).toString(), "T500");
    EXPECT_EQ(bus.timeframe(), "T500");
}

TEST_F(ContextBusesTest, CrosshairBusEmitsOnlyChangesAndClearsToMinusOne)
{
    CrosshairBus bus;
    QSignalSpy spy(&bus, &CrosshairBus::positionChanged);
    // The position starts out as cleared, so clearing a new bus is no change.
    bus.clear();
    EXPECT_EQ(spy.count(), 0) << "a new bus shows no crosshair";
    bus.setPosition(0.5);
    bus.setPosition(0.5);
    bus.clear();
    bus.clear();
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(0).at(0).toDouble(), 0.5);
    EXPECT_EQ(spy.at(1).at(0).toDouble(), -1.0);
}

TEST_F(ContextBusesTest, LinkGroupManagerStoresAndEmitsOnlyChangesPerGroupAndDock)
{
    // Declared before the manager so that it outlives the object given a pointer to it.
    SymbolBus bus;
    LinkGroupManager manager(&bus);
    Recorder recorder(&bus, manager);
    const qint64 t = 1'772'701'622'045;
    // Symbols are trimmed and upper-cased before the comparison, but an interval is kept as given:
    // 1H stays 1H, where TimeframeBus would make it 1h. publish refuses groups 0 and below yet
    // takes 8, while assign refuses both -1 and 8.
    const struct {
        const char* name;
        std::function<void()> act;
        QStringList emitted;
    } steps[] = {
        {"group 1 goes through the bus", [&] { manager.publish(1, "nq"); }, {"symbol:1,NQ", "bus:NQ"}},
        {"group 1 unchanged", [&] { manager.publish(1, " NQ "); }, {}},
        {"the bus moves group 1", [&] { bus.setSymbol("es"); }, {"symbol:1,ES", "bus:ES"}},
        {"another group", [&] { manager.publish(3, "nq"); }, {"symbol:3,NQ"}},
        {"another group unchanged", [&] { manager.publish(3, "nq"); }, {}},
        {"group 0", [&] { manager.publish(0, "CL"); }, {}},
        {"negative group", [&] { manager.publish(-2, "CL"); }, {}},
        {"empty symbol", [&] { manager.publish(3, ""); }, {}},
        {"blank symbol", [&] { manager.publish(3, "  "); }, {}},
        {"group above 7 is not refused", [&] { manager.publish(8, "cl"); }, {"symbol:8,CL"}},
        {"crosshair", [&] { manager.publishCrosshair(2, t); }, {"crosshair:2," + QString::number(t)}},
        {"crosshair unchanged", [&] { manager.publishCrosshair(2, t); }, {}},
        {"crosshair on group 0", [&] { manager.publishCrosshair(0, t); }, {}},
        {"clear crosshair", [&] { manager.clearCrosshair(2); }, {"crosshair:2," + QString::number(kNone)}},
        {"clear cleared crosshair", [&] { manager.clearCrosshair(2); }, {}},
        {"clear crosshair never set", [&] { manager.clearCrosshair(5); }, {}},
        {"interval on group 1 is stored", [&] { manager.publishInterval(1, "1H"); }, {"interval:1,1H"}},
        {"interval unchanged", [&] { manager.publishInterval(1, "1H"); }, {}},
        {"interval on group 0", [&] { manager.publishInterval(0, "5m"); }, {}},
        {"empty interval", [&] { manager.publishInterval(4, ""); }, {}},
        {"sync off for an unknown dock", [&] { manager.setSyncTf("chart-1", false); }, {}},
        {"sync on", [&] { manager.setSyncTf("chart-1", true); }, {"sync:chart-1,on"}},
        {"sync on again", [&] { manager.setSyncTf("chart-1", true); }, {}},
        {"sync off", [&] { manager.setSyncTf("chart-1", false); }, {"sync:chart-1,off"}},
        {"assign group 8", [&] { manager.assign("ladder-1", 8); }, {}},
        {"assign group -1", [&] { manager.assign("ladder-1", -1); }, {}},
        {"assign group 0", [&] { manager.assign("ladder-1", 0); }, {"dock:ladder-1,0"}},
        {"assign group 0 again", [&] { manager.assign("ladder-1", 0); }, {"dock:ladder-1,0"}},
        {"assign group 7", [&] { manager.assign("tape-1", 7); }, {"dock:tape-1,7"}},
    };
    for (const auto& step : steps) {
        step.act();
        EXPECT_EQ(recorder.take(), step.emitted) << step.name;
    }

    EXPECT_EQ(bus.symbol(), "ES");
    EXPECT_EQ(manager.groupSymbol(1), "ES");
    EXPECT_EQ(manager.groupSymbol(3), "NQ");
    EXPECT_EQ(manager.groupSymbol(2), "");
    EXPECT_EQ(manager.groupCrosshair(2), kNone);
    EXPECT_EQ(manager.groupInterval(1), "1H");
    EXPECT_EQ(manager.groupOf("ladder-1"), 0);
    EXPECT_EQ(manager.groupOf("tape-1"), 7);
    // A dock that was never assigned belongs to group 1, the one tied to the bus; group 0 has to
    // be assigned explicitly.
    EXPECT_EQ(manager.groupOf("never-assigned"), 1);
    EXPECT_FALSE(manager.syncTf("chart-1"));
}

TEST_F(ContextBusesTest, LinkGroupManagerWithoutBusIgnoresGroupOneSymbols)
{
    LinkGroupManager manager(nullptr);
    Recorder recorder(nullptr, manager);
    // Without a bus the symbol of group 1 has nowhere to go, so it is dropped and groupSymbol
    // reads empty. Crosshair times do not depend on the bus.
    manager.publish(1, "ES");
    manager.publishCrosshair(1, 42);
    EXPECT_EQ(recorder.take(), (QStringList{"crosshair:1,42"}));
    EXPECT_EQ(manager.groupSymbol(1), "");
    EXPECT_EQ(manager.groupCrosshair(1), 42);
}

} // namespace
} // namespace veltrane
