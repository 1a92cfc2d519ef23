/*
 * Checks how the header row of a broker's CSV export is recognised. Cells are normalised, then
 * compared with a fixed table of six layouts in order, and the first layout whose columns are
 * present wins. A second function looks for headers of exports that hold no fills and returns the
 * reason for refusing them. Both take the raw header cells, so the cases here are header lines
 * split at their commas.
 */
#include "journal/BrokerExportFormat.h"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

// Splits at each comma and knows no quoting, so no cell of a test header may contain one. Empty
// parts are kept: the blank header with two commas gives three cells.
QStringList exportHeader(const char* csvLine)
{
    return QString::fromUtf8(csvLine).split(QLatin1Char(','));
}

// detectExportFormat returns null when no layout fits; that becomes none, so hits and misses can
// be compared in one table.
QString detectedId(const QStringList& header)
{
    const BrokerExportFormat* format = detectExportFormat(header);
    return format ? format->id : QStringLiteral("none");
}

TEST(BrokerExportFormatTest, TheSixLayoutsAreTabledInDetectionOrder)
{
    const QList<BrokerExportFormat>& formats = brokerExportFormats();
    ASSERT_EQ(formats.size(), 6);
    const char* ids[] = {"sierra-fills", "mw-executions", "nt8-executions", "tv-paper", "ibkr-flex", "tasty-csv"};
    // Ties sourceKind to the position plus 1, so sierra-fills is 1 and tasty-csv 6. A layout put
    // between two others shifts the numbers after it and fails here.
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(formats.at(i).id, QString::fromLatin1(ids[i]));
        EXPECT_EQ(formats.at(i).sourceKind, i + 1);
        EXPECT_FALSE(formats.at(i).helpText.isEmpty());
        // Stored normalised, so plain equality with a normalised header cell works.
        for (const QString& name : formats.at(i).requiredHeaders + formats.at(i).timeAliases)
            EXPECT_EQ(normalizeHeaderCell(name), name) << ids[i];
    }
    // Index 4 is ibkr-flex, 5 tasty-csv and 0 sierra-fills; moving a row means moving these checks
    // with it.
    EXPECT_EQ(formats.at(4).defaultTimeZone, QStringLiteral("America/New_York"));
    EXPECT_EQ(formats.at(5).timeZoneMode, ExportTimeZoneMode::OffsetInData);
    EXPECT_TRUE(formats.at(5).priceIsContractValue);
    EXPECT_TRUE(formats.at(0).collapseTimeWhitespace);
    // Callers hold references to rows: the table is built once.
    EXPECT_EQ(&brokerExportFormats(), &formats);
}

TEST(BrokerExportFormatTest, HeaderCellsNormaliseToLowerCaseWithoutWhitespaceOrByteOrderMark)
{
    // Whitespace goes wherever it stands, also a tab or line break within the name, while slash
    // and full stop stay. The three spellings of Order ID meet in orderid, and a blank cell ends
    // up empty.
    const std::pair<QString, const char*> cases[] = {
        {QStringLiteral("Order ID"), "orderid"},
        {QStringLiteral("ORDER ID"), "orderid"},
        {QStringLiteral("OrderID"), "orderid"},
        {QStringLiteral("Buy/Sell"), "buy/sell"},
        {QStringLiteral("Cum. net profit"), "cum.netprofit"},
        {QStringLiteral(" Fill\tExecution\r\nService ID "), "fillexecutionserviceid"},
        {QString(QChar(0xFEFF)) + QStringLiteral("Symbol"), "symbol"},
        {QStringLiteral("   "), ""},
    };
    for (const auto& [cell, expected] : cases)
        EXPECT_EQ(normalizeHeaderCell(cell), QString::fromLatin1(expected)) << cell.toStdString();
}

TEST(BrokerExportFormatTest, AHeaderIsMatchedToItsLayoutByPresenceOnly)
{
    struct Case {
        const char* name;
        QStringList header;
        const char* id;
    };
    // A time column is needed, but one alias is enough: Sierra passes with Log DateTime alone and
    // fails with no time at all. The paper history needs a quantity, as Qty or Quantity. Column
    // order and extra columns don't matter. The row with two layouts fits the paper history even
    // without a Status column, and still goes to mw-executions, which stands earlier in the table.
    const Case cases[] = {
        {"sierra", exportHeader("ActivityType,DateTime,Symbol,BuySell,FillPrice,FillExecutionServiceID,Quantity"),
         "sierra-fills"},
        {"sierra with log time only",
         exportHeader("Activity Type,Log DateTime,Symbol,Buy Sell,Fill Price,Fill Execution Service ID"),
         "sierra-fills"},
        {"sierra without either time", exportHeader("ActivityType,Symbol,BuySell,FillPrice,FillExecutionServiceID"),
         "none"},
        {"motivewave, columns shuffled and extra",
         exportHeader("Price,Commission,Notes,Account,Ticket,Symbol,Time,Action,Quantity"), "mw-executions"},
        {"motivewave with a byte-order mark",
         exportHeader("\xEF\xBB\xBF"
                      "Account,Ticket,Symbol,Time,Action,Quantity,Price,Commission"),
         "mw-executions"},
        {"ninjatrader",
         exportHeader("Instrument,Action,Quantity,Price,Time,ID,E/X,Position,Order ID,Name,Commission,Rate,Account"),
         "nt8-executions"},
        {"paper history with Qty and Quantity",
         exportHeader("Symbol,Side,Type,Qty,Quantity,Fill Price,Status,Closing Time,Order ID"), "tv-paper"},
        {"paper history with Qty", exportHeader("Symbol,Side,Qty,Fill Price,Status,Closing Time"), "tv-paper"},
        {"paper history without a quantity", exportHeader("Symbol,Side,Fill Price,Status,Closing Time"), "none"},
        {"ibkr with TradeDate only",
         exportHeader("ClientAccountID,Symbol,TradeDate,Buy/Sell,Quantity,TradePrice,IBCommission,LevelOfDetail"),
         "ibkr-flex"},
        {"tastytrade",
         exportHeader("Date,Type,Sub Type,Action,Symbol,Instrument Type,Description,Value,Quantity,Average "
                      "Price,Commissions,Fees,Multiplier,Root Symbol,Underlying Symbol,Expiration Date,Strike "
                      "Price,Call or Put,Order #,Currency"),
         "tasty-csv"},
        // Both the MotiveWave and the paper-history rows hold; the table's order decides.
        {"two layouts",
         exportHeader("Account,Ticket,Symbol,Time,Action,Quantity,Price,Commission,Side,Fill Price,Closing Time"),
         "mw-executions"},
        {"blank cells", exportHeader(" , ,"), "none"},
        {"unknown", exportHeader("When,What,How many"), "none"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(detectedId(c.header), QString::fromLatin1(c.id)) << c.name;
}

TEST(BrokerExportFormatTest, ExportsOfTradesPositionsOrTaxesAreRefusedWithWhatToExportInstead)
{
    struct Case {
        const char* name;
        QStringList header;
        const char* startsWith; // "" for no reason
    };
    // The positions row has all the columns that give tv-paper in the test above, plus Avg Fill
    // Price. Detection alone would take it for fills, so this question has to be asked of a header
    // as well. The trades view needs more than one marker: Cum. net profit on its own gives no
    // reason.
    const Case cases[] = {
        {"paired trades", exportHeader("Symbol,Trade Type,EntryDateTime_Local,Exit DateTime,Profit"),
         "This is the Trades-tab export"},
        {"trades view",
         exportHeader("Trade number,Instrument,Account,Strategy,Market pos.,Qty,Entry price,Exit price,Cum. net "
                      "profit,ETD"),
         "This is the Trades view"},
        {"positions, with recognisable columns",
         exportHeader("Symbol,Side,Qty,Fill Price,Status,Closing Time,Avg Fill Price"), "This is a POSITIONS export"},
        {"tax center", exportHeader("Symbol,NO_WS_GAINLOSS,Quantity"), "This is a Tax Center"},
        {"one marker of two", exportHeader("Instrument,Cum. net profit"), ""},
        {"fills", exportHeader("Account,Ticket,Symbol,Time,Action,Quantity,Price,Commission"), ""},
        {"blank cells", exportHeader(", ,"), ""},
    };
    for (const Case& c : cases) {
        const std::optional<QString> reason = wrongExportReason(c.header);
        // An empty expectation stands for no reason at all, which differs from a reason with empty
        // text.
        if (*c.startsWith == '\0') {
            EXPECT_FALSE(reason.has_value()) << c.name;
            continue;
        }
        // The optional is dereferenced next, so an empty one must end the test here. Comparing
        // just the opening words leaves the advice after them free to change.
        ASSERT_TRUE(reason.has_value()) << c.name;
        EXPECT_TRUE(reason->startsWith(QString::fromLatin1(c.startsWith))) << c.name << ": " << reason->toStdString();
    }
}

} // namespace
} // namespace veltrane
