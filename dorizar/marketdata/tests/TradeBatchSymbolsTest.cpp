#include "marketdata/TradeBatchSymbols.h"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

TradeTick print(const QString& symbol, double price)
{
    TradeTick tick;
    tick.symbol = symbol;
    tick.price = price;
    tick.size = 1.0;
    return tick;
}

std::vector<qsizetype> indices(std::initializer_list<qsizetype> list)
{
    return std::vector<qsizetype>(list);
}

// One group per distinct text, whether or not the prints share its memory, in the order the
// instruments first appear; each group's prints in batch order.
TEST(TradeBatchSymbolsTest, PrintsAreGroupedByTheirTextInBatchOrder)
{
    const QString es = QStringLiteral("ES");
    const QString nq = QStringLiteral("NQ");
    // The same text in memory of its own, as a print parsed apart would carry it.
    const QString esAgain = QString::fromLatin1("ES");
    ASSERT_NE(es.constData(), esAgain.constData());
    const QList<TradeTick> batch = {print(es, 1), print(es, 2), print(nq, 3), print(esAgain, 4),
                                    print(QStringLiteral("es"), 5), print(nq, 6), print(es, 7)};
    const TradeBatchSymbols grouped(batch);

    ASSERT_EQ(grouped.groups().size(), 3u);
    EXPECT_EQ(grouped.groups()[0].symbol, es);
    EXPECT_EQ(grouped.groups()[0].prints, indices({0, 1, 3, 6}));
    EXPECT_EQ(grouped.groups()[1].symbol, nq);
    EXPECT_EQ(grouped.groups()[1].prints, indices({2, 5}));
    EXPECT_EQ(grouped.groups()[2].symbol, QStringLiteral("es"));
    EXPECT_EQ(grouped.groups()[2].prints, indices({4}));
    EXPECT_EQ(grouped.batch().size(), batch.size());
}

// The prints of every accepted group come back merged in batch order; none accepted, none.
TEST(TradeBatchSymbolsTest, PrintsOfTheAcceptedSymbolsComeInBatchOrder)
{
    const QList<TradeTick> batch = {print(QStringLiteral("ES"), 1),   print(QStringLiteral("NQ"), 2),
                                    print(QStringLiteral("ESZ5"), 3), print(QStringLiteral("ES"), 4),
                                    print(QStringLiteral("es"), 5),   print(QStringLiteral("ESZ5"), 6)};
    const TradeBatchSymbols grouped(batch);
    const auto esLike = [](const QString& symbol) { return symbol.startsWith(QLatin1String("ES"), Qt::CaseInsensitive); };
    EXPECT_EQ(grouped.printsWhere(esLike), indices({0, 2, 3, 4, 5}));
    EXPECT_EQ(grouped.printsWhere([](const QString& symbol) { return symbol == QLatin1String("NQ"); }), indices({1}));
    EXPECT_TRUE(grouped.printsWhere([](const QString&) { return false; }).empty());
    EXPECT_TRUE(TradeBatchSymbols(QList<TradeTick>{}).groups().empty());
}

} // namespace
} // namespace veltrane
