/*
 * Drives a MidiDeck with hand-made presses, releases and deck files, and checks what it parses,
 * runs, refuses, logs and saves. Loading tests write a deck file, call loadBindings() and read the
 * result back. Dispatch tests bind pads in memory, press the dead-man pad and then the pad under
 * test, and read the commandFired and commandRefused spies. Saving happens on another thread, so
 * tests that look at the disk after a bind go through the fixture's file helpers first. Language,
 * application state and the command registry are shared by the whole process, so tests that change
 * them put them back.
 */
#include "shell/CommandRegistry.h"
#include "shell/MidiDeck.h"
#include "ui/Translate.h"

#include "GuiThreadWorkRecorder.h"
#include "MidiDeckFixture.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <memory>
#include <vector>

namespace veltrane {
namespace {

// Adds nothing to the fixture; it gives the tests their suite name.
class MidiDeckTest : public testing_support::MidiDeckFixture {};

TEST_F(MidiDeckTest, TokensParseStrictlyAndFormatBack)
{
    bool ok = false;
    // Tokens and display text count channels from 1, while MidiSignal counts from 0: "note:1:36"
    // parses to channel 0 and prints as CH 1 again.
    const MidiSignal pad = parseMidiSignal(QStringLiteral("note:1:36"), &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(pad.kind, MidiSignal::Note);
    EXPECT_EQ(pad.channel, 0);
    EXPECT_EQ(pad.number, 36);
    EXPECT_EQ(pad.token(), QStringLiteral("note:1:36"));
    EXPECT_EQ(pad.displayText(), QStringLiteral("NOTE 36 · CH 1"));

    // The star stands for any channel and is held as -1, so it must survive the trip back to text
    // as a star and not as a number.
    const MidiSignal knob = parseMidiSignal(QStringLiteral("cc:*:7"), &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(knob.channel, -1);
    EXPECT_EQ(knob.displayText(), QStringLiteral("CC 7 · CH ANY"));
    EXPECT_EQ(knob.token(), QStringLiteral("cc:*:7"));

    // Between them these break each rule of the token: channel 1 to 16, number 0 to 127, exactly
    // three fields, lower-case kind, and plain digits. "note:+1:1" and "note:1:-0" would be in
    // range if a general number parser were let loose on them, so signs have to be refused on
    // their own account.
    for (const char* bad : {"cc:99:200", "note:0:1", "note:17:1", "note:1:128", "note:1", "note:1:2:3", "Note:1:1",
                            "cc:1:x", "note:+1:1", "note:1:-0", ""}) {
        // Set to true before each call, so a parser that leaves the flag untouched on failure is
        // caught.
        ok = true;
        parseMidiSignal(QString::fromLatin1(bad), &ok);
        EXPECT_FALSE(ok) << bad;
    }
    parseMidiSignal(QStringLiteral("note:1:1"), nullptr); // the flag is optional
}

// A usable number is rounded to whole seconds and then held between 2000 and 300000. 2500 rounds
// up to 3000, 2499 down to 2000, 100 is lifted to 2000 and 1000000 is cut to 300000.
TEST_F(MidiDeckTest, HoldCeilingIsReadAsAWholeNumberAndNormalised)
{
    struct Case {
        const char* json;
        int32_t ceiling;
    };
    // A string, a fraction and a number too large for int32_t are not clamped but replaced by
    // 30000. The order matters: the case before "30s" leaves 300000 in force, so getting 30000
    // shows a default and not a kept value.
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
    // Nine entries, of which four load: the first, the two dead-man notes and the last. The others
    // fall to a bad number, an empty command, a dead-man on a CC control, an arm command and an
    // element that is no object.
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
    // "Deadman" does not match "deadman", so the entry is read as a command binding, and it is
    // kept because it also names a command.
    EXPECT_EQ(bindings[3].role, MidiBinding::Command) << "roles compare case-sensitively";
    EXPECT_TRUE(deck()->enabled());
    EXPECT_EQ(deck()->statusText(), QStringLiteral("no device selected"));
    EXPECT_TRUE(logged("midi: dropping unreadable binding \"note:1:99x\""));
    EXPECT_TRUE(logged("midi: dropping dead-man binding on \"cc:1:64\" — only a note pad can be the dead-man"));
    EXPECT_TRUE(logged("midi: dropping binding to \"trade.armLadder\" — the deck never dispatches an arm command"));
    // The bare string in the array has no signal to quote, so its log line shows an empty token.
    EXPECT_TRUE(logged("midi: dropping unreadable binding \"\""));

    // Broken JSON empties the binding list, but enabled stays true from the load before it.
    writeDeckFile("{ not json");
    deck()->loadBindings();
    EXPECT_TRUE(deck()->bindings().isEmpty());
    EXPECT_TRUE(deck()->enabled()) << "an unreadable file leaves the settings";
    EXPECT_TRUE(logged("midi: midi_deck.json unreadable — starting with no bindings"));

    QFile::remove(QString::fromStdString(deckFile));
    writeDeckFile(R"({"enabled": false})");
    deck()->loadBindings();
    // This file names no device either, so the text also shows that being off is reported ahead of
    // having no device.
    EXPECT_EQ(deck()->statusText(), QStringLiteral("MIDI input is off"));
    QFile::remove(QString::fromStdString(deckFile));
    // With no file at all the load still ends in an empty list.
    deck()->loadBindings();
    EXPECT_TRUE(deck()->bindings().isEmpty());
}

// Preferences put the status into a sentence of the language in force, so it comes in that
// language itself.
TEST_F(MidiDeckTest, TheStatusIsInTheLanguageInForce)
{
    writeDeckFile(R"({"enabled": false})");
    setLanguage(QStringLiteral("de"));
    deck()->loadBindings();
    // Both texts are taken while German is in force and compared only after English is back,
    // because other tests compare against English texts.
    const QString off = deck()->statusText();
    writeDeckFile(R"({"enabled": true})");
    deck()->loadBindings();
    const QString noDevice = deck()->statusText();
    setLanguage(QStringLiteral("en"));
    EXPECT_EQ(off, QStringLiteral("MIDI-Eingang ist aus"));
    EXPECT_EQ(noDevice, QStringLiteral("kein Gerät gewählt"));
}

TEST_F(MidiDeckTest, LoadingReleasesAHeldDeadMan)
{
    QSignalSpy changes(deck(), &MidiDeck::deadManChanged);
    // The hold is set directly, without a mapped pad. The second call asks for the state already
    // in force and must emit nothing, so the hold and the reload's release make exactly two
    // changes.
    deck()->setDeadManHeld(true, QString());
    deck()->setDeadManHeld(true, QString());
    deck()->loadBindings();
    ASSERT_EQ(changes.size(), 2) << "a request for the state in force is no change";
    EXPECT_FALSE(changes[1][0].toBool());
    EXPECT_EQ(changes[1][1].toString(), QStringLiteral("deck reloaded"));
    EXPECT_TRUE(logged("midi: dead-man RELEASED — deck reloaded"));
}

// Each pad pressed with the dead-man held on the active terminal: what is left is the gate
// and the registry.
TEST_F(MidiDeckTest, APressedPadPassesTheGateOnlyForTradeCommandsWithTheirReasons)
{
    int runs = 0;
    CommandRegistry* registry = CommandRegistry::instance();
    // One counter serves both commands; each case looks only at how far it moved.
    for (const char* id : {"trade.deckProbe", "view.deckProbe"})
        registry->registerCommand({QString::fromLatin1(id), QStringLiteral("Probe"), QStringLiteral("Test"), {},
                                   [&runs] { ++runs; }});
    ASSERT_TRUE(deck()->bindDeadMan(note(0, 36)));
    // None removes the gate altogether, which for a trade command is a refusal and not a free
    // pass. RefuseSilently returns false without writing a reason, so the deck must supply its own
    // text.
    enum class Gate { None, Accept, RefuseWithReason, RefuseSilently };
    struct Case {
        const char* name;
        const char* id;
        Gate gate;
        const char* refusal; // null: fired
    };
    // The last case shows the order of the checks: the gate is asked about trade.noSuchThing, and
    // only then does the registry lookup fail. Plain commands go straight to the registry, even
    // when the gate would refuse.
    const std::vector<Case> cases{
        {"plain command needs no gate", "view.deckProbe", Gate::None, nullptr},
        {"a refusing gate does not stop a plain command", "view.deckProbe", Gate::RefuseWithReason, nullptr},
        {"trade without a gate", "trade.deckProbe", Gate::None,
         "the deck is not wired to the terminal's ARM gate — nothing was sent"},
        {"gate's own reason", "trade.deckProbe", Gate::RefuseWithReason, "not armed"},
        {"gate without a reason", "trade.deckProbe", Gate::RefuseSilently, "the terminal's ARM gate refused it"},
        {"gate accepts", "trade.deckProbe", Gate::Accept, nullptr},
        {"unknown command", "view.noSuchThing", Gate::None, "\"view.noSuchThing\" is not a command in this build"},
        {"unknown trade command after the gate", "trade.noSuchThing", Gate::Accept,
         "\"trade.noSuchThing\" is not a command in this build"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts empty for each case and is filled by the gate lambdas, so it shows which ids the
        // gate was asked about during this press.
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
        // Binding the same pad again replaces its command, so each case tests its own id on note
        // 40.
        ASSERT_TRUE(deck()->bind(note(0, 40), QString::fromLatin1(c.id)));
        deck()->handlePress(MidiSignal::Note, 0, 36);
        ASSERT_TRUE(deck()->deadManHeld());
        // The spies and the run count are taken after the dead-man press, so they cover the pad
        // under test alone.
        QSignalSpy fired(deck(), &MidiDeck::commandFired);
        QSignalSpy refused(deck(), &MidiDeck::commandRefused);
        const int runsBefore = runs;

        deck()->handlePress(MidiSignal::Note, 0, 40);

        // A refusal must be the only signal and must leave the command unrun; a fired command must
        // run exactly once and emit no refusal.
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
        const bool trade = QLatin1String(c.id).startsWith(QLatin1String("trade."));
        if (c.gate != Gate::None) {
            EXPECT_EQ(gateSaw, trade ? QStringList{QString::fromLatin1(c.id)} : QStringList{})
                << "only a trade command asks the gate";
        }
    }
    EXPECT_TRUE(logged("midi: trade id refused — no TradeGate installed (wiring bug)"));
    EXPECT_TRUE(logged("midi: dispatched trade command trade.deckProbe (dead-man held)"));
    // The registry outlives this test and the handlers hold a reference to the local counter, so
    // they are taken out before it goes away.
    for (const char* id : {"trade.deckProbe", "view.deckProbe"})
        registry->unregisterCommand(QString::fromLatin1(id));
}

// A pad pressed while a dialog asks the trader something (the ticket's confirm) runs
// nothing, trade or not, as a hotkey would not; once answered, the pad works again.
TEST_F(MidiDeckTest, NoPadRunsItsCommandBehindAnOpenDialog)
{
    int runs = 0;
    CommandRegistry* registry = CommandRegistry::instance();
    for (const char* id : {"trade.deckProbe", "view.deckProbe"})
        registry->registerCommand({QString::fromLatin1(id), QStringLiteral("Probe"), QStringLiteral("Test"), {},
                                   [&runs] { ++runs; }});
    // The gate accepts and the dead-man is held, so the open dialog is the only thing left that
    // can refuse the trade pad.
    deck()->setTradeGate([](const QString&, QString*) { return true; });
    ASSERT_TRUE(deck()->bindDeadMan(note(0, 36)));
    ASSERT_TRUE(deck()->bind(note(0, 40), QStringLiteral("trade.deckProbe")));
    ASSERT_TRUE(deck()->bind(note(0, 41), QStringLiteral("view.deckProbe")));
    deck()->handlePress(MidiSignal::Note, 0, 36);
    ASSERT_TRUE(deck()->deadManHeld());
    QWidget window;
    window.show();
    // open() makes the dialog modal and returns at once, where exec() would block the test in its
    // own event loop. The window is its parent and deletes it at the end of the test.
    auto* dialog = new QDialog(&window);
    dialog->open();
    ASSERT_NE(QApplication::activeModalWidget(), nullptr);
    QSignalSpy refused(deck(), &MidiDeck::commandRefused);

    deck()->handlePress(MidiSignal::Note, 0, 40);
    deck()->handlePress(MidiSignal::Note, 0, 41);
    EXPECT_EQ(runs, 0);
    ASSERT_EQ(refused.size(), 2);
    for (const QList<QVariant>& refusal : refused)
        EXPECT_EQ(refusal.at(1).toString(), QStringLiteral("a dialog is open — answer it first"));

    // Closing the dialog ends its modality, and the very next press goes through with no further
    // setup.
    dialog->reject();
    deck()->handlePress(MidiSignal::Note, 0, 41);
    EXPECT_EQ(runs, 1) << "answered, the pad runs again";
    for (const char* id : {"trade.deckProbe", "view.deckProbe"})
        registry->unregisterCommand(QString::fromLatin1(id));
}

// Removes one obstacle at a time and reads the reason for the next: no pad mapped, pad not held,
// no gate, gate refusing, window inactive. Until all are gone the trade command must not run once.
TEST_F(MidiDeckTest, TradePadsSendOnlyWhileTheDeadManIsHeldOnTheActiveTerminalThroughTheGate)
{
    ProbeCommand trade(QStringLiteral("trade.deckProbe"));
    ProbeCommand plain(QStringLiteral("view.deckProbe"));
    ASSERT_TRUE(deck()->bind(note(0, 40), trade.id));
    ASSERT_TRUE(deck()->bind(note(0, 41), plain.id));
    QSignalSpy fired(deck(), &MidiDeck::commandFired);
    QSignalSpy refused(deck(), &MidiDeck::commandRefused);
    const auto pressTrade = [&] { deck()->handlePress(MidiSignal::Note, 0, 40); };
    // A refusal carries the command id first and the reason second.
    const auto lastRefusal = [&] { return refused.isEmpty() ? QString() : refused.last()[1].toString(); };

    // There is no gate yet either, but the reason names the missing dead-man pad, so the dead-man
    // is checked before the gate.
    pressTrade();
    EXPECT_EQ(lastRefusal(),
              QString::fromUtf8("no dead-man pad is mapped — a trade pad only sends while the dead-man is held"));
    ASSERT_TRUE(deck()->bindDeadMan(note(0, 36)));
    EXPECT_FALSE(deck()->deadManHeld()) << "mapping the pad does not hold it";
    pressTrade();
    EXPECT_EQ(lastRefusal(), QStringLiteral("hold the dead-man pad to send trade commands"));

    deck()->handlePress(MidiSignal::Note, 0, 36);
    ASSERT_TRUE(deck()->deadManHeld());
    pressTrade();
    EXPECT_EQ(lastRefusal(), QString::fromUtf8("the deck is not wired to the terminal's ARM gate — nothing was sent"));
    QString gateReason = QStringLiteral("ladder not armed");
    // The lambda reads gateReason at each press, so clearing the string later turns this same gate
    // from refusing to accepting.
    deck()->setTradeGate([&](const QString&, QString* reason) {
        *reason = gateReason;
        return gateReason.isEmpty();
    });
    pressTrade();
    EXPECT_EQ(lastRefusal(), QStringLiteral("ladder not armed"));

    testing_support::setApplicationStateForTest(Qt::ApplicationInactive);
    deck()->handlePress(MidiSignal::Note, 0, 36); // held again if the focus rule let it go
    // With the gate now accepting, the inactive window is the one remaining reason to refuse.
    gateReason.clear();
    pressTrade();
    EXPECT_EQ(lastRefusal(),
              QString::fromUtf8("the terminal is not the active window — trade pads only send while you are on it"));
    testing_support::setApplicationStateForTest(Qt::ApplicationActive);
    // Pressed again so that the hold is certain whatever the change of focus did to it.
    deck()->handlePress(MidiSignal::Note, 0, 36);
    EXPECT_EQ(trade.runs, 0);

    pressTrade();
    EXPECT_EQ(trade.runs, 1);
    ASSERT_EQ(fired.size(), 1);
    EXPECT_EQ(fired[0][0].toString(), trade.id);

    // Letting go takes effect at once: the next trade press is refused although the gate still
    // accepts.
    deck()->handleRelease(MidiSignal::Note, 0, 36);
    EXPECT_FALSE(deck()->deadManHeld());
    pressTrade();
    EXPECT_EQ(lastRefusal(), QStringLiteral("hold the dead-man pad to send trade commands"));
    EXPECT_EQ(trade.runs, 1);

    deck()->setTradeGate({});
    deck()->handlePress(MidiSignal::Note, 0, 41);
    EXPECT_EQ(plain.runs, 1) << "a plain command needs no dead-man and no gate";

    // Both signals are counted together, so neither a firing nor a refusal for note 99 would go
    // unnoticed.
    const int signalsBefore = int(fired.size() + refused.size());
    deck()->handlePress(MidiSignal::Note, 0, 99);
    EXPECT_EQ(int(fired.size() + refused.size()), signalsBefore) << "an unbound control does nothing";
}

TEST_F(MidiDeckTest, AnExactChannelBeatsAnAnyChannelBindingWhereverItStands)
{
    ProbeCommand onAny(QStringLiteral("view.deckAny"));
    ProbeCommand onThree(QStringLiteral("view.deckThree"));
    // The any-channel binding goes in first on purpose. A search that took the first match would
    // run it for channel 2 as well; instead channel 2 reaches the exact binding and only channel 4
    // falls back to the other.
    ASSERT_TRUE(deck()->bind(note(-1, 40), onAny.id));
    ASSERT_TRUE(deck()->bind(note(2, 40), onThree.id));
    deck()->handlePress(MidiSignal::Note, 2, 40);
    deck()->handlePress(MidiSignal::Note, 4, 40);
    EXPECT_EQ(onThree.runs, 1);
    EXPECT_EQ(onAny.runs, 1);
}

TEST_F(MidiDeckTest, EditingTheBindingsKeepsOneDeadManAndOneBindingPerControl)
{
    QSignalSpy changed(deck(), &MidiDeck::bindingsChanged);
    QSignalSpy deadMan(deck(), &MidiDeck::deadManChanged);

    // A refused edit returns false, leaves the list as it was and emits no bindingsChanged. Arm
    // commands and an empty id cannot be bound, and a CC control cannot be the dead-man.
    EXPECT_FALSE(deck()->bind(note(0, 1), QStringLiteral("trade.armLadder")));
    EXPECT_FALSE(deck()->bind(note(0, 1), QStringLiteral("trade.armAll")));
    EXPECT_FALSE(deck()->bind(note(0, 1), QString()));
    EXPECT_FALSE(deck()->bindDeadMan(cc(0, 64)));
    EXPECT_TRUE(logged("midi: refused to bind arm command \"trade.armLadder\""));
    EXPECT_TRUE(logged("midi: refused dead-man binding on \"cc:1:64\" — not a note control"));
    EXPECT_EQ(changed.size(), 0);
    EXPECT_TRUE(deck()->bindings().isEmpty());

    // The second bind on note 40 replaces the first, and moving the dead-man there removes both
    // view.second and the old dead-man on note 36. The new binding goes to the end, which leaves
    // view.knob and then the dead-man.
    ASSERT_TRUE(deck()->bind(note(0, 40), QStringLiteral("view.first")));
    ASSERT_TRUE(deck()->bind(note(0, 40), QStringLiteral("view.second")));
    ASSERT_TRUE(deck()->bind(cc(-1, 7), QStringLiteral("view.knob")));
    ASSERT_TRUE(deck()->bindDeadMan(note(0, 36)));
    ASSERT_TRUE(deck()->bindDeadMan(note(0, 40))); // moves the dead-man onto the command pad
    ASSERT_EQ(deck()->bindings().size(), 2);
    EXPECT_EQ(deck()->bindings()[0].command, QStringLiteral("view.knob"));
    EXPECT_EQ(deck()->bindings()[1].role, MidiBinding::DeadMan);
    EXPECT_EQ(deck()->bindings()[1].signal, note(0, 40));

    deck()->handlePress(MidiSignal::Note, 0, 40);
    ASSERT_TRUE(deck()->deadManHeld());
    // Unmapping the pad while it is held must also end the hold, or the hold would outlast the pad
    // that controls it.
    deck()->unbind(note(0, 40));
    EXPECT_FALSE(deck()->deadManHeld());
    EXPECT_EQ(deadMan.last()[1].toString(), QStringLiteral("dead-man pad unmapped"));
    EXPECT_FALSE(deck()->hasDeadManBinding());
    const qsizetype changesBefore = changed.size();
    deck()->unbind(note(0, 40));
    EXPECT_EQ(changed.size(), changesBefore) << "nothing to remove, nothing saved";

    ASSERT_TRUE(deck()->bindDeadMan(note(0, 36)));
    deck()->handlePress(MidiSignal::Note, 0, 36);
    // Clearing releases a held dead-man too, with a reason of its own, and clearing an empty list
    // emits nothing.
    deck()->clearBindings();
    EXPECT_TRUE(deck()->bindings().isEmpty());
    EXPECT_EQ(deadMan.last()[1].toString(), QStringLiteral("bindings cleared"));
    const qsizetype afterClear = changed.size();
    deck()->clearBindings();
    EXPECT_EQ(changed.size(), afterClear);
}

TEST_F(MidiDeckTest, SavedBindingsAndSettingsLoadBackTheSameInOrder)
{
    deck()->setEnabled(true);
    deck()->setHoldCeilingMs(45000);
    ASSERT_TRUE(deck()->bind(note(9, 36), QStringLiteral("trade.buyBid")));
    ASSERT_TRUE(deck()->bind(cc(-1, 7), QStringLiteral("view.panel.marketClock")));
    ASSERT_TRUE(deck()->bindDeadMan(note(0, 1)));
    // A copy by value, so the reload below cannot change what it is compared with.
    const QList<MidiBinding> saved = deck()->bindings();

    const QJsonObject root = QJsonDocument::fromJson(deckFileBytes()).object();
    EXPECT_EQ(root.value(QStringLiteral("version")).toInt(), 1);
    EXPECT_EQ(root.value(QStringLiteral("holdCeilingMs")).toInt(), 45000);
    const QJsonArray elements = root.value(QStringLiteral("bindings")).toArray();
    ASSERT_EQ(elements.size(), 3);
    // Channel 9 in memory is written as 10, the same one-based form the parser reads.
    EXPECT_EQ(elements[0].toObject().value(QStringLiteral("signal")).toString(), QStringLiteral("note:10:36"));
    EXPECT_EQ(elements[2].toObject().value(QStringLiteral("role")).toString(), QStringLiteral("deadman"));
    // A dead-man entry is stored with its role and without a command key.
    EXPECT_FALSE(elements[2].toObject().contains(QStringLiteral("command")));

    // Moves the values in memory away from the saved ones, so 45000 and enabled after the load
    // must have come from the file.
    deck()->setHoldCeilingMs(2000);
    deck()->setEnabled(false);
    deck()->loadBindings();
    EXPECT_TRUE(deck()->enabled());
    EXPECT_EQ(deck()->holdCeilingMs(), 45000);
    ASSERT_EQ(deck()->bindings().size(), saved.size());
    for (qsizetype i = 0; i < saved.size(); ++i) {
        EXPECT_EQ(deck()->bindings()[i].signal, saved[i].signal) << i;
        EXPECT_EQ(deck()->bindings()[i].role, saved[i].role) << i;
        EXPECT_EQ(deck()->bindings()[i].command, saved[i].command) << i;
    }
    EXPECT_FALSE(QFile::exists(QString::fromStdString(deckFile) + QStringLiteral(".unreadable")))
        << "a clean file needs no copy";
}

// Whenever a load loses something the user wrote, even a single entry, the original bytes are
// copied to a file ending in .unreadable, since the next save would write only what was loaded.
TEST_F(MidiDeckTest, AFileThatCannotBeUsedWhollyIsKeptBesideItBeforeTheNextSaveRewritesIt)
{
    const QString copyPath = QString::fromStdString(deckFile) + QStringLiteral(".unreadable");
    struct Case {
        const char* name;
        QByteArray bytes;
        int bindingsLoaded;
    };
    // Grows just past 1048576 bytes and is then closed as valid JSON, so its size is the only
    // ground for refusing it.
    QByteArray oversized = R"({"bindings": [)";
    while (oversized.size() <= (1 << 20))
        oversized += R"({"signal": "note:1:36", "command": "view.padding"},)";
    oversized += R"({"signal": "note:1:37", "command": "view.padding"}]})";
    const std::vector<Case> cases{
        {"broken JSON", "{\"bindings\": [", 0},
        {"empty file", "", 0},
        {"not an object", "[]", 0},
        {"one typo among good entries",
         R"({"bindings": [{"signal": "note:1:36", "command": "view.a"}, {"signal": "note:1:3x", "command": "view.b"}]})",
         1},
        {"over the size limit", oversized, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the copy of the case before, so this load has to make its own.
        QFile::remove(copyPath);
        writeDeckFile(c.bytes);
        deck()->loadBindings();
        EXPECT_EQ(deck()->bindings().size(), c.bindingsLoaded);
        QFile copy(copyPath);
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
        EXPECT_EQ(copy.readAll(), c.bytes);
        EXPECT_TRUE(logged("midi: kept the deck file as it was in " + copyPath.toStdString()));
    }
    EXPECT_TRUE(logged("bytes, over the 1048576 byte limit"));

    // A bind now rewrites the deck file; the copy keeps what the user wrote.
    ASSERT_TRUE(deck()->bind(note(0, 5), QStringLiteral("view.c")));
    // The save has to reach the disk before the copy is read, or the check would say nothing about
    // what a rewrite does to it.
    landDeckFile();
    QFile copy(copyPath);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    // The oversized file was the last one loaded, so its bytes are the ones the copy must still
    // hold.
    EXPECT_EQ(copy.readAll(), oversized);
}

// A binding the trader makes is written on the file writer's thread.
TEST_F(MidiDeckTest, ABindingIsWrittenOffTheGuiThread)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(QString::fromStdString(deckFile)).absolutePath());
    {
        // The recorder lives only around the bind, so the test's own reading of the file below is
        // not counted.
        const testing_support::FileCallRecorder recorder;
        ASSERT_TRUE(deck()->bind(note(0, 41), QStringLiteral("view.off")));
        EXPECT_EQ(recorder.callsOn(folder + "/deck.json"), 0) << "the deck file was written on the GUI thread";
        EXPECT_EQ(recorder.callsOn(folder + "/#"), 0) << "the deck file's temporary was written on the GUI thread";
    }
    EXPECT_TRUE(deckFileBytes().contains("view.off"));
}

// Without a file named for it the deck keeps its bindings in the data folder, which the file
// writer makes: a binding made on a click makes no folder on the GUI thread.
TEST_F(MidiDeckTest, ABindingInTheDataFolderMakesNoFileCallOnTheGuiThread)
{
    deckEnv.reset();
    // Asked for after the reset, since the path differs once no file is named for the deck.
    const QString path = MidiDeck::deckFilePath();
    const QString folder = QFileInfo(path).absolutePath();
    // With the folder gone, the save can only succeed if something creates it, which is the call
    // that must stay off the GUI thread.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    int guiCalls = 0;
    {
        const testing_support::FileCallRecorder recorder;
        ASSERT_TRUE(deck()->bind(note(0, 42), QStringLiteral("view.home")));
        // Waiting for the file is inside the recorded span as well, so the count covers the whole
        // save and is read before the recorder ends.
        landDeckFile();
        guiCalls = recorder.callsOn(QFile::encodeName(folder));
    }
    EXPECT_EQ(guiCalls, 0);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "the writer made the folder";
    EXPECT_TRUE(file.readAll().contains("view.home"));
}

TEST_F(MidiDeckTest, AnUnwritableDeckFileIsReportedAndTheBindingsStayInMemory)
{
    // A folder in the file's place makes the write fail whatever rights the test runs with, which
    // permission bits would not ensure.
    QDir().mkpath(QString::fromStdString(deckFile)); // a folder where the file should be
    ASSERT_TRUE(deck()->bind(note(0, 40), QStringLiteral("view.kept")));
    landDeckFile();
    EXPECT_TRUE(logged("midi: could not write midi_deck.json — bindings will not survive this session"));
    ASSERT_EQ(deck()->bindings().size(), 1);
    EXPECT_EQ(deck()->bindings()[0].command, QStringLiteral("view.kept"));
}

TEST_F(MidiDeckTest, LearnModeCapturesTheNextPressWithItsExactChannelAndRunsNothing)
{
    ProbeCommand plain(QStringLiteral("view.deckLearn"));
    // Both pads are bound for any channel, so a learned token with channel 5 shows that the press
    // itself was captured and not the binding it matches.
    ASSERT_TRUE(deck()->bind(note(-1, 40), plain.id));
    ASSERT_TRUE(deck()->bindDeadMan(note(-1, 36)));
    QSignalSpy learned(deck(), &MidiDeck::learned);

    // Learning covers one press and then switches itself off, so it is turned on again for each
    // pad. The second pad is the dead-man, which must not become held by being learned.
    for (int pad : {40, 36}) {
        deck()->setLearning(true);
        deck()->handlePress(MidiSignal::Note, 4, pad);
        EXPECT_FALSE(deck()->learning());
    }
    ASSERT_EQ(learned.size(), 2);
    EXPECT_EQ(learned[0][0].toString(), QStringLiteral("note:5:40"));
    EXPECT_EQ(learned[0][1].toString(), QString::fromUtf8("NOTE 40 · CH 5"));
    EXPECT_EQ(plain.runs, 0);
    EXPECT_FALSE(deck()->deadManHeld());

    // Here the pad is held before learning starts, so the release arrives in learn mode and leaves
    // the hold in place.
    deck()->handlePress(MidiSignal::Note, 4, 36);
    deck()->setLearning(true);
    deck()->handleRelease(MidiSignal::Note, 4, 36);
    EXPECT_TRUE(deck()->deadManHeld()) << "releases are ignored while learning";
}

TEST_F(MidiDeckTest, AHeldDeadManLetsGoPastItsCeilingWhichTheReasonNames)
{
    struct Case {
        int32_t ceilingMs;
        const char* reason;
    };
    // Two ceilings are tried so that the seconds in the reason must follow the setting and cannot
    // be fixed text.
    for (const Case& c : {Case{30000, "held past the 30s ceiling — press it again"},
                          Case{45000, "held past the 45s ceiling — press it again"}}) {
        SCOPED_TRACE(c.ceilingMs);
        deck()->setHoldCeilingMs(c.ceilingMs);
        ASSERT_TRUE(deck()->bindDeadMan(note(0, 36)));
        QSignalSpy deadMan(deck(), &MidiDeck::deadManChanged);
        deck()->handlePress(MidiSignal::Note, 0, 36);
        // Time is moved by hand, and drainNow() makes the deck look at it. With a ceiling of 30000
        // the hold stands at 30000 ms after the press and ends at 30001.
        nowMs += c.ceilingMs;
        deck()->drainNow();
        EXPECT_TRUE(deck()->deadManHeld()) << "exactly at the ceiling still holds";
        nowMs += 1;
        deck()->drainNow();
        EXPECT_FALSE(deck()->deadManHeld());
        EXPECT_EQ(deadMan.last()[1].toString(), QString::fromUtf8(c.reason));
    }
}

} // namespace
} // namespace veltrane
