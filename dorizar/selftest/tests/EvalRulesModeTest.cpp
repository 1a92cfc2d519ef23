#include "selftest/EvalRulesMode.h"

#include "CapturedStream.h"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

TEST(EvalRulesModeTest, TheRealRulesPassAllTwentyChecks)
{
    CapturedStream out;
    EXPECT_EQ(runEvalRulesChecks(out.file()), 0);
    const QByteArray text = out.text();
    EXPECT_EQ(text.count("evalgym: PASS "), 20) << text.constData();
    EXPECT_TRUE(text.contains("evalgym: PASS out of sessions short of the target ends the run and says how far (got '"));
    EXPECT_TRUE(text.endsWith("evalgym: PASSED (0 failure(s))\n"));
}

} // namespace
} // namespace veltrane
