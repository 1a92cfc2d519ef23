/*
 * Recognises a fill export by its header row. One builder per layout fills in a
 * BrokerExportFormat, and brokerExportFormats keeps the results in a constant list. Both checks
 * bring the header cells to the tables' spelling with normalizeHeaderCell. After that they differ:
 * wrongExportReason looks for marker fragments inside the cells, while detectExportFormat asks for
 * whole names and takes the first layout that fits. Neither calls the other, so the caller decides
 * the order. The aliases, filters and date formats are carried as data and not applied here.
 */
#include "journal/BrokerExportFormat.h"

#include <QSet>

#include <algorithm>

#include <initializer_list>

namespace veltrane {

namespace {

// Turns literals into the string lists of the tables. Header names have to be written here already
// normalised, since nothing normalises them later: "Fill Price" in a table would never equal the
// cell name "fillprice".
QStringList exportNames(std::initializer_list<const char*> names)
{
    QStringList list;
    for (const char* name : names)
        list.append(QString::fromUtf8(name));
    return list;
}

BrokerExportFormat sierraFillsFormat()
{
    BrokerExportFormat f;
    f.id = QStringLiteral("sierra-fills");
    f.displayName = QString::fromUtf8("Sierra Chart — Trade Activity (Fills)");
    f.sourceKind = 1;
    // A row has to hold all of these and at least one of anyOfHeaders. Matching is by whole name,
    // so a column "entrydatetime" does not pass for "datetime".
    f.requiredHeaders = exportNames({"activitytype", "symbol", "buysell", "fillprice", "fillexecutionserviceid"});
    f.anyOfHeaders = exportNames({"datetime", "logdatetime"});
    f.timeAliases = exportNames({"transdatetime", "datetime", "logdatetime"});
    // The same two names as in anyOfHeaders, so a detected file has at least one of these columns.
    // A file with transdatetime as its sole time column is not detected.
    f.fallbackTimeAliases = exportNames({"datetime", "logdatetime"});
    f.symbolAliases = exportNames({"symbol"});
    f.sideAliases = exportNames({"buysell"});
    f.qtyAliases = exportNames({"filledquantity", "quantity"});
    f.priceAliases = exportNames({"fillprice"});
    f.accountAliases = exportNames({"tradeaccount"});
    f.execIdAliases = exportNames({"fillexecutionserviceid"});
    f.filterColumn = QStringLiteral("activitytype");
    // Both spellings are listed because the values are compared as whole words apart from case.
    f.filterValues = exportNames({"Fills", "Fill"});
    // Ordered from the most to the least detailed. Qt accepts a format only when it fits the whole
    // text, so "14:30:05" after the date fails the two formats with a fraction and is read by the
    // third.
    f.dateFormats = exportNames(
        {"yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-dd HH:mm:ss.z", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm"});
    f.timeZoneMode = ExportTimeZoneMode::ChosenZone;
    f.collapseTimeWhitespace = true;
    f.helpText = QString::fromUtf8(
        "Trade ≫ Trade Activity Log ≫ Trade Activity tab ≫ Trade Activity Type = Fills ≫ Symbol = All, full date "
        "range ≫ Apply ≫ File ≫ Save Log As. Only displayed rows are saved — clear stale filters first. Times "
        "follow your Global Time Zone setting (pick it below); File ≫ Export writes UTC instead (pick UTC).");
    return f;
}

BrokerExportFormat motiveWaveFormat()
{
    BrokerExportFormat f;
    f.id = QStringLiteral("mw-executions");
    f.displayName = QString::fromUtf8("MotiveWave — Executions CSV");
    f.sourceKind = 2;
    // These are exactly the columns the alias lists below name, so a detected file lacks none of
    // them. There is no filter column: no row is singled out by type.
    f.requiredHeaders =
        exportNames({"account", "ticket", "symbol", "time", "action", "quantity", "price", "commission"});
    f.timeAliases = exportNames({"time"});
    f.symbolAliases = exportNames({"symbol"});
    f.sideAliases = exportNames({"action"});
    f.qtyAliases = exportNames({"quantity"});
    f.priceAliases = exportNames({"price"});
    f.feeAliases = exportNames({"commission"});
    f.accountAliases = exportNames({"account"});
    f.execIdAliases = exportNames({"ticket"});
    // MM, dd and HH want two digits, M, d and H take one or two. The padded forms come first, and
    // a time such as "9:05:07" falls through to the H forms.
    f.dateFormats = exportNames({"MM/dd/yyyy HH:mm:ss.zzz", "MM/dd/yyyy HH:mm:ss.z", "MM/dd/yyyy HH:mm:ss",
                                 "M/d/yyyy H:mm:ss.z", "M/d/yyyy H:mm:ss", "M/d/yyyy H:mm"});
    f.timeZoneMode = ExportTimeZoneMode::ChosenZone;
    f.helpText = QString::fromUtf8(
        "Console ≫ Account page ≫ Trades/Executions panel ≫ Export to CSV File. Raise Preferences ≫ General ≫ Max "
        "Execution History first (the default 2,000-row cap silently truncates) and pick the account — older "
        "versions dump all accounts into one file (handled: account is read per row).");
    return f;
}

BrokerExportFormat ninjaTraderFormat()
{
    BrokerExportFormat f;
    f.id = QStringLiteral("nt8-executions");
    f.displayName = QString::fromUtf8("NinjaTrader 8 — Executions CSV");
    f.sourceKind = 3;
    // The names e/x, position and rate appear in no alias list; they serve to tell this layout
    // from others that also have an action and a commission column. Time, quantity, price, account
    // and id are read through aliases but are not needed for detection.
    f.requiredHeaders = exportNames({"instrument", "action", "e/x", "position", "orderid", "rate", "commission"});
    f.timeAliases = exportNames({"time"});
    f.symbolAliases = exportNames({"instrument"});
    f.sideAliases = exportNames({"action"});
    f.qtyAliases = exportNames({"quantity"});
    f.priceAliases = exportNames({"price"});
    f.feeAliases = exportNames({"commission"});
    f.accountAliases = exportNames({"account"});
    f.execIdAliases = exportNames({"id"});
    f.orderIdAliases = exportNames({"orderid"});
    // Forms with an AM/PM mark stand before the 24-hour ones: "2:30:00 PM" fits the first, while
    // "14:30:00" has no mark and goes on to H:mm:ss. The later entries cover day-first and ISO
    // dates. A new format should not be put ahead of one that reads the same text differently.
    f.dateFormats = exportNames({"M/d/yyyy h:mm:ss AP", "M/d/yyyy h:mm:ss ap", "M/d/yyyy h:mm AP", "M/d/yyyy H:mm:ss",
                                 "M/d/yyyy H:mm", "ddMMyyyy HH:mm:ss", "ddMMyyyy H:mm:ss", "dd.MM.yyyy HH:mm:ss",
                                 "yyyy-MM-dd HH:mm:ss"});
    f.timeZoneMode = ExportTimeZoneMode::ChosenZone;
    f.helpText = QString::fromUtf8(
        "Control Center ≫ New ≫ Trade Performance ≫ Display = Executions ≫ date range + account ≫ Generate ≫ "
        "right-click the grid ≫ Export ≫ CSV. (The Executions TAB only shows the current session — use Trade "
        "Performance for history.) Times follow the platform time zone in Tools ≫ Options.");
    return f;
}

BrokerExportFormat paperOrderHistoryFormat()
{
    BrokerExportFormat f;
    f.id = QStringLiteral("tv-paper");
    f.displayName = QString::fromUtf8("ZorevavView — Paper Order History");
    f.sourceKind = 4;
    f.requiredHeaders = exportNames({"symbol", "side", "fillprice", "closingtime"});
    // Either spelling of the quantity column is enough, and qtyAliases lists the same two.
    f.anyOfHeaders = exportNames({"qty", "quantity"});
    f.timeAliases = exportNames({"closingtime"});
    f.symbolAliases = exportNames({"symbol"});
    f.sideAliases = exportNames({"side"});
    f.qtyAliases = exportNames({"quantity", "qty"});
    f.priceAliases = exportNames({"fillprice"});
    f.feeAliases = exportNames({"commission"});
    // The order id serves as the execution id.
    f.execIdAliases = exportNames({"orderid"});
    // The status column is not among the required headers, so an export without it is still
    // detected as this layout.
    f.filterColumn = QStringLiteral("status");
    f.filterValues = exportNames({"Filled"});
    // Names a column that is also in requiredHeaders, so a detected file has it, though a cell in
    // it may still be empty.
    f.requiredValueColumn = QStringLiteral("fillprice");
    f.dateFormats = exportNames({"yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm"});
    f.timeZoneMode = ExportTimeZoneMode::ChosenZone;
    f.helpText = QString::fromUtf8(
        "Zorevav Panel ≫ Paper Zorevav ≫ History tab ≫ column-setup (3-dot) icon ≫ CHECK ALL COLUMNS (the export "
        "mirrors visible columns) ≫ broker-logo dropdown ≫ Export data ≫ Order History. English UI only (headers "
        "are localized). Paper keeps ~100 orders, broker-connected 7 days — export frequently; re-imports merge "
        "cleanly. Timestamps use your ZorevavView display timezone (pick it below).");
    return f;
}

BrokerExportFormat ibkrFlexFormat()
{
    BrokerExportFormat f;
    f.id = QStringLiteral("ibkr-flex");
    f.displayName = QString::fromUtf8("Interactive Brokers — Activity Flex (Trades CSV)");
    f.sourceKind = 5;
    f.requiredHeaders =
        exportNames({"clientaccountid", "buy/sell", "ibcommission", "symbol", "quantity", "tradeprice"});
    f.anyOfHeaders = exportNames({"datetime", "tradedate"});
    f.timeAliases = exportNames({"datetime", "tradedate"});
    f.symbolAliases = exportNames({"symbol"});
    f.sideAliases = exportNames({"buy/sell"});
    f.qtyAliases = exportNames({"quantity"});
    f.priceAliases = exportNames({"tradeprice"});
    f.feeAliases = exportNames({"ibcommission"});
    f.extraFeeAliases = exportNames({"taxes"});
    f.accountAliases = exportNames({"clientaccountid"});
    f.execIdAliases = exportNames({"ibexecid"});
    f.orderIdAliases = exportNames({"iborderid"});
    f.multiplierAliases = exportNames({"multiplier"});
    // Like the execution and order id columns, this one is not needed for detection.
    f.filterColumn = QStringLiteral("levelofdetail");
    f.filterValues = exportNames({"EXECUTION"});
    // The last one reads a date alone as midnight.
    f.dateFormats = exportNames({"yyyyMMdd;HHmmss", "yyyy-MM-dd;HH:mm:ss", "yyyyMMdd;HH:mm:ss", "yyyyMMdd HHmmss",
                                 "yyyyMMdd,HHmmss", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd, HH:mm:ss", "yyyyMMdd"});
    f.timeZoneMode = ExportTimeZoneMode::ChosenZone;
    // The one layout with a zone of its own to start from; the others leave it empty and so begin
    // with the system zone.
    f.defaultTimeZone = QStringLiteral("America/New_York");
    f.helpText = QString::fromUtf8(
        "Client Portal ≫ Performance & Reports ≫ Flex Queries ≫ new Activity Flex Query ≫ Trades section, level of "
        "detail EXECUTIONS ≫ Format CSV, include column headers. In General Configuration pin date yyyy-MM-dd and "
        "time HH:mm:ss (ambiguous dd/MM date configs are refused — switch the query to ISO). Times are "
        "exchange-local (US listings → US/Eastern below).");
    return f;
}

BrokerExportFormat tastytradeFormat()
{
    BrokerExportFormat f;
    f.id = QStringLiteral("tasty-csv");
    f.displayName = QString::fromUtf8("tastytrade — Transactions CSV");
    f.sourceKind = 6;
    // The long list keeps detection narrow: one missing name, such as rootsymbol, and the layout
    // is passed over. It covers each column named by the aliases and the filter below.
    f.requiredHeaders = exportNames({"date", "type", "action", "symbol", "instrumenttype", "value", "quantity",
                                     "averageprice", "commissions", "fees", "multiplier", "rootsymbol",
                                     "underlyingsymbol", "order#"});
    f.timeAliases = exportNames({"date"});
    f.symbolAliases = exportNames({"symbol"});
    f.sideAliases = exportNames({"action"});
    f.qtyAliases = exportNames({"quantity"});
    f.priceAliases = exportNames({"averageprice"});
    f.feeAliases = exportNames({"commissions"});
    f.extraFeeAliases = exportNames({"fees"});
    // No execution id column is named for this layout; the order number is the one id it offers.
    f.orderIdAliases = exportNames({"order#"});
    f.multiplierAliases = exportNames({"multiplier"});
    f.filterColumn = QStringLiteral("type");
    f.filterValues = exportNames({"Trade"});
    // None of these formats has a place for an offset, so a cell with its offset still attached
    // fits none of them.
    f.dateFormats = exportNames({"yyyy-MM-ddTHH:mm:ss.z", "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-ddTHH:mm"});
    f.timeZoneMode = ExportTimeZoneMode::OffsetInData;
    // A cell of 250.00 in a row with multiplier 100 therefore stands for a price of 2.50, which is
    // why averageprice and multiplier are both required headers.
    f.priceIsContractValue = true;
    f.helpText = QString::fromUtf8(
        "tastytrade web platform ≫ History ≫ Transactions ≫ pick the account and the date range ≫ scroll to the "
        "bottom until every row has loaded (the CSV holds only the rows loaded on screen, without warning) ≫ CSV "
        "icon. Money Movement and Receive Deliver rows are skipped and counted in the preview; identical "
        "re-exports are deduplicated on import.");
    return f;
}

// Collects the distinct names of a row. Blank cells, such as those left by trailing commas, are
// dropped and repeated names collapse, so a row of blanks gives an empty set.
QSet<QString> normalizedHeaderSet(const QStringList& headerRow)
{
    QSet<QString> names;
    for (const QString& cell : headerRow) {
        const QString name = normalizeHeaderCell(cell);
        if (!name.isEmpty())
            names.insert(name);
    }
    return names;
}

// Extra columns and column order do not matter. An empty anyOfHeaders means no further condition,
// so a layout with both lists empty would match every row that has a name; keep requiredHeaders
// filled.
bool exportFormatMatches(const BrokerExportFormat& format, const QSet<QString>& names)
{
    for (const QString& required : format.requiredHeaders) {
        if (!names.contains(required))
            return false;
    }
    if (format.anyOfHeaders.isEmpty())
        return true;
    for (const QString& any : format.anyOfHeaders) {
        if (names.contains(any))
            return true;
    }
    return false;
}

} // namespace

const QList<BrokerExportFormat>& brokerExportFormats()
{
    // The list order decides when a row satisfies two layouts, so a broader layout placed before a
    // narrower one would hide it. The list must stay constant, because detectExportFormat hands
    // out pointers to its elements.
    static const QList<BrokerExportFormat> formats = {sierraFillsFormat(),       motiveWaveFormat(),
                                                      ninjaTraderFormat(),       paperOrderHistoryFormat(),
                                                      ibkrFlexFormat(),          tastytradeFormat()};
    return formats;
}

const QList<WrongExportRule>& wrongExportRules()
{
    // Markers must be normalised and no rule may have an empty list: with nothing to look for, the
    // test in wrongExportReason would hold for every file.
    static const QList<WrongExportRule> rules = {
        {exportNames({"tradetype", "entrydatetime", "exitdatetime"}),
         QString::fromUtf8("This is the Trades-tab export (platform-paired trades, unreliable). Export the Trade "
                           "Activity tab instead: Trade ≫ Trade Activity Log ≫ Trade Activity Type = Fills ≫ File "
                           "≫ Save Log As.")},
        {exportNames({"cum.netprofit", "etd"}),
         QString::fromUtf8("This is the Trades view (paired, display-unit-ambiguous). Re-export with Display = "
                           "Executions: Control Center ≫ New ≫ Trade Performance ≫ Executions ≫ right-click ≫ "
                           "Export.")},
        {exportNames({"avgfillprice"}),
         QString::fromUtf8("This is a POSITIONS export, not fills. Export Order History (paper) or Trade History "
                           "(broker-connected) from the trading-panel export dialog instead.")},
        {exportNames({"no_ws_gainloss"}),
         QString::fromUtf8("This is a Tax Center year-to-date export. Use History ≫ Transactions ≫ CSV instead.")},
    };
    return rules;
}

// Punctuation stays and spacing goes, inside the name as well as around it: "Fill Price" becomes
// "fillprice", "Order #" becomes "order#" and "E/X" becomes "e/x".
QString normalizeHeaderCell(const QString& cell)
{
    QString name = cell.trimmed().toLower();
    name.removeIf([](QChar c) {
        const char16_t u = c.unicode();
        // A byte-order mark sticks to the first header of a file and is not whitespace to
        // trimmed(). Left in place, it would make the first column's name unequal to its table
        // entry.
        return u == u' ' || u == u'\t' || u == u'\n' || u == u'\v' || u == u'\f' || u == u'\r' || u == 0xFEFF;
    });
    return name;
}

// For Symbol, Side, Qty, Fill Price, Closing Time the first three layouts fail on activitytype,
// account and instrument; the fourth finds its four required names and qty, and is returned. The
// pointer refers to the shared list and is not the caller's to delete.
const BrokerExportFormat* detectExportFormat(const QStringList& headerRow)
{
    const QSet<QString> names = normalizedHeaderSet(headerRow);
    if (names.isEmpty())
        return nullptr;
    for (const BrokerExportFormat& format : brokerExportFormats()) {
        if (exportFormatMatches(format, names))
            return &format;
    }
    return nullptr;
}

std::optional<QString> wrongExportReason(const QStringList& headerRow)
{
    QStringList cells;
    for (const QString& cell : headerRow)
        cells.append(normalizeHeaderCell(cell));
    for (const WrongExportRule& rule : wrongExportRules()) {
        // Every marker has to occur in some cell, and one cell may serve several markers.
        // Fragments are enough, so "avgfillprice" is also found in a longer name. An empty row
        // fires no rule.
        const bool fires = std::all_of(rule.markers.cbegin(), rule.markers.cend(), [&](const QString& marker) {
            return std::any_of(cells.cbegin(), cells.cend(),
                               [&](const QString& cell) { return cell.contains(marker); });
        });
        if (fires)
            return rule.message;
    }
    return std::nullopt;
}

} // namespace veltrane
