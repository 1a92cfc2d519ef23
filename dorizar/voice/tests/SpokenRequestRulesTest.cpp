// The reply to "which instrument?" and the level of a spoken alert request.
#include "voice/SpokenRequestRules.h"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

// Checks two parsers of spoken text: one turns a short reply into a ticker, through aliases and an
// optional set of known symbols, the other takes a price level out of an alert request. Both
// report failure by value, an empty string or 0, so the tables hold refused input beside accepted
// input.
const QHash<QString, QString> kSpokenTestAliases = {{QStringLiteral("nasdaq"), QStringLiteral("NQ")},
                                              {QStringLiteral("gold"), QStringLiteral("GC")}};

// An empty ticker means the reply must not resolve; Qt compares a null and an empty QString as
// equal, so either result passes.
struct SpokenClarifyCase {
    const char* heard;
    const char* ticker;
};

// The set's name goes into the message because one table is run against several sets and the row
// alone would not tell which run failed.
void expectSpokenResolved(const std::vector<SpokenClarifyCase>& cases, const QSet<QString>* known, const char* setName)
{
    for (const auto& c : cases)
        EXPECT_EQ(resolveClarifiedSymbol(QString::fromUtf8(c.heard), &kSpokenTestAliases, known),
                  QString::fromLatin1(c.ticker))
            << setName << ": \"" << c.heard << "\"";
}

TEST(SpokenRequestRulesTest, ReplyResolvesWithoutAKnownSet)
{
    // The whole reply has to match: "nasdaq" is an alias, "the nasdaq" is not. Without a set, six
    // letters still pass as a ticker and seven do not.
    std::vector<SpokenClarifyCase> cases = {
        {"NQ", "NQ"},       {"es", "ES"},     {"nasdaq", "NQ"},     {"  es  ", "ES"},
        {"the nasdaq", ""}, {"what about it", ""}, {"", ""},        {"   ", ""},
        {"ES.F", ""},       {"abcdefg", ""},  {"abcdef", "ABCDEF"},
    };
    for (const char* word : {"yes", "yeah", "yep", "confirm", "ok", "okay", "sure", "no", "nope", "cancel",
                             "please", "thanks", "YES", "Nope"})
        cases.push_back({word, ""});
    expectSpokenResolved(cases, nullptr, "no set");
    const QSet<QString> empty;
    // An empty set must act like no set, not like one that refuses every ticker.
    expectSpokenResolved(cases, &empty, "empty set");
}

TEST(SpokenRequestRulesTest, KnownSetLimitsTickersButNotAliases)
{
    const QSet<QString> known = {QStringLiteral("NQ"), QStringLiteral("ES"), QStringLiteral("GC"),
                                 QStringLiteral("XLK"), QStringLiteral("AAPL")};
    std::vector<SpokenClarifyCase> cases = {{"NQ", "NQ"}, {"xlk", "XLK"}, {"nasdaq", "NQ"}, {"ZZZZ", ""}, {"frobz", ""}};
    // These words have the shape of tickers, but none is in the set.
    for (const char* word : {"yea", "ye", "yeh", "y", "indeed", "ofc", "bet", "true", "yup", "aye", "roger"})
        cases.push_back({word, ""});
    expectSpokenResolved(cases, &known, "known set");

    // The refused words come before membership.
    const QSet<QString> awkward = {QStringLiteral("Y"), QStringLiteral("N"), QStringLiteral("TRUE"),
                                   QStringLiteral("NQ")};
    expectSpokenResolved({{"y", ""}, {"n", ""}, {"true", ""}, {"NQ", "NQ"}}, &awkward, "awkward set");
}

TEST(SpokenRequestRulesTest, AlertLevelPrefersTheCueLedNumber)
{
    // A number after a cue word wins, so "5 lots at 5300" gives 5300; without a cue the last
    // number does, so "5 lots 5300 then 5400" gives 5400. A zero after the cue is passed over for
    // a later number. Malformed numbers give 0 and are not cut short: "5300.12345" does not become
    // 5300.
    const struct {
        const char* request;
        double level;
    } cases[] = {
        {"set an alert on ES at 5300", 5300},
        {"alert me when NQ hits 18500", 18500},
        {"ping me if gold breaks 2400", 2400},
        {"set an alert ES 5300", 5300},
        {"alert ES at 5300.25", 5300.25},
        {"alert at 5,300", 5300},
        {"set an alert on ES", 0},
        {"5 lots at 5300", 5300},
        {"5 lots 5300 then 5400", 5400},
        {"alert ES $5300", 5300},
        {"alert ES At $5310.5", 5310.5},
        {"alert me at 5300.", 0},
        {"alert me at 5300.12345", 0},
        {"alert me at 0", 0},
        {"alert me at 0 or 5300", 5300},
        {"alert me at 12345678", 0},
        {"", 0},
        {"   ", 0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(parseAlertRequest(QString::fromUtf8(c.request)), c.level) << c.request;
}

} // namespace
} // namespace veltrane
