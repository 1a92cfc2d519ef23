/*
 * Runs the evaluation rule checks twice over: once with their own rules, where each must pass, and
 * then with one rule altered at a time. The second part shows that the checks can fail, and that
 * the returned number matches the count in the summary line.
 */
#include "selftest/EvalRulesMode.h"

#include "replay/EvalRun.h"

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
    // The match ends at the opening quote, leaving the wording of the reported message free.
    EXPECT_TRUE(text.contains("evalgym: PASS out of sessions short of the target ends the run and says how far (got '"));
    EXPECT_TRUE(text.endsWith("evalgym: PASSED (0 failure(s))\n"));
}

// Rules that are not the ones the checks were worked out for: each check that reads the
// broken rule fails with its own line, and the failures are the exit code.
TEST(EvalRulesModeTest, BrokenRulesFailTheChecksThatReadThem)
{
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*breakRules)(EvalAccountRules&);
        const char* failure;
    };
    // In the third case the check expects a floor of 50,500 - 2,000 = 48,500, which needs the
    // trail to follow the intraday high.
    const Case cases[] = {
        {"the daily loss fails the run", [](EvalAccountRules& r) { r.dailyLossFailsRun = true; },
         "evalgym: FAIL -$1,000 on the day ends the day, not the run\n"},
        {"a cap of four contracts", [](EvalAccountRules& r) { r.maxContracts = 4; },
         "evalgym: FAIL the cap counts working orders on the same side\n"},
        {"the floor moves at the close only", [](EvalAccountRules& r) { r.trailingIntraday = false; },
         "evalgym: FAIL the floor trails the intraday high water (50,500 - 2,000)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new preset for each case keeps one broken rule from carrying over into the next.
        EvalAccountRules rules = evalPreset50k();
        c.breakRules(rules);
        CapturedStream out;
        const int failures = runEvalRulesChecks(rules, out.file());
        const QByteArray text = out.text();
        // The exact number is left open, since one altered rule may be read by several checks; the
        // named line below ties the failure to the rule.
        EXPECT_GT(failures, 0);
        EXPECT_TRUE(text.contains(c.failure)) << text.constData();
        EXPECT_TRUE(text.endsWith(QStringLiteral("evalgym: FAILED (%1 failure(s))\n").arg(failures).toUtf8()));
    }
}

} // namespace
} // namespace veltrane
