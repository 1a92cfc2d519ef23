#include "shell/ShellSettingsServices.h"

#include "localfeed/AlertWebhook.h"
#include "localfeed/LocalDataServer.h"
#include "settings/SettingsServices.h"
#include "shell/MidiDeck.h"
#include "shell/WorkspacePresets.h"

#include <QObject>
#include <QSettings>

#include <memory>

namespace veltrane {

namespace {

class ShellSettingsServices final : public SettingsServices {
public:
    QList<OpeningLayoutChoice> openingLayouts() const override
    {
        QList<OpeningLayoutChoice> choices;
        for (const WorkspacePresetInfo& preset : openingPresetCatalog())
            choices.append({preset.id, preset.title, preset.description});
        return choices;
    }

    QString effectiveOpeningLayout() const override
    {
        QSettings settings;
        return effectiveOpeningPreset(settings);
    }

    void setOpeningLayout(const QString& id) const override
    {
        QSettings settings;
        setOpeningPreset(settings, id);
    }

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
};

} // namespace

void installShellSettingsServices()
{
    if (!settingsServices())
        installSettingsServices(std::make_shared<ShellSettingsServices>());
}

} // namespace veltrane
