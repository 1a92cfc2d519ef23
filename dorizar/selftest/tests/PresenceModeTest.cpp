/*
 * Runs the presence checks on the real rules, then on rule sets where one function is swapped for
 * a looser one. The second part tests the checks themselves: each loosened rule must cause a known
 * number of failures and a known line.
 */
#include "selftest/PresenceMode.h"

#include "CapturedStream.h"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

TEST(PresenceModeTest, TheRealPresenceRulesPassEveryCheck)
{
    CapturedStream out;
    EXPECT_EQ(runPresenceTestMode(out.file()), 0);
    const QByteArray text = out.text();
    EXPECT_EQ(text.count("presence: PASS "), 29);
    EXPECT_TRUE(text.contains("presence: PASS money-shaped symbol is never published\n"));
    EXPECT_TRUE(text.endsWith("presence: ALL PASS (0 failure(s))\n"));
}

// Rules that would publish money, a money panel or a symbol the user did not share: the check
// of what each lets out fails with its own line, and the failures are the result.
TEST(PresenceModeTest, RulesThatPublishTooMuchFailTheChecksOfWhatTheyLetOut)
{
    PresenceRules keepsNumbers;
    // This trims and upper-cases but rejects nothing, so " +250 " would come through as the symbol
    // "+250".
    keepsNumbers.sanitizeSymbol = [](const QString& symbol) { return symbol.trimmed().toUpper(); };
    PresenceRules namesMoneyPanels;
    namesMoneyPanels.panelKind = [](const QString& title) {
        // Titles without P&L still go to the real function, which keeps the damage down to the one
        // expected failure.
        return title.contains(QLatin1String("P&L")) ? 2 : DiscordPresence::panelKind(title);
    };
    PresenceRules alwaysShares;
    // The unnamed bool is the caller's consent flag; it is dropped and true is passed on in its
    // place.
    alwaysShares.buildActivity = [](int kind, const QString& symbol, bool, qint64 startSecs) {
        return DiscordPresence::buildActivity(kind, symbol, true, startSecs);
    };
    struct Case {
        const char* name;
        PresenceRules rules;
        const char* failure;
        int failures;
    };
    const Case cases[] = {
        {"a sanitizer that keeps numbers", keepsNumbers, "presence: FAIL reject signed P&L\n", 5},
        {"a P&L panel read as the book", namesMoneyPanels, "presence: FAIL Session P&L is silent\n", 1},
        {"the symbol shared without consent", alwaysShares, "presence: FAIL context off: no symbol\n", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CapturedStream out;
        // The result is the failure count itself, not a plain 1, so one check too many or too few
        // failing shows here.
        EXPECT_EQ(runPresenceTestMode(c.rules, out.file()), c.failures);
        const QByteArray text = out.text();
        EXPECT_TRUE(text.contains(c.failure)) << text.constData();
        EXPECT_TRUE(text.endsWith("presence: FAILED (" + QByteArray::number(c.failures) + " failure(s))\n"))
            << text.constData();
    }
}

} // namespace
} // namespace veltrane
