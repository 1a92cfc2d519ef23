#pragma once

// The MIDI control deck: pads, keys and knobs of a controller run terminal commands by
// their command id. Trade commands pass the trade gate the shell installs; arming a
// ladder is never sent from hardware. The device input comes later; until then the deck
// keeps its settings and bindings and dispatches the commands it is handed.

#include <QList>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>

namespace veltrane {

struct MidiSignal {
    enum Kind : int { Note = 0, Cc = 1 };
    Kind kind = Note;
    int32_t channel = -1; // 0-15; -1 any channel
    int32_t number = 0;   // 0-127

    // "note:1:36", "cc:*:7"
    QString token() const;
    // "NOTE 36 · CH 1", "CC 7 · CH ANY"
    QString displayText() const;
    friend bool operator==(const MidiSignal&, const MidiSignal&) = default;
};

struct MidiBinding {
    enum Role : int { Command = 0, DeadMan = 1 };
    MidiSignal signal;
    Role role = Command;
    QString command; // empty for the dead-man
};

// Reads a token; `ok` (may be null) says whether it read. A failed parse never guesses.
MidiSignal parseMidiSignal(const QString& text, bool* ok);
bool isTradeCommand(const QString& id);
bool isArmCommand(const QString& id);
// 2000-300000 ms in whole seconds, halves going up.
int32_t normalizeHoldCeilingMs(int64_t ms);

class MidiDeck : public QObject {
    Q_OBJECT
public:
    // Gets the command id and an empty reason to fill on refusal; true lets it through.
    using TradeGate = std::function<bool(const QString& commandId, QString* reason)>;
    static constexpr int32_t kDefaultHoldCeilingMs = 30000;

    static MidiDeck* instance();

    // Replaces the installed gate; an empty one uninstalls it.
    void setTradeGate(TradeGate gate) { tradeGate_ = std::move(gate); }
    bool hasTradeGate() const { return bool(tradeGate_); }

    // Replaces settings and bindings with the deck file's; a missing file leaves the
    // settings and no bindings. Releases the dead-man.
    void loadBindings();
    // VELTRANE_MIDIDECK_FILE when set, else midi_deck.json in the local data folder.
    static QString deckFilePath();

    bool enabled() const { return enabled_; }
    const QString& device() const { return device_; }
    int32_t holdCeilingMs() const { return holdCeilingMs_; }
    const QString& statusText() const { return statusText_; }
    const QList<MidiBinding>& bindings() const { return bindings_; }
    bool deadManHeld() const { return deadManHeld_; }

    void setDeadManHeld(bool held, const QString& reason);

    // Runs a bound command through the command registry. A trade command (the flag, or an
    // id that names one) must pass the trade gate first; every refusal is emitted with its
    // reason. The press path checks the dead-man and the active window before it comes here.
    void dispatchCommand(const QString& commandId, bool tradeCommand);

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
    void readDeckFile(const QByteArray& bytes);

    bool enabled_ = false;
    QString device_;
    QString statusText_;
    QList<MidiBinding> bindings_;
    int32_t holdCeilingMs_ = kDefaultHoldCeilingMs;
    bool deadManHeld_ = false;
    int64_t deadManSinceMs_ = 0;
    TradeGate tradeGate_;
};

} // namespace veltrane
