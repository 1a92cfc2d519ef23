#include "services/LocalUserName.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

namespace veltrane {
namespace {

std::string_view environmentText(const char* name) noexcept
{
    const char* value = std::getenv(name);
    return value == nullptr ? std::string_view() : std::string_view(value);
}

LocalUserName nameFromPasswordDatabase() noexcept
{
    passwd entry{};
    passwd* found = nullptr;
    std::array<char, 4096> buffer{};
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr
        || found->pw_name == nullptr)
        return {};
    return makeLocalUserName(found->pw_name);
}

} // namespace

LocalUserName makeLocalUserName(std::string_view name) noexcept
{
    LocalUserName user;
    if (name.size() < LocalUserName::kMinBytes)
        return user;
    const std::size_t kept = std::min(name.size(), LocalUserName::kMaxBytes);
    std::copy_n(name.data(), kept, user.bytes.data());
    user.length = static_cast<uint32_t>(kept);
    return user;
}

LocalUserName userNameFromEnvironment() noexcept
{
    for (const char* variable : {"USERNAME", "USER"}) {
        const std::string_view name = environmentText(variable);
        if (!name.empty())
            return makeLocalUserName(name);
    }
    return nameFromPasswordDatabase();
}

const LocalUserName& localUserName() noexcept
{
    static const LocalUserName name = userNameFromEnvironment();
    return name;
}

} // namespace veltrane
