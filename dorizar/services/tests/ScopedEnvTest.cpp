// Variables a test sets end as they were before it, however often it set them.

#include "LogTestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace veltrane {
namespace {

using testing_support::ScopedEnv;
using testing_support::ScopedEnvs;

constexpr char kName[] = "VELTRANE_SCOPED_ENV_TEST";

std::optional<std::string> valueNow() { return ScopedEnv::current(kName); }

TEST(ScopedEnvsTest, AVariableSetManyTimesEndsAsItWasBeforeTheFirst)
{
    struct Case {
        const char* name;
        std::optional<std::string> before;
        std::vector<std::optional<std::string>> sets;
    };
    const Case cases[] = {
        {"unset, set twice", std::nullopt, {"a", "b"}},
        {"set, set three times", "outer", {"a", "b", "c"}},
        {"set, cleared then set", "outer", {std::nullopt, "b"}},
        {"unset, set then cleared", std::nullopt, {"a", std::nullopt}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Sets the case's starting state around everything below, nullopt meaning unset; it ends
        // with each pass, so the cases do not affect one another.
        const ScopedEnv before(kName, c.before);
        {
            // The block ends held before the check after it. In the second case the variable goes
            // outer, a, b, c and must come back as outer, not as b, the value before the last set.
            ScopedEnvs held;
            for (const std::optional<std::string>& value : c.sets)
                held.set(kName, value);
            EXPECT_EQ(valueNow(), c.sets.back()) << "the latest holds while they are held";
        }
        EXPECT_EQ(valueNow(), c.before);
    }
    EXPECT_EQ(valueNow(), std::nullopt);
}

TEST(ScopedEnvsTest, ClearPutsBackAtOnceAndTheHolderSetsAgainAfter)
{
    const ScopedEnv before(kName, std::string("outer"));
    // Declared after before, so it is destroyed first and puts back outer; before then puts back
    // what was there when the test began.
    ScopedEnvs held;
    held.set(kName, std::string("a"));
    held.set(kName, std::string("b"));
    held.clear();
    EXPECT_EQ(valueNow(), std::string("outer"));
    held.set(kName, std::string("c"));
    EXPECT_EQ(valueNow(), std::string("c"));
}

} // namespace
} // namespace veltrane
