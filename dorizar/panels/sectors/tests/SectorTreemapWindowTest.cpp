// How the sector table reads a sector-rotation answer into its eleven fixed funds: which
// element wins, what reads NaN, the order, the cap-weighted index and the column scales.
#include "panels/sectors/SectorTreemapWindow.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>

namespace veltrane {
namespace {

using Sector = SectorTreemapWindow::Sector;

// The "sectors" member is inserted last and so replaces one of the same name in extra.
QByteArray treemapAnswer(const QJsonArray& sectors, const QJsonObject& extra = {})
{
    QJsonObject root = extra;
    root.insert(QStringLiteral("sectors"), sectors);
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

// The 5-day change is twice the 1-day one. Fields that are not set here, such as the three-month
// change, are absent from the answer.
QJsonObject treemapFund(const char* ticker, double change1d, double rs1mo = 0.0)
{
    return {{"ticker", ticker}, {"change_1d_pct", change1d}, {"change_5d_pct", change1d * 2}, {"rs_1mo_vs_spy", rs1mo},
            {"cyclical", true}, {"price", 100.0}};
}

// Tickers come from the panel's own fixed list, so the answer covers each fund it knows. The
// temporary Latin-1 bytes live until the append has finished.
QJsonArray allFunds(double change1d)
{
    QJsonArray funds;
    for (const Sector& sector : SectorTreemapWindow::fixedSectors())
        funds.append(treemapFund(sector.ticker.toLatin1().constData(), change1d));
    return funds;
}

// The reference points into the caller's vector and is valid only while that vector keeps its
// elements. An unknown ticker throws, which fails the test, since there is no row to return.
const Sector& rowOf(const std::vector<Sector>& rows, const char* ticker)
{
    for (const Sector& sector : rows) {
        if (sector.ticker == QLatin1String(ticker))
            return sector;
    }
    throw std::runtime_error("no such row");
}

// displayOrder() yields indexes into rows, so sorting for display leaves the rows themselves in
// place.
QStringList orderedTickers(const std::vector<Sector>& rows)
{
    QStringList tickers;
    for (int index : SectorTreemapWindow::displayOrder(rows))
        tickers.append(rows[static_cast<std::size_t>(index)].ticker);
    return tickers;
}

TEST(SectorTableReader, TheLaterElementOfATickerWinsAndTextNumbersReadNaN)
{
    std::vector<Sector> rows = SectorTreemapWindow::fixedSectors();
    SectorTreemapWindow::Summary summary;
    QJsonArray funds = allFunds(0.5);
    // XLK now occurs twice, first with 0.5 and then with 2.5.
    funds.append(treemapFund("XLK", 2.5));
    QJsonObject textChange = treemapFund("XLF", 9.0);
    // The quoted number replaces a good 0.5 from the earlier element, and the reader does not fall
    // back to it. XLF stays live because it was present, but its row is not valid and sorts last.
    textChange.insert(QStringLiteral("change_1d_pct"), QStringLiteral("9.0"));
    funds.append(textChange);
    // SPY is not one of the fixed funds, so it must add no row.
    funds.append(treemapFund("SPY", 50.0));
    ASSERT_TRUE(SectorTreemapWindow::readDocument(treemapAnswer(funds, {{"spy_change_1mo_pct", 1.5}}), rows, summary));

    EXPECT_DOUBLE_EQ(rowOf(rows, "XLK").change1d, 2.5);
    EXPECT_TRUE(std::isnan(rowOf(rows, "XLF").change1d));
    EXPECT_TRUE(rowOf(rows, "XLF").live);
    EXPECT_FALSE(SectorTreemapWindow::isValidRow(rowOf(rows, "XLF")));
    EXPECT_EQ(rows.size(), 11u);
    EXPECT_DOUBLE_EQ(summary.spyChange1mo, 1.5);
    EXPECT_TRUE(std::isnan(summary.spyChange3mo));

    const QStringList order = orderedTickers(rows);
    EXPECT_EQ(order.first(), QStringLiteral("XLK"));
    EXPECT_EQ(order.last(), QStringLiteral("XLF"));
}

TEST(SectorTableReader, EqualChangesOrderByWeight)
{
    const QStringList byWeight = {"XLK", "XLF", "XLV", "XLY", "XLC", "XLI", "XLP", "XLE", "XLRE", "XLU", "XLB"};
    // Rows that have not read an answer tie as well, and must give the same order as eleven equal
    // changes of 0.7.
    std::vector<Sector> fresh = SectorTreemapWindow::fixedSectors();
    EXPECT_EQ(orderedTickers(fresh), byWeight);

    std::vector<Sector> rows = SectorTreemapWindow::fixedSectors();
    SectorTreemapWindow::Summary summary;
    ASSERT_TRUE(SectorTreemapWindow::readDocument(treemapAnswer(allFunds(0.7)), rows, summary));
    EXPECT_EQ(orderedTickers(rows), byWeight);
}

TEST(SectorTableReader, AMissingFundKeepsItsNumbersButLeavesIndexAndScales)
{
    std::vector<Sector> rows = SectorTreemapWindow::fixedSectors();
    SectorTreemapWindow::Summary summary;
    QJsonArray first = allFunds(1.0);
    // XLE alone gets 8.0 and a relative strength of -6.0, which makes its share in the index and
    // the scales visible.
    for (qsizetype i = 0; i < first.size(); ++i) {
        if (first.at(i).toObject().value(QStringLiteral("ticker")).toString() == QLatin1String("XLE"))
            first.replace(i, treemapFund("XLE", 8.0, -6.0));
    }
    ASSERT_TRUE(SectorTreemapWindow::readDocument(treemapAnswer(first), rows, summary));
    // XLE weighs 0.04 and the other ten together 0.96, so the index is 0.96 + 0.32 = 1.28.
    EXPECT_NEAR(SectorTreemapWindow::sectorIndex(rows), 1.0 * (1.0 - 0.04) + 8.0 * 0.04, 1e-9);
    EXPECT_DOUBLE_EQ(SectorTreemapWindow::columnScales(rows)[0], 8.0);

    QJsonArray second;
    for (const QJsonValue& fund : allFunds(1.0)) {
        if (fund.toObject().value(QStringLiteral("ticker")).toString() != QLatin1String("XLE"))
            second.append(fund);
    }
    // The same rows are read into again, so XLE still holds its figures from the first answer
    // while its live flag is cleared.
    ASSERT_TRUE(SectorTreemapWindow::readDocument(treemapAnswer(second), rows, summary));
    const Sector& energy = rowOf(rows, "XLE");
    EXPECT_FALSE(energy.live);
    EXPECT_DOUBLE_EQ(energy.change1d, 8.0);
    EXPECT_DOUBLE_EQ(energy.rs1mo, -6.0);
    // The missing weight is not spread over the rest: ten funds at 1.0 give 0.96, not 1.0.
    EXPECT_NEAR(SectorTreemapWindow::sectorIndex(rows), 1.0 * (1.0 - 0.04), 1e-9);
    const auto scales = SectorTreemapWindow::columnScales(rows);
    EXPECT_DOUBLE_EQ(scales[0], 1.0);
    // The remaining relative strengths are all 0.0, so the scale stops at 0.001 instead of
    // reaching zero, and XLE's old -6.0 does not count.
    EXPECT_DOUBLE_EQ(scales[5], 0.001);
    // Its kept 8.0 would rank first, but a fund that is not live goes to the end.
    EXPECT_EQ(orderedTickers(rows).last(), QStringLiteral("XLE"));
}

TEST(SectorTableReader, ABodyThatIsNotAnObjectChangesNothing)
{
    std::vector<Sector> rows = SectorTreemapWindow::fixedSectors();
    SectorTreemapWindow::Summary summary;
    ASSERT_TRUE(SectorTreemapWindow::readDocument(treemapAnswer(allFunds(2.0)), rows, summary));
    // A JSON array, plain text and an empty body are each refused. They share one set of rows, so
    // the live flags and numbers must survive all three in turn.
    for (const QByteArray& body : {QByteArray("[1]"), QByteArray("not json"), QByteArray()}) {
        EXPECT_FALSE(SectorTreemapWindow::readDocument(body, rows, summary));
        EXPECT_TRUE(rowOf(rows, "XLK").live);
        EXPECT_DOUBLE_EQ(rowOf(rows, "XLK").change1d, 2.0);
    }
}

} // namespace
} // namespace veltrane
