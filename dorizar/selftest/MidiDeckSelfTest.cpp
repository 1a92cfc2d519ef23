/*
 * Drives the shared MIDI deck with synthetic pad events and counts how often a bound no-op trade
 * command runs. The entry point sets up temporary storage, registers the command and reports the
 * application as active; the checks then add one permission after another and take them away
 * again. The deck and the command registry are process-wide instances, so bindings, gate and
 * command are removed once the checks are done.
 */
#include "selftest/MidiDeckSelfTest.h"

#include "selftest/CheckReporter.h"
#include "selftest/HarnessSandbox.h"
#include "shell/CommandRegistry.h"
#include "shell/MidiDeck.h"

#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <qpa/qwindowsysteminterface.h>

namespace veltrane {

namespace mideckmode {
namespace {

const char* const kDeckFileVariable = "VELTRANE_MIDIDECK_FILE";
const QString kNoopCommand = QStringLiteral("trade.selftest.noop");
constexpr uint8_t kNoteOn = 0x90;
constexpr uint8_t kNoteOff = 0x80;
// Notes 36 and 44 are the ones in the tokens note:1:36 and note:1:44. The status bytes above carry
// channel nibble 0, the first MIDI channel, which a token writes as 1.
constexpr uint8_t kOrderPad = 36;
constexpr uint8_t kDeadManPad = 44;

// Points the deck's file at `path` while alive; the earlier value comes back after.
class DeckFileOverride {
public:
    explicit DeckFileOverride(const QString& path)
        : hadValue_(qEnvironmentVariableIsSet(kDeckFileVariable)), previous_(qgetenv(kDeckFileVariable))
    {
        qputenv(kDeckFileVariable, path.toUtf8());
    }
    ~DeckFileOverride()
    {
        // An unset variable and one set to an empty value both read as empty bytes, so the flag
        // decides between restoring and unsetting.
        if (hadValue_)
            qputenv(kDeckFileVariable, previous_);
        else
            qunsetenv(kDeckFileVariable);
    }
    DeckFileOverride(const DeckFileOverride&) = delete;
    DeckFileOverride& operator=(const DeckFileOverride&) = delete;

private:
    bool hadValue_;
    QByteArray previous_;
};

// The deck takes trade pads only while the terminal is the active application; a mode
// has no window to activate, so it says so for the length of its checks.
class ActiveApplication {
public:
    // The earlier state is saved in the initialiser, before the body reports a new one.
    ActiveApplication() : before_(QGuiApplication::applicationState()) { report(Qt::ApplicationActive); }
    ~ActiveApplication() { report(before_); }
    ActiveApplication(const ActiveApplication&) = delete;
    ActiveApplication& operator=(const ActiveApplication&) = delete;

private:
    static void report(Qt::ApplicationState state)
    {
        // Synchronous delivery has the change handled before the call returns, so the next pad
        // event already meets it.
        QWindowSystemInterface::handleApplicationStateChanged<QWindowSystemInterface::SynchronousDelivery>(state, true);
    }
    Qt::ApplicationState before_;
};

// Queues one event and drains the queue at once, so a check can read the result on the next line.
void send(MidiDeck* deck, uint8_t status, uint8_t note, uint8_t velocity)
{
    deck->enqueueEvent(status, note, velocity);
    deck->drainNow();
}

// The velocity must not be zero, since a note-on with velocity 0 counts as a release.
void press(MidiDeck* deck, uint8_t note)
{
    send(deck, kNoteOn, note, 100);
}

void release(MidiDeck* deck, uint8_t note)
{
    send(deck, kNoteOff, note, 0);
}

// The counter is a reference because the registered command raises it while this function runs; a
// copy would stay 0. The order matters: later steps rely on the bindings, gate and held state left
// by earlier ones.
void runChecks(CheckReporter& mideckCheck, MidiDeck* deck, const int& fired, const MidiTokenParser& parseMidiSignal)
{
    bool ok = false;
    const MidiSignal orderPad = parseMidiSignal(QStringLiteral("note:1:36"), &ok);
    mideckCheck.check(ok, QStringLiteral("token note:1:36 parses"));
    mideckCheck.check(ok && orderPad.token() == QLatin1String("note:1:36"), QStringLiteral("token round-trips"));
    // Starts true so that the check passes only if the parser itself clears it. Channel 99 and
    // controller 200 both exceed MIDI's limits of 16 and 127.
    bool outOfRange = true;
    parseMidiSignal(QStringLiteral("cc:99:200"), &outOfRange);
    mideckCheck.check(!outOfRange, QStringLiteral("out-of-range token is rejected, not guessed"));

    const MidiSignal deadMan = parseMidiSignal(QStringLiteral("note:1:44"), &ok);
    deck->bind(orderPad, kNoopCommand);
    press(deck, kOrderPad);
    mideckCheck.check(fired == 0, QStringLiteral("order pad refuses with NO dead-man pad mapped"));
    deck->bindDeadMan(deadMan);
    mideckCheck.check(!deck->deadManHeld(), QStringLiteral("mapping a dead-man pad does not arm it"));
    press(deck, kOrderPad);
    mideckCheck.check(fired == 0, QStringLiteral("order pad refuses while the dead-man is not held"));
    press(deck, kDeadManPad);
    mideckCheck.check(deck->deadManHeld(), QStringLiteral("dead-man press holds"));
    press(deck, kOrderPad);
    mideckCheck.check(fired == 0, QStringLiteral("order pad refuses with NO trade gate installed"));

    // With the dead-man still held from above, the gate alone now decides.
    deck->setTradeGate([](const QString&, QString* reason) {
        if (reason)
            *reason = QStringLiteral("ladder is SAFE");
        return false;
    });
    press(deck, kOrderPad);
    mideckCheck.check(fired == 0, QStringLiteral("order pad obeys a refusing ARM gate"));
    deck->setTradeGate([](const QString&, QString*) { return true; });
    press(deck, kOrderPad);
    mideckCheck.check(fired == 1, QStringLiteral("order pad fires with dead-man held + gate open"));

    release(deck, kDeadManPad);
    mideckCheck.check(!deck->deadManHeld(), QStringLiteral("note-off releases the dead-man"));
    // The count is cumulative: it stays at 1 from the one permitted press.
    press(deck, kOrderPad);
    mideckCheck.check(fired == 1, QStringLiteral("order pad refuses again after release"));
    press(deck, kDeadManPad);
    send(deck, kNoteOn, kDeadManPad, 0);
    mideckCheck.check(!deck->deadManHeld(), QStringLiteral("note-on velocity 0 releases the dead-man"));
    press(deck, kDeadManPad);
    mideckCheck.check(deck->deadManHeld(), QStringLiteral("held again before teardown"));
    deck->shutdown();
    mideckCheck.check(!deck->deadManHeld(), QStringLiteral("shutdown fails safe (disarmed)"));
    press(deck, kDeadManPad);
    deck->unbind(deadMan);
    mideckCheck.check(!deck->deadManHeld(), QStringLiteral("unmapping the dead-man releases it"));
    mideckCheck.check(!deck->hasDeadManBinding(), QStringLiteral("dead-man is gone after unmap"));
}

} // namespace
} // namespace mideckmode

int midiDeckSelfTest(std::FILE* out)
{
    return midiDeckSelfTest(parseMidiSignal, out);
}

int midiDeckSelfTest(const MidiTokenParser& parseToken, std::FILE* out)
{
    using namespace mideckmode;
    CheckReporter mideckCheck(QStringLiteral("mideck"), out);
    // Bindings run trading commands: their file lies where nobody else can plant or link it.
    const QTemporaryDir folder;
    const TemporarySettingsSandbox settings;
    // Without a private folder the deck is left untouched and the run ends with one failure.
    if (!folder.isValid()) {
        mideckCheck.check(false, QStringLiteral("a private folder for the deck file"));
    } else {
        const DeckFileOverride deckFile(QDir(folder.path()).filePath(QStringLiteral("veltrane-mideck-selftest.json")));
        MidiDeck* deck = MidiDeck::instance();
        deck->clearBindings();
        int fired = 0;
        CommandRegistry* registry = CommandRegistry::instance();
        registry->registerCommand({kNoopCommand, QStringLiteral("Trade: self-test no-op"), QStringLiteral("Trade"),
                                   QString(), [&fired] { ++fired; }});
        {
            const ActiveApplication active;
            runChecks(mideckCheck, deck, fired, parseToken);
        }
        deck->clearBindings();
        deck->setTradeGate({});
        // The command holds a reference to the local counter, so it must leave the registry before
        // this block ends.
        registry->unregisterCommand(kNoopCommand);
    }
    const int failures = mideckCheck.failures();
    std::fprintf(out, "mideck: %s (%d failures)\n", failures == 0 ? "ALL PASS" : "FAILED", failures);
    std::fflush(out);
    return failures;
}

} // namespace veltrane
