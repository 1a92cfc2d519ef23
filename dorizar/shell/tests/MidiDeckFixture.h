/*
 * Gives deck tests a scripted input device and puts the shared deck into a known state around each
 * test. The test and the fake device hold the same state object: the test sets names, result codes
 * and the lost flag, and the device records the calls it got, the open id and the sink. SetUp
 * installs the fake, points the deck at a temporary file and loads it. TearDown closes the device
 * while the fake and its clock are still in place, then takes both away.
 */
#pragma once

// The deck is process-wide: each test gets it back with no bindings, no gate, the input
// off, a deck file of its own, a steerable clock and a fake input device.

#include "services/FileWriteBehind.h"
#include "shell/CommandRegistry.h"
#include "shell/MidiDeck.h"
#include "shell/MidiInputDevice.h"

#include "ShellTestSupport.h"

#include <QFile>
#include <QGuiApplication>
#include <QSet>
#include <QStringList>

#include <qpa/qwindowsysteminterface.h>

#include <cstdint>
#include <memory>
#include <string>

namespace veltrane::testing_support {

// What the fake input shows and what was done to it; the test keeps it after the deck
// took the device.
struct FakeMidiInputState {
    // A device's id is its index here, so changing the list is how a test plugs or unplugs one.
    QStringList names;
    // Ids whose name can't be read; they still count in deviceCount().
    QSet<int> unreadable;
    // Zero means success; anything else is handed back to the deck as the error code.
    int openResult = 0;
    int startResult = 0;
    int openedId = -1;
    bool lost = false;  // the reader stopped on an error
    QStringList calls;
    MidiInputDevice::Sink sink;
};

class FakeMidiInputDevice final : public MidiInputDevice {
public:
    explicit FakeMidiInputDevice(std::shared_ptr<FakeMidiInputState> state) : state_(std::move(state)) {}

    int deviceCount() override { return int(state_->names.size()); }
    bool deviceName(int id, QString* name) override
    {
        // On failure the caller's string is left as it was.
        if (state_->unreadable.contains(id) || id < 0 || id >= state_->names.size())
            return false;
        *name = state_->names.at(id);
        return true;
    }
    int open(int id, Sink sink) override
    {
        // Recorded before the result is looked at, so a refused open shows up in the list as well.
        state_->calls << QStringLiteral("open %1").arg(id);
        if (state_->openResult != 0)
            return state_->openResult;
        state_->openedId = id;
        state_->sink = std::move(sink);
        return 0;
    }
    int start() override
    {
        state_->calls << QStringLiteral("start");
        return state_->startResult;
    }
    void stop() override { state_->calls << QStringLiteral("stop"); }
    void reset() override { state_->calls << QStringLiteral("reset"); }
    void close() override
    {
        state_->calls << QStringLiteral("close");
        // Dropping the sink and the lost flag lets the next open start with a working reader; a
        // flag left set would report the loss again.
        state_->sink = {};
        state_->openedId = -1;
        state_->lost = false;
    }
    bool inputLost() const override { return state_->lost; }

private:
    // Shared because the deck owns the device itself, while the test goes on steering it through
    // this state.
    std::shared_ptr<FakeMidiInputState> state_;
};

inline void setApplicationStateForTest(Qt::ApplicationState state)
{
    // Synchronous delivery means the deck has reacted by the time this returns, with no event loop
    // needed. The true passes the state on even if it is unchanged.
    QWindowSystemInterface::handleApplicationStateChanged<QWindowSystemInterface::SynchronousDelivery>(state, true);
}

class MidiDeckFixture : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        deckFile = temp_.filePath(QStringLiteral("deck.json")).toStdString();
        // Must be set before loadBindings() below, which reads the file it names.
        deckEnv = std::make_unique<ScopedEnv>("VELTRANE_MIDIDECK_FILE", deckFile);
        appStateBefore = QGuiApplication::applicationState();
        setApplicationStateForTest(Qt::ApplicationActive);
        input = std::make_shared<FakeMidiInputState>();
        deck()->setInputDevice(std::make_unique<FakeMidiInputDevice>(input));
        deck()->setTradeGate({});
        deck()->setLearning(false);
        deck()->setEnabled(false);
        deck()->setDevice(QString());
        deck()->setHoldCeilingMs(MidiDeck::kDefaultHoldCeilingMs);
        // Captures this fixture, so TearDown has to replace it before the fixture is gone.
        deck()->setSteadyClock([this] { return nowMs; });
        deck()->loadBindings();
    }

    void TearDown() override
    {
        deck()->closeDevice(QStringLiteral("test over"), false);
        deck()->setInputDevice(nullptr);
        deck()->setSteadyClock({});
        deck()->setTradeGate({});
        deck()->setLearning(false);
        deck()->setEnabled(false);
        deck()->setDevice(QString());
        setApplicationStateForTest(appStateBefore);
        deckEnv.reset();
        ShellFixture::TearDown();
    }

    static MidiDeck* deck() { return MidiDeck::instance(); }

    void writeDeckFile(const QByteArray& bytes) const
    {
        // The destructor closes the file on return, so the bytes are there for a loadBindings()
        // that follows.
        QFile file(QString::fromStdString(deckFile));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    // What the file writer was handed has landed, and its outcome is told.
    static void landDeckFile()
    {
        // The wait comes first: an outcome can be delivered only after it was posted.
        waitForFilesBehind();
        QCoreApplication::sendPostedEvents();
    }

    QByteArray deckFileBytes() const
    {
        // Pending writes land first, or an older file would be read. A file that can't be opened
        // gives an empty array, the same as an empty file.
        landDeckFile();
        QFile file(QString::fromStdString(deckFile));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // A command that counts its runs, registered for the test's lifetime.
    struct ProbeCommand {
        explicit ProbeCommand(const QString& commandId) : id(commandId)
        {
            // The command holds a pointer to this probe, so a probe must stay where it was built
            // until its destructor unregisters it.
            CommandRegistry::instance()->registerCommand(
                {id, QStringLiteral("Probe: ") + id, QStringLiteral("Test"), {}, [this] { ++runs; }});
        }
        ~ProbeCommand() { CommandRegistry::instance()->unregisterCommand(id); }
        QString id;
        int runs = 0;
    };

    // Channels count from 0 here, as in the status byte: note(0, 36) answers to 0x90. The deck
    // file writes that same pad as "note:1:36".
    static MidiSignal note(int channel, int number) { return MidiSignal{MidiSignal::Note, channel, number}; }
    static MidiSignal cc(int channel, int number) { return MidiSignal{MidiSignal::Cc, channel, number}; }

    std::string deckFile;
    std::unique_ptr<ScopedEnv> deckEnv;
    std::shared_ptr<FakeMidiInputState> input;
    // Stands still unless a test changes it, which makes waits exact to the millisecond.
    int64_t nowMs = 1'000'000;
    Qt::ApplicationState appStateBefore = Qt::ApplicationInactive;
};

} // namespace veltrane::testing_support
