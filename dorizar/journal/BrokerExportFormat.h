// The broker and platform fill exports the journal can read without help: one row per
// layout, recognised from a file's header row, and the exports that hold something
// other than fills, refused with what to export instead. Tables built once, read-only.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace veltrane {

// How the times of a layout that carry no offset of their own are read.
enum class ExportTimeZoneMode : int32_t {
    OffsetInData = 0, // the data carries offsets; the caller's zone for the rest
    Utc = 1,
    ChosenZone = 2, // wall-clock times in a zone the user picks
};

// Header names are stored as normalizeHeaderCell writes them.
struct BrokerExportFormat {
    QString id;
    QString displayName;
    int32_t sourceKind = 0; // handed to normalizeImportSymbol
    QStringList requiredHeaders;
    QStringList anyOfHeaders;
    QStringList timeAliases;
    QStringList fallbackTimeAliases;
    QStringList symbolAliases;
    QStringList sideAliases;
    QStringList qtyAliases;
    QStringList priceAliases;
    QStringList feeAliases;
    QStringList extraFeeAliases;
    QStringList accountAliases;
    QStringList execIdAliases;
    QStringList orderIdAliases;
    QStringList multiplierAliases;
    QString filterColumn;
    QStringList filterValues; // compared ignoring case
    QString requiredValueColumn;
    QStringList dateFormats; // Qt date-time format notation, tried in order
    ExportTimeZoneMode timeZoneMode = ExportTimeZoneMode::ChosenZone;
    QString defaultTimeZone; // IANA id; empty: the system zone
    bool collapseTimeWhitespace = false;
    // The price cell is a signed money amount per contract, divided by the row's multiplier.
    bool priceIsContractValue = false;
    QString helpText;
};

struct WrongExportRule {
    QStringList markers; // normalised header fragments, all required
    QString message;
};

// The six known layouts in detection order; built on first use, kept for the run.
const QList<BrokerExportFormat>& brokerExportFormats();
const QList<WrongExportRule>& wrongExportRules();

// Trimmed, lower case, without any ASCII whitespace or byte-order mark.
QString normalizeHeaderCell(const QString& cell);
// The first layout whose headers the row holds; null when none does.
const BrokerExportFormat* detectExportFormat(const QStringList& headerRow);
// Why the header row is an export of something other than fills; ask this first.
std::optional<QString> wrongExportReason(const QStringList& headerRow);

} // namespace veltrane
