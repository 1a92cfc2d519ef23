#include "services/BackendService.h"

#include "services/BackendAddress.h"

namespace veltrane {
namespace {

QString baseFromEnv(const char* name)
{
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() ? QString::fromLatin1(kBuiltInSiteAddress) : value;
}

} // namespace

QString apiBaseUrl()
{
    return baseFromEnv("VELTRANE_API_URL");
}

QString webBaseUrl()
{
    return baseFromEnv("VELTRANE_WEB_URL");
}

} // namespace veltrane
