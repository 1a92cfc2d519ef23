// The import run of the CSV dialog: the rows it holds become fills (Generic CSV with the
// dialog's own number, side and time rules; a preset through the export parser), and Import
// hands them to the trade store, which books them a slice a turn, and shows what it applied
// once that is on disk.
#include "journal/CsvImportDialog.h"
#include "ui/Translate.h"

#include "journal/JournalCountTexts.h"
#include "journal/TradeStore.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

constexpr int kCsvRunMinYear = 1990;
constexpr int kCsvRunMaxYear = 2100;
// Index of the epoch entry in the DATE FORMAT combo; its pattern list is empty.
constexpr int kCsvRunEpochOnly = 6;
constexpr int kCsvRunMaxSideSamples = 5;
// Eight digits such as 20260610 are more likely a compact date than a time stamp, so they are not
// read as an epoch.
constexpr qsizetype kCsvRunMinEpochDigits = 9;
constexpr qsizetype kCsvRunMsDigits = 12;

// Accepts ASCII digits only and is true for an empty text, so callers check the length themselves.
bool csvRunAllDigits(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// Rows may be shorter than the header; a missing cell reads as empty instead of running past the
// end.
QString csvRunCell(const QStringList& row, int32_t column)
{
    return column >= 0 && column < row.size() ? row.at(column) : QString();
}

std::optional<double> csvRunNumber(const QStringList& row, int32_t column, bool decimalComma)
{
    if (column < 0)
        return std::nullopt;
    return convertImportNumber(parseImportNumber(csvRunCell(row, column), decimalComma));
}

// Undoes the shift made by the leading dash item: index 3 is file column 2, and the dash gives -1,
// which the readers take as unmapped.
int csvRunColumn(const QComboBox* combo)
{
    return combo->currentIndex() - 1;
}

// Reads `count` digits (or 1 to `count` when `flexible`) at `at`; -1 when there are none.
int csvRunDigits(QStringView text, qsizetype& at, int count, bool flexible)
{
    int value = 0;
    int read = 0;
    while (read < count && at < text.size() && text.at(at) >= u'0' && text.at(at) <= u'9') {
        value = value * 10 + (text.at(at).unicode() - u'0');
        ++at;
        ++read;
    }
    // On "6/10" with count 2 the flexible form returns 6 and leaves `at` on the slash, while a
    // fixed four-digit year on "202-" gives -1. `at` may have moved on failure too, so the caller
    // has to give up the whole match.
    return read == count || (flexible && read > 0) ? value : -1;
}

// The wall-clock date and time of the text under one pattern of the import lists (yyyy, yy,
// M, d, H, mm, ss, zzz and literal characters), the whole text matched. Our own reader:
// Qt's consults the C library's zone for every cell, and reads "yy" as 19yy where 00–89
// must mean 2000–2089 (90–99 stay in the 1990s).
QDateTime csvRunReadPattern(QStringView text, const QString& pattern)
{
    // Parts a pattern does not name keep these values, so a date alone means midnight. The year
    // has no default and stays -1 until it is read.
    int year = -1, month = 1, day = 1, hour = 0, minute = 0, second = 0, ms = 0;
    qsizetype at = 0;
    const QStringView p(pattern);
    for (qsizetype i = 0; i < p.size();) {
        const QStringView rest = p.mid(i);
        int* field = nullptr;
        int count = 0;
        bool flexible = true;
        qsizetype width = 1;
        // "yyyy" has to be tested before "yy", which is also its beginning; otherwise a four-digit
        // year would be read as two short ones.
        if (rest.startsWith(u"yyyy")) {
            field = &year, count = 4, flexible = false, width = 4;
        } else if (rest.startsWith(u"yy")) {
            field = &year, count = 2, flexible = false, width = 2;
        } else if (rest.startsWith(u"zzz")) {
            field = &ms, count = 3, flexible = false, width = 3;
        } else if (rest.startsWith(u"mm")) {
            field = &minute, count = 2, width = 2;
        } else if (rest.startsWith(u"ss")) {
            field = &second, count = 2, width = 2;
        } else if (rest.front() == u'M') {
            field = &month, count = 2;
        } else if (rest.front() == u'd') {
            field = &day, count = 2;
        } else if (rest.front() == u'H') {
            field = &hour, count = 2;
        }
        if (field) {
            *field = csvRunDigits(text, at, count, flexible);
            if (*field < 0)
                return QDateTime();
            // Both year forms write to the same field, and only the width tells them apart; a
            // four-digit year is left as read.
            if (width == 2 && field == &year)
                year += year < 90 ? 2000 : 1900;
        } else if (at >= text.size() || text.at(at) != rest.front()) {
            return QDateTime();
        } else {
            ++at;
        }
        i += width;
    }
    // Leftover text fails the match. "6/10/2026 2:30 PM" under "M/d/yyyy H:mm" stops before " PM"
    // and is refused, rather than being booked as 2:30 in the morning.
    if (at != text.size() || year < 0)
        return QDateTime();
    // Digits alone do not make a date: month 13 or February 30 is rejected here. UTC has no
    // skipped hours, so each valid wall time can be held unchanged until its real zone is applied.
    const QDate date(year, month, day);
    const QTime time(hour, minute, second, ms);
    return date.isValid() && time.isValid() ? QDateTime(date, time, QTimeZone::utc()) : QDateTime();
}

} // namespace

// Built once on first use, and the returned references stay valid because both lists are static.
// An index outside the list gets an empty one. Auto-detect leaves out the EU patterns:
// "06/10/2026" is June 10 there and October 6 under EU, while "13/06/2026" fails as month 13 and
// is not quietly swapped.
const QStringList& importDateFormats(int dateFormatIndex)
{
    static const QList<QStringList> lists = [] {
        const QStringList iso = {QStringLiteral("yyyy-M-d H:mm:ss.zzz"), QStringLiteral("yyyy-M-dTH:mm:ss.zzz"),
                                 QStringLiteral("yyyy-M-dTH:mm:ss"), QStringLiteral("yyyy-M-dTH:mm")};
        const QStringList dashed = {QStringLiteral("yyyy-M-d H:mm:ss"), QStringLiteral("yyyy-M-d H:mm"),
                                    QStringLiteral("yyyy-M-d")};
        const QStringList us = {QStringLiteral("M/d/yyyy H:mm:ss"), QStringLiteral("M/d/yyyy H:mm"),
                                QStringLiteral("M/d/yy H:mm"), QStringLiteral("M/d/yyyy")};
        const QStringList eu = {QStringLiteral("d/M/yyyy H:mm:ss"), QStringLiteral("d/M/yyyy H:mm"),
                                QStringLiteral("d/M/yyyy")};
        const QStringList dotted = {QStringLiteral("d.M.yyyy H:mm:ss"), QStringLiteral("d.M.yyyy H:mm"),
                                    QStringLiteral("d.M.yyyy")};
        // Slash dates read month first unless the EU list is picked.
        return QList<QStringList>{iso + dashed + us + dotted, iso, dashed, us, eu, dotted, {}};
    }();
    static const QStringList none;
    return dateFormatIndex >= 0 && dateFormatIndex < lists.size() ? lists.at(dateFormatIndex) : none;
}

bool isPlausibleImportTime(const QDateTime& time)
{
    return time.isValid() && time.date().year() >= kCsvRunMinYear && time.date().year() <= kCsvRunMaxYear;
}

int64_t parseEpochMs(const QString& text)
{
    QStringView whole(text);
    // Only one point followed by digits alone is accepted. "1781101800.25" continues as
    // 1781101800, while the dotted date "10.06.2026" leaves "06.2026", which is not all digits,
    // and is refused so that the date patterns can have it.
    if (const qsizetype point = whole.indexOf(QLatin1Char('.')); point >= 0) {
        const QStringView fraction = whole.mid(point + 1);
        if (fraction.isEmpty() || !csvRunAllDigits(fraction))
            return 0;
        whole = whole.left(point);
    }
    if (whole.size() < kCsvRunMinEpochDigits || !csvRunAllDigits(whole))
        return 0;
    // A run of digits too long for 64 bits fails the conversion and is treated as no time.
    bool ok = false;
    const qlonglong value = whole.toLongLong(&ok);
    if (!ok)
        return 0;
    // Twelve or more digits are milliseconds; an 11-digit value times 1000 stays in range.
    const int64_t ms = whole.size() < kCsvRunMsDigits ? int64_t(value) * 1000 : int64_t(value);
    // 1781101800 has ten digits and becomes 1781101800000, which is 14:30 UTC on 10 June 2026; the
    // same moment given with 13 digits is kept as it is. The year check turns away long numbers
    // that are not times.
    return isPlausibleImportTime(QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc())) ? ms : 0;
}

// Turns one Generic CSV time cell into UTC milliseconds, trying epoch, then ISO 8601, then the
// patterns, as far as the chosen format allows. 0 means unreadable, and parseGenericFills() then
// skips the row. It updates the remembered pattern although it is const, so it must not run on two
// threads at once.
int64_t CsvImportDialog::parseTimeCell(const QString& cell) const
{
    const QString text = cell.trimmed();
    if (text.isEmpty())
        return 0;
    const int index = dateFormatCombo->currentIndex();
    if (index == kCsvRunEpochOnly)
        return parseEpochMs(text);
    if (index == 0) {
        if (const int64_t ms = parseEpochMs(text); ms > 0)
            return ms;
    }
    // An ISO 8601 text begins with a four-digit year and a dash.
    const bool isoShaped = text.size() >= 10 && text.at(4) == QLatin1Char('-') && csvRunAllDigits(QStringView(text).left(4));
    // Qt's ISO reader comes first because it honours an offset in the text: "2026-06-10T14:30:00Z"
    // is that exact moment, whereas the patterns know no zones. Text it refuses, such as
    // "2026-6-10 9:30", goes on to the patterns, where auto-detect can still read it.
    if ((index == 0 || index == 1) && isoShaped) {
        const QDateTime iso = QDateTime::fromString(text, Qt::ISODateWithMs);
        if (isPlausibleImportTime(iso))
            return iso.toMSecsSinceEpoch();
    }
    const QStringList& patterns = importDateFormats(index);
    // The wall clock is read as UTC and placed in the computer's zone afterwards.
    const auto readWith = [&](int p) { return csvRunReadPattern(text, patterns.at(p)); };
    // Only the date and clock fields are taken over, not the UTC moment. In a zone two hours ahead
    // of UTC, a wall time of 14:30 becomes 12:30 UTC. The zone is the member looked up once, not
    // one fetched per cell.
    const auto localMs = [this](const QDateTime& wall) {
        const QDateTime zoned(wall.date(), wall.time(), localZone_);
        return zoned.isValid() ? zoned.toMSecsSinceEpoch() : QDateTime(wall.date(), wall.time()).toMSecsSinceEpoch();
    };
    // Files keep one format: the pattern of the last cell is tried first. No two patterns
    // of a list read one text, so the order decides nothing else.
    if (lastTimePatternList_ == index && lastTimePattern_ >= 0 && lastTimePattern_ < patterns.size()) {
        if (const QDateTime time = readWith(lastTimePattern_); isPlausibleImportTime(time))
            return localMs(time);
    }
    for (int p = 0; p < patterns.size(); ++p) {
        // This pattern has just failed above, so a second attempt would be wasted.
        if (p == lastTimePattern_ && lastTimePatternList_ == index)
            continue;
        if (const QDateTime time = readWith(p); isPlausibleImportTime(time)) {
            lastTimePattern_ = p;
            lastTimePatternList_ = index;
            return localMs(time);
        }
    }
    return 0;
}

// Reads the data rows with the combos' columns. Time, symbol, quantity and price are required;
// without one of those mappings the result is empty with nothing counted as skipped. Side and fee
// may be unmapped.
QList<ImportedFill> CsvImportDialog::parseGenericFills(int32_t& skipped) const
{
    skipped = 0;
    QList<ImportedFill> fills;
    const int32_t timeCol = csvRunColumn(timeCombo);
    const int32_t symbolCol = csvRunColumn(symbolCombo);
    const int32_t sideCol = csvRunColumn(sideCombo);
    const int32_t qtyCol = csvRunColumn(qtyCombo);
    const int32_t priceCol = csvRunColumn(priceCombo);
    const int32_t feeCol = csvRunColumn(feeCombo);
    if (timeCol < 0 || symbolCol < 0 || qtyCol < 0 || priceCol < 0)
        return fills;
    // With semicolons between the cells a comma is free to be the decimal mark, so numbers in such
    // files are read that way.
    const bool decimalComma = delimiter == QLatin1Char(';');
    for (qsizetype r = headerRow().isEmpty() ? 0 : 1; r < rows.size(); ++r) {
        const QStringList& row = rows.at(r);
        // Blank rows, often found at the end of an export, are passed over without counting as
        // skipped.
        if (std::all_of(row.cbegin(), row.cend(), [](const QString& c) { return c.trimmed().isEmpty(); }))
            continue;
        ImportedFill fill;
        fill.unixMs = parseTimeCell(csvRunCell(row, timeCol));
        fill.symbol = csvRunCell(row, symbolCol).trimmed().toUpper();
        // The sign is taken from the raw number and handed on as a hint for the side: -3 gives -1,
        // 3 gives 1, and an unreadable quantity gives 0 and fails the check below.
        const double q = csvRunNumber(row, qtyCol, decimalComma).value_or(0.0);
        fill.qty = saturatedImportQuantity(q);
        fill.side = parseImportSide(sideCol >= 0 ? csvRunCell(row, sideCol) : QString(), q < 0 ? -1 : q > 0 ? 1 : 0);
        const std::optional<double> price = csvRunNumber(row, priceCol, decimalComma);
        fill.price = price.value_or(0.0);
        // Fees are stored as positive amounts, since some exports write them as a negative cash
        // flow: -2.50 becomes 2.50. An unreadable fee does not cost the row.
        if (const std::optional<double> fee = csvRunNumber(row, feeCol, decimalComma))
            fill.fee = std::abs(*fee);
        // A fill is kept whole or not at all. A row lacking any of these values, or with a price
        // of zero or below, is counted for the status line and dropped.
        if (fill.unixMs <= 0 || fill.symbol.isEmpty() || fill.qty <= 0 || !price || fill.price <= 0.0
            || fill.side.isEmpty()) {
            ++skipped;
            continue;
        }
        fills.append(fill);
    }
    return fills;
}

// The zone for preset files. An empty id, or one this computer's zone data does not know, falls
// back to the system zone, so the parser is given a usable zone either way.
QTimeZone CsvImportDialog::fileTimeZone() const
{
    const QString id = fileTzCombo->currentData().toString();
    if (id.isEmpty())
        return QTimeZone::systemTimeZone();
    if (id == QLatin1String("UTC"))
        return QTimeZone::utc();
    const QTimeZone zone(id.toUtf8());
    return zone.isValid() ? zone : QTimeZone::systemTimeZone();
}

// The common parse behind both the preview and the import, so what the status line reports and
// what is handed over follow the same rules. It reads the rows and widgets and changes neither.
ExportParseResult CsvImportDialog::parseMappedFills() const
{
    ExportParseResult result;
    const bool decimalComma = delimiter == QLatin1Char(';');
    const int firstDataRow = headerRow().isEmpty() ? 0 : 1;
    if (source) {
        // A copy of the preset's map, in which the six visible choices win and the columns without
        // a combo keep the preset's values.
        ExportColumnMap map = presetMap;
        map.timeCol = csvRunColumn(timeCombo);
        map.symbolCol = csvRunColumn(symbolCombo);
        map.sideCol = csvRunColumn(sideCombo);
        map.qtyCol = csvRunColumn(qtyCombo);
        map.priceCol = csvRunColumn(priceCombo);
        map.feeCol = csvRunColumn(feeCombo);
        // If the user picks the fallback column as TIME, falling back to it would only read the
        // same cell again, so the fallback is switched off.
        if (map.fallbackTimeCol == map.timeCol)
            map.fallbackTimeCol = -1;
        result = parseExportFills(rows, firstDataRow, *source, map, fileTimeZone(), decimalComma);
    } else {
        // parseGenericFills() sets the skipped count to zero first, so the overlong rows can only
        // be added at the end.
        result.fills = parseGenericFills(result.bad);
        QSet<QString> sides;
        for (const ImportedFill& fill : std::as_const(result.fills))
            sides.insert(fill.side);
        result.distinctSides = int32_t(sides.size());
        // Collects up to five different raw side values for the preview's warning. They come from
        // the rows rather than the fills, so values on skipped rows appear too and can show why a
        // side was not recognised.
        if (const int32_t sideCol = csvRunColumn(sideCombo); sideCol >= 0) {
            for (qsizetype r = firstDataRow; r < rows.size() && result.sideSamples.size() < kCsvRunMaxSideSamples;
                 ++r) {
                const QString raw = csvRunCell(rows.at(r), sideCol).trimmed();
                if (!raw.isEmpty() && !result.sideSamples.contains(raw))
                    result.sideSamples.append(raw);
            }
        }
    }
    result.bad += overlongRows_;
    return result;
}

ImportResultText CsvImportDialog::importResultText(const FillImportSummary& summary)
{
    ImportResultText text;
    text.title = translate(QStringLiteral("Import complete"));
    // Each count a clause of its own, so each agrees with its number.
    text.message = translate(QStringLiteral("%1 · %2 · %3 · %4."))
                       .arg(translateCounted(QStringLiteral("%1 fill(s) imported"), summary.applied),
                            translateCounted(QStringLiteral("%1 duplicate(s) skipped"), summary.duplicates),
                            translateCounted(QStringLiteral("%1 round trip(s) formed"), summary.roundTrips),
                            translateCounted(QStringLiteral("%1 open position(s)"), summary.openPositions));
    // Tested before the open positions, because fills that all read as one side also leave a
    // position open. With 4 fills applied, no round trip and 1 open position, the SIDE advice is
    // shown and not the milder note.
    if (summary.applied > 0 && summary.roundTrips == 0) {
        text.title = translate(QString::fromUtf8("Import finished — but nothing to show"));
        text.message += QStringLiteral("\n\n") + translate(QString::fromUtf8(
            "⚠ No round trips formed, so nothing will show in the blotter. This usually means the Buy/Sell "
            "(side) column wasn't recognized, so every fill read as the same direction and the position never "
            "returned to flat. Re-check the SIDE mapping in the preview, then re-import — your fills stay "
            "re-importable."));
    } else if (summary.openPositions > 0) {
        text.message += QStringLiteral("\n\n")
                        + translateCounted(QStringLiteral("Note: %1 position(s) never flatten in this file and were "
                                                          "left out of the blotter (their fills stay re-importable once "
                                                          "a later export closes them)."),
                                           summary.openPositions);
    }
    return text;
}

// Parses again at the click, so the import matches the choices on screen. With no fills it returns
// before anything is disabled.
void CsvImportDialog::onImport()
{
    if (importing_)
        return;
    const ExportParseResult parsed = parseMappedFills();
    if (parsed.fills.isEmpty())
        return;
    importing_ = true;
    // Another click, file or mapping meanwhile would import the same rows twice.
    setEnabled(false);
    statusLabel->setText(importingFillsText(int(parsed.fills.size())));
    // The whole parsed list goes over, including fills the preview counted as already imported;
    // the summary reports duplicates separately. Only onImportBooked() clears importing_ and
    // enables the form again, so the form depends on this callback arriving.
    TradeStore::instance().importFillsInSlices(parsed.fills, QString::fromLatin1(kDefaultAccount),
                                               QString::fromLatin1(kImportTag), source ? source->id : QString(), this,
                                               [this](const FillImportSummary& summary) { onImportBooked(summary); });
}

void CsvImportDialog::onImportBooked(const FillImportSummary& summary)
{
    importing_ = false;
    const ImportResultText text = importResultText(summary);
    // The form is enabled first and Import then switched off by itself, so the same rows are not
    // offered again straight away. A new file or a changed mapping runs onMappingChanged(), which
    // decides about the button afresh.
    setEnabled(true);
    importButton->setEnabled(false);
    cancelButton->setText(translate(QStringLiteral("Close")));
    statusLabel->setText(text.title + QLatin1Char('\n') + text.message);
    // Emitted last, when the flag, the buttons and the status line are settled, because a
    // connected slot may close the dialog or load another file.
    emit imported(summary);
}

} // namespace veltrane
