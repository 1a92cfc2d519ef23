/*
 * Runs userNameFromEnvironment under chosen values of USERNAME and USER and compares the name it
 * gives with a table. The running user's entry in the password database is the expected name when
 * neither variable is set.
 */
#include "services/LocalUserName.h"

#include "LogTestSupport.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <optional>
#include <string>

namespace veltrane {
namespace {

using testing_support::ScopedEnv;

std::string passwordDatabaseName()
{
    // A user id without an entry gives an empty name, and a long name is cut to kMaxBytes before
    // it is compared.
    const passwd* entry = getpwuid(getuid());
    return entry == nullptr ? std::string() : std::string(entry->pw_name).substr(0, LocalUserName::kMaxBytes);
}

TEST(LocalUserNameTest, ComesFromUsernameThenUserThenThePasswordDatabase)
{
    const std::string longName(70, 'q');
    struct Case {
        const char* name;
        std::optional<std::string> username;
        std::optional<std::string> user;
        std::string expected;
    };
    // A name that is too short ends the search: "ab" in USERNAME gives an empty name and does not
    // fall through to "quentin" in USER.
    const Case cases[] = {
        {"USERNAME wins over USER", "Marguerite", "other", "Marguerite"},
        {"USER when USERNAME is unset", std::nullopt, "quentin", "quentin"},
        {"USER when USERNAME is empty", "", "quentin", "quentin"},
        {"a name of two bytes disables the rule", "ab", "quentin", ""},
        {"a name of three bytes is kept", "abc", std::nullopt, "abc"},
        {"a long name is cut to 63 bytes", longName, std::nullopt, std::string(63, 'q')},
        {"password database when both are unset", std::nullopt, std::nullopt, passwordDatabaseName()},
    };
    for (const Case& c : cases) {
        const ScopedEnv username("USERNAME", c.username);
        const ScopedEnv user("USER", c.user);
        const LocalUserName name = userNameFromEnvironment();
        EXPECT_EQ(std::string(name.view()), c.expected) << c.name;
        EXPECT_EQ(name.length, c.expected.size()) << c.name;
    }
}

} // namespace
} // namespace veltrane
