// Fills brought in from a broker's or platform's CSV export: the file is read, its
// delimiter, header and layout recognised, its columns mapped and its first rows shown; every
// change re-parses the whole file and says in one line what an import would make of it.
// Import hands the fills to the trade store, which books them a slice a turn on its writer;
// the form stays disabled until they are on disk and then shows the outcome. GUI thread only.
#pragma once

#include "journal/BrokerExportFormat.h"
#include "journal/ImportedFill.h"

#include <QChar>
#include <QDateTime>
#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <cstdint>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace veltrane {

// The date-time patterns a DATE FORMAT choice reads a Generic CSV time cell with, in order
// (0 auto-detect, 1 ISO 8601, 2 yyyy-MM-dd, 3 US, 4 EU, 5 dotted, 6 epoch only).
const QStringList& importDateFormats(int dateFormatIndex);
// Unix seconds (fewer than 12 digits) or milliseconds, an optional all-digit fraction
// dropped; 0 for anything else or an implausible time.
int64_t parseEpochMs(const QString& text);
// Valid, and in the years 1990 to 2100.
bool isPlausibleImportTime(const QDateTime& time);

// The title and message of the box that ends an import.
struct ImportResultText {
    QString title;
    QString message;
};

class CsvImportDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr auto kImportTzKey = "journal/importTz/%1";
    static constexpr auto kDefaultAccount = "IMPORT";
    static constexpr auto kImportTag = "Imported";
    // Larger files are refused unread; longer rows are skipped.
    static constexpr int64_t kMaxFileBytes = 64LL * 1024 * 1024;
    static constexpr qsizetype kMaxRowChars = 1024 * 1024;
    static constexpr int kPreviewRows = 20;

    explicit CsvImportDialog(QWidget* parent = nullptr);
    ~CsvImportDialog() override;

    // What the file dialog's choice leads to: reads the file and rebuilds the form.
    void loadFile(const QString& path);
    static ImportResultText importResultText(const FillImportSummary& summary);

    // -- the parse steps, over the state below --
    ExportParseResult parseMappedFills() const;
    QList<ImportedFill> parseGenericFills(int32_t& skipped) const;
    int64_t parseTimeCell(const QString& cell) const;
    QTimeZone fileTimeZone() const;

    // -- state --
    QString filePath;
    QList<QStringList> rows;
    QChar delimiter = QLatin1Char(',');
    const BrokerExportFormat* source = nullptr; // null: Generic CSV
    ExportColumnMap presetMap;

    // -- widgets, owned through the parent tree --
    QPushButton* chooseButton = nullptr;
    QLabel* fileLabel = nullptr;
    QCheckBox* headerCheck = nullptr;
    QComboBox* sourceCombo = nullptr;
    QLabel* fileTzLabel = nullptr;
    QComboBox* fileTzCombo = nullptr;
    QLabel* bannerLabel = nullptr;
    QComboBox* dateFormatCombo = nullptr;
    QComboBox* timeCombo = nullptr;
    QComboBox* symbolCombo = nullptr;
    QComboBox* sideCombo = nullptr;
    QComboBox* qtyCombo = nullptr;
    QComboBox* priceCombo = nullptr;
    QComboBox* feeCombo = nullptr;
    QTableWidget* previewTable = nullptr;
    QLabel* statusLabel = nullptr;
    QPushButton* importButton = nullptr;
    QPushButton* cancelButton = nullptr;

signals:
    // The import is on disk and its outcome shown.
    void imported(const veltrane::FillImportSummary& summary);

public slots:
    void onChooseFile();
    void onSourceChanged();
    void onMappingChanged();
    void onImport();

private:
    void onHeaderToggled();
    void rebuildColumnChoices();
    void applySource(bool detected, const QString& reason);
    void fillPreviewTable();
    void saveFileTimeZone();
    QList<QComboBox*> mappingCombos() const;
    // The first row when the header box is on, else nothing.
    QStringList headerRow() const;
    // The column titles: the trimmed header cell, else "col %1".
    QStringList columnTitles() const;

    void onImportBooked(const FillImportSummary& summary);

    bool importing_ = false;
    int32_t overlongRows_ = 0; // rows over the size cap, dropped at load and counted as skipped
    // The pattern that read the last time cell, tried first on the next one.
    mutable int lastTimePattern_ = -1;
    mutable int lastTimePatternList_ = -1;
    // "My local timezone": the process's zone, looked up once.
    QTimeZone localZone_ = QTimeZone::systemTimeZone();
};

} // namespace veltrane
