// The "/api/panels/" paths the stand-in answers itself (batch quote, market status,
// symbol search), and every other one from a folder of fixture files named the way the
// terminal's panel fixtures are named.
#pragma once

#include "HttpMessage.h"

#include <cstdint>

namespace veltrane::standin {

class Market;

class MarketTape;

// A tape's day so far, as rows: stocks, funds and index futures on the New York session from its
// pre-market, measured from the last regular close, the rest on the UTC day. While its market
// is shut, the day of its last session.
struct SessionRows {
    int64_t last = 0;
    int64_t previousClose = 0;
    int64_t open = 0;
    int64_t high = 0;
    int64_t low = 0;
    double volume = 0.0;
};
SessionRows sessionRows(const MarketTape& tape, qint64 nowS);

// One symbol's quote of the day so far: last, previous close, open, high, low, volume,
// change and change in percent.
QJsonObject sessionQuote(const QString& symbol, const MarketTape& tape, qint64 nowS);
// The mean volume of the last 63 whole days of the daily chart (about three months); today's
// running volume when it has no whole day yet: the quote's and the fundamentals' one figure.
double averageDailyVolume(const MarketTape& tape, qint64 nowS);

HttpReply batchQuoteReply(Market& market, const HttpRequest& request);
// The US equity session at `nowMs` and when it next changes.
HttpReply marketStatusReply(int64_t nowMs);
HttpReply symbolSearchReply(const HttpRequest& request);
HttpReply fixtureReply(const QString& folder, const HttpRequest& request);

// Drop a leading "/api/", turn every character but letters, digits and "-" into "_",
// shorten names of 81 characters or more to 70 plus "_" and ten hex digits of the SHA-1
// of the whole path, and append ".json".
QString fixtureFileNameForPath(const QString& path);

constexpr int kMaxQuoteSymbols = 200;

}  // namespace veltrane::standin
