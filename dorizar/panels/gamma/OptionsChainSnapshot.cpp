/*
 * Turns the raw JSON answer of the chain endpoint into a symbol and a list of expiries, and builds
 * the request path and the labels for them. The functions keep no state; those that depend on the
 * current day take the time from the caller. A body that is not a JSON object reads as an empty
 * one, so the readers fall back to their defaults instead of failing.
 */
#include "panels/gamma/OptionsChainSnapshot.h"

#include "services/BackendAddress.h"

#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <QUrlQuery>

#include <cmath>

namespace veltrane {

namespace {

QJsonObject chainSnapshotObject(const QByteArray& body)
{
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    return doc.isObject() ? doc.object() : QJsonObject();
}

bool chainSnapshotHasControl(const QString& text)
{
    // Category Cc covers tab, line feed and DEL, among others.
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control)
            return true;
    }
    return false;
}

QString chainSnapshotEncoded(const QString& value)
{
    // Encoded first, so '+', '&' and '=' stay part of the value.
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

} // namespace

QString optionsChainAnswerSymbol(const QByteArray& body, const QString& fallback)
{
    const QString underlying = chainSnapshotObject(body).value(QLatin1String("underlying")).toString();
    return underlying.isEmpty() ? fallback.toUpper() : underlying.toUpper();
}

OptionsChainExpiries readOptionsChainExpiries(const QByteArray& body)
{
    const QJsonObject answer = chainSnapshotObject(body);
    const QJsonArray listed = answer.value(QLatin1String("expiries")).toArray();
    OptionsChainExpiries out;
    qint64 index = 0;
    const QJsonValue selected = answer.value(QLatin1String("selected_expiry"));
    if (!selected.isUndefined()) {
        // Null, a string or a fraction such as 1.5 becomes -1, which matches no position below.
        const double raw = selected.toDouble(-1.0);
        index = selected.isDouble() && std::floor(raw) == raw ? qint64(raw) : -1;
    }
    for (qsizetype i = 0; i < listed.size(); ++i) {
        const QString expiry = listed.at(i).toString();
        if (expiry.isEmpty())
            continue;
        if (chainSnapshotHasControl(expiry)) {
            ++out.skipped;
            continue;
        }
        out.expiries.append(expiry);
        // The index counts positions in the server's list, not in the filtered one: with
        // ["2025-01-17", "", "2025-01-24"] and index 2, the last expiry is selected although it is
        // second in `expiries`. If the entry at the index is left out, `selected` stays empty.
        if (i == index)
            out.selected = expiry;
    }
    return out;
}

QString optionsChainPath(const QString& symbol, const QString& expiry)
{
    // Encoded, a value cannot add query items; a control byte is refused outright.
    if (hasControlChar(symbol) || hasControlChar(expiry))
        return {};
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("symbol"), chainSnapshotEncoded(symbol.toUpper()));
    if (!expiry.isEmpty())
        query.addQueryItem(QStringLiteral("expiry"), chainSnapshotEncoded(expiry));
    return QStringLiteral("/api/panels/options-chain?") + query.query(QUrl::FullyEncoded);
}

qint64 optionsExpirySecs(const QString& expiry)
{
    const QDate date = QDate::fromString(expiry, Qt::ISODate);
    return date.isValid() ? QDateTime(date, QTime(0, 0), Qt::UTC).toSecsSinceEpoch() : 0;
}

QString optionsExpiryLabelForSecs(qint64 expirySecs, qint64 nowMs)
{
    if (expirySecs <= 0)
        return QStringLiteral("--");
    const QDate expiry = QDateTime::fromSecsSinceEpoch(expirySecs, Qt::UTC).date();
    const QDate today = QDateTime::fromMSecsSinceEpoch(nowMs, Qt::UTC).date();
    // Both dates are UTC, so the count changes at UTC midnight: 2025-01-17 seen at 23:00 UTC on
    // 2025-01-15 reads "2025-01-17 (2d)".
    return QStringLiteral("%1 (%2d)").arg(expiry.toString(QStringLiteral("yyyy-MM-dd")),
                                          QString::number(today.daysTo(expiry)));
}

QString optionsExpiryLabel(const QString& expiry, qint64 nowMs)
{
    return optionsExpiryLabelForSecs(optionsExpirySecs(expiry), nowMs);
}

} // namespace veltrane
