/*
 * Checks the helpers that decide which other markets a symbol is compared with: crossMarketRoot
 * reduces a raw symbol to a root, crossMarketSessionAt turns a New York minute of the day into a
 * session, and crossMarketPartners takes both and returns partner roots. The partner and
 * spoken-name lookups expect a root and answer a full contract such as ESZ5 with nothing, so the
 * reduction has to run first. The tests keep no shared state and can run in any order.
 */
#include "voice/CrossMarketPartners.h"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

QStringList listOf(std::initializer_list<const char*> symbols)
{
    QStringList list;
    for (const char* symbol : symbols)
        list << QLatin1String(symbol);
    return list;
}

TEST(CrossMarketPartnersTest, ASymbolReducesToItsCrossMarketRoot)
{
    // " mnqz5 " is trimmed and upper-cased, loses the month and year Z5, and the micro MNQ becomes
    // NQ. A month letter without a year (ESM) or with a four-digit year (ESZ2025) is no contract
    // suffix, so those symbols come back whole.
    const struct {
        const char* symbol;
        const char* root;
    } cases[] = {
        {" mnqz5 ", "NQ"}, {"MCL", "CL"},     {"SOLUSDT", "SOL"},  {"NQM5.CME", "NQ"}, {"ESTX50", "ESTX50"},
        {"ESM", "ESM"},    {"ESZ5", "ES"},    {"6EH26", "6E"},     {"FDAXM5", "FDAX"}, {"MESZ5", "ES"},
        {"M2KH26", "RTY"}, {"BTC-PERP", "BTC"}, {"ETH-USD", "ETH"}, {"ESZ2025", "ESZ2025"}, {"AAPL.US", "AAPL"},
        {".ES", ".ES"},    {"BRK.B", "BRK"},  {"ESTC", "ESTC"},    {"", ""},           {"siz5", "SI"},
        {"NGF26", "NG"},   {"MGCG26", "GC"},  {"esz5", "ES"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(crossMarketRoot(QLatin1String(c.symbol)).toStdString(), c.root) << c.symbol;
}

TEST(CrossMarketPartnersTest, AMinuteOfTheNewYorkDayFallsInOneSession)
{
    // The lower bound of a session is inclusive: 180 (03:00) is already London, 570 (09:30) is
    // cash and 960 (16:00) is Asia. Asia wraps over midnight, so both 1439 and 0 belong to it.
    const struct {
        int minute;
        int session;
    } cases[] = {{120, CrossMarketAsia}, {200, CrossMarketLondon}, {600, CrossMarketCash}, {1000, CrossMarketAsia},
                 {179, CrossMarketAsia}, {180, CrossMarketLondon}, {569, CrossMarketLondon}, {570, CrossMarketCash},
                 {959, CrossMarketCash}, {960, CrossMarketAsia},   {0, CrossMarketAsia},    {1439, CrossMarketAsia}};
    for (const auto& c : cases)
        EXPECT_EQ(crossMarketSessionAt(c.minute), c.session) << c.minute;
    EXPECT_EQ(crossMarketSessionName(CrossMarketLondon), QStringLiteral("london"));
}

TEST(CrossMarketPartnersTest, PartnersDependOnTheSessionAndNeverNameTheRoot)
{
    const QStringList london = crossMarketPartners(QStringLiteral("ES"), CrossMarketLondon);
    EXPECT_TRUE(london.contains(QLatin1String("FDAX")) && london.contains(QLatin1String("FGBL")));
    const QStringList asia = crossMarketPartners(QStringLiteral("NQ"), CrossMarketAsia);
    // List equality includes order, so this pins the sequence of partners, while the London check
    // above only asks for two members.
    EXPECT_EQ(asia, listOf({"ES", "FDAX", "6E", "GC", "RTY"}));
    EXPECT_EQ(crossMarketPartners(QStringLiteral("ES"), CrossMarketCash), listOf({"NQ", "RTY", "YM"}));
    EXPECT_EQ(crossMarketPartnerList(QStringLiteral("ES")), listOf({"NQ", "RTY", "YM"}));
    for (int session : {CrossMarketAsia, CrossMarketLondon, CrossMarketCash}) {
        EXPECT_EQ(crossMarketPartners(QStringLiteral("NG"), session), listOf({"CL"})) << session;
        // An unlisted root gives an empty list in these sessions, and so does FESX, although it
        // has a spoken name.
        for (const char* none : {"AAPL", "SOL", "FESX"})
            EXPECT_TRUE(crossMarketPartners(QLatin1String(none), session).isEmpty()) << none << session;
        for (const char* root : {"NQ", "ES", "YM", "RTY", "CL", "NG", "GC", "SI", "6E", "6B", "BTC", "ETH", "FDAX",
                                 "FGBL"})
            EXPECT_FALSE(crossMarketPartners(QLatin1String(root), session).contains(QLatin1String(root)))
                << root << session;
    }
    EXPECT_EQ(crossMarketPartners(QStringLiteral("es"), CrossMarketLondon), london);
    EXPECT_TRUE(crossMarketPartners(QStringLiteral("ESZ5"), CrossMarketLondon).isEmpty())
        << "callers reduce contracts to their root first";
}

TEST(CrossMarketPartnersTest, RootsAreSpokenByTheirMarketNames)
{
    EXPECT_EQ(crossMarketSpokenName(QStringLiteral("FESX")), QStringLiteral("the Euro Stoxx"));
    EXPECT_EQ(crossMarketSpokenName(QStringLiteral("6J")), QStringLiteral("the yen"));
    EXPECT_EQ(crossMarketSpokenName(QStringLiteral("es")), QStringLiteral("the S and P"));
    EXPECT_EQ(crossMarketSpokenName(QStringLiteral("ETH")), QStringLiteral("Ethereum"));
    EXPECT_TRUE(crossMarketSpokenName(QStringLiteral("ESZ5")).isEmpty());
    EXPECT_TRUE(crossMarketSpokenName(QStringLiteral("ZN")).isEmpty());
}

TEST(CrossMarketPartnersTest, ARootOrOneOfItsContracts)
{
    const struct {
        const char* symbol;
        const char* root;
        bool matches;
    } cases[] = {{"ES", "ES", true},     {"ESZ5", "ES", true},  {"ESZ25", "ES", true}, {"ESZ2025", "ES", false},
                 {"ESM", "ES", false},   {"ESA5", "ES", false}, {"ESZX", "ES", false}, {"esz5", "ES", false},
                 {"MESZ5", "ES", false}, {"E", "ES", false}};
    for (const auto& c : cases)
        EXPECT_EQ(isRootOrContract(QLatin1String(c.symbol), QLatin1String(c.root)), c.matches) << c.symbol;
}

} // namespace
} // namespace veltrane
