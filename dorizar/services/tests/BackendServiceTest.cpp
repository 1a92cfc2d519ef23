/*
 * Checks that the API and web base addresses each come from their own environment variable,
 * unchanged, and fall back to the built-in site when it is unset or empty.
 */
#include "services/BackendService.h"

#include "LogTestSupport.h"
#include "services/BackendAddress.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace veltrane {
namespace {

using testing_support::ScopedEnv;

TEST(BackendServiceTest, RefreshAndSignInBasesComeFromTheirOwnVariablesElseTheSite)
{
    struct Case {
        const char* name;
        std::optional<std::string> value;
        QString expected;
    };
    const Case cases[] = {
        {"unset", std::nullopt, QString::fromLatin1(kBuiltInSiteAddress)},
        {"empty", "", QString::fromLatin1(kBuiltInSiteAddress)},
        {"set, used unchanged", "http://127.0.0.1:8123/", "http://127.0.0.1:8123/"},
    };
    // Set to a third address throughout, so a fallback that went through the general backend
    // variable would show up as a wrong result.
    const ScopedEnv backend("VELTRANE_BACKEND_URL", "https://other.example");
    for (const Case& c : cases) {
        const ScopedEnv api("VELTRANE_API_URL", c.value);
        const ScopedEnv web("VELTRANE_WEB_URL", c.value);
        EXPECT_EQ(apiBaseUrl(), c.expected) << c.name;
        EXPECT_EQ(webBaseUrl(), c.expected) << c.name;
    }
}

} // namespace
} // namespace veltrane
