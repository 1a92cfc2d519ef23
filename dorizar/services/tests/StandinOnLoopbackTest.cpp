// The test kit's stand-in holder: whatever a test did with it (restarted it, sent the
// terminal elsewhere, signed in), once it stops the variables and the session's token are
// as they were before it started, so no later test talks to a stand-in that is gone.

#include "services/BackendAddress.h"

#include "StandinOnLoopback.h"
#include "WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace veltrane {
namespace {

using testing_support::ScopedEnv;
using testing_support::StandinOnLoopback;

// Every variable the stand-in names for a terminal.
std::vector<std::string> terminalVariables()
{
    std::vector<std::string> names;
    for (const auto& [name, value] : standin::BackendStandin().terminalEnvironment())
        names.push_back(name.toStdString());
    return names;
}

class StandinOnLoopbackTest : public ::testing::Test, protected testing_support::OwnWidgetApplication {
protected:
    // Half of the variables set before the test, half unset.
    void SetUp() override
    {
        for (std::size_t i = 0; i < names.size(); ++i) {
            std::optional<std::string> value;
            if (i % 2 == 0)
                value = "before-" + names[i];
            before.push_back(value);
            held.push_back(std::make_unique<ScopedEnv>(names[i].c_str(), value));
        }
        setSessionTokenSource({});
        tokenBefore = currentSessionToken();
    }

    std::optional<std::string> valueBefore(const std::string& name) const
    {
        return before[std::size_t(std::find(names.begin(), names.end(), name) - names.begin())];
    }
    void expectAsBefore() const
    {
        for (const std::string& name : names)
            EXPECT_EQ(ScopedEnv::current(name.c_str()), valueBefore(name)) << name;
        EXPECT_EQ(currentSessionToken(), tokenBefore);
    }

    const std::vector<std::string> names = terminalVariables();
    std::vector<std::optional<std::string>> before;
    std::vector<std::unique_ptr<ScopedEnv>> held;
    QString tokenBefore;
};

TEST_F(StandinOnLoopbackTest, OnceStoppedTheVariablesAndTheTokenAreAsBefore)
{
    struct Case {
        const char* name;
        std::function<void(StandinOnLoopback&)> use;
    };
    const Case cases[] = {
        {"started", [](StandinOnLoopback& s) { ASSERT_TRUE(s.startStandin()); }},
        {"started for the whole terminal", [](StandinOnLoopback& s) { ASSERT_TRUE(s.startStandinForTerminal()); }},
        {"started on other variables", [](StandinOnLoopback& s) {
             ASSERT_TRUE(s.startStandin({}, {"VELTRANE_API_URL", "VELTRANE_WS_URL"}));
         }},
        {"started again for the whole terminal", [](StandinOnLoopback& s) {
             ASSERT_TRUE(s.startStandin());
             ASSERT_TRUE(s.startStandinForTerminal());
         }},
        {"started again on the backend only", [](StandinOnLoopback& s) {
             ASSERT_TRUE(s.startStandinForTerminal());
             ASSERT_TRUE(s.startStandin());
         }},
        {"sent elsewhere twice", [](StandinOnLoopback& s) {
             ASSERT_TRUE(s.startStandin());
             s.pointTerminalAt(QStringLiteral("http://127.0.0.1:9"));
             s.pointTerminalAt(QStringLiteral("http://127.0.0.1:10"));
         }},
        {"signed in with its own token", [](StandinOnLoopback& s) {
             ASSERT_TRUE(s.startStandin());
             s.signInWithStandinToken();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StandinOnLoopback standin;
        c.use(standin);
        standin.stopStandin();
        expectAsBefore();
    }
}

TEST_F(StandinOnLoopbackTest, WhileRunningTheTerminalIsPointedAtIt)
{
    StandinOnLoopback standin;
    ASSERT_TRUE(standin.startStandinForTerminal());
    for (const auto& [name, value] : standin.standin().terminalEnvironment())
        EXPECT_EQ(qEnvironmentVariable(name.toLatin1().constData()), value) << name.toStdString();
    ASSERT_TRUE(standin.startStandin());
    EXPECT_EQ(qEnvironmentVariable(testing_support::kBackendUrlVariable), standin.standinAddress());
    EXPECT_EQ(ScopedEnv::current("VELTRANE_WS_URL"), valueBefore("VELTRANE_WS_URL"))
        << "a restart on the backend alone lets the stream's address go";
    standin.signIn(QStringLiteral("signed-in"));
    EXPECT_EQ(currentSessionToken(), QStringLiteral("signed-in"));
}

TEST_F(StandinOnLoopbackTest, GoingOutOfScopeRunningPutsEverythingBack)
{
    {
        StandinOnLoopback standin;
        ASSERT_TRUE(standin.startStandinForTerminal());
        standin.signIn(QStringLiteral("signed-in-for-the-scope"));
    }
    expectAsBefore();
}

} // namespace
} // namespace veltrane
