// One HTTP/1.1 request as received and one reply as it will be written.
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QSet>
#include <QUrlQuery>

#include <cstdint>

namespace veltrane::standin {

using HeaderList = QList<QPair<QByteArray, QByteArray>>;

struct HttpRequest {
    quint64 connectionId = 0;
    qint64 receivedMs = 0;
    QByteArray method;
    QByteArray target;  // as sent: path and query, still percent-encoded
    QByteArray version;
    HeaderList headers;
    QByteArray body;

    QString path() const;      // decoded path without the query
    QUrlQuery query() const;
    QString queryItem(const QString& key) const;  // fully decoded, empty when absent
    // Whether the answer has read the item `key` through queryItem.
    bool readItem(const QString& key) const { return itemsRead.contains(key); }
    QByteArray header(const QByteArray& name) const;  // first value, name compared case-insensitively
    QByteArray bearerToken() const;  // the token of "Authorization: Bearer <token>", or empty
    QByteArray cookie(const QByteArray& name) const;
    bool isWebSocketUpgrade() const;

    mutable QSet<QString> itemsRead;  // what queryItem has read
};

struct HttpReply {
    int status = 200;
    HeaderList headers;
    QByteArray body;
    int delayMs = 0;            // written this long after the request arrived
    int cutAfterBytes = -1;     // >= 0: write only this many bytes of the reply, then close

    static HttpReply json(int status, const QJsonObject& object);
    static HttpReply error(int status, const QString& message);
    static HttpReply noContent();
    static HttpReply closeWithoutReply();

    QByteArray header(const QByteArray& name) const;
    // The status line, headers and body; HEAD replies leave the body out.
    QByteArray serialize(bool keepAlive, bool headOnly) const;
};

QByteArray reasonPhrase(int status);

}  // namespace veltrane::standin
