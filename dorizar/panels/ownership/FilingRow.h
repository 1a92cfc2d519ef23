// The filings document the backend serves for 13D stakes, EDGAR full-text signals and the
// FDA and tariff tapes, and the row each filings panel keeps of it. The three panels read
// the one document by slightly different rules (`FilingsReader`).
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

class QJsonObject;

namespace veltrane {

struct FilingRow {
    QString date;    // "YYYY-MM-DD" as sent; compared as text
    QString ticker;  // may be empty
    QString detail;  // the wide column's text
    bool isNew = false;
    int feedIndex = 0;  // the sheet's feed that delivered it; 0 elsewhere
};

enum class FilingsReader {
    ActivistStakes,  // detail from "activist"; dropped without company and ticker
    Tape,            // detail from "detail", else "company"; dropped without detail and ticker
    Sheet,           // as the tape, trimmed; "rows" must be an array
};

struct FilingsDocument {
    QList<FilingRow> rows;
    int totalCount = 0;  // the sheet falls back to the rows read when absent
    int newCount = 0;
    QString heroLabel;
    QString sub;
    QString footer;
};

inline constexpr char kFilingsBadJson[] = "bad json";

// Empty for a bad document: not a JSON object, "{}", or for the sheet "rows" not an array.
std::optional<FilingsDocument> readFilingsDocument(const QByteArray& body, FilingsReader reader);
std::optional<FilingsDocument> readFilingsDocument(const QJsonObject& root, FilingsReader reader);

// "09-21" of "2026-09-21"; a date shorter than ten characters is shown whole.
QString filingShortDate(const QString& date);

} // namespace veltrane
