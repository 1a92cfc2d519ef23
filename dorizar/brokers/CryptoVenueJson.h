// What every crypto venue's messages share: levels, number texts, the
// compact form of the messages we send and the inflation of compressed frames.
#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QLatin1String>
#include <QList>
#include <QString>

namespace veltrane {

// One level as a venue handler hands it to the book; a size of 0 or less removes the price.
struct CryptoLevel {
    double price = 0.0;
    double size = 0.0;
};

// Number texts in the C locale's form; unreadable text reads as 0, a non-finite value as NaN
// (the book drops such a price and takes such a size as a removal).
double jsonNumber(const QJsonValue& value);
// [[price, size, ...], ...]; elements with fewer than two entries are skipped.
QList<CryptoLevel> jsonLevels(const QJsonArray& levels);
// [{priceKey: p, sizeKey: s}, ...]; an element that is not an object reads as (0, 0).
QList<CryptoLevel> objectLevels(const QJsonArray& levels, QLatin1String priceKey, QLatin1String sizeKey);
// [[action, price, amount], ...]; "delete" gives size 0.
QList<CryptoLevel> deribitLevels(const QJsonArray& levels);
// No white space, keys ascending: the form of every message sent to a venue.
QString compactJson(const QJsonObject& object);
// zlib or gzip (window bits 47); empty on any error, and past 16 MiB of output.
QByteArray inflateFrame(const QByteArray& compressed);

} // namespace veltrane
