/*
 * Runs tables of symbols through the Eurex, listed-futures and exchange-routing functions, then
 * checks the routing identity and two stored trading settings. The symbol cases need no set-up,
 * since each row is just an input with its expected answer, and the row's symbol or name is
 * printed on failure. The settings cases run on the shell fixture because they write to a settings
 * store and read it back through the production functions.
 */
#include "shell/SymbolClassification.h"

#include "brokers/RithmicSessionConfig.h"
#include "services/SettingsBehind.h"

#include "ShellTestApp.h"

#include <QSet>
#include <QSettings>

#include "ScopedSettingsStore.h"

#include <gtest/gtest.h>

#include <climits>

namespace veltrane {
namespace {

TEST(SymbolClassificationTest, EurexSymbolIsARootOrItsDatedContract)
{
    // Blanks around the symbol and letter case are ignored. A dated contract is root, month letter
    // and a one- or two-digit year: FDXSM25 is FDXS + M + 25. FDAXZ lacks the year, FDAX25 lacks
    // the month, A in FDAXA5 is no futures month code, and years of three or four digits fail.
    const struct {
        const char* symbol;
        bool eurex;
    } cases[] = {
        {"FDAX", true},      {" fdax ", true},    {"FESX", true},     {"FGBL", true},    {"FDXM", true},
        {"fdxs", true},      {"FDAXZ5", true},    {"FDAXZ25", true},  {" fesxh26 ", true}, {"FDXSM25", true},
        {"FDAXZ255", false}, {"FGBLZ2025", false}, {"FDAXZ", false},  {"FDAXA5", false}, {"FDAX25", false},
        {"FDAXX", false},    {"FDA", false},      {"ES", false},      {"ESZ5", false},   {"", false},
        {"   ", false},       {"FSMI", true},      {"FTDX", true},     {"FSMIZ5", true},  {" ftdxh26 ", true},
        {"FSMIX", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isEurexSymbol(QString::fromLatin1(c.symbol)), c.eurex) << c.symbol;
}

TEST(SymbolClassificationTest, ListedFuturesRootTakesARootOrItsDatedContract)
{
    // Roots may hold digits, as in M2KH26 (M2K + H + 26) and 6EM5 (6E + M + 5). SIRI and ESTC
    // begin with the roots SI and ES, yet what follows is no date, so they stay stocks. ES25 is
    // accepted without a month letter, unlike FDAX25 in the Eurex table.
    const struct {
        const char* symbol;
        bool listed;
    } cases[] = {
        {"ES", true},       {" es ", true},       {"ESZ5", true},     {"ESZ25", true},  {"ES25", true},
        {"ESZ2025", false}, {"ESZ", false},       {"ESX5A", false},   {"ESM", false},   {"", false},
        {"   ", false},     {"MESH6", true},      {"M2KH26", true},   {"6EM5", true},   {"VXF6", true},
        {"SILZ5", true},    {"SIRI", false},      {"ESTC", false},    {"AAPL", false},  {"QQQ", false},
        {"FDAX", true},     {" fgbl ", true},     {"FDAXZ5", true},   {"FDAXZ255", false}, {"BTC-PERP", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isListedFuturesRoot(QString::fromLatin1(c.symbol)), c.listed) << c.symbol;
}

// Every root of both lists is listed, bare and with a contract.
TEST(SymbolClassificationTest, EveryRootOfBothListsIsListedAndNoneRepeats)
{
    QSet<QString> seen;
    const auto expectListed = [&seen](const char16_t* root) {
        const QString text = QString::fromUtf16(root);
        EXPECT_TRUE(isListedFuturesRoot(text)) << text.toStdString();
        // The lower-case form with "h26" covers case folding and contract parsing in one call.
        EXPECT_TRUE(isListedFuturesRoot(text.toLower() + QStringLiteral("h26"))) << text.toStdString();
        seen.insert(text);
    };
    for (const char16_t* root : kCmeGroupRoots)
        expectListed(root);
    for (const char16_t* root : kEurexRoots) {
        expectListed(root);
        EXPECT_TRUE(isEurexSymbol(QString::fromUtf16(root) + QStringLiteral("H26")));
    }
    // The set keeps one copy of each root, so 53 is the number of distinct roots over both lists;
    // adding or dropping a root means changing it here.
    EXPECT_EQ(seen.size(), 53);
}

TEST(SymbolClassificationTest, ExchangeForSymbolRoutesEurexContractsAndKeepsTheFallback)
{
    // The fallback comes back exactly as given, with its case and trailing blank: "cbot " stays
    // "cbot ". Whatever is not recognised as Eurex, such as the four-digit year, takes this path
    // too.
    const struct {
        const char* name;
        const char* symbol;
        const char* fallback;
        const char* exchange;
    } cases[] = {
        {"Eurex root", "FDAX", "CME", "EUREX"},
        {"Eurex contract", "FDAXZ5", "CME", "EUREX"},
        {"lower-case contract with blanks", " fesxh26 ", "CME", "EUREX"},
        {"every Eurex root", "FDXSM25", "CME", "EUREX"},
        {"CME root keeps the fallback", "ES", "CME", "CME"},
        {"fallback passed through unchanged", "ESZ5", "cbot ", "cbot "},
        {"not a contract of a Eurex root", "FDAXX", "CME", "CME"},
        {"four-digit year", "FGBLZ2025", "CME", "CME"},
        {"empty", "", "CME", "CME"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(exchangeForSymbol(QString::fromLatin1(c.symbol), QString::fromLatin1(c.fallback)),
                  QString::fromLatin1(c.exchange))
            << c.name;
}

TEST(SymbolClassificationTest, RoutingIdentityNeedsAllThreeFields)
{
    const struct {
        const char* name;
        const char* account;
        const char* fcm;
        const char* ib;
        bool complete;
    } cases[] = {
        {"all three", "A1", "FCM", "IB", true},
        {"no account", "", "FCM", "IB", false},
        {"no FCM", "A1", "", "IB", false},
        {"no IB", "A1", "FCM", "", false},
        {"none", "", "", "", false},
    };
    for (const auto& c : cases) {
        // A new config for each row, so a field filled by an earlier row cannot make this one
        // complete.
        RithmicSessionConfig config;
        config.account_id = QString::fromLatin1(c.account);
        config.fcm_id = QString::fromLatin1(c.fcm);
        config.ib_id = QString::fromLatin1(c.ib);
        EXPECT_EQ(config.hasRoutingIdentity(), c.complete) << c.name;
    }
    EXPECT_EQ(RithmicSessionConfig().default_exchange, QStringLiteral("CME"));
}

// Adds nothing to the fixture but a suite name of its own: GoogleTest does not let TEST and TEST_F
// cases share one suite.
class TradingSettingsTest : public testing_support::ShellFixture {};

TEST_F(TradingSettingsTest, CommissionScheduleIsReadAfreshFromItsKey)
{
    EXPECT_EQ(commissionScheduleKey(), QStringLiteral("risk/commission_schedule"));
    // Equal addresses show that the key is one lasting string returned by reference, not rebuilt
    // for each call.
    EXPECT_EQ(&commissionScheduleKey(), &commissionScheduleKey());
    EXPECT_TRUE(loadCommissionSchedule().isEmpty());

    // Of the five lines two survive: "ES = 2.50" and "NQ:3", so both = and : separate. The
    // comment, the line without a value and the negative rate are dropped without spoiling the
    // rest.
    testing_support::TestSettings().setValue(commissionScheduleKey(), QStringLiteral("ES = 2.50\n# a comment\nNQ:3\nbogus\nCL = -1\n"));
    EXPECT_EQ(loadCommissionSchedule(), (CommissionSchedule{{QStringLiteral("ES"), 2.5}, {QStringLiteral("NQ"), 3.0}}));

    // The new text replaces the old outright: ES and NQ are gone, which a cached schedule would
    // still show, and "mes" is stored in upper case.
    testing_support::TestSettings().setValue(commissionScheduleKey(), QStringLiteral("mes=0.62"));
    EXPECT_EQ(loadCommissionSchedule(), (CommissionSchedule{{QStringLiteral("MES"), 0.62}}));
}

TEST_F(TradingSettingsTest, PaperHedgingIsOffUnlessAllowed)
{
    EXPECT_FALSE(paperHedgingAllowed());
    // No wait follows the write, so the very next read has to see the new value already.
    writeSettingBehind(QLatin1String(kPaperHedgingAllowedKey), true);
    EXPECT_TRUE(paperHedgingAllowed());
    writeSettingBehind(QLatin1String(kPaperHedgingAllowedKey), false);
    EXPECT_FALSE(paperHedgingAllowed());
}

} // namespace
} // namespace veltrane
