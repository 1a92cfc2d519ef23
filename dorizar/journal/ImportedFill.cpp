/*
 * Turns the text of a broker export into fills. The caller finds the delimiter, splits the text
 * into rows, maps the header row to column indexes and hands rows and map to parseExportFills,
 * which reads each cell through the number, side and timestamp readers. Those readers report
 * failure in their result (no value, empty text or time 0), and the row parser turns such a
 * failure in a needed field into a count instead of a fill. The accepted fills can then be
 * replayed by countImportRoundTrips. The compiled expressions are the one state the functions
 * share.
 */
#include "journal/ImportedFill.h"

#include "journal/NormalizedSymbol.h"
#include "marketdata/Symbols.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <limits>

namespace veltrane {

namespace {

// The expressions of the timestamp reader, compiled once and only read afterwards.
struct ExportTimePatterns {
    QRegularExpression whitespaceRun{QStringLiteral("[ \\t\\n\\v\\f\\r]+")};
    // Matches an offset at the very end, such as "+02:00" or "-0500". The year of "15-01-2024"
    // fits too ("-2024"), so the timestamp reader also checks where the match starts.
    QRegularExpression offset{QStringLiteral("([+-])(\\d{2}):?(\\d{2})$")};
    // Keeps three decimals and cuts the rest without rounding: ".123999" becomes ".123".
    QRegularExpression fraction{QStringLiteral("(\\.\\d{3})\\d+$")};
    QRegularExpression plainNumber{QStringLiteral("^[+-]?\\d+(\\.\\d*)?([eE][+-]?\\d+)?$")};
};

const ExportTimePatterns& exportTimePatterns()
{
    // Built on the first call; C++ guarantees a single construction even when several threads
    // arrive together.
    static const ExportTimePatterns patterns;
    return patterns;
}

// Both years are still accepted. Since 1970 lies outside the range, no accepted time can be epoch
// 0, which leaves 0 free to mean "unreadable".
constexpr int kExportMinYear = 1990;
constexpr int kExportMaxYear = 2100;
constexpr int kMaxSideSamples = 5;
constexpr double kMultiplierTolerance = 1e-9;

// An absent column (-1) and a row too short for the column both read as an empty cell, so callers
// need no bounds check of their own.
QString exportCell(const QStringList& row, int32_t column)
{
    if (column < 0 || column >= row.size())
        return QString();
    return row.at(column).trimmed();
}

// No value for an absent column, an empty cell or text that is not a number; callers cannot tell
// these apart.
std::optional<double> exportCellNumber(const QStringList& row, int32_t column, bool decimalComma)
{
    if (column < 0)
        return std::nullopt;
    return convertImportNumber(parseImportNumber(exportCell(row, column), decimalComma));
}

// The first alias of the list that the header holds, in the list's order.
int32_t exportAliasColumn(const QHash<QString, int32_t>& columns, const QStringList& aliases, int32_t besides = -1)
{
    for (const QString& alias : aliases) {
        const auto it = columns.constFind(alias);
        // A column equal to `besides` is passed over and the search goes on with the next alias.
        // The default -1 excludes nothing, as stored indexes start at 0.
        if (it != columns.cend() && it.value() != besides)
            return it.value();
    }
    return -1;
}

// The wall-clock date and time of the text, read as if it were UTC so that no zone's
// daylight-saving gap can refuse it.
QDateTime exportWallClock(const QString& text, const QStringList& formats)
{
    const QString suffixed = text + QStringLiteral(" Z");
    // The first format that fits wins, so the list's order decides how a text such as "03/04/2024"
    // is read when both day-first and month-first formats are present.
    for (const QString& format : formats) {
        const QDateTime parsed = QDateTime::fromString(suffixed, format + QStringLiteral(" t"));
        if (parsed.isValid())
            return parsed;
    }
    // Last resort for ISO text such as "2024-03-10T02:30:00". The result may be invalid, which the
    // caller has to check.
    QDateTime iso = QDateTime::fromString(text + QLatin1Char('Z'), Qt::ISODateWithMs);
    return iso;
}

int64_t exportEpochMs(const QDate& date, const QTime& time, const QTimeZone& zone)
{
    const QDateTime wall(date, time, Qt::UTC);
    const QDateTime zoned(date, time, zone);
    if (zoned.isValid())
        return zoned.toMSecsSinceEpoch();
    // A wall-clock time in the zone's spring-forward gap: read with the offset before it.
    return wall.toMSecsSinceEpoch() - 1000LL * zone.offsetFromUtc(wall.addDays(-1));
}

bool exportRowIsBlank(const QStringList& row)
{
    return std::all_of(row.cbegin(), row.cend(), [](const QString& cell) { return cell.trimmed().isEmpty(); });
}

} // namespace

int32_t saturatedImportQuantity(double q)
{
    // The limit is compared as a double before the cast, because converting an out-of-range double
    // to int32_t is undefined. 2.5 and -2.5 both give 3, and 0.4 gives 0, which the row parser
    // refuses. The argument must not be NaN.
    const double whole = std::abs(std::round(q));
    if (whole >= double(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    return int32_t(whole);
}

// Counts separators outside quotes on the first line only; a line break inside quotes does not end
// that line. A comma wins its ties and is the answer when nothing is found, and a semicolon wins a
// tie with tabs. "Date;Time;Price,USD" has two semicolons against one comma and gives a semicolon.
QChar detectCsvDelimiter(const QString& text)
{
    int commas = 0;
    int semicolons = 0;
    int tabs = 0;
    bool inQuotes = false;
    for (const QChar c : text) {
        if (c == u'"') {
            inQuotes = !inQuotes;
            continue;
        }
        if (inQuotes)
            continue;
        if (c == u'\n')
            break;
        if (c == u',')
            ++commas;
        else if (c == u';')
            ++semicolons;
        else if (c == u'\t')
            ++tabs;
    }
    if (semicolons > commas && semicolons >= tabs)
        return QLatin1Char(';');
    if (tabs > commas && tabs > semicolons)
        return QLatin1Char('\t');
    return QLatin1Char(',');
}

// Reads the text character by character, with `inQuotes` deciding whether delimiters and line
// breaks are content. Empty lines leave no row, so an index into the result can be lower than the
// line's position in the file.
QList<QStringList> parseCsvRows(const QString& text, QChar delimiter)
{
    QList<QStringList> rows;
    QStringList row;
    QString cell;
    bool inQuotes = false;
    bool rowHasDelimiter = false;
    const auto endLine = [&] {
        // The flag keeps rows whose last cell is empty: "a," gives two cells and ",," three, while
        // an empty line gives none.
        if (rowHasDelimiter || !cell.isEmpty()) {
            row.append(cell);
            rows.append(row);
        }
        row.clear();
        cell.clear();
        rowHasDelimiter = false;
    };
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        if (inQuotes) {
            if (c == u'"') {
                // A doubled quote inside quotes stands for one quote character; the extra step
                // skips its second half so that it does not close the cell.
                if (i + 1 < size && text.at(i + 1) == u'"') {
                    cell.append(c);
                    ++i;
                } else {
                    inQuotes = false;
                }
            } else {
                cell.append(c);
            }
            continue;
        }
        if (c == u'"') {
            inQuotes = true;
        } else if (c == delimiter) {
            row.append(cell);
            cell.clear();
            rowHasDelimiter = true;
        } else if (c == u'\r') {
            // Dropped outside quotes, so lines ending in CR LF split like those ending in LF.
            continue;
        } else if (c == u'\n') {
            endLine();
        } else {
            cell.append(c);
        }
    }
    // Takes in a last line without a line break. After a final line break the cell is empty and
    // nothing is added.
    endLine();
    return rows;
}

QString parseImportNumber(const QString& cell, bool decimalComma)
{
    QString s = cell.trimmed();
    s.removeIf([](QChar c) { return c == u'$' || c == u'\'' || c == u' ' || c == QChar(0x00A0); });
    const qsizetype commas = s.count(QLatin1Char(','));
    const qsizetype points = s.count(QLatin1Char('.'));
    if (commas > 0 && points > 0) {
        // With both signs present the later one is the decimal separator: "1.234,56" and
        // "1,234.56" both become "1234.56".
        if (s.lastIndexOf(QLatin1Char(',')) > s.lastIndexOf(QLatin1Char('.'))) {
            s.remove(QLatin1Char('.'));
            s.replace(QLatin1Char(','), QLatin1Char('.'));
        } else {
            s.remove(QLatin1Char(','));
        }
    } else if (commas > 1) {
        // A number has one decimal separator at most, so repeated commas are grouping: "1,234,567"
        // becomes "1234567".
        s.remove(QLatin1Char(','));
    } else if (commas == 1) {
        const qsizetype at = s.indexOf(QLatin1Char(','));
        QString before = s.left(at);
        before.removeIf([](QChar c) { return c == u'-' || c == u'+'; });
        // A lone comma is ambiguous. It groups only when exactly three characters follow and
        // something other than 0 precedes it: "1,234" becomes "1234", but "1,5" becomes "1.5". The
        // sign was taken off `before` so that "-0,125" is seen as a decimal too. `decimalComma`
        // settles every lone comma as decimal.
        const bool isDecimal =
            decimalComma || s.size() - at - 1 != 3 || before.isEmpty() || before == QLatin1String("0");
        if (isDecimal)
            s.replace(QLatin1Char(','), QLatin1Char('.'));
        else
            s.remove(QLatin1Char(','));
    } else if (points > 1) {
        // Repeated points are grouping, as in "1.234.567"; a lone point stays the decimal sign.
        s.remove(QLatin1Char('.'));
    }
    return s;
}

std::optional<double> convertImportNumber(const QString& numberText)
{
    if (!exportTimePatterns().plainNumber.match(numberText).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = numberText.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString parseImportSide(const QString& cell, int qtySign)
{
    const QString s = cell.trimmed().toUpper();
    const QString buy = QStringLiteral("BUY");
    const QString sell = QStringLiteral("SELL");
    // The quantity's sign counts only when the cell is empty; a text that is present but unknown
    // gives an empty side, and parseExportFills then counts the row as bad.
    if (s.isEmpty())
        return qtySign < 0 ? sell : qtySign > 0 ? buy : QString();
    if (s == QLatin1String("1"))
        return buy;
    if (s == QLatin1String("2"))
        return sell;
    // A cover buys back a short: never left unread.
    if (s == QLatin1String("LONG") || s == QLatin1String("+") || s.startsWith(QLatin1Char('B'))
        || s == QLatin1String("COVER"))
        return buy;
    if (s == QLatin1String("SHORT") || s == QLatin1String("-") || s.startsWith(QLatin1Char('S')))
        return sell;
    return QString();
}

ExportColumnMap autoMapColumns(const BrokerExportFormat& format, const QStringList& headerRow)
{
    QHash<QString, int32_t> columns;
    for (int32_t i = 0; i < int32_t(headerRow.size()); ++i) {
        const QString name = normalizeHeaderCell(headerRow.at(i));
        // When a header name occurs twice, the first column keeps it. Lookup is exact, so the
        // format's aliases must be written as normalizeHeaderCell returns names.
        if (!name.isEmpty() && !columns.contains(name))
            columns.insert(name, i);
    }
    ExportColumnMap map;
    map.timeCol = exportAliasColumn(columns, format.timeAliases);
    // The time column is excluded, so the fallback is a different column and not a second try at
    // the same cell.
    map.fallbackTimeCol = exportAliasColumn(columns, format.fallbackTimeAliases, map.timeCol);
    map.symbolCol = exportAliasColumn(columns, format.symbolAliases);
    map.sideCol = exportAliasColumn(columns, format.sideAliases);
    map.qtyCol = exportAliasColumn(columns, format.qtyAliases);
    map.priceCol = exportAliasColumn(columns, format.priceAliases);
    map.feeCol = exportAliasColumn(columns, format.feeAliases);
    map.extraFeeCol = exportAliasColumn(columns, format.extraFeeAliases);
    map.accountCol = exportAliasColumn(columns, format.accountAliases);
    map.execIdCol = exportAliasColumn(columns, format.execIdAliases);
    map.orderIdCol = exportAliasColumn(columns, format.orderIdAliases);
    map.multiplierCol = exportAliasColumn(columns, format.multiplierAliases);
    if (!format.filterColumn.isEmpty())
        map.filterCol = columns.value(format.filterColumn, -1);
    if (!format.requiredValueColumn.isEmpty())
        map.requiredValueCol = columns.value(format.requiredValueColumn, -1);
    return map;
}

int64_t parseExportTimestamp(const QString& cell, const BrokerExportFormat& format, const QTimeZone& fallbackZone)
{
    const ExportTimePatterns& re = exportTimePatterns();
    QString text = cell.trimmed();
    if (text.isEmpty())
        return 0;
    if (format.collapseTimeWhitespace)
        text.replace(re.whitespaceRun, QStringLiteral(" "));

    std::optional<int> offsetSeconds;
    // The length check leaves the Z on a bare date: "2024-01-15Z" has 11 characters.
    if (text.size() > 11 && text.endsWith(QLatin1Char('Z'))) {
        text.chop(1);
        // The start position keeps a date's own tail from being taken for an offset: in
        // "15-01-2024" the match starts at 5. In "2024-01-15 10:30:00-0500" it starts at 19 and
        // gives -18000 seconds.
        offsetSeconds = 0;
    } else if (const QRegularExpressionMatch m = re.offset.match(text); m.hasMatch() && m.capturedStart() >= 8) {
        const int hours = m.captured(2).toInt();
        const int minutes = m.captured(3).toInt();
        if (hours <= 14 && minutes <= 59) {
            const int sign = m.captured(1) == QLatin1String("-") ? -1 : 1;
            offsetSeconds = sign * (hours * 3600 + minutes * 60);
            text = text.left(m.capturedStart()).trimmed();
        }
    }
    // Has to follow the removal of the offset, because the pattern is anchored at the end:
    // "10:30:15.123456-05:00" shows its fraction there only once "-05:00" is gone.
    text.replace(re.fraction, QStringLiteral("\\1"));

    const QDateTime wall = exportWallClock(text, format.dateFormats);
    if (!wall.isValid() || wall.date().year() < kExportMinYear || wall.date().year() > kExportMaxYear)
        return 0;
    // An offset written in the cell outranks the format's zone mode, and the caller's zone is used
    // only when neither settles it. The system zone stands in for an invalid one.
    QTimeZone zone;
    if (offsetSeconds)
        zone = QTimeZone(*offsetSeconds);
    else if (format.timeZoneMode == ExportTimeZoneMode::Utc)
        zone = QTimeZone::utc();
    else
        zone = fallbackZone.isValid() ? fallbackZone : QTimeZone::systemTimeZone();
    return exportEpochMs(wall.date(), wall.time(), zone);
}

ExportParseResult parseExportFills(const QList<QStringList>& rows, int firstDataRow, const BrokerExportFormat& format,
                                   const ExportColumnMap& columns, const QTimeZone& fallbackZone, bool decimalComma)
{
    ExportParseResult result;
    QSet<QString> sides;
    for (qsizetype r = std::max(firstDataRow, 0); r < rows.size(); ++r) {
        const QStringList& row = rows.at(r);
        if (exportRowIsBlank(row))
            continue;
        // Both filters run before any value is read, so rows that are not fills count as filtered
        // and not as bad. Blank rows count nowhere.
        if (columns.filterCol != -1 && !format.filterValues.isEmpty()
            && !format.filterValues.contains(exportCell(row, columns.filterCol), Qt::CaseInsensitive)) {
            ++result.filtered;
            continue;
        }
        if (columns.requiredValueCol != -1 && exportCell(row, columns.requiredValueCol).isEmpty()) {
            ++result.filtered;
            continue;
        }

        ImportedFill fill;
        fill.unixMs = parseExportTimestamp(exportCell(row, columns.timeCol), format, fallbackZone);
        if (fill.unixMs == 0 && columns.fallbackTimeCol != -1)
            fill.unixMs = parseExportTimestamp(exportCell(row, columns.fallbackTimeCol), format, fallbackZone);

        // An unreadable quantity becomes 0 and fails the check below. `q` keeps its sign for the
        // side, as fill.qty holds only the magnitude.
        const double q = exportCellNumber(row, columns.qtyCol, decimalComma).value_or(0.0);
        fill.qty = saturatedImportQuantity(q);
        const QString rawSide = exportCell(row, columns.sideCol);
        fill.side = parseImportSide(rawSide, q < 0 ? -1 : q > 0 ? 1 : 0);

        const std::optional<double> price = exportCellNumber(row, columns.priceCol, decimalComma);
        const double multiplier = exportCellNumber(row, columns.multiplierCol, decimalComma).value_or(0.0);
        const bool hasMultiplier = multiplier > 0.0;
        if (price)
            fill.price = format.priceIsContractValue ? std::abs(*price) / (hasMultiplier ? multiplier : 1.0) : *price;

        for (const int32_t feeColumn : {columns.feeCol, columns.extraFeeCol}) {
            // Exports may write charges as negative amounts; magnitudes are added, so -1.20 and
            // 0.80 make a fee of 2.00.
            if (const std::optional<double> fee = exportCellNumber(row, feeColumn, decimalComma))
                fill.fee += std::abs(*fee);
        }
        fill.account = exportCell(row, columns.accountCol).toUpper();
        fill.orderId = exportCell(row, columns.orderIdCol);

        const QString rawSymbol = exportCell(row, columns.symbolCol);
        const QDate symbolDate = fill.unixMs != 0 ? QDateTime::fromMSecsSinceEpoch(fill.unixMs).date() : QDate();
        const NormalizedSymbol normalized = normalizeImportSymbol(rawSymbol, format.sourceKind, symbolDate);
        fill.symbol = normalized.symbol.isEmpty() ? rawSymbol.toUpper() : normalized.symbol;

        // Past this check a fill has a time, symbol, side, quantity of at least 1 and a positive
        // finite price. Finiteness is tested again because dividing by a tiny multiplier can
        // overflow.
        if (fill.unixMs == 0 || fill.symbol.isEmpty() || fill.qty < 1 || !price || fill.price <= 0.0
            || !std::isfinite(fill.price) || fill.side.isEmpty()) {
            ++result.bad;
            continue;
        }
        if (hasMultiplier && normalized.instrumentClass == int32_t(InstrumentClass::Futures)
            && std::abs(multiplier - pointValueFor(fill.symbol)) > kMultiplierTolerance)
            ++result.multiplierMismatches;

        const QString execId = columns.execIdCol != -1 ? exportCell(row, columns.execIdCol) : QString();
        // The computed key reads the other fields, so they must be set before this line.
        fill.importKey = execId.isEmpty() ? importKeyOf(fill) : execId;

        sides.insert(fill.side);
        if (!rawSide.isEmpty() && !result.sideSamples.contains(rawSide) && result.sideSamples.size() < kMaxSideSamples)
            result.sideSamples.append(rawSide);
        result.fills.append(fill);
    }
    result.distinctSides = int32_t(sides.size());
    return result;
}

QString importKeyOf(const ImportedFill& fill)
{
    // The stored keys depend on this field order, the separators and the price format. The fee is
    // not part of it, so fills that differ only in fee share a key. Passing all values to one arg
    // call keeps a "%1" inside an account name from being replaced in turn.
    const QString text = QStringLiteral("%1|%2|%3|%4|%5|%6|%7")
                             .arg(fill.account, fill.symbol, QString::number(fill.unixMs), fill.side,
                                  QString::number(fill.qty), QString::asprintf("%.12g", fill.price), fill.orderId);
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex());
}

// Replays the fills in time order, with one signed position for each account and symbol, starting
// flat. The sort is stable, so fills of the same millisecond keep their order in the list.
ImportRoundTripCount countImportRoundTrips(const QList<ImportedFill>& fills)
{
    QList<ImportedFill> sorted = fills;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const ImportedFill& a, const ImportedFill& b) { return a.unixMs < b.unixMs; });
    QHash<QString, int64_t> positions;
    ImportRoundTripCount count;
    for (const ImportedFill& fill : std::as_const(sorted)) {
        int64_t f = fill.side == QLatin1String("SELL") ? -int64_t(fill.qty) : int64_t(fill.qty);
        int64_t& position = positions[fill.account + QLatin1Char('|') + fill.symbol];
        // Takes two passes at most. Buy 2 then sell 5: the first pass closes 2 and counts a round
        // trip, and the second opens a short of 3 with the remainder.
        while (f != 0) {
            if (position == 0 || (position > 0) == (f > 0)) {
                position += f;
                break;
            }
            const int64_t step = std::min(std::abs(position), std::abs(f));
            position += position > 0 ? -step : step;
            f += f > 0 ? -step : step;
            if (position == 0)
                ++count.roundTrips;
        }
    }
    for (const int64_t position : std::as_const(positions)) {
        // Counts positions open at the end, including those that were flat at some point before.
        if (position != 0)
            ++count.neverFlat;
    }
    return count;
}

} // namespace veltrane
