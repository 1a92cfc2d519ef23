// What the Preferences dialog needs from areas built above the settings: the opening
// layouts, the local feed's status and the webhook check, the commands, the MIDI deck. The shell
// installs one at start; without it those rows offer only what the settings area knows.
#pragma once

#include <QList>
#include <QMetaObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QObject;

namespace veltrane {

struct OpeningLayoutChoice {
    QString id;
    QString title;
    QString description;
};

// A registered command as the Hotkeys and Hardware tabs list it.
struct SettingsCommand {
    QString id;
    QString title;
    QString category;
    QString shortcut; // the registered default; may be empty
};

// The MIDI deck as the Hardware tab sees it: its state, the operations the tab calls and
// the deck's news. Every change is the deck's to store; the tab never writes a setting.
class SettingsMidiDeck {
public:
    struct Pad {
        QString token;       // "note:1:36"
        QString displayText; // "NOTE 36 · CH 1"
        bool deadMan = false;
        QString command;     // empty for the dead-man
    };

    virtual ~SettingsMidiDeck() = default;

    virtual bool enabled() const = 0;
    virtual QString device() const = 0;
    virtual QString statusText() const = 0;
    virtual bool listening() const = 0;
    virtual QList<Pad> bindings() const = 0;
    virtual int holdCeilingMs() const = 0;
    virtual bool deadManHeld() const = 0;
    virtual bool learning() const = 0;
    virtual QStringList inputDeviceNames() const = 0;

    virtual void setEnabled(bool on) = 0;
    virtual void setDevice(const QString& name) = 0;
    virtual void setHoldCeilingMs(int ms) = 0;
    virtual void setLearning(bool on) = 0;
    virtual void save() = 0;
    virtual void openDevice() = 0;
    virtual void closeDevice(const QString& reason) = 0;
    // The status a switched-off input reports.
    virtual void markInputOff() = 0;
    virtual void setDeadManHeld(bool held, const QString& reason) = 0;

    // False when the token names no control; `isNote` says whether it is a pad.
    virtual bool parseToken(const QString& token, bool* isNote) const = 0;
    virtual bool bind(const QString& token, const QString& commandId) = 0;
    virtual bool bindDeadMan(const QString& token) = 0;
    virtual void unbind(const QString& token) = 0;
    virtual void clearBindings() = 0;
    virtual bool isArmCommand(const QString& commandId) const = 0;
    virtual bool isTradeCommand(const QString& commandId) const = 0;

    // Each calls its function on the GUI thread while `receiver` lives: a device opened or
    // closed, the dead-man pad held or let go, a press learned.
    virtual void onDeviceChanged(QObject* receiver, std::function<void()> changed) const = 0;
    virtual void onDeadManChanged(QObject* receiver, std::function<void()> changed) const = 0;
    virtual void onLearned(QObject* receiver,
                           std::function<void(const QString& token, const QString& display)> learned) const = 0;
};

class SettingsServices {
public:
    virtual ~SettingsServices() = default;

    // The catalog of opening layouts, in catalog order.
    virtual QList<OpeningLayoutChoice> openingLayouts() const = 0;
    // The layout this launch applies; empty for the last layout.
    virtual QString effectiveOpeningLayout() const = 0;
    // Stores the choice; empty means "restore my last layout".
    virtual void setOpeningLayout(const QString& id) const = 0;

    virtual QString localFeedStatusText() const = 0;
    // Calls `changed` on every status change while `receiver` lives.
    virtual QMetaObject::Connection onLocalFeedStatusChanged(QObject* receiver, std::function<void()> changed) const = 0;
    // True when the url may be used; else false with the first rule it breaks.
    virtual bool validateWebhookUrl(const QString& url, QString* message) const = 0;

    // Leaves the MIDI deck's learn mode, whichever way the dialog closed.
    virtual void stopMidiLearning() const = 0;

    // Every registered command in display order (category, then title).
    virtual QList<SettingsCommand> commands() const { return {}; }
    // The process-wide MIDI deck; null where there is none.
    virtual SettingsMidiDeck* midiDeck() const { return nullptr; }
};

// Null until the shell installs its services.
const SettingsServices* settingsServices();
void installSettingsServices(std::shared_ptr<const SettingsServices> services);

} // namespace veltrane
