/*
 * Holds the one shared set of services in a function-local static; a pointer from
 * settingsServices() is borrowed and must not be kept across a later install.
 */
#include "settings/SettingsServices.h"

namespace veltrane {

namespace {

std::shared_ptr<const SettingsServices>& installedServices()
{
    static std::shared_ptr<const SettingsServices> services;
    return services;
}

} // namespace

const SettingsServices* settingsServices()
{
    return installedServices().get();
}

void installSettingsServices(std::shared_ptr<const SettingsServices> services)
{
    installedServices() = std::move(services);
}

} // namespace veltrane
