// The "/api/panels/" paths the stand-in answers itself (batch quote, market status,
// symbol search), and every other one from a folder of fixture files named the way the
// terminal's panel fixtures are named.
#pragma once

#include "HttpMessage.h"

namespace veltrane::standin {

class Market;

class MarketTape;

// One symbol's quote of the day so far: last, previous close, open, high, low, volume,
// change and change in percent.
QJsonObject sessionQuote(const QString& symbol, const MarketTape& tape, qint64 nowS);

HttpReply batchQuoteReply(Market& market, const HttpRequest& request);
HttpReply marketStatusReply();
HttpReply symbolSearchReply(const HttpRequest& request);
HttpReply fixtureReply(const QString& folder, const HttpRequest& request);

// Drop a leading "/api/", turn every character but letters, digits and "-" into "_",
// shorten names of 81 characters or more to 70 plus "_" and ten hex digits of the SHA-1
// of the whole path, and append ".json".
QString fixtureFileNameForPath(const QString& path);

constexpr int kMaxQuoteSymbols = 200;

}  // namespace veltrane::standin
