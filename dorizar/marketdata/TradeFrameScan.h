// A trade frame read without building a JSON document: the stream's hot path. Frames it
// does not take go through QJsonDocument as every other frame does.
#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringView>

#include <optional>

namespace veltrane {

// The members of a trade's "data" object that the stream reads. A member that is missing,
// or of another JSON type, reads as empty text or as 0.
struct TradeFrameFields {
    QStringView symbol;
    QStringView side;
    QStringView timestamp;
    double price = 0.0;
    double size = 0.0;
};

// The same members read from a parsed "data" object, owning their text.
struct TradeFrameText {
    QString symbol;
    QString side;
    QString timestamp;
    double price = 0.0;
    double size = 0.0;

    TradeFrameFields view() const { return {symbol, side, timestamp, price, size}; }
};

TradeFrameText tradeFrameText(const QJsonObject& data);

// The fields of a frame that is one JSON object whose "channel" is text beginning
// "trades:" and whose "data" is an object; views point into `frame`. Nothing for any
// other frame, and for every frame the document reader might read otherwise than this
// scan: text with escapes or outside printable ASCII, a member the stream reads given
// twice, a nested value, a number with an exponent, more than 19 digits or no exact
// double, "-0".
std::optional<TradeFrameFields> scanTradeFrame(QStringView frame);

}  // namespace veltrane
