/*
 * Reads a filings answer into a document by the rules of the panel that asked. The byte version
 * only parses and hands on: bytes that are no JSON object arrive as an empty object and are
 * refused like "{}". Each row is read by a helper that also reports whether it is worth keeping.
 */
#include "panels/ownership/FilingRow.h"

#include "panels/framework/PanelJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace veltrane {

namespace {

FilingRow readRow(const QJsonObject& object, FilingsReader reader, bool* keep)
{
    // Under the sheet a detail of blanks becomes empty, so it falls back to the company.
    const bool trim = reader == FilingsReader::Sheet;
    const auto text = [&object, trim](const char* key) {
        const QString value = panelJsonText(object, key);
        return trim ? value.trimmed() : value;
    };
    FilingRow row;
    row.date = panelJsonText(object, "date");
    row.ticker = text("ticker");
    row.isNew = object.value(QLatin1String("is_new")).toBool(false);
    const QString company = text("company");
    // Kept for its company or ticker, not for the activist shown: a row with a ticker but no
    // activist stays, with an empty detail.
    if (reader == FilingsReader::ActivistStakes) {
        row.detail = panelJsonText(object, "activist");
        *keep = !(company.isEmpty() && row.ticker.isEmpty());
        return row;
    }
    row.detail = text("detail");
    if (row.detail.isEmpty())
        row.detail = company;
    *keep = !(row.detail.isEmpty() && row.ticker.isEmpty());
    return row;
}

} // namespace

std::optional<FilingsDocument> readFilingsDocument(const QByteArray& body, FilingsReader reader)
{
    return readFilingsDocument(QJsonDocument::fromJson(body).object(), reader);
}

std::optional<FilingsDocument> readFilingsDocument(const QJsonObject& root, FilingsReader reader)
{
    if (root.isEmpty())
        return std::nullopt;
    const QJsonValue rowsValue = root.value(QLatin1String("rows"));
    // For the other readers a missing or wrong "rows" gives a document without rows, whose counts
    // and texts are still read.
    if (reader == FilingsReader::Sheet && !rowsValue.isArray())
        return std::nullopt;
    FilingsDocument document;
    const QJsonArray rows = rowsValue.toArray();
    document.rows.reserve(rows.size());
    for (const QJsonValue& element : rows) {
        bool keep = false;
        FilingRow row = readRow(element.toObject(), reader, &keep);
        if (keep)
            document.rows.append(std::move(row));
    }
    document.newCount = panelJsonCount(root, "new_count");
    document.totalCount = panelJsonCount(root, "total_count");
    // Counted after the drops: five rows sent and one dropped give 4.
    if (reader == FilingsReader::Sheet && !root.contains(QLatin1String("total_count")))
        document.totalCount = int(document.rows.size());
    document.heroLabel = panelJsonText(root, "hero_label");
    document.sub = panelJsonText(root, "sub");
    document.footer = panelJsonText(root, "footer");
    return document;
}

QString filingShortDate(const QString& date)
{
    return date.size() >= 10 ? date.right(5) : date;
}

} // namespace veltrane
