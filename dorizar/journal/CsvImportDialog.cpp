/*
 * Builds the import form and keeps it in step with one loaded file. loadFile() decodes and splits
 * the text into rows, guesses the header box and the broker preset, and then refills the column
 * combos, the banner and the preview. Each path that changes a choice ends in onMappingChanged(),
 * which parses the held rows again, compares them with the trade store and decides whether Import
 * may be pressed. The rows, the source pointer and presetMap are the shared state, where a null
 * source means Generic CSV. The order matters: combos are refilled before a preset selects columns
 * in them, and the parse comes last. Programmatic widget changes are made under signal blockers so
 * that one user action leads to one parse.
 */
#include "journal/CsvImportDialog.h"

#include "services/SettingsBehind.h"
#include "journal/JournalCountTexts.h"
#include "journal/TradeStore.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QSettings>
#include <QSignalBlocker>
#include <QStringDecoder>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace veltrane {

namespace {

// Below this many fills the one-sided warning stays silent: a short file holding only buys may
// simply be a position still open, while eight or more fills on one side point to a misread SIDE
// column.
constexpr int kCsvDialogMinRoundTripWarningFills = 8;

// One mapping combo: the caption shown beside it and the lower-case words searched for inside a
// header cell.
struct CsvMappingAliases {
    const char* label;
    std::initializer_list<const char*> aliases;
};

// TIME, SYMBOL, SIDE, QTY, PRICE, FEE: the Generic CSV header words of each column.
const CsvMappingAliases kCsvMappingAliases[] = {
    {"TIME", {"time", "date", "timestamp", "filled at"}},
    {"SYMBOL", {"symbol", "ticker", "instrument", "contract"}},
    {"SIDE", {"side", "action", "direction", "b/s"}},
    {"QTY", {"qty", "quantity", "size", "shares", "contracts"}},
    {"PRICE", {"price", "px", "fill"}},
    {"FEE", {"fee", "commission", "comm"}},
};

// One entry of the zone combo. The id is what gets stored in the settings and turned into a zone,
// so the text can be reworded freely, while a changed id no longer matches a stored choice.
struct CsvTimeZoneItem {
    const char* text;
    const char* id;
};

// The first entry is also the fallback: applySource() selects index 0 when a stored id is not in
// this list.
const CsvTimeZoneItem kCsvTimeZoneItems[] = {
    {"My local timezone", ""},
    {"UTC", "UTC"},
    {"US/Eastern", "America/New_York"},
    {"US/Central", "America/Chicago"},
    {"US/Pacific", "America/Los_Angeles"},
    {"Europe/Brussels", "Europe/Brussels"},
    {"Europe/London", "Europe/London"},
    {"Asia/Tokyo", "Asia/Tokyo"},
    {"Australia/Sydney", "Australia/Sydney"},
};

// The position in this list is the meaning: the combo index goes straight to importDateFormats()
// and parseTimeCell(), so entries must keep the same order as the pattern lists there, with epoch
// at index 6.
const char* const kCsvDateFormatItems[] = {
    "auto-detect",           "ISO 8601 (2026-06-10T14:30:00)", "yyyy-MM-dd HH:mm[:ss]", "MM/dd/yyyy HH:mm[:ss]  (US)",
    "dd/MM/yyyy HH:mm[:ss]  (EU)", "dd.MM.yyyy HH:mm[:ss]",    "unix epoch (s or ms)",
};

// Selects a file column in a mapping combo without triggering a parse. Item 0 is the dash for "not
// mapped", so column 2 becomes index 3. A negative column, or one past the last item (column 5 in
// a combo of 6 items), falls back to the dash.
void csvDialogSelectColumn(QComboBox* combo, int32_t column)
{
    const QSignalBlocker block(combo);
    combo->setCurrentIndex(column >= 0 && column + 1 < combo->count() ? column + 1 : 0);
}

// The text of the file: UTF-8 unless a byte-order mark names another Unicode encoding.
QString csvDialogDecode(const QByteArray& bytes)
{
    const std::optional<QStringConverter::Encoding> bom = QStringConverter::encodingForData(bytes);
    QStringDecoder decoder(bom.value_or(QStringConverter::Utf8));
    QString text = decoder.decode(bytes);
    // A mark left in front would become part of the first cell, and the first header name would no
    // longer compare equal to a known one.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

// Size of a row with one character added per cell for its separator, so a row of very many empty
// cells also counts towards the cap. {"AB", "C"} gives 3 + 2 = 5.
qsizetype csvDialogRowChars(const QStringList& row)
{
    qsizetype chars = 0;
    for (const QString& cell : row)
        chars += cell.size() + 1;
    return chars;
}

} // namespace

CsvImportDialog::CsvImportDialog(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(translate(QStringLiteral("Import Trades from CSV")));
    resize(760, 540);
    const UiPalette& palette = uiPalette();

    chooseButton = new QPushButton(QString::fromUtf8("Choose File…"), this);
    fileLabel = new QLabel(QStringLiteral("no file selected"), this);
    // File names are outside text: never markup.
    fileLabel->setTextFormat(Qt::PlainText);
    fileLabel->setStyleSheet(QStringLiteral("color:%1").arg(palette.textMuted.name()));
    headerCheck = new QCheckBox(QStringLiteral("first row is a header"), this);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(chooseButton);
    fileRow->addWidget(fileLabel, 1);
    fileRow->addWidget(headerCheck);

    sourceCombo = new QComboBox(this);
    sourceCombo->addItem(translate(QStringLiteral("Generic CSV")), QString());
    for (const BrokerExportFormat& format : brokerExportFormats())
        sourceCombo->addItem(format.displayName, format.id);
    fileTzLabel = new QLabel(QStringLiteral("FILE TIMEZONE"), this);
    fileTzCombo = new QComboBox(this);
    for (const CsvTimeZoneItem& item : kCsvTimeZoneItems)
        fileTzCombo->addItem(QString::fromLatin1(item.text), QString::fromLatin1(item.id));
    fileTzLabel->hide();
    fileTzCombo->hide();
    auto* sourceRow = new QHBoxLayout;
    sourceRow->addWidget(new QLabel(QStringLiteral("SOURCE"), this));
    sourceRow->addWidget(sourceCombo, 2);
    sourceRow->addWidget(fileTzLabel);
    sourceRow->addWidget(fileTzCombo, 1);

    bannerLabel = new QLabel(this);
    bannerLabel->setWordWrap(true);
    bannerLabel->setTextFormat(Qt::RichText);
    bannerLabel->hide();

    // The combos are made in the order of kCsvMappingAliases. The at() calls below,
    // mappingCombos() and the alias lookup in rebuildColumnChoices() all depend on that order, so
    // a new column has to be added in each of them at the same position.
    auto* mappingRow = new QHBoxLayout;
    QList<QComboBox*> made;
    for (const CsvMappingAliases& mapping : kCsvMappingAliases) {
        auto* combo = new QComboBox(this);
        combo->setMinimumWidth(80);
        mappingRow->addWidget(new QLabel(QString::fromLatin1(mapping.label), this));
        mappingRow->addWidget(combo, 1);
        made << combo;
    }
    timeCombo = made.at(0);
    symbolCombo = made.at(1);
    sideCombo = made.at(2);
    qtyCombo = made.at(3);
    priceCombo = made.at(4);
    feeCombo = made.at(5);

    dateFormatCombo = new QComboBox(this);
    for (const char* item : kCsvDateFormatItems)
        dateFormatCombo->addItem(QString::fromLatin1(item));
    auto* dateRow = new QHBoxLayout;
    dateRow->addWidget(new QLabel(QStringLiteral("DATE FORMAT"), this));
    dateRow->addWidget(dateFormatCombo, 1);
    dateRow->addStretch(2);

    previewTable = new QTableWidget(this);
    previewTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    previewTable->setSelectionMode(QAbstractItemView::NoSelection);
    previewTable->verticalHeader()->hide();
    previewTable->horizontalHeader()->setStretchLastSection(true);

    statusLabel = new QLabel(QStringLiteral("choose a file to import"), this);
    statusLabel->setWordWrap(true);
    // Raw cells of the file reach this line.
    statusLabel->setTextFormat(Qt::PlainText);

    importButton = new QPushButton(QStringLiteral("Import"), this);
    importButton->setEnabled(false);
    cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    buttonRow->addWidget(importButton);
    buttonRow->addWidget(cancelButton);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fileRow);
    layout->addLayout(sourceRow);
    layout->addWidget(bannerLabel);
    layout->addLayout(mappingRow);
    layout->addLayout(dateRow);
    layout->addWidget(previewTable, 1);
    layout->addWidget(statusLabel);
    layout->addLayout(buttonRow);

    // Connected only after the combos have been filled: the first item added to an empty combo
    // makes it current and emits currentIndexChanged, which would run the slots on a half-built
    // form.
    connect(chooseButton, &QPushButton::clicked, this, &CsvImportDialog::onChooseFile);
    connect(headerCheck, &QCheckBox::toggled, this, &CsvImportDialog::onHeaderToggled);
    connect(sourceCombo, &QComboBox::currentIndexChanged, this, &CsvImportDialog::onSourceChanged);
    connect(fileTzCombo, &QComboBox::currentIndexChanged, this, &CsvImportDialog::saveFileTimeZone);
    connect(dateFormatCombo, &QComboBox::currentIndexChanged, this, &CsvImportDialog::onMappingChanged);
    for (QComboBox* combo : mappingCombos())
        connect(combo, &QComboBox::currentIndexChanged, this, &CsvImportDialog::onMappingChanged);
    connect(importButton, &QPushButton::clicked, this, &CsvImportDialog::onImport);
    connect(cancelButton, &QPushButton::clicked, this, &CsvImportDialog::reject);
}

CsvImportDialog::~CsvImportDialog() = default;

// Must list the combos in the order of kCsvMappingAliases, because rebuildColumnChoices() uses one
// index for both.
QList<QComboBox*> CsvImportDialog::mappingCombos() const
{
    return {timeCombo, symbolCombo, sideCombo, qtyCombo, priceCombo, feeCombo};
}

QStringList CsvImportDialog::headerRow() const
{
    return !rows.isEmpty() && headerCheck->isChecked() ? rows.first() : QStringList();
}

// The widest row sets the number of columns, so cells beyond a short header can still be mapped. A
// header of "Time", "Price" over a row of four cells gives "Time", "Price", "col 3", "col 4".
QStringList CsvImportDialog::columnTitles() const
{
    qsizetype n = 0;
    for (const QStringList& row : rows)
        n = std::max(n, row.size());
    const QStringList header = headerRow();
    QStringList titles;
    for (qsizetype i = 0; i < n; ++i) {
        const QString cell = i < header.size() ? header.at(i).trimmed() : QString();
        titles << (cell.isEmpty() ? translate(QStringLiteral("col %1")).arg(i + 1) : cell);
    }
    return titles;
}

void CsvImportDialog::onChooseFile()
{
    const QString path = QFileDialog::getOpenFileName(this, translate(QStringLiteral("Import fills")), QString(),
                                                      translate(QStringLiteral("CSV files (*.csv *.txt);;All files (*)")),
                                                      nullptr, QFileDialog::DontUseNativeDialog);
    // A cancelled dialog gives an empty path; the file already loaded and its mapping then stay as
    // they are.
    if (path.isEmpty())
        return;
    loadFile(path);
}

void CsvImportDialog::loadFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        statusLabel->setText(translate(QStringLiteral("could not open %1")).arg(path));
        return;
    }
    // The early returns here leave the previously loaded rows and mapping in place; only the
    // status line changes.
    if (file.size() > kMaxFileBytes) {
        statusLabel->setText(
            translate(QStringLiteral("I did not read %1: it is larger than 64 MiB. Nothing was imported.")).arg(path));
        return;
    }
    // The read is bounded as well as the size check above, so a file that grows in between cannot
    // bring in more than one byte over the cap.
    const QString text = csvDialogDecode(file.read(kMaxFileBytes + 1));
    delimiter = detectCsvDelimiter(text);
    rows = parseCsvRows(text, delimiter);
    // Dropped before the header and the column count are worked out, so an enormous row can
    // neither pose as the header nor widen the table. The count is kept because parseMappedFills()
    // adds it to the skipped rows.
    overlongRows_ = int32_t(rows.removeIf([](const QStringList& row) { return csvDialogRowChars(row) > kMaxRowChars; }));
    filePath = path;
    // The new file may write its times differently, so the remembered pattern of the old one is
    // forgotten.
    lastTimePattern_ = -1;
    fileLabel->setText(csvFileRowsText(QFileInfo(path).fileName(), rows.size()));

    // The first row is taken for a header unless one of its cells reads as a number.
    // "Symbol,Qty,Price" ticks the box; "ES,2,5000.25" clears it. The user can overrule the guess
    // with the box.
    bool header = !rows.isEmpty();
    if (header) {
        for (const QString& cell : rows.first()) {
            if (convertImportNumber(parseImportNumber(cell, false)))
                header = false;
        }
    }
    {
        // Blocked because onHeaderToggled() would otherwise run now, with the new rows but still
        // the source of the previous file.
        const QSignalBlocker block(headerCheck);
        headerCheck->setChecked(header);
    }

    // A preset is looked for only when there is a header to recognise it by. A header known to
    // belong to an unsuitable export keeps Generic CSV and passes its reason on to the banner
    // instead.
    source = nullptr;
    QString reason;
    if (!rows.isEmpty() && headerCheck->isChecked()) {
        if (const std::optional<QString> wrong = wrongExportReason(rows.first()))
            reason = *wrong;
        else
            source = detectExportFormat(rows.first());
    }
    {
        // The combo only mirrors the detected source here. Without the blocker onSourceChanged()
        // would parse the file an extra time and label the preset as chosen rather than detected.
        // A null source, or an id that is not found, shows Generic CSV at index 0.
        const QSignalBlocker block(sourceCombo);
        const int index = source ? sourceCombo->findData(source->id, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive) : 0;
        sourceCombo->setCurrentIndex(std::max(index, 0));
    }
    // The combos need their items before applySource() can select preset columns in them, and the
    // parse needs both, so these calls keep this order.
    rebuildColumnChoices();
    applySource(true, reason);
    fillPreviewTable();
    onMappingChanged();
}

void CsvImportDialog::onSourceChanged()
{
    // Generic CSV carries a null id and matches no format, which leaves the source null. Otherwise
    // the pointer refers to the list's own element, which therefore has to outlive the selection.
    source = nullptr;
    const QString id = sourceCombo->currentData().toString();
    for (const BrokerExportFormat& format : brokerExportFormats()) {
        if (!id.isEmpty() && format.id == id)
            source = &format;
    }
    rebuildColumnChoices();
    applySource(false, QString());
    onMappingChanged();
}

// The header row supplies the column names, so switching it changes the titles, the alias guesses,
// the preset's mapping and the first data row. The preset is applied again after the rebuild,
// which has just replaced its selections with alias guesses.
void CsvImportDialog::onHeaderToggled()
{
    rebuildColumnChoices();
    if (source)
        applySource(false, QString());
    fillPreviewTable();
    onMappingChanged();
}

// Refills the six mapping combos and guesses a column for each from the header words. Manual
// choices are lost, so this runs only when the file, the source or the header box changes. Without
// a header nothing is guessed and each combo shows the dash.
void CsvImportDialog::rebuildColumnChoices()
{
    QStringList items{QString::fromUtf8("—")};
    items += columnTitles();
    const QStringList header = headerRow();
    // A header cell serves one combo only, and earlier combos choose first. With "Transaction
    // Time, Ticker, Side", TIME takes column 0 through "time"; SIDE would also match there through
    // "action", but finds it claimed and moves on to column 2.
    QSet<int> claimed;
    const QList<QComboBox*> combos = mappingCombos();
    for (int m = 0; m < combos.size(); ++m) {
        QComboBox* combo = combos.at(m);
        const QSignalBlocker block(combo);
        combo->clear();
        combo->addItems(items);
        int picked = -1;
        // Columns are walked left to right and the words inside, so the leftmost matching column
        // wins whatever the order of the aliases.
        for (int c = 0; c < header.size() && picked < 0; ++c) {
            if (claimed.contains(c))
                continue;
            const QString name = header.at(c).trimmed().toLower();
            for (const char* alias : kCsvMappingAliases[m].aliases) {
                if (name.contains(QString::fromLatin1(alias))) {
                    picked = c;
                    break;
                }
            }
        }
        if (picked >= 0)
            claimed.insert(picked);
        combo->setCurrentIndex(picked + 1);
    }
}

// Brings the banner, zone row, date combo and mapping into line with the source. `detected` only
// changes the banner's wording; `reason` is shown only when no preset is active, since a preset's
// own text replaces it at the end.
void CsvImportDialog::applySource(bool detected, const QString& reason)
{
    const UiPalette& palette = uiPalette();
    if (reason.isEmpty()) {
        bannerLabel->hide();
    } else {
        bannerLabel->setText(QString::fromUtf8("<span style=\"color:%1\">⚠ %2</span>")
                                 .arg(palette.negative.name(), reason.toHtmlEscaped()));
        bannerLabel->show();
    }
    if (!source) {
        fileTzLabel->hide();
        fileTzCombo->hide();
        sourceCombo->setToolTip(QString());
        dateFormatCombo->setEnabled(true);
        dateFormatCombo->setToolTip(QString());
        return;
    }
    // Replaces the alias guesses with the preset's columns. presetMap is kept because it also
    // holds columns that have no combo, such as the account and the fallback time;
    // parseMappedFills() combines them with the visible choices.
    presetMap = autoMapColumns(*source, headerRow());
    csvDialogSelectColumn(timeCombo, presetMap.timeCol);
    csvDialogSelectColumn(symbolCombo, presetMap.symbolCol);
    csvDialogSelectColumn(sideCombo, presetMap.sideCol);
    csvDialogSelectColumn(qtyCombo, presetMap.qtyCol);
    csvDialogSelectColumn(priceCombo, presetMap.priceCol);
    csvDialogSelectColumn(feeCombo, presetMap.feeCol);
    {
        const QSignalBlocker block(dateFormatCombo);
        dateFormatCombo->setCurrentIndex(0);
    }
    dateFormatCombo->setEnabled(false);
    dateFormatCombo->setToolTip(translate(QString::fromUtf8(
        "the source preset's own datetime formats apply — switch SOURCE to Generic CSV to pick a format manually")));
    // Only some exports leave the zone of their times to the user; for the others the zone row
    // would have no use and stays hidden.
    const bool chooseZone = source->timeZoneMode == ExportTimeZoneMode::ChosenZone;
    fileTzLabel->setVisible(chooseZone);
    fileTzCombo->setVisible(chooseZone);
    if (chooseZone) {
        const QString stored =
            settingValue(QString::fromLatin1(kImportTzKey).arg(source->id), source->defaultTimeZone).toString();
        // Restoring the remembered zone must not count as a choice, or saveFileTimeZone() would
        // write it back and parse too early.
        const QSignalBlocker block(fileTzCombo);
        fileTzCombo->setCurrentIndex(std::max(fileTzCombo->findData(stored), 0));
    }
    sourceCombo->setToolTip(source->helpText);
    // The label renders rich text, so each inserted text is escaped; a "<" or "&" in a name would
    // otherwise be taken as markup.
    bannerLabel->setText(QString::fromUtf8("<span style=\"color:%1\">%2 <b>%3</b></span><span style=\"color:%4\"> — "
                                           "%5 %6</span>")
                             .arg(palette.accent.name(),
                                  translate(detected ? QStringLiteral("Detected:") : QStringLiteral("Source:")).toHtmlEscaped(),
                                  source->displayName.toHtmlEscaped(), palette.textMuted.name(),
                                  translate(QStringLiteral("mapping, row filter and date format applied (override below).")).toHtmlEscaped(),
                                  source->helpText.toHtmlEscaped()));
    bannerLabel->show();
}

// Shows at most the first 20 data rows. With the header box on, 100 rows give 20 and 5 rows give
// 4; an empty file gives max(-1, 0) = 0 rather than a negative row count.
void CsvImportDialog::fillPreviewTable()
{
    const qsizetype h = headerCheck->isChecked() ? 1 : 0;
    const QStringList titles = columnTitles();
    const qsizetype shown = std::min<qsizetype>(std::max<qsizetype>(rows.size() - h, 0), kPreviewRows);
    // clear() also removes the header labels, so they are set again, and only after the column
    // count, because labels beyond the existing columns are ignored.
    previewTable->clear();
    previewTable->setRowCount(int(shown));
    previewTable->setColumnCount(int(titles.size()));
    previewTable->setHorizontalHeaderLabels(titles);
    for (qsizetype r = 0; r < shown; ++r) {
        const QStringList& row = rows.at(h + r);
        for (qsizetype c = 0; c < row.size(); ++c)
            previewTable->setItem(int(r), int(c), new QTableWidgetItem(row.at(c)));
    }
    previewTable->resizeColumnsToContents();
}

// The zone is remembered per source, so each preset comes back with its own. It also affects the
// parsed times, hence the new parse.
void CsvImportDialog::saveFileTimeZone()
{
    if (source)
        writeSettingBehind(QString::fromLatin1(kImportTzKey).arg(source->id), fileTzCombo->currentData().toString());
    onMappingChanged();
}

// Parses the file with the current choices and reports what an import would make of it, without
// importing. Both early exits disable Import, so the button never keeps the state of an earlier
// mapping.
void CsvImportDialog::onMappingChanged()
{
    if (rows.isEmpty()) {
        statusLabel->setText(translate(QStringLiteral("choose a file to import")));
        importButton->setEnabled(false);
        return;
    }
    // Index 0 is the dash, so below 1 means unmapped.
    if (timeCombo->currentIndex() < 1 || symbolCombo->currentIndex() < 1 || qtyCombo->currentIndex() < 1
        || priceCombo->currentIndex() < 1) {
        statusLabel->setText(translate(QStringLiteral(
            "map the TIME, SYMBOL, QTY and PRICE columns to continue (SIDE falls back to the qty sign; FEE is optional)")));
        importButton->setEnabled(false);
        return;
    }
    const ExportParseResult parsed = parseMappedFills();

    // Fills the store does not know yet, with repeats inside the file counted once. With keys A,
    // A, B and B already stored, one A is fresh and two fills count as already imported. Fills
    // without a key, and all Generic CSV fills, cannot be compared here and pass as fresh.
    QList<ImportedFill> fresh;
    int alreadyImported = 0;
    QSet<QString> seenKeys;
    const TradeStore& store = TradeStore::instance();
    for (const ImportedFill& fill : parsed.fills) {
        if (source && !fill.importKey.isEmpty()
            && (store.isImportKeyKnown(source->id, fill.importKey) || seenKeys.contains(fill.importKey))) {
            ++alreadyImported;
            continue;
        }
        if (source && !fill.importKey.isEmpty())
            seenKeys.insert(fill.importKey);
        fresh.append(fill);
    }
    // Only fresh fills are paired, while `fills` below still counts everything parsed.
    const ImportRoundTripCount count = countImportRoundTrips(fresh);
    const qsizetype fills = parsed.fills.size();

    QStringList parts;
    // The likely sign of a misread side column: enough fills, at most one side among them, nothing
    // closed and something left open. The size condition also guarantees that first() below has a
    // fill to return.
    if (fills >= kCsvDialogMinRoundTripWarningFills && parsed.distinctSides <= 1 && count.roundTrips == 0
        && count.neverFlat > 0) {
        QStringList quoted;
        for (const QString& raw : parsed.sideSamples)
            quoted << QStringLiteral("'%1'").arg(raw);
        parts << translate(QString::fromUtf8("⚠ ALL %1 fills read as %2 — the Buy/Sell column may not be recognized, "
                                             "so nothing pairs into a trade. Raw side values we read: %3. Check the "
                                             "SIDE mapping."))
                     .arg(QString::number(fills), parsed.fills.first().side,
                          quoted.isEmpty() ? translate(QStringLiteral("(blank)")) : quoted.join(QStringLiteral(", ")));
    }
    parts << translateCounted(QStringLiteral("%1 fills parsed"), fills);
    if (parsed.filtered > 0)
        parts << translateCounted(QStringLiteral("%1 non-fill row(s) filtered"), parsed.filtered);
    if (alreadyImported > 0)
        parts << translate(QString::fromUtf8("%1 already imported — skipped")).arg(alreadyImported);
    // With no fills at all the plain count is shown; the warning is kept for fills that were read
    // but formed no round trip.
    if (count.roundTrips > 0 || fills == 0)
        parts << previewRoundTripsText(count.roundTrips);
    else
        parts << translate(QString::fromUtf8("→ 0 round trips ⚠ (nothing will show)"));
    if (count.neverFlat > 0)
        parts << neverFlatDroppedText(count.neverFlat);
    if (parsed.bad > 0)
        parts << translateCounted(QStringLiteral("%1 row(s) skipped"), parsed.bad);
    if (parsed.multiplierMismatches > 0)
        parts << multiplierMismatchText(parsed.multiplierMismatches);
    if (source && presetMap.accountCol != -1)
        parts << translate(QStringLiteral("account labels from the file, \"Imported\" tag"));
    else
        parts << translate(QStringLiteral("imported under account IMPORT with an \"Imported\" tag"));
    statusLabel->setText(parts.join(QString::fromUtf8("  ·  ")));
    // Fills alone are not enough: without a fresh round trip there would be nothing new to show,
    // so Import stays off.
    importButton->setEnabled(count.roundTrips > 0);
}

} // namespace veltrane
