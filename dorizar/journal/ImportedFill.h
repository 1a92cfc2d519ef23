// Broker export files turned into fills: delimiter and CSV splitting, the many spellings
// of numbers and sides, column mapping, timestamps with their zones, the row parser with
// its counts of what it left out, the import key and the preview's round-trip count.
// Free functions without side effects.
#pragma once

#include "journal/BrokerExportFormat.h"

#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <cstdint>
#include <optional>

namespace veltrane {

// One executed fill of an export.
struct ImportedFill {
    int64_t unixMs = 0;
    QString symbol; // canonical when it has a canonical form
    QString side;   // "BUY" or "SELL"
    int32_t qty = 0; // at least 1, never signed
    double price = 0.0;
    double fee = 0.0; // money, 0 or more
    QString account;  // upper case; empty when the layout has none
    QString importKey;
    QString orderId;
};

// What `TradeStore::importFills` did.
struct FillImportSummary {
    int32_t roundTrips = 0;
    int32_t applied = 0;
    int32_t duplicates = 0;
    int32_t openPositions = 0; // opened by the import, left open and dropped
};

// Column indexes, -1 where absent.
struct ExportColumnMap {
    int32_t timeCol = -1;
    int32_t fallbackTimeCol = -1;
    int32_t symbolCol = -1;
    int32_t sideCol = -1;
    int32_t qtyCol = -1;
    int32_t priceCol = -1;
    int32_t feeCol = -1;
    int32_t extraFeeCol = -1;
    int32_t accountCol = -1;
    int32_t execIdCol = -1;
    int32_t orderIdCol = -1;
    int32_t multiplierCol = -1;
    int32_t filterCol = -1;
    int32_t requiredValueCol = -1;
};

struct ExportParseResult {
    QList<ImportedFill> fills; // in row order
    int32_t filtered = 0;      // rows that are not fills
    int32_t bad = 0;           // fills that could not be read
    int32_t multiplierMismatches = 0;
    int32_t distinctSides = 0;
    QStringList sideSamples; // at most 5 raw side cells, first seen first
};

struct ImportRoundTripCount {
    int32_t roundTrips = 0;
    int32_t neverFlat = 0;
};

QChar detectCsvDelimiter(const QString& text);
QList<QStringList> parseCsvRows(const QString& text, QChar delimiter);
// The cell as a plain number text: a point as decimal separator, no grouping.
QString parseImportNumber(const QString& cell, bool decimalComma);
// The finite value of a number text as parseImportNumber writes it; nothing for an empty,
// non-numeric or non-finite text.
std::optional<double> convertImportNumber(const QString& numberText);
// The magnitude of a quantity rounded half away from zero, saturated at the int32 maximum.
int32_t saturatedImportQuantity(double q);
// "BUY", "SELL" or empty; `qtySign` decides an empty cell.
QString parseImportSide(const QString& cell, int qtySign);
ExportColumnMap autoMapColumns(const BrokerExportFormat& format, const QStringList& headerRow);
// Epoch milliseconds, 0 when the cell holds no acceptable time.
int64_t parseExportTimestamp(const QString& cell, const BrokerExportFormat& format, const QTimeZone& fallbackZone);
ExportParseResult parseExportFills(const QList<QStringList>& rows, int firstDataRow, const BrokerExportFormat& format,
                                   const ExportColumnMap& columns, const QTimeZone& fallbackZone, bool decimalComma);
// 40 lower-case hex characters; stored in the journal, so its text never changes.
QString importKeyOf(const ImportedFill& fill);
ImportRoundTripCount countImportRoundTrips(const QList<ImportedFill>& fills);

} // namespace veltrane
