/*
 * Carries typed text to the backend's symbol search and its answer back. The typed text is cleaned
 * and classified first, the path is built from that result, and the reply body is read into rows.
 * Nothing is sent here and no state is kept between calls.
 */
#include "marketdata/SymbolSearchRequest.h"

#include "services/BackendAddress.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace veltrane {

namespace {

constexpr char kSymbolSearchPath[] = "/api/panels/symbol-search";
// A search answer is a page of rows; anything near this size is not one.
constexpr qsizetype kSymbolSearchReplyMaxBytes = 16 * 1024 * 1024;

} // namespace

SymbolSearchQuery cleanSymbolSearchQuery(const QString& typed)
{
    // Trimming comes first, so a trailing newline from a paste is dropped, not refused.
    const QString text = typed.trimmed();
    if (text.isEmpty())
        return {text, SymbolSearchCheck::Blank};
    if (hasControlChar(text))
        return {text, SymbolSearchCheck::ControlCharacter};
    return {text, SymbolSearchCheck::Ready};
}

QString symbolSearchPath(const SymbolSearchQuery& query, int limit)
{
    if (query.check != SymbolSearchCheck::Ready)
        return {};
    // One arg() call fills all three markers: in chained calls, an encoded "+" ("%2B") would be
    // taken for marker %2.
    return QStringLiteral("%1?q=%2&limit=%3")
        .arg(QLatin1String(kSymbolSearchPath), QString::fromLatin1(QUrl::toPercentEncoding(query.text)),
             QString::number(limit));
}

std::optional<SymbolSearchAnswer> readSymbolSearchAnswer(const QByteArray& body)
{
    if (body.size() > kSymbolSearchReplyMaxBytes)
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(body);
    // Also catches malformed JSON, which parses to a null document.
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject answer = document.object();
    SymbolSearchAnswer read;
    read.query = answer.value(QStringLiteral("query")).toString().trimmed();
    // Missing or non-array "rows" gives an answer without rows, not nullopt.
    for (const QJsonValue& value : answer.value(QStringLiteral("rows")).toArray()) {
        const QJsonObject row = value.toObject();
        const QString ticker = row.value(QStringLiteral("ticker")).toString().trimmed();
        // A picked ticker goes on to the bus and into request paths: control characters never do.
        if (ticker.isEmpty() || hasControlChar(ticker))
            continue;
        read.rows.append({ticker, row.value(QStringLiteral("name")).toString()});
    }
    return read;
}

} // namespace veltrane
