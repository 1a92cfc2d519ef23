#pragma once

// The MIDI control deck: pads, keys and knobs of a controller run terminal commands by
// their command id. Trade commands are sent only while the dead-man pad is held, the
// terminal is the active application and the shell's trade gate accepts; arming a ladder
// is never sent from hardware. The input thread only queues messages; the GUI thread
// drains them every 10 ms into presses and releases.

#include "shell/MidiInputDevice.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVector>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

class QTimer;

namespace veltrane {

struct MidiSignal {
    enum Kind : int { Note = 0, Cc = 1 };
    Kind kind = Note;
    int32_t channel = -1; // 0-15; -1 any channel
    int32_t number = 0;   // 0-127

    // "note:1:36", "cc:*:7"
    QString token() const;
    // "NOTE 36 · CH 1", "CC 7 · CH ANY", in the language shown
    QString displayText() const;
    friend bool operator==(const MidiSignal&, const MidiSignal&) = default;
};

struct MidiBinding {
    enum Role : int { Command = 0, DeadMan = 1 };
    MidiSignal signal;
    Role role = Command;
    QString command; // empty for the dead-man
};

// One queued short message.
struct MidiEvent {
    uint8_t status = 0;
    uint8_t data1 = 0;
    uint8_t data2 = 0;
    int64_t receivedMs = 0; // steady clock
};

// Reads a token; `ok` (may be null) says whether it read. A failed parse never guesses.
MidiSignal parseMidiSignal(const QString& text, bool* ok);
bool isTradeCommand(const QString& id);
bool isArmCommand(const QString& id);
// 2000-300000 ms in whole seconds, halves going up.
int32_t normalizeHoldCeilingMs(int64_t ms);
// A reason the deck gave (in English, as its log says it) in the language shown; a reason
// filled with the refused command's id or with a number is read through its template.
QString shownDeckReason(const QString& reason, const QString& commandId = QString());

class MidiDeck : public QObject {
    Q_OBJECT
public:
    // Gets the command id and an empty reason to fill on refusal; true lets it through.
    using TradeGate = std::function<bool(const QString& commandId, QString* reason)>;
    using SteadyClock = std::function<int64_t()>;
    static constexpr int32_t kDefaultHoldCeilingMs = 30000;
    static constexpr int kQueueLimit = 4096;
    static constexpr int kDrainBatch = 256;
    static constexpr int64_t kStalePressMs = 250;
    static constexpr int kDrainIntervalMs = 10;
    static constexpr int kWatchdogIntervalMs = 1000;

    static MidiDeck* instance();
    ~MidiDeck() override;

    // Replaces the installed gate; an empty one uninstalls it.
    void setTradeGate(TradeGate gate) { tradeGate_ = std::move(gate); }
    bool hasTradeGate() const { return bool(tradeGate_); }

    // Replaces settings and bindings with the deck file's; a missing or unreadable file
    // leaves the settings and no bindings. Releases the dead-man and opens the input when
    // enabled.
    void loadBindings();
    // Hands the file of the current state to the file writer; a failure is logged and the
    // state stays.
    void saveBindings();
    // VELTRANE_MIDIDECK_FILE when set, else midi_deck.json in the local data folder.
    static QString deckFilePath();

    bool enabled() const { return enabled_; }
    const QString& device() const { return device_; }
    int32_t holdCeilingMs() const { return holdCeilingMs_; }
    const QString& statusText() const { return statusText_; }
    const QList<MidiBinding>& bindings() const { return bindings_; }
    bool deadManHeld() const { return deadManHeld_; }
    bool learning() const { return learning_; }
    bool isOpen() const { return portOpen_ && !openDeviceName_.isEmpty(); }
    const QString& openDeviceName() const { return openDeviceName_; }
    bool awaitingDevice() const { return awaitingDevice_; }

    // For the settings editor, which saves and opens or closes as the change requires.
    void setEnabled(bool on) { enabled_ = on; }
    void setDevice(const QString& name) { device_ = name; }
    void setHoldCeilingMs(int64_t ms) { holdCeilingMs_ = normalizeHoldCeilingMs(ms); }
    void setLearning(bool on) { learning_ = on; }
    // The status of an input the editor switched off.
    void markInputOff();

    bool bind(const MidiSignal& signal, const QString& commandId);
    bool bindDeadMan(const MidiSignal& signal);
    void unbind(const MidiSignal& signal);
    void clearBindings();
    // Does not save and emits nothing.
    void removeBindingAt(qsizetype index);
    bool hasDeadManBinding() const;

    void setDeadManHeld(bool held, const QString& reason);

    // channel 0-15 as received
    void handlePress(MidiSignal::Kind kind, int channel, int number);
    void handleRelease(MidiSignal::Kind kind, int channel, int number);
    void checkHoldCeiling(int64_t nowMs);

    // -- the device side --
    // The platform's inputs; the ALSA sequencer unless another was put in.
    void setInputDevice(std::unique_ptr<MidiInputDevice> device);
    MidiInputDevice& inputDevice();
    void openDevice();
    // keepWatching leaves the watchdog running to reopen the device when it comes back.
    void closeDevice(const QString& reason, bool keepWatching = false);
    void shutdown();
    // The only member that may be called from another thread.
    void enqueueEvent(uint8_t status, uint8_t data1, uint8_t data2);
    void drainNow() { drainEvents(); }
    void pollDevices();
    void ensureTimers();
    // Tests steer the steady clock; an empty one restores the real clock.
    void setSteadyClock(SteadyClock clock) { clock_ = std::move(clock); }
    int64_t steadyNowMs() const;
    qsizetype queuedEventCount() const;
    bool drainTimerActive() const;
    bool watchdogTimerActive() const;

signals:
    void deviceOpened(const QString& name);
    void deviceClosed(const QString& name, const QString& reason);
    void deadManChanged(bool held, const QString& reason);
    void learned(const QString& token, const QString& display);
    void commandFired(const QString& commandId);
    void commandRefused(const QString& commandId, const QString& reason);
    void bindingsChanged();

private:
    MidiDeck() = default;
    // False when the file or any of its entries could not be used.
    bool readDeckFile(const QByteArray& bytes);
    const MidiBinding* findBinding(MidiSignal::Kind kind, int channel, int number) const;
    // The last steps of a press: a trade command must pass the trade gate, then the registry
    // runs it. Private so that nothing reaches it without the press's dead-man and
    // active-window checks.
    void dispatchCommand(const QString& commandId, bool trade);
    void drainEvents();
    enum class MidiEdge { None, Press, Release };
    MidiEdge controllerEdge(int channel, int controller, int value);
    void resetControllerTable();
    void emptyQueue();
    void onApplicationStateChanged(Qt::ApplicationState state);

    bool enabled_ = false;
    QString device_;
    QString openDeviceName_;
    QString statusText_;
    bool portOpen_ = false;
    QList<MidiBinding> bindings_;
    int32_t holdCeilingMs_ = kDefaultHoldCeilingMs;
    bool deadManHeld_ = false;
    int64_t deadManSinceMs_ = 0;
    bool learning_ = false;
    bool draining_ = false;
    TradeGate tradeGate_;

    std::unique_ptr<MidiInputDevice> inputDevice_;
    QTimer* drainTimer_ = nullptr;
    QTimer* watchdogTimer_ = nullptr;
    bool appStateHooked_ = false;
    bool awaitingDevice_ = false;
    int32_t lastDeviceCount_ = -1;
    int32_t watchdogTicks_ = 0;
    mutable std::mutex queueMutex_;
    std::deque<MidiEvent> queue_;
    bool overflowed_ = false;
    QVector<int32_t> ccLastValue_;
    SteadyClock clock_;
};

// The names of the inputs the deck can open, in device order.
QStringList midiInputDeviceNames();

} // namespace veltrane
