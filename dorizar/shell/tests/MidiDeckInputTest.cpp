/*
 * Follows MIDI input from raw bytes to what the user is told. The decoder is tested alone on byte
 * streams; most deck tests skip it, queue finished messages and call drainNow() to have them
 * handled. Each pollDevices() call plays one watchdog tick, so unplugging, errors and reopening
 * are stepped through by hand. Later tests bring up a shell window to check opening at start,
 * closing at quit and translated messages, and the last one sends from a second thread and lets
 * the deck's own timer do the work. Results are read from the deck's state, its signals, the log
 * and the fake's list of calls.
 */
#include "shell/MidiByteStreamDecoder.h"
#include "shell/MidiDeck.h"
#include "shell/ShellMenuHelpers.h"
#include "shell/MessageMonitorLog.h"
#include "ui/Translate.h"

#include "MidiDeckFixture.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <array>
#include <thread>
#include <tuple>
#include <vector>

namespace veltrane {
namespace {

using MidiMessage = std::tuple<int, int, int>;

// Each call uses a fresh decoder and a single feed, so no status carries over from an earlier
// stream.
std::vector<MidiMessage> decodeMidiBytes(std::initializer_list<uint8_t> bytes)
{
    std::vector<MidiMessage> out;
    MidiByteStreamDecoder decoder;
    const std::vector<uint8_t> stream(bytes);
    decoder.feed(stream.data(), stream.size(),
                 [&](uint8_t status, uint8_t data1, uint8_t data2) { out.emplace_back(status, data1, data2); });
    return out;
}

TEST(MidiByteStreamDecoderTest, RecordedStreamsBecomeCompleteChannelMessages)
{
    struct Case {
        const char* name;
        std::initializer_list<uint8_t> bytes;
        std::vector<MidiMessage> messages;
    };
    // A status byte stays in force for the data after it: after 0x90 36 100, the pair 37 90 is
    // another 0x90 message. A system message such as 0xF0 ends that, while real-time bytes like
    // 0xF8 may fall inside a message without disturbing it. Messages with one data byte report 0
    // as the second. After song position has taken 1 and 2, the 3 has no status to belong to and
    // is dropped.
    const std::vector<Case> cases{
        {"note on and off", {0x90, 36, 100, 0x80, 36, 64}, {{0x90, 36, 100}, {0x80, 36, 64}}},
        {"velocity 0 stays a note-on for the deck to read", {0x91, 40, 0}, {{0x91, 40, 0}}},
        {"control change", {0xB2, 7, 127}, {{0xB2, 7, 127}}},
        {"running status", {0x90, 36, 100, 37, 90, 36, 0}, {{0x90, 36, 100}, {0x90, 37, 90}, {0x90, 36, 0}}},
        {"program change takes one data byte", {0xC0, 5, 0xC0, 6}, {{0xC0, 5, 0}, {0xC0, 6, 0}}},
        {"sysex is skipped whole", {0xF0, 0x7E, 0x90, 0x01, 0xF7, 0x90, 36, 1}, {{0x90, 36, 1}}},
        {"sysex ends running status", {0x90, 36, 1, 0xF0, 1, 0xF7, 37, 1}, {{0x90, 36, 1}}},
        {"real-time bytes inside a message", {0x90, 0xF8, 36, 0xFE, 100}, {{0x90, 36, 100}}},
        {"a message cut short by a new status is dropped", {0x90, 36, 0xB0, 7, 64}, {{0xB0, 7, 64}}},
        {"a truncated tail emits nothing", {0x90, 36}, {}},
        {"stray data before any status", {36, 100, 0x80, 36, 0}, {{0x80, 36, 0}}},
        {"song position swallows its two bytes", {0xF2, 1, 2, 3, 0x90, 1, 1}, {{0x90, 1, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decodeMidiBytes(c.bytes), c.messages);
    }

    // A message split across two reads is joined; reset forgets the half.
    MidiByteStreamDecoder decoder;
    std::vector<MidiMessage> out;
    const auto collect = [&](uint8_t s, uint8_t d1, uint8_t d2) { out.emplace_back(s, d1, d2); };
    const std::array<uint8_t, 2> head{0x90, 36};
    const std::array<uint8_t, 1> tail{99};
    // The first read ends after 36, so nothing is emitted until the second brings 99.
    decoder.feed(head.data(), head.size(), collect);
    decoder.feed(tail.data(), tail.size(), collect);
    ASSERT_EQ(out, (std::vector<MidiMessage>{{0x90, 36, 99}}));
    // reset() forgets the status along with the 36. The 99 is then stray data, and the list stays
    // at the one message from before.
    decoder.feed(head.data(), head.size(), collect);
    decoder.reset();
    decoder.feed(tail.data(), tail.size(), collect);
    EXPECT_EQ(out.size(), 1u);
}

class MidiDeckInputTest : public testing_support::MidiDeckFixture {
protected:
    // Enabled for the named device, opened through the fake.
    void openOn(const QStringList& names, const QString& device = QStringLiteral("nanoPAD2"))
    {
        // The list has to be in place before openDevice() looks for the name, and the deck must be
        // enabled and have a device name or the open is refused. Success isn't checked here;
        // callers assert isOpen() where it matters.
        input->names = names;
        deck()->setEnabled(true);
        deck()->setDevice(device);
        deck()->openDevice();
    }

    // Goes straight into the deck's queue, past both the decoder and the fake's sink. The message
    // waits there until a drain.
    void send(uint8_t status, uint8_t data1, uint8_t data2) { deck()->enqueueEvent(status, data1, data2); }
};

TEST_F(MidiDeckInputTest, QueuedMessagesBecomePressesAndReleasesOfTheirControls)
{
    openOn({QStringLiteral("nanoPAD2")});
    ASSERT_TRUE(deck()->isOpen());
    ASSERT_TRUE(deck()->bindDeadMan(note(0, 36)));
    ProbeCommand knob(QStringLiteral("view.deckKnob"));
    // Bound with channel -1, so the knob is heard on more than one channel, as the end of this
    // test uses.
    ASSERT_TRUE(deck()->bind(cc(-1, 7), knob.id));

    struct Case {
        const char* name;
        std::vector<std::array<uint8_t, 3>> messages;
        bool held;
    };
    // The cases run in order on one deck, and each starts from the state the last one left. The
    // "do nothing" case follows a release, so it shows that none of those messages presses the
    // pad.
    const std::vector<Case> cases{
        {"note-on presses", {{0x90, 36, 100}}, true},
        {"note-on at velocity 0 releases", {{0x90, 36, 0}}, false},
        {"note-on presses again", {{0x90, 36, 1}}, true},
        {"note-off releases whatever its velocity", {{0x80, 36, 127}}, false},
        {"aftertouch, program, pressure, bend and system do nothing",
         {{0xA0, 36, 100}, {0xC0, 36, 0}, {0xD0, 100, 0}, {0xE0, 0, 64}, {0xF8, 0, 0}},
         false},
        {"another channel's note is another control", {{0x91, 36, 100}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& m : c.messages)
            send(m[0], m[1], m[2]);
        deck()->drainNow();
        EXPECT_EQ(deck()->deadManHeld(), c.held);
    }

    // Knobs fire on crossing the middle; the first value after an open only sets the edge.
    for (uint8_t value : {127, 100, 0, 127, 100, 30, 127})
        send(0xB0, 7, value);
    send(0xB3, 7, 127); // the same controller on another channel starts its own edge
    deck()->drainNow();
    // Traced on channel 0: 127 sets the edge, 100 stays high, 0 goes low, 127 fires, 100 stays
    // high, 30 goes low, 127 fires. The 127 on channel 3 is that channel's first value and fires
    // nothing.
    EXPECT_EQ(knob.runs, 2);
}

TEST_F(MidiDeckInputTest, AFloodOverTheQueueLimitIsDroppedWholeAndReleasesTheDeadMan)
{
    openOn({QStringLiteral("nanoPAD2")});
    ASSERT_TRUE(deck()->bindDeadMan(note(0, 36)));
    send(0x90, 36, 100);
    deck()->drainNow();
    ASSERT_TRUE(deck()->deadManHeld());
    // Created after the pad is held, so the press itself isn't counted and the single signal
    // expected below is the release.
    QSignalSpy deadMan(deck(), &MidiDeck::deadManChanged);

    for (int i = 0; i < 5000; ++i)
        send(0x90, 36, 100);
    // Messages beyond the limit aren't stored, so the count stops there however many are sent.
    EXPECT_EQ(deck()->queuedEventCount(), MidiDeck::kQueueLimit);
    // After an overflow one drain empties the whole queue, not just a batch. The flood is made of
    // presses, so handling any of them afterwards would have held the pad again.
    deck()->drainNow();
    EXPECT_EQ(deck()->queuedEventCount(), 0);
    EXPECT_FALSE(deck()->deadManHeld()) << "none of the flood was handled";
    ASSERT_EQ(deadMan.size(), 1);
    // The second argument of the signal is the reason shown to the user.
    EXPECT_EQ(deadMan[0][1].toString(), QStringLiteral("input overflow — press the pad again"));
    EXPECT_TRUE(logged("midi: input overflow — releasing dead-man"));

    // Without an overflow a drain takes at most one batch. For 300 messages to need exactly these
    // two drains, kDrainBatch has to lie between 150 and 300.
    for (int i = 0; i < 300; ++i)
        send(0x80, 36, 0);
    deck()->drainNow();
    EXPECT_EQ(deck()->queuedEventCount(), 300 - MidiDeck::kDrainBatch);
    deck()->drainNow();
    EXPECT_EQ(deck()->queuedEventCount(), 0);
}

TEST_F(MidiDeckInputTest, APressThatWaitedTooLongIsDroppedButItsReleaseStillApplies)
{
    openOn({QStringLiteral("nanoPAD2")});
    ASSERT_TRUE(deck()->bindDeadMan(note(0, 36)));
    struct Case {
        int64_t waitedMs;
        bool held;
    };
    // 251 has to come before 250. The dropped press must leave the pad released; run the other way
    // round, the pad would still be held from the 250 ms press. 250 itself is still fresh enough.
    for (const Case& c : {Case{251, false}, Case{250, true}}) {
        SCOPED_TRACE(c.waitedMs);
        // A message's age runs from here, when it is queued, to the drain that handles it.
        send(0x90, 36, 100);
        nowMs += c.waitedMs;
        deck()->drainNow();
        EXPECT_EQ(deck()->deadManHeld(), c.held);
    }
    EXPECT_TRUE(logged("midi: dropped a stale press (251 ms old) — the terminal was blocked when it arrived"));
    // The pad is held from the 250 ms case, so this release has something to end. Dropping it for
    // its age would leave the pad held with nobody pressing it.
    send(0x80, 36, 0);
    nowMs += 10'000;
    deck()->drainNow();
    EXPECT_FALSE(deck()->deadManHeld()) << "a release is never too old";

    ProbeCommand knob(QStringLiteral("view.deckStaleKnob"));
    ASSERT_TRUE(deck()->bind(cc(0, 7), knob.id));
    // Sets the knob's edge low, so the 127 that follows is a real crossing and can be missing only
    // because of its age.
    send(0xB0, 7, 0);
    deck()->drainNow();
    send(0xB0, 7, 127);
    nowMs += 251;
    deck()->drainNow();
    EXPECT_EQ(knob.runs, 0) << "a knob's press ages like a pad's";
}

TEST_F(MidiDeckInputTest, TheNamedDeviceOpensIsWatchedAndReopensStillDisarmedAfterItWasUnplugged)
{
    QSignalSpy opened(deck(), &MidiDeck::deviceOpened);
    QSignalSpy closed(deck(), &MidiDeck::deviceClosed);
    // Id 0 still counts as a device but has no readable name, so the search has to go on past it.
    input->unreadable = {0};
    openOn({QStringLiteral("Broken"), QStringLiteral("Other"), QStringLiteral("  nanoPAD2 "),
            QStringLiteral("nanoPAD2")});
    ASSERT_TRUE(deck()->isOpen());
    // Ids 2 and 3 both match once "  nanoPAD2 " is trimmed, and the lower one is taken.
    EXPECT_EQ(input->openedId, 2) << "trimmed product names, the lower id first";
    EXPECT_EQ(input->calls, (QStringList{"open 2", "start"}));
    EXPECT_EQ(midiInputDeviceNames(), (QStringList{"Other", "nanoPAD2", "nanoPAD2"})) << "the unreadable one left out";
    EXPECT_TRUE(deck()->statusText().isEmpty());
    EXPECT_TRUE(deck()->drainTimerActive());
    EXPECT_TRUE(deck()->watchdogTimerActive());
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(logged("midi: listening on \"nanoPAD2\""));
    deck()->openDevice();
    EXPECT_EQ(input->calls.size(), 2) << "opening while open changes nothing";

    ASSERT_TRUE(deck()->bindDeadMan(note(0, 36)));
    send(0x90, 36, 100);
    deck()->drainNow();
    ASSERT_TRUE(deck()->deadManHeld());

    // Unplugged: the count changes, so the next tick rescans at once.
    input->names = {QStringLiteral("Broken"), QStringLiteral("Other")};
    // Clears the earlier open and start, so the list below holds just the shutdown sequence.
    input->calls.clear();
    deck()->pollDevices();
    EXPECT_FALSE(deck()->isOpen());
    EXPECT_FALSE(deck()->deadManHeld());
    // The order is part of the contract: input stops and is reset before the handle is closed.
    EXPECT_EQ(input->calls, (QStringList{"stop", "reset", "close"}));
    ASSERT_EQ(closed.size(), 1);
    EXPECT_EQ(closed[0][1].toString(), QString::fromUtf8("device disconnected — deck disarmed"));
    EXPECT_EQ(deck()->statusText(), QStringLiteral("\"nanoPAD2\" is not connected"));
    EXPECT_TRUE(deck()->awaitingDevice());
    // With nothing open there is nothing to drain, but the watchdog must keep running, since its
    // ticks are what find the device again.
    EXPECT_FALSE(deck()->drainTimerActive());
    EXPECT_TRUE(deck()->watchdogTimerActive());
    EXPECT_TRUE(logged("midi: \"nanoPAD2\" disappeared — failing safe (disarmed)"));

    deck()->pollDevices(); // the first tick after a close always rescans
    EXPECT_FALSE(deck()->isOpen());
    // Back under the same count: seen only at the tenth tick since the close.
    input->names = {QStringLiteral("Broken"), QStringLiteral("nanoPAD2")};
    // Two devices were listed before and two are listed now, so the count gives no hint. Ticks are
    // numbered from the close; the poll above was the first.
    for (int tick = 2; tick <= 9; ++tick) {
        deck()->pollDevices();
        ASSERT_FALSE(deck()->isOpen()) << "tick " << tick << " rescans nothing";
    }
    deck()->pollDevices();
    ASSERT_TRUE(deck()->isOpen()) << "the tenth tick rescans";
    EXPECT_EQ(opened.size(), 2);
    // The pad was held when the device vanished. Holding it again on reopening would arm the deck
    // without a press.
    EXPECT_FALSE(deck()->deadManHeld()) << "a reopen never re-holds the pad";
    EXPECT_TRUE(logged("midi: \"nanoPAD2\" is back — reopening (still disarmed)"));

    deck()->shutdown();
    EXPECT_EQ(closed.last()[1].toString(), QStringLiteral("terminal shutting down"));
    EXPECT_FALSE(deck()->watchdogTimerActive());
    // Closing a deck that is already closed must not emit deviceClosed again, so the count is
    // taken first and compared after.
    const qsizetype closes = closed.size();
    deck()->closeDevice(QStringLiteral("again"), false);
    EXPECT_EQ(closed.size(), closes) << "nothing open, nothing to say";
}

// The device is still listed but its reader died on an error: the deck must not count
// itself open.
TEST_F(MidiDeckInputTest, ALostInputDisarmsTheDeckAndIsReopenedAtTheNextTick)
{
    QSignalSpy closed(deck(), &MidiDeck::deviceClosed);
    QSignalSpy opened(deck(), &MidiDeck::deviceOpened);
    openOn({QStringLiteral("nanoPAD2")});
    ASSERT_TRUE(deck()->isOpen());
    ASSERT_TRUE(deck()->bindDeadMan(note(0, 36)));
    send(0x90, 36, 100);
    deck()->drainNow();
    ASSERT_TRUE(deck()->deadManHeld());

    // The name list is left alone, so the device count doesn't change and the lost flag is the one
    // sign of trouble.
    input->lost = true;
    input->calls.clear();
    deck()->pollDevices();
    EXPECT_FALSE(deck()->isOpen());
    EXPECT_FALSE(deck()->deadManHeld());
    EXPECT_EQ(input->calls, (QStringList{"stop", "reset", "close"}));
    ASSERT_EQ(closed.size(), 1);
    // A dead reader gets its own reason, different from the "device disconnected" of an unplugged
    // one.
    EXPECT_EQ(closed[0][1].toString(), QStringLiteral("MIDI input lost"));
    EXPECT_EQ(deck()->statusText(), QStringLiteral("MIDI input lost"));
    EXPECT_TRUE(deck()->awaitingDevice());
    EXPECT_TRUE(logged("midi: input from \"nanoPAD2\" lost — failing safe (disarmed), retrying"));

    // The fake clears its lost flag on close, so this reopen finds a working input and the deck
    // stays open.
    deck()->pollDevices();
    EXPECT_TRUE(deck()->isOpen()) << "still listed: the first tick after the loss reopens it";
    EXPECT_EQ(opened.size(), 2);
    EXPECT_FALSE(deck()->deadManHeld());
    EXPECT_TRUE(deck()->statusText().isEmpty());
}

TEST_F(MidiDeckInputTest, AReopenThatFailsKeepsTheDeckWaitingAndIsTriedAgainAtEachRescan)
{
    openOn({QStringLiteral("nanoPAD2")});
    ASSERT_TRUE(deck()->isOpen());
    // Unplugging first is what puts the deck into waiting. The same refused open without a wait
    // before it leaves the deck not waiting, as the status test below shows.
    input->names.clear();
    deck()->pollDevices();
    ASSERT_TRUE(deck()->awaitingDevice());

    // Back, but the system refuses to open it.
    input->names = {QStringLiteral("nanoPAD2")};
    input->openResult = 4;
    input->calls.clear();
    // The log keeps growing, so only text written after this point is searched.
    const std::size_t logFrom = logText().size();
    // Counts attempts rather than successes: the "is back" line is logged before the open, so a
    // refused one adds a line too.
    const auto reopenLines = [&] {
        const std::string text = logText().substr(logFrom);
        const std::string line = "midi: \"nanoPAD2\" is back — reopening (still disarmed)";
        int count = 0;
        for (std::size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
            ++count;
        return count;
    };
    deck()->pollDevices(); // the first tick after a close rescans
    // There is no "start" after the open, because a refused open ends the attempt.
    EXPECT_EQ(input->calls, QStringList{QStringLiteral("open 0")});
    EXPECT_FALSE(deck()->isOpen());
    EXPECT_TRUE(deck()->awaitingDevice()) << "still waiting for it";
    EXPECT_TRUE(deck()->watchdogTimerActive());
    EXPECT_EQ(deck()->statusText(), QStringLiteral("could not open \"nanoPAD2\" (MMSYSERR 4)"));
    EXPECT_EQ(reopenLines(), 1);

    // Same device count: the next try is the tenth tick's rescan, and the one after it the twentieth.
    for (int tick = 2; tick <= 9; ++tick)
        deck()->pollDevices();
    EXPECT_EQ(input->calls.size(), 1) << "no rescan between";
    deck()->pollDevices();
    EXPECT_EQ(input->calls, (QStringList{QStringLiteral("open 0"), QStringLiteral("open 0")}));
    EXPECT_EQ(reopenLines(), 2);

    // The device would open from now on, but the deck finds out only at its next rescan, the
    // twentieth tick.
    input->openResult = 0;
    for (int tick = 11; tick <= 20; ++tick)
        deck()->pollDevices();
    EXPECT_TRUE(deck()->isOpen());
    EXPECT_FALSE(deck()->awaitingDevice());
    // One line each for ticks 1, 10 and 20.
    EXPECT_EQ(reopenLines(), 3);
}

TEST_F(MidiDeckInputTest, OpeningEndsInTheStatusOfEachState)
{
    struct Case {
        const char* name;
        bool enabled;
        const char* device;
        int openResult;
        int startResult;
        const char* status;
        bool waiting;
    };
    // "nanopad2" isn't found although "nanoPAD2" is listed, so names are compared with case. That
    // is the one state here that plugging in a device could end, and the only one that waits with
    // the watchdog running; the others stay as they are until someone acts.
    const std::vector<Case> cases{
        {"off", false, "nanoPAD2", 0, 0, "MIDI input is off", false},
        {"no device", true, "", 0, 0, "no device selected", false},
        {"not connected", true, "nanopad2", 0, 0, "\"nanopad2\" is not connected", true},
        {"open fails", true, "nanoPAD2", 4, 0, "could not open \"nanoPAD2\" (MMSYSERR 4)", false},
        {"start fails", true, "nanoPAD2", 0, 1, "\"nanoPAD2\" opened but would not start", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one deck, so results, names, the switch and the device name are all set
        // afresh for each.
        deck()->closeDevice(QStringLiteral("next case"), false);
        input->openResult = c.openResult;
        input->startResult = c.startResult;
        input->calls.clear();
        input->names = {QStringLiteral("nanoPAD2")};
        deck()->setEnabled(c.enabled);
        deck()->setDevice(QString::fromLatin1(c.device));
        deck()->openDevice();
        EXPECT_FALSE(deck()->isOpen());
        EXPECT_EQ(deck()->statusText(), QString::fromLatin1(c.status));
        EXPECT_EQ(deck()->awaitingDevice(), c.waiting);
        EXPECT_EQ(deck()->watchdogTimerActive(), c.waiting);
    }
    // The calls are cleared per case, so this sees the last one, "start fails". The input never
    // ran, hence a close with no stop or reset before it.
    EXPECT_EQ(input->calls, (QStringList{"open 0", "start", "close"})) << "a failed start closes the input";
    EXPECT_TRUE(logged("midi: midiInOpen failed for \"nanoPAD2\" res=4"));
}

TEST_F(MidiDeckInputTest, ReloadingOrLosingFocusReleasesTheDeadManWithTheReason)
{
    // Channel 1 in the file is channel 0 in a status byte, so the 0x90 messages below reach this
    // binding.
    writeDeckFile(R"({"enabled": true, "device": "nanoPAD2", "bindings": [{"signal": "note:1:36", "role": "deadman"}]})");
    input->names = {QStringLiteral("nanoPAD2")};
    deck()->loadBindings();
    ASSERT_TRUE(deck()->isOpen()) << "an enabled deck opens its device when loaded";
    QSignalSpy deadMan(deck(), &MidiDeck::deadManChanged);
    QSignalSpy closed(deck(), &MidiDeck::deviceClosed);

    send(0x90, 36, 100);
    deck()->drainNow();
    ASSERT_TRUE(deck()->deadManHeld());
    // The change is delivered before the call returns, so the release can be checked on the next
    // line.
    testing_support::setApplicationStateForTest(Qt::ApplicationInactive);
    EXPECT_FALSE(deck()->deadManHeld());
    EXPECT_EQ(deadMan.last()[1].toString(), QStringLiteral("the terminal lost focus — press the pad again"));
    testing_support::setApplicationStateForTest(Qt::ApplicationActive);

    send(0x90, 36, 100);
    deck()->drainNow();
    ASSERT_TRUE(deck()->deadManHeld());
    deck()->loadBindings();
    ASSERT_FALSE(closed.isEmpty());
    // The first close recorded is the reload's, so losing focus released the pad without closing
    // the device.
    EXPECT_EQ(closed[0][1].toString(), QStringLiteral("reloading the deck's settings"));
    // The reload closes the device while the pad is held, and the same reason reaches both
    // signals.
    EXPECT_EQ(deadMan.last()[1].toString(), QStringLiteral("reloading the deck's settings"));
    EXPECT_TRUE(deck()->isOpen()) << "and opens again";
}

TEST_F(MidiDeckInputTest, TheShellOpensTheConfiguredDeviceAtStartAndClosesItAtQuit)
{
    // Written before the shell exists, because wiring the deck reads this file and opens the
    // device it names.
    writeDeckFile(R"({"enabled": true, "device": "nanoPAD2"})");
    input->names = {QStringLiteral("nanoPAD2")};
    MainShellWindow shell(nullptr, nullptr, nullptr, true);
    wireCommandsAndDeck(&shell);
    ASSERT_TRUE(deck()->isOpen());
    EXPECT_TRUE(deck()->hasTradeGate());
    QSignalSpy closed(deck(), &MidiDeck::deviceClosed);

    // Emits the signal by name without quitting, so the handlers run and the test process goes on.
    ASSERT_TRUE(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit"));
    EXPECT_FALSE(deck()->isOpen());
    ASSERT_EQ(closed.size(), 1);
    EXPECT_EQ(closed[0][1].toString(), QStringLiteral("terminal shutting down"));
    // Only the last three calls matter; opening and starting the device come before them in the
    // list.
    EXPECT_EQ(input->calls.mid(input->calls.size() - 3), (QStringList{"stop", "reset", "close"}));
}

TEST_F(MidiDeckInputTest, TheDecksRefusalsAndReleasesAreToldInTheLanguageShown)
{
    const struct {
        const char* language;
        const char* unknown;
        const char* held;
        const char* ceiling;
        const char* quit;
    } cases[] = {
        {"de", "MIDI-Deck — ✗ view.noSuchThing — „view.noSuchThing“ ist in diesem Build kein Befehl", "● TOTMANN GEHALTEN",
         "MIDI-Deck — Totmann losgelassen — länger als die Obergrenze von 30 s gehalten — drück es erneut",
         "MIDI-Deck — nanoPAD2 — Terminal wird beendet"},
        {"ja", "MIDIデッキ — ✗ view.noSuchThing — 「view.noSuchThing」はこのビルドのコマンドではありません", "● デッドマン保持中",
         "MIDIデッキ — デッドマン解除 — 上限の 30 秒を超えて保持されました — もう一度押してください",
         "MIDIデッキ — nanoPAD2 — 端末を終了しています"},
        {"ar", "وحدة تحكم MIDI — ✗ view.noSuchThing — «view.noSuchThing» ليس أمراً في هذا الإصدار", "● زر الرجل الميت مضغوط",
         "وحدة تحكم MIDI — تحرير زر الرجل الميت — ضُغط عليه أطول من الحد 30 ث — اضغط عليه مجدداً",
         "وحدة تحكم MIDI — nanoPAD2 — المنصة قيد الإغلاق"},
    };
    // A failed ASSERT leaves the test early, so the language is put back by a guard. Later tests
    // compare English texts.
    const auto restore = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        setLanguage(QString::fromLatin1(c.language));
        writeDeckFile(R"({"enabled": true, "device": "nanoPAD2", "holdCeilingMs": 30000})");
        input->names = {QStringLiteral("nanoPAD2")};
        // Built inside the loop, so each language gets a new shell and the old one is gone before
        // the next begins.
        MainShellWindow shell(nullptr, nullptr, nullptr, true);
        wireCommandsAndDeck(&shell);
        ASSERT_TRUE(deck()->isOpen());
        // Binding to a command that doesn't exist is accepted; the refusal comes when the pad is
        // pressed.
        ASSERT_TRUE(deck()->bind(note(0, 50), QStringLiteral("view.noSuchThing")));
        ASSERT_TRUE(deck()->bindDeadMan(note(0, 36)));
        // The log may hold messages from earlier, so only entries from this position on are
        // compared. That works while the log is below its cap; at the cap, old entries drop out as
        // new ones arrive and positions shift.
        const int before = MessageMonitorLog::instance().size();

        deck()->handlePress(MidiSignal::Note, 0, 50);
        deck()->handlePress(MidiSignal::Note, 0, 36);
        // One millisecond over the 30000 ms ceiling from the deck file, which the toast gives as
        // 30 s. The drain then releases the pad with no new message queued.
        nowMs += 30001;
        deck()->drainNow();
        ASSERT_TRUE(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit"));
        QStringList toasts;
        for (const MessageMonitorEntry& entry : MessageMonitorLog::instance().entries().mid(before))
            toasts << entry.text;
        // The four toasts come in the order of the steps above: unknown command, pad held, ceiling
        // passed, terminal closing.
        EXPECT_EQ(toasts, (QStringList{QString::fromUtf8(c.unknown), QString::fromUtf8(c.held), QString::fromUtf8(c.ceiling),
                                       QString::fromUtf8(c.quit)}))
            << toasts.join(u'\n').toStdString();
    }
}

TEST(MidiSystemInputTest, TheAlsaInputAnswersWithoutADeviceAndRefusesAnIdItDoesNotHave)
{
    // Uses the real system input, not the fake, so the test can't assume how many devices the
    // machine has.
    const std::unique_ptr<MidiInputDevice> system = makeSystemMidiInputDevice();
    const int count = system->deviceCount();
    EXPECT_GE(count, 0);
    QString name;
    // Ids run from 0 to count - 1, so count is the first one that doesn't exist, even on a machine
    // with no devices.
    EXPECT_FALSE(system->deviceName(count, &name));
    EXPECT_NE(system->open(count, [](uint8_t, uint8_t, uint8_t) {}), 0);
    EXPECT_NE(system->start(), 0) << "nothing open to start";
    // Nothing was opened, and these three must still return quietly. There is no result to check.
    system->stop();
    system->reset();
    system->close();
}

TEST_F(MidiDeckInputTest, MessagesFromTheInputThreadAreHandledOnTheGuiThread)
{
    nowMs = 0;
    deck()->setSteadyClock({}); // the drain timer runs on real time here
    openOn({QStringLiteral("nanoPAD2")});
    ASSERT_TRUE(input->sink);
    QThread* ranOn = nullptr;
    // Registered by hand because ProbeCommand counts runs but doesn't record which thread they ran
    // on.
    CommandRegistry::instance()->registerCommand({QStringLiteral("view.deckThread"), QStringLiteral("Probe"),
                                                  QStringLiteral("Test"), {},
                                                  [&ranOn] { ranOn = QThread::currentThread(); }});
    ASSERT_TRUE(deck()->bind(note(0, 60), QStringLiteral("view.deckThread")));

    std::thread driver([sink = input->sink] { sink(0x90, 60, 100); });
    // Joining first means the message has been handed over before the wait begins.
    driver.join();
    // Runs the event loop while waiting, which the drain timer needs in order to fire; merely
    // sleeping on this thread would hold it up.
    EXPECT_TRUE(QTest::qWaitFor([&] { return ranOn != nullptr; }, 2000));
    EXPECT_EQ(ranOn, QCoreApplication::instance()->thread());
    // The command refers to the local ranOn, so it has to be gone before this function returns.
    CommandRegistry::instance()->unregisterCommand(QStringLiteral("view.deckThread"));
}

} // namespace
} // namespace veltrane
