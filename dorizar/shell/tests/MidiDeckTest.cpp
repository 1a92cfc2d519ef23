#include "shell/CommandRegistry.h"
#include "shell/MidiDeck.h"

#include "ShellTestSupport.h"

#include <QFile>
#include <QSignalSpy>

#include <memory>
#include <vector>

namespace veltrane {
namespace {

class MidiDeckTest : public testing_support::ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        deckFile = temp_.filePath(QStringLiteral("deck.json")).toStdString();
        deckEnv = std::make_unique<testing_support::ScopedEnv>("VELTRANE_MIDIDECK_FILE", deckFile);
        deck()->setTradeGate({});
    }

    void TearDown() override
    {
        deck()->setTradeGate({});
        deckEnv.reset();
        ShellFixture::TearDown();
    }

    static MidiDeck* deck() { return MidiDeck::instance(); }

    void writeDeckFile(const QByteArray& bytes) const
    {
        QFile file(QString::fromStdString(deckFile));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    std::string deckFile;
    std::unique_ptr<testing_support::ScopedEnv> deckEnv;
};

TEST_F(MidiDeckTest, TokensParseStrictlyAndFormatBack)
{
    bool ok = false;
    const MidiSignal pad = parseMidiSignal(QStringLiteral("note:1:36"), &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(pad.kind, MidiSignal::Note);
    EXPECT_EQ(pad.channel, 0);
    EXPECT_EQ(pad.number, 36);
    EXPECT_EQ(pad.token(), QStringLiteral("note:1:36"));
    EXPECT_EQ(pad.displayText(), QStringLiteral("NOTE 36 · CH 1"));

    const MidiSignal knob = parseMidiSignal(QStringLiteral("cc:*:7"), &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(knob.channel, -1);
    EXPECT_EQ(knob.displayText(), QStringLiteral("CC 7 · CH ANY"));
    EXPECT_EQ(knob.token(), QStringLiteral("cc:*:7"));

    for (const char* bad : {"cc:99:200", "note:0:1", "note:17:1", "note:1:128", "note:1", "note:1:2:3", "Note:1:1",
                            "cc:1:x", "note:+1:1", "note:1:-0", ""}) {
        ok = true;
        parseMidiSignal(QString::fromLatin1(bad), &ok);
        EXPECT_FALSE(ok) << bad;
    }
    parseMidiSignal(QStringLiteral("note:1:1"), nullptr); // the flag is optional
}

TEST_F(MidiDeckTest, HoldCeilingIsReadAsAWholeNumberAndNormalised)
{
    struct Case {
        const char* json;
        int32_t ceiling;
    };
    const std::vector<Case> cases{
        {"2500", 3000}, {"2499", 2000}, {"100", 2000}, {"1000000", 300000}, {"\"30s\"", 30000},
        {"45000", 45000}, {"4500.5", 30000}, {"1e12", 30000},
    };
    for (const Case& c : cases) {
        writeDeckFile(QByteArray("{\"holdCeilingMs\": ") + c.json + "}");
        deck()->loadBindings();
        EXPECT_EQ(deck()->holdCeilingMs(), c.ceiling) << c.json;
    }
}

TEST_F(MidiDeckTest, LoadingKeepsGoodBindingsInOrderAndDropsTheRestWithAReason)
{
    writeDeckFile(R"({"version": 1, "enabled": true, "device": "",
        "bindings": [
          {"signal": "note:1:36", "command": "view.messageMonitor"},
          {"signal": "note:1:99x", "command": "view.messageMonitor"},
          {"signal": "cc:*:7", "role": "command", "command": ""},
          {"signal": "cc:1:64", "role": "deadman"},
          {"signal": "note:1:40", "command": "trade.armLadder"},
          "not an object",
          {"signal": "note:10:1", "role": "deadman"},
          {"signal": "note:10:2", "role": "deadman"},
          {"signal": "cc:2:7", "role": "Deadman", "command": "trade.buyBid"}
        ]})");
    deck()->loadBindings();

    const QList<MidiBinding>& bindings = deck()->bindings();
    ASSERT_EQ(bindings.size(), 4);
    EXPECT_EQ(bindings[0].signal.token(), QStringLiteral("note:1:36"));
    EXPECT_EQ(bindings[0].command, QStringLiteral("view.messageMonitor"));
    EXPECT_EQ(bindings[1].role, MidiBinding::DeadMan);
    EXPECT_EQ(bindings[2].role, MidiBinding::DeadMan) << "a hand-edited second dead-man still loads";
    EXPECT_EQ(bindings[3].role, MidiBinding::Command) << "roles compare case-sensitively";
    EXPECT_TRUE(deck()->enabled());
    EXPECT_EQ(deck()->statusText(), QStringLiteral("no device selected"));
    EXPECT_TRUE(logged("midi: dropping unreadable binding \"note:1:99x\""));
    EXPECT_TRUE(logged("midi: dropping dead-man binding on \"cc:1:64\" — only a note pad can be the dead-man"));
    EXPECT_TRUE(logged("midi: dropping binding to \"trade.armLadder\" — the deck never dispatches an arm command"));
    EXPECT_TRUE(logged("midi: dropping unreadable binding \"\""));

    writeDeckFile("{ not json");
    deck()->loadBindings();
    EXPECT_TRUE(deck()->bindings().isEmpty());
    EXPECT_TRUE(deck()->enabled()) << "an unreadable file leaves the settings";
    EXPECT_TRUE(logged("midi: midi_deck.json unreadable — starting with no bindings"));

    QFile::remove(QString::fromStdString(deckFile));
    writeDeckFile(R"({"enabled": false})");
    deck()->loadBindings();
    EXPECT_EQ(deck()->statusText(), QStringLiteral("MIDI input is off"));
    QFile::remove(QString::fromStdString(deckFile));
    deck()->loadBindings();
    EXPECT_TRUE(deck()->bindings().isEmpty());
}

TEST_F(MidiDeckTest, LoadingReleasesAHeldDeadMan)
{
    QSignalSpy changes(deck(), &MidiDeck::deadManChanged);
    deck()->setDeadManHeld(true, QString());
    deck()->setDeadManHeld(true, QString());
    deck()->loadBindings();
    ASSERT_EQ(changes.size(), 2) << "a request for the state in force is no change";
    EXPECT_FALSE(changes[1][0].toBool());
    EXPECT_EQ(changes[1][1].toString(), QStringLiteral("deck reloaded"));
    EXPECT_TRUE(logged("midi: dead-man RELEASED — deck reloaded"));
}

TEST_F(MidiDeckTest, DispatchRefusesArmAndGatesTradeCommandsWithTheirReasons)
{
    int runs = 0;
    CommandRegistry* registry = CommandRegistry::instance();
    for (const char* id : {"trade.deckProbe", "view.deckProbe"})
        registry->registerCommand({QString::fromLatin1(id), QStringLiteral("Probe"), QStringLiteral("Test"), {},
                                   [&runs] { ++runs; }});
    enum class Gate { None, Accept, RefuseWithReason, RefuseSilently };
    struct Case {
        const char* name;
        const char* id;
        bool tradeFlag;
        Gate gate;
        const char* refusal; // null: fired
    };
    const std::vector<Case> cases{
        {"arm never dispatches", "trade.armLadder", true, Gate::Accept,
         "hardware cannot arm the terminal — ARM stays a deliberate click on the ladder"},
        {"plain command needs no gate", "view.deckProbe", false, Gate::None, nullptr},
        {"trade without a gate", "trade.deckProbe", true, Gate::None,
         "the deck is not wired to the terminal's ARM gate — nothing was sent"},
        {"gate's own reason", "trade.deckProbe", true, Gate::RefuseWithReason, "not armed"},
        {"gate without a reason", "trade.deckProbe", true, Gate::RefuseSilently, "the terminal's ARM gate refused it"},
        {"gate accepts", "trade.deckProbe", true, Gate::Accept, nullptr},
        {"the flag cannot lift the gate off a trade id", "trade.deckProbe", false, Gate::RefuseWithReason,
         "not armed"},
        {"the flag puts a plain id behind the gate", "view.deckProbe", true, Gate::RefuseWithReason, "not armed"},
        {"unknown command", "view.noSuchThing", false, Gate::None, "\"view.noSuchThing\" is not a command in this build"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList gateSaw;
        switch (c.gate) {
        case Gate::None:
            deck()->setTradeGate({});
            break;
        case Gate::Accept:
            deck()->setTradeGate([&](const QString& id, QString*) { gateSaw << id; return true; });
            break;
        case Gate::RefuseWithReason:
            deck()->setTradeGate([&](const QString& id, QString* reason) {
                gateSaw << id;
                *reason = QStringLiteral("not armed");
                return false;
            });
            break;
        case Gate::RefuseSilently:
            deck()->setTradeGate([&](const QString& id, QString*) { gateSaw << id; return false; });
            break;
        }
        QSignalSpy fired(deck(), &MidiDeck::commandFired);
        QSignalSpy refused(deck(), &MidiDeck::commandRefused);
        const int runsBefore = runs;

        deck()->dispatchCommand(QString::fromLatin1(c.id), c.tradeFlag);

        if (c.refusal) {
            ASSERT_EQ(refused.size(), 1);
            EXPECT_EQ(refused[0][0].toString(), QString::fromLatin1(c.id));
            EXPECT_EQ(refused[0][1].toString(), QString::fromUtf8(c.refusal));
            EXPECT_TRUE(fired.isEmpty());
            EXPECT_EQ(runs, runsBefore);
        } else {
            EXPECT_TRUE(refused.isEmpty());
            ASSERT_EQ(fired.size(), 1);
            EXPECT_EQ(runs, runsBefore + 1);
        }
        if (c.gate != Gate::None && std::string_view(c.name) != "arm never dispatches") {
            EXPECT_EQ(gateSaw, QStringList{QString::fromLatin1(c.id)});
        }
    }
    EXPECT_TRUE(logged("midi: trade id refused — no TradeGate installed (wiring bug)"));
    EXPECT_TRUE(logged("midi: dispatched trade command trade.deckProbe (dead-man held)"));
    for (const char* id : {"trade.deckProbe", "view.deckProbe"})
        registry->unregisterCommand(QString::fromLatin1(id));
}

} // namespace
} // namespace veltrane
