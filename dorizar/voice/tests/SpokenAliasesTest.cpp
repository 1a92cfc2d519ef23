// The spoken market names and their tickers.
#include "voice/SpokenAliases.h"

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

TEST(SpokenAliasesTest, HoldsFortyTwoFormsOfFourteenTickers)
{
    const QHash<QString, QString> aliases = spokenSymbolAliases();
    EXPECT_EQ(aliases.size(), 42);
    const QList<QString> tickers = aliases.values();
    EXPECT_EQ(QSet<QString>(tickers.cbegin(), tickers.cend()),
              (QSet<QString>{"NQ", "ES", "YM", "RTY", "CL", "GC", "SI", "ZB", "ZN", "6E", "6B", "6J", "QQQ", "SPY"}));
}

TEST(SpokenAliasesTest, MapsFormsToTickers)
{
    const QHash<QString, QString> aliases = spokenSymbolAliases();
    const struct {
        const char* form;
        const char* ticker;
    } cases[] = {{"nasdaq", "NQ"},         {"the nasdaq", "NQ"},    {"nasdaq one hundred", "NQ"},
                 {"mass that's", "NQ"},    {"s and p", "ES"},       {"s and p five hundred", "ES"},
                 {"e s", "ES"},            {"the dow", "YM"},       {"the russell", "RTY"},
                 {"crude oil", "CL"},      {"oil", "CL"},           {"gold", "GC"},
                 {"silver", "SI"},         {"the long bond", "ZB"}, {"ten year", "ZN"},
                 {"euro", "6E"},           {"pound", "6B"},         {"yen", "6J"},
                 {"q q q", "QQQ"},         {"s p y", "SPY"}};
    for (const auto& c : cases)
        EXPECT_EQ(aliases.value(QString::fromLatin1(c.form)), QString::fromLatin1(c.ticker)) << c.form;
    for (const char* absent : {"Nasdaq", "es", "ES", "nq", "the  nasdaq", ""})
        EXPECT_FALSE(aliases.contains(QString::fromLatin1(absent))) << absent;
}

TEST(SpokenAliasesTest, FormsAreLowerCaseSingleSpacedWords)
{
    const QRegularExpression shape(QStringLiteral("^[a-z']+( [a-z']+)*$"));
    const QHash<QString, QString> aliases = spokenSymbolAliases();
    for (auto it = aliases.cbegin(); it != aliases.cend(); ++it)
        EXPECT_TRUE(shape.match(it.key()).hasMatch()) << it.key().toStdString();
}

TEST(SpokenAliasesTest, CopiesAreIndependentOfTheTable)
{
    QHash<QString, QString> mine = spokenSymbolAliases();
    mine.insert(QStringLiteral("bitcoin"), QStringLiteral("BTC"));
    mine.remove(QStringLiteral("gold"));
    const QHash<QString, QString> fresh = spokenSymbolAliases();
    EXPECT_EQ(fresh.size(), 42);
    EXPECT_FALSE(fresh.contains(QStringLiteral("bitcoin")));
    EXPECT_EQ(fresh.value(QStringLiteral("gold")), QStringLiteral("GC"));
}

}  // namespace
}  // namespace veltrane
