#include "shell/ShellSettingsServices.h"

#include "localfeed/AlertWebhook.h"
#include "localfeed/LocalDataServer.h"
#include "settings/SettingsServices.h"
#include "shell/CommandRegistry.h"
#include "shell/MidiDeck.h"
#include "services/SettingsBehind.h"
#include "shell/WorkspacePresets.h"

#include <QObject>

#include <memory>

namespace veltrane {

namespace {

// The process-wide deck under the Hardware tab.
class ShellMidiDeck final : public SettingsMidiDeck {
public:
    bool enabled() const override { return deck()->enabled(); }
    QString device() const override { return deck()->device(); }
    QString statusText() const override { return deck()->statusText(); }
    bool listening() const override { return deck()->isOpen(); }
    QList<Pad> bindings() const override
    {
        QList<Pad> pads;
        for (const MidiBinding& binding : deck()->bindings())
            pads.append({binding.signal.token(), binding.signal.displayText(), binding.role == MidiBinding::DeadMan,
                         binding.command});
        return pads;
    }
    int holdCeilingMs() const override { return deck()->holdCeilingMs(); }
    bool deadManHeld() const override { return deck()->deadManHeld(); }
    bool learning() const override { return deck()->learning(); }
    QStringList inputDeviceNames() const override { return midiInputDeviceNames(); }

    void setEnabled(bool on) override { deck()->setEnabled(on); }
    void setDevice(const QString& name) override { deck()->setDevice(name); }
    void setHoldCeilingMs(int ms) override { deck()->setHoldCeilingMs(ms); }
    void setLearning(bool on) override { deck()->setLearning(on); }
    void save() override { deck()->saveBindings(); }
    void openDevice() override { deck()->openDevice(); }
    void closeDevice(const QString& reason) override { deck()->closeDevice(reason); }
    void markInputOff() override { deck()->markInputOff(); }
    void setDeadManHeld(bool held, const QString& reason) override { deck()->setDeadManHeld(held, reason); }

    bool parseToken(const QString& token, bool* isNote) const override
    {
        bool ok = false;
        const MidiSignal signal = parseMidiSignal(token, &ok);
        if (isNote)
            *isNote = ok && signal.kind == MidiSignal::Note;
        return ok;
    }
    bool bind(const QString& token, const QString& commandId) override
    {
        bool ok = false;
        const MidiSignal signal = parseMidiSignal(token, &ok);
        return ok && deck()->bind(signal, commandId);
    }
    bool bindDeadMan(const QString& token) override
    {
        bool ok = false;
        const MidiSignal signal = parseMidiSignal(token, &ok);
        return ok && deck()->bindDeadMan(signal);
    }
    void unbind(const QString& token) override
    {
        bool ok = false;
        const MidiSignal signal = parseMidiSignal(token, &ok);
        if (ok)
            deck()->unbind(signal);
    }
    void clearBindings() override { deck()->clearBindings(); }
    bool isArmCommand(const QString& commandId) const override { return veltrane::isArmCommand(commandId); }
    bool isTradeCommand(const QString& commandId) const override { return veltrane::isTradeCommand(commandId); }

    void onDeviceChanged(QObject* receiver, std::function<void()> changed) const override
    {
        QObject::connect(deck(), &MidiDeck::deviceOpened, receiver, changed);
        QObject::connect(deck(), &MidiDeck::deviceClosed, receiver, std::move(changed));
    }
    void onDeadManChanged(QObject* receiver, std::function<void()> changed) const override
    {
        QObject::connect(deck(), &MidiDeck::deadManChanged, receiver, std::move(changed));
    }
    void onLearned(QObject* receiver,
                   std::function<void(const QString& token, const QString& display)> learned) const override
    {
        QObject::connect(deck(), &MidiDeck::learned, receiver, std::move(learned));
    }

private:
    static MidiDeck* deck() { return MidiDeck::instance(); }
};

class ShellSettingsServices final : public SettingsServices {
public:
    QList<OpeningLayoutChoice> openingLayouts() const override
    {
        QList<OpeningLayoutChoice> choices;
        for (const WorkspacePresetInfo& preset : openingPresetCatalog())
            choices.append({preset.id, preset.title, preset.description});
        return choices;
    }

    // As last set: the dialog's own OK hands the choice to the settings writer, and a dialog
    // opened again straight after shows it.
    QString effectiveOpeningLayout() const override { return effectiveOpeningPreset(); }

    // Preferences OK: handed to the settings writer with the dialog's other changes.
    void setOpeningLayout(const QString& id) const override { writeSettingBehind(QLatin1String(kOpeningPresetKey), id); }

    QString localFeedStatusText() const override { return LocalDataServer::instance().statusText(); }

    QMetaObject::Connection onLocalFeedStatusChanged(QObject* receiver, std::function<void()> changed) const override
    {
        return QObject::connect(&LocalDataServer::instance(), &LocalDataServer::statusChanged, receiver,
                                std::move(changed));
    }

    bool validateWebhookUrl(const QString& url, QString* message) const override
    {
        return veltrane::validateWebhookUrl(url, message);
    }

    void stopMidiLearning() const override
    {
        if (MidiDeck* deck = MidiDeck::instance())
            deck->setLearning(false);
    }

    QList<SettingsCommand> commands() const override
    {
        QList<SettingsCommand> listed;
        for (const Command& command : CommandRegistry::instance()->commands())
            listed.append({command.id, command.title, command.category, command.shortcut});
        return listed;
    }

    SettingsMidiDeck* midiDeck() const override { return &deck_; }

private:
    mutable ShellMidiDeck deck_;
};

} // namespace

void installShellSettingsServices()
{
    if (!settingsServices())
        installSettingsServices(std::make_shared<ShellSettingsServices>());
}

} // namespace veltrane
