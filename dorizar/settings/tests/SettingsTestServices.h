#pragma once

// What the shell would give the Preferences dialog, scripted: a small catalog, a status
// line with its change signal, and a webhook rule that refuses any url without a port.

#include "services/SettingsBehind.h"
#include "settings/SettingsServices.h"
#include "ui/Translate.h"

#include <QObject>
#include <QSettings>
#include <QUrl>

#include <memory>

namespace veltrane::testing_support {

struct ScriptedSettingsServices : SettingsServices {
    QList<OpeningLayoutChoice> openingLayouts() const override
    {
        return {{QStringLiteral("opening"), QStringLiteral("Opening"), QStringLiteral("the default desk")},
                {QStringLiteral("scalper"), QStringLiteral("Scalper"), QStringLiteral("a fast desk")}};
    }
    QString effectiveOpeningLayout() const override { return effective; }
    void setOpeningLayout(const QString& id) const override
    {
        writeSettingBehind(QStringLiteral("shell/opening_preset"), id);
    }
    // In the language in force, as the shell's own status is.
    QString localFeedStatusText() const override { return translate(status); }
    QMetaObject::Connection onLocalFeedStatusChanged(QObject* receiver, std::function<void()> onChange) const override
    {
        return QObject::connect(&source, &QObject::objectNameChanged, receiver, std::move(onChange));
    }
    bool validateWebhookUrl(const QString& url, QString* message) const override
    {
        if (QUrl(url.trimmed()).port() > 0)
            return true;
        *message = QStringLiteral("Add the port");
        return false;
    }
    void stopMidiLearning() const override { ++midiLearningStops; }

    QString effective = QStringLiteral("opening");
    QString status = QStringLiteral("Off. Nothing is listening.");
    // Renaming it is the status change; any signal of a plain QObject serves.
    void changeStatus(const QString& text)
    {
        status = text;
        source.setObjectName(text);
    }
    mutable QObject source;
    mutable int midiLearningStops = 0;
};

// Installs a scripted set for one test and takes it away after.
class ScopedSettingsServices {
public:
    ScopedSettingsServices() : services(std::make_shared<ScriptedSettingsServices>()) { installSettingsServices(services); }
    ~ScopedSettingsServices() { installSettingsServices(nullptr); }
    ScriptedSettingsServices* operator->() const { return services.get(); }

    std::shared_ptr<ScriptedSettingsServices> services;
};

} // namespace veltrane::testing_support
