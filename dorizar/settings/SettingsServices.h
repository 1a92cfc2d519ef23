// What the Preferences dialog needs from areas built above the settings: the opening
// layouts, the local feed's status and the webhook check, the MIDI deck. The shell
// installs one at start; without it those rows offer only what the settings area knows.
#pragma once

#include <QList>
#include <QMetaObject>
#include <QString>

#include <functional>
#include <memory>

class QObject;

namespace veltrane {

struct OpeningLayoutChoice {
    QString id;
    QString title;
    QString description;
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
};

// Null until the shell installs its services.
const SettingsServices* settingsServices();
void installSettingsServices(std::shared_ptr<const SettingsServices> services);

} // namespace veltrane
