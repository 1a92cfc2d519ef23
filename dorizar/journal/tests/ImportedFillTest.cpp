#include "journal/ImportedFill.h"

#include "TestNumbers.h"

#include <QCryptographicHash>
#include <QDateTime>

#include <gtest/gtest.h>

#include <limits>

namespace veltrane {
namespace {

const BrokerExportFormat& exportFormatById(const char* id)
{
    for (const BrokerExportFormat& format : brokerExportFormats()) {
        if (format.id == QLatin1String(id))
            return format;
    }
    static const BrokerExportFormat none;
    return none;
}

int64_t utcMs(const char* isoText)
{
    return QDateTime::fromString(QString::fromLatin1(isoText), Qt::ISODateWithMs).toMSecsSinceEpoch();
}

// The whole road of one file's text, as the importers run it.
ExportParseResult parseExportText(const QString& text, const char* formatId, const QTimeZone& zone = QTimeZone())
{
    const QChar delimiter = detectCsvDelimiter(text);
    const QList<QStringList> rows = parseCsvRows(text, delimiter);
    const BrokerExportFormat& format = exportFormatById(formatId);
    return parseExportFills(rows, 1, format, autoMapColumns(format, rows.value(0)), zone, delimiter == u';');
}

TEST(ImportedFillTest, TheDelimiterIsTheMostCommonOnTheFirstLineOutsideQuotes)
{
    const std::pair<const char*, char> cases[] = {
        {"a;b;c,d", ';'}, {"a,b;c", ','},        {"a\tb;c", ';'}, {"a\tb\tc,d", '\t'},
        {"\"x;y;z\",b", ','}, {"", ','},          {"abc", ','},     {"a,b\nc;d;e;f", ','},
        {"\"a\nb;c;d\",e\nx", ','},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(detectCsvDelimiter(QString::fromLatin1(text)), QLatin1Char(expected)) << text;
}

TEST(ImportedFillTest, CsvRowsKeepQuotedDelimitersLineBreaksAndDoubledQuotes)
{
    struct Case {
        const char* name;
        const char* text;
        QList<QStringList> rows;
    };
    const Case cases[] = {
        {"quoted delimiter", "x,\"a,b\",y", {{"x", "a,b", "y"}}},
        {"doubled quote", "\"say \"\"hi\"\"\",2", {{"say \"hi\"", "2"}}},
        {"quoted line break", "\"one\ntwo\",3\n4,5", {{"one\ntwo", "3"}, {"4", "5"}}},
        {"trailing empty cell", "a,", {{"a", ""}}},
        {"no delimiter", "abc", {{"abc"}}},
        {"only an empty quoted cell", "\"\"\nx,y", {{"x", "y"}}},
        {"empty lines and no final line feed", "a,b\n\n\nc,d", {{"a", "b"}, {"c", "d"}}},
        {"carriage returns", "a,b\r\nc,d\r\n", {{"a", "b"}, {"c", "d"}}},
        {"quoting inside a cell", "ab\"c,d\"e,f", {{"abc,de", "f"}}},
        {"spaces", "   \n", {{"   "}}},
        {"empty", "", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseCsvRows(QString::fromLatin1(c.text), QLatin1Char(',')), c.rows) << c.name;
}

TEST(ImportedFillTest, NumbersLoseCurrencyGroupingAndTakeAPointAsDecimalSeparator)
{
    struct Case {
        const char* cell;
        bool decimalComma;
        const char* text;
    };
    const Case cases[] = {
        {"$1,234.50", false, "1234.50"}, {"1.234,5", false, "1234.5"}, {"1,250", false, "1250"},
        {"1,25", false, "1.25"},         {"0,125", false, "0.125"},    {"-1,500", false, "-1500"},
        {"1.234.567", false, "1234567"}, {"12 345,67", false, "12345.67"}, {"1,250", true, "1.250"},
        {"1,2,3", false, "123"},         {"  -,500 ", false, "-.500"}, {"5'000.25", false, "5000.25"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseImportNumber(QString::fromUtf8(c.cell), c.decimalComma), QString::fromLatin1(c.text)) << c.cell;
    EXPECT_EQ(parseImportNumber(QStringLiteral("1\u00A0234,5"), false), QStringLiteral("1234.5"));
}

TEST(ImportedFillTest, OnlyPlainFiniteNumbersConvert)
{
    const std::pair<const char*, std::optional<double>> cases[] = {
        {"1234.50", 1234.5}, {"-3", -3.0}, {"+2.", 2.0}, {"1e3", 1000.0}, {"(12.5)", std::nullopt},
        {"", std::nullopt}, {"abc", std::nullopt}, {"nan", std::nullopt}, {"inf", std::nullopt},
        {"1e999", std::nullopt}, {"0x10", std::nullopt}, {"1.2.3", std::nullopt},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(convertImportNumber(QString::fromLatin1(text)), expected) << text;
}

TEST(ImportedFillTest, SideWordsAndTheQuantitySignGiveBuyOrSell)
{
    struct Case {
        const char* cell;
        int sign;
        const char* side;
    };
    const Case cases[] = {
        {"Bought", 1, "BUY"}, {"BTO", 1, "BUY"},   {"buy_to_close", 1, "BUY"}, {"Sld", 1, "SELL"},
        {"SELL_SHORT", 1, "SELL"}, {"  long ", 0, "BUY"}, {"Short", 0, "SELL"}, {"+", 0, "BUY"},
        {"-", 0, "SELL"}, {"1", 0, "BUY"},         {"2", 0, "SELL"},          {"", -1, "SELL"},
        {"", 1, "BUY"},   {"", 0, ""},             {"Cover", 1, "BUY"},       {"Transfer", 1, ""},
        {"3", 1, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseImportSide(QString::fromLatin1(c.cell), c.sign), QString::fromLatin1(c.side)) << c.cell;
}

TEST(ImportedFillTest, ColumnsAreMappedByAliasOrderNotColumnOrder)
{
    const BrokerExportFormat& sierra = exportFormatById("sierra-fills");
    const QStringList header = {QStringLiteral("Quantity"), QStringLiteral("DateTime"), QStringLiteral("Symbol"),
                                QStringLiteral("Filled Quantity"), QStringLiteral("Activity Type"),
                                QStringLiteral("Trans Date Time"), QStringLiteral("Symbol")};
    const ExportColumnMap map = autoMapColumns(sierra, header);
    EXPECT_EQ(map.timeCol, 5);
    EXPECT_EQ(map.fallbackTimeCol, 1);
    EXPECT_EQ(map.qtyCol, 3);
    EXPECT_EQ(map.symbolCol, 2); // the first of a repeated name
    EXPECT_EQ(map.filterCol, 4);
    EXPECT_EQ(map.priceCol, -1);
    EXPECT_EQ(map.requiredValueCol, -1);

    // The fallback time never repeats the first.
    const ExportColumnMap onlyOne = autoMapColumns(sierra, {QStringLiteral("DateTime")});
    EXPECT_EQ(onlyOne.timeCol, 0);
    EXPECT_EQ(onlyOne.fallbackTimeCol, -1);

    const ExportColumnMap none = autoMapColumns(sierra, {QStringLiteral("When"), QStringLiteral("What")});
    EXPECT_EQ(none.timeCol, -1);
    EXPECT_EQ(none.symbolCol, -1);
    EXPECT_EQ(none.filterCol, -1);
}

TEST(ImportedFillTest, TimestampsTakeTheirOffsetTheLayoutsZoneOrTheChosenZone)
{
    struct Case {
        const char* name;
        const char* cell;
        const char* formatId;
        const char* zone; // "" for none
        int64_t expected;
    };
    const Case cases[] = {
        {"offset in the data wins", "2024-06-10T12:50:00-04:00", "tasty-csv", "Asia/Tokyo",
         utcMs("2024-06-10T16:50:00Z")},
        {"fraction cut to milliseconds, Z is UTC", "2024-06-10 16:50:00.123456Z", "sierra-fills", "America/New_York",
         utcMs("2024-06-10T16:50:00.123Z")},
        {"chosen zone", "06/10/2024 09:30:00", "mw-executions", "America/New_York", utcMs("2024-06-10T13:30:00Z")},
        {"no zone: the system zone (UTC here)", "06/10/2024 09:30:00", "mw-executions", "",
         utcMs("2024-06-10T09:30:00Z")},
        {"hours above 14 are no offset", "2024-06-10 16:50:00+1530", "sierra-fills", "", 0},
        {"year 1989", "1989-12-31 23:59:59", "sierra-fills", "", 0},
        {"year 2101", "2101-01-01 00:00:00", "sierra-fills", "", 0},
        {"year 1990", "1990-01-01 00:00:00", "sierra-fills", "", utcMs("1990-01-01T00:00:00Z")},
        {"tab between date and time", "2024-06-10\t16:50:00", "sierra-fills", "", utcMs("2024-06-10T16:50:00Z")},
        {"two spaces", "2024-06-10  16:50:00", "sierra-fills", "", utcMs("2024-06-10T16:50:00Z")},
        {"date alone is midnight in the zone", "20240610", "ibkr-flex", "America/New_York",
         utcMs("2024-06-10T04:00:00Z")},
        {"flex date;time", "20240610;093000", "ibkr-flex", "America/New_York", utcMs("2024-06-10T13:30:00Z")},
        {"twelve-hour clock", "6/10/2024 1:05:09 PM", "nt8-executions", "", utcMs("2024-06-10T13:05:09Z")},
        {"ISO fallback", "2024-06-10T16:50:00.5", "mw-executions", "", utcMs("2024-06-10T16:50:00.500Z")},
        {"a wall time in the zone's gap still reads", "2024-03-10 02:30:00", "sierra-fills", "America/New_York",
         utcMs("2024-03-10T07:30:00Z")},
        {"empty", "  ", "sierra-fills", "", 0},
        {"garbage", "yesterday", "sierra-fills", "", 0},
    };
    for (const Case& c : cases) {
        const QTimeZone zone = *c.zone ? QTimeZone(QByteArray(c.zone)) : QTimeZone();
        EXPECT_EQ(parseExportTimestamp(QString::fromLatin1(c.cell), exportFormatById(c.formatId), zone), c.expected)
            << c.name;
    }
}

TEST(ImportedFillTest, AnExportBecomesFillsWithTimesSidesFeesAndKeys)
{
    const ExportParseResult result = parseExportText(
        QStringLiteral("Account,Ticket,Symbol,Time,Action,Quantity,Price,Commission\r\n"
                       "simu,T1,ESM26,06/10/2024 09:30:00,BOT,1,\"5,000.25\",2.10\r\n"
                       "SIMU,T2,ES,06/10/2024 09:45:00,SLD,1,5010.00,-2.10\r\n"),
        "mw-executions");
    ASSERT_EQ(result.fills.size(), 2);
    EXPECT_EQ(result.bad, 0);
    EXPECT_EQ(result.filtered, 0);
    const ImportedFill& first = result.fills.first();
    EXPECT_EQ(first.unixMs, utcMs("2024-06-10T09:30:00Z"));
    EXPECT_EQ(first.symbol, QStringLiteral("ES"));
    EXPECT_EQ(first.side, QStringLiteral("BUY"));
    EXPECT_EQ(first.qty, 1);
    EXPECT_DOUBLE_EQ(first.price, 5000.25);
    EXPECT_DOUBLE_EQ(first.fee, 2.1);
    EXPECT_EQ(first.account, QStringLiteral("SIMU"));
    EXPECT_EQ(first.importKey, QStringLiteral("T1"));
    EXPECT_EQ(result.fills.at(1).side, QStringLiteral("SELL"));
    EXPECT_DOUBLE_EQ(result.fills.at(1).fee, 2.1);
    EXPECT_EQ(result.distinctSides, 2);
    EXPECT_EQ(result.sideSamples, (QStringList{QStringLiteral("BOT"), QStringLiteral("SLD")}));
}

TEST(ImportedFillTest, RowsThatAreNotFillsAreFilteredAndUnreadableFillsCountedBad)
{
    struct Case {
        const char* name;
        const char* formatId;
        QString text;
        int fills;
        int filtered;
        int bad;
    };
    const QString sierraHeader = QStringLiteral("ActivityType,DateTime,Symbol,BuySell,Quantity,FillPrice,FillExecutionServiceID\n");
    const QString paperHeader = QStringLiteral("Symbol,Side,Qty,Fill Price,Status,Closing Time,Order ID\n");
    const QString mwHeader = QStringLiteral("Account,Ticket,Symbol,Time,Action,Quantity,Price,Commission\n");
    const Case cases[] = {
        {"filter value in any case", "sierra-fills",
         sierraHeader + QStringLiteral("fills,2024-06-10 09:30:00,ESM26_FUT_CME,Buy,1,5000,X1\n"
                                       "FILL,2024-06-10 09:31:00,ESM26_FUT_CME,Sell,1,5001,X2\n"
                                       "Orders,2024-06-10 09:31:00,ESM26_FUT_CME,Sell,1,5001,X3\n"),
         2, 1, 0},
        {"cancelled or unfilled paper orders", "tv-paper",
         paperHeader + QStringLiteral("CME_MINI:ESM2026,Buy,1,5000,Filled,2024-06-10 09:30:00,1\n"
                                      "CME_MINI:ESM2026,Buy,1,5000,Cancelled,2024-06-10 09:30:00,2\n"
                                      "CME_MINI:ESM2026,Buy,1,,Filled,2024-06-10 09:30:00,3\n"),
         1, 2, 0},
        {"quantity 0, unreadable price, unknown side", "mw-executions",
         mwHeader + QStringLiteral("A,T1,ES,06/10/2024 09:30:00,BOT,0,5000,0\n"
                                   "A,T2,ES,06/10/2024 09:30:00,BOT,1,(5000),0\n"
                                   "A,T3,ES,06/10/2024 09:30:00,Transfer,1,5000,0\n"
                                   "A,T4,ES,06/10/2024 09:30:00,BOT,1,nan,0\n"
                                   "A,T5,ES,06/10/2024 09:30:00,BOT,1,1e999,0\n"
                                   "A,T6,ES,someday,BOT,1,5000,0\n"
                                   "A,T7,,06/10/2024 09:30:00,BOT,1,5000,0\n"
                                   "A,T8,ES,06/10/2024 09:30:00,BOT,1,-5000,0\n"
                                   "A,T9,ES,06/10/2024 09:30:00,BOT,inf,5000,0\n"),
         0, 0, 9},
        {"blank rows count nowhere, short rows read empty cells", "mw-executions",
         mwHeader + QStringLiteral(" , ,\n,,,,,,,\nA,T1,ES\n"), 0, 0, 1},
        {"no alias of the layout: every row is bad", "mw-executions",
         QStringLiteral("When,What\nx,y\nz,w\n\n"), 0, 0, 2},
        {"first data row beyond the rows", "mw-executions", mwHeader, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const ExportParseResult result = parseExportText(c.text, c.formatId);
        EXPECT_EQ(result.fills.size(), c.fills) << c.name;
        EXPECT_EQ(result.filtered, c.filtered) << c.name;
        EXPECT_EQ(result.bad, c.bad) << c.name;
    }
}

TEST(ImportedFillTest, ContractValuesMultipliersAndFeesOfBrokerRows)
{
    const ExportParseResult tasty = parseExportText(
        QStringLiteral("Date,Type,Sub Type,Action,Symbol,Instrument Type,Description,Value,Quantity,Average "
                       "Price,Commissions,Fees,Multiplier,Root Symbol,Underlying Symbol,Order #\n"
                       "2024-06-10T12:50:00-04:00,Trade,Buy to Open,BUY_TO_OPEN,/ESM4,Future,,-4512.50,1,-4512.50,"
                       "-1.25,-0.12,50,/ES,/ES,123\n"
                       "2024-06-10T12:55:00-04:00,Money Movement,Balance,,,,,5.00,0,,,,,,,\n"),
        "tasty-csv");
    ASSERT_EQ(tasty.fills.size(), 1);
    EXPECT_EQ(tasty.filtered, 1);
    EXPECT_EQ(tasty.fills.first().symbol, QStringLiteral("ES"));
    EXPECT_DOUBLE_EQ(tasty.fills.first().price, 90.25);
    EXPECT_DOUBLE_EQ(tasty.fills.first().fee, 1.37);
    EXPECT_EQ(tasty.fills.first().orderId, QStringLiteral("123"));
    EXPECT_EQ(tasty.fills.first().importKey.size(), 40); // no execution id column
    EXPECT_EQ(tasty.multiplierMismatches, 0);

    const ExportParseResult flex = parseExportText(
        QStringLiteral("ClientAccountID,Symbol,DateTime,Buy/Sell,Quantity,TradePrice,IBCommission,Taxes,"
                       "Multiplier,IBExecID,IBOrderID,LevelOfDetail\n"
                       "u123,ESM4,20240610;093000,BUY,2,5000,-2.5,,20,E1,O1,EXECUTION\n"
                       "u123,ESM4,20240610;093500,SELL,-2,5001,-2.5,-0.1,50,E2,O2,EXECUTION\n"
                       "u123,ESM4,20240610,,,,,,,,,ORDER\n"),
        "ibkr-flex", QTimeZone(QByteArray("America/New_York")));
    ASSERT_EQ(flex.fills.size(), 2);
    EXPECT_EQ(flex.filtered, 1);
    EXPECT_EQ(flex.multiplierMismatches, 1); // the 20 against ES's 50
    EXPECT_EQ(flex.fills.at(0).account, QStringLiteral("U123"));
    EXPECT_EQ(flex.fills.at(0).unixMs, utcMs("2024-06-10T13:30:00Z"));
    EXPECT_EQ(flex.fills.at(1).qty, 2);
    EXPECT_EQ(flex.fills.at(1).side, QStringLiteral("SELL"));
    EXPECT_DOUBLE_EQ(flex.fills.at(1).fee, 2.6);
    EXPECT_EQ(flex.fills.at(1).importKey, QStringLiteral("E2"));
}

TEST(ImportedFillTest, QuantitiesRoundHalfAwayFromZeroAndAnEmptySideTakesTheirSign)
{
    const ExportParseResult result = parseExportText(
        QStringLiteral("Symbol;Side;Qty;Fill Price;Status;Closing Time\n"
                       "AAPL;;-2;190,5;Filled;2024-06-10 09:30:00\n"
                       "AAPL;Buy;2,5;190;Filled;2024-06-10 09:30:00\n"
                       "AAPL;Buy;-2,5;1,250;Filled;2024-06-10 09:30:00\n"
                       "AAPL;Buy;3e10;190;Filled;2024-06-10 09:30:00\n"),
        "tv-paper");
    ASSERT_EQ(result.fills.size(), 4);
    // A quantity beyond the integer range saturates instead of wrapping.
    EXPECT_EQ(result.fills.at(3).qty, std::numeric_limits<int32_t>::max());
    EXPECT_EQ(result.fills.at(0).side, QStringLiteral("SELL"));
    EXPECT_EQ(result.fills.at(0).qty, 2);
    EXPECT_DOUBLE_EQ(result.fills.at(0).price, 190.5);
    EXPECT_EQ(result.fills.at(1).qty, 3);
    EXPECT_EQ(result.fills.at(2).qty, 3);
    // A semicolon file reads a lone comma as a decimal comma.
    EXPECT_DOUBLE_EQ(result.fills.at(2).price, 1.25);
    EXPECT_EQ(result.sideSamples, QStringList{QStringLiteral("Buy")});
}

TEST(ImportedFillTest, TheSyntheticKeyIsTheDigestOfTheFillsIdentity)
{
    ImportedFill fill;
    fill.account = QStringLiteral("ACCT1");
    fill.symbol = QStringLiteral("ES");
    fill.unixMs = 1718038200000;
    fill.side = QStringLiteral("BUY");
    fill.qty = 1;
    fill.price = 5000.25;
    fill.orderId = QStringLiteral("9");
    const QString expected = QString::fromLatin1(
        QCryptographicHash::hash("ACCT1|ES|1718038200000|BUY|1|5000.25|9", QCryptographicHash::Sha1).toHex());
    EXPECT_EQ(importKeyOf(fill), expected);
    EXPECT_EQ(expected.size(), 40);

    ImportedFill feeOnly = fill;
    feeOnly.fee = 3.0;
    EXPECT_EQ(importKeyOf(feeOnly), expected);
    ImportedFill otherAccount = fill;
    otherAccount.account = QStringLiteral("ACCT2");
    EXPECT_NE(importKeyOf(otherAccount), expected);
    ImportedFill otherOrder = fill;
    otherOrder.orderId = QStringLiteral("10");
    EXPECT_NE(importKeyOf(otherOrder), expected);
    ImportedFill longPrice = fill;
    longPrice.price = 0.1 + 0.2; // written as %.12g: 0.3
    ImportedFill shortPrice = fill;
    shortPrice.price = 0.3;
    EXPECT_EQ(importKeyOf(longPrice), importKeyOf(shortPrice));
}

TEST(ImportedFillTest, ThePreviewCountsRoundTripsPerAccountAndSymbol)
{
    const auto fill = [](const char* account, const char* side, int qty, int64_t ms) {
        ImportedFill f;
        f.account = QString::fromLatin1(account);
        f.symbol = QStringLiteral("ES");
        f.side = QString::fromLatin1(side);
        f.qty = qty;
        f.unixMs = ms;
        return f;
    };
    struct Case {
        const char* name;
        QList<ImportedFill> fills;
        int roundTrips;
        int neverFlat;
    };
    const Case cases[] = {
        {"empty", {}, 0, 0},
        {"buy 2 sell 2", {fill("A", "BUY", 2, 1), fill("A", "SELL", 2, 2)}, 1, 0},
        {"reversal", {fill("A", "BUY", 1, 1), fill("A", "SELL", 3, 2), fill("A", "BUY", 2, 3)}, 2, 0},
        {"two accounts", {fill("A", "BUY", 1, 1), fill("B", "SELL", 1, 2)}, 0, 2},
        {"left long", {fill("A", "BUY", 2, 1), fill("A", "SELL", 1, 2)}, 0, 1},
        {"newest first", {fill("A", "SELL", 1, 2), fill("A", "BUY", 1, 1)}, 1, 0},
        // Equal times keep file order: the sell opens a short that the buys close and reverse.
        {"equal times", {fill("A", "SELL", 1, 5), fill("A", "BUY", 2, 5), fill("A", "SELL", 1, 5)}, 2, 0},
    };
    for (const Case& c : cases) {
        const ImportRoundTripCount count = countImportRoundTrips(c.fills);
        EXPECT_EQ(count.roundTrips, c.roundTrips) << c.name;
        EXPECT_EQ(count.neverFlat, c.neverFlat) << c.name;
    }
}

} // namespace
} // namespace veltrane
