// The outside public services the direct-feed panels read, answered in each service's own
// shape so that scripts/run can point every feed host at the stand-in.
#pragma once

#include "HttpMessage.h"

#include <QStringList>

#include <optional>

namespace veltrane::standin {

class Market;

// "/api/v2/public/get_book_summary_by_currency?kind=option&currency=BTC|ETH": Deribit's
// book summary, one "result" row per option named like BTC-27JUN25-60000-C, with
// "mark_iv" (percent), "open_interest" and "underlying_price" (the expiry's forward).
HttpReply deribitBookSummaryReply(Market& market, const HttpRequest& request);

// OKX's public REST API, every number as a JSON string as OKX sends it:
// "/api/v5/market/tickers?instType=SWAP": "data" rows with "instId", "last", "open24h";
// "/api/v5/public/funding-rate?instId=BTC-USDT-SWAP": one row with "instId", "fundingRate"
// and "nextFundingTime" (ms, the next of 00:00, 08:00 and 16:00 UTC);
// "/api/v5/public/open-interest?instType=SWAP": rows with "instId", "oiUsd" and "oiCcy".
// The swap list holds USD- and USDC-margined ids too, as OKX's does.
HttpReply okxTickersReply(Market& market, const HttpRequest& request);
HttpReply okxFundingRateReply(Market& market, const HttpRequest& request);
HttpReply okxOpenInterestReply(Market& market, const HttpRequest& request);

// CoinGecko's "/api/v3/coins/markets?vs_currency=usd&ids=...": a JSON array of the asked
// coins with "symbol", "name", "current_price", "high_24h", "low_24h",
// "price_change_percentage_24h" and "market_cap", largest market cap first.
HttpReply coinGeckoMarketsReply(Market& market, const HttpRequest& request);

// NYISO's "/public/csv/realtime/<yyyyMMdd>realtime_zone.csv": the day's five-minute zonal
// LBMP with loss and congestion components, stamped in New York time; a day other than
// New York's today (or yesterday) is a 404, as the real host has no such file yet.
// CAISO's "/oasisapi/SingleZip?queryname=PRC_INTVL_LMP&...&node=a,b,c": a zip holding one
// CSV with LMP, MCE, MCC, MCL and MGHG rows per hub and interval (stamp field 0, node
// field 6, type field 8, value field 13).
HttpReply caisoSingleZipReply(Market& market, const HttpRequest& request);
// Cboe's "/api/global/us_indices/daily_prices/<index>_History.csv" for VIX9D, VIX, VIX3M,
// VIX6M, VIX1Y (date, open, high, low, close) and VVIX, SKEW, DSPX (date, value).
// The indices Cboe's history files are offered for.
QStringList cboeHistoryIndices();
// The families' form of the file paths (NYISO's and Cboe's), nothing for others.
std::optional<HttpReply> directFeedFileReply(const HttpRequest& request, Market& market);
// The files the family serves by name: each Cboe index's history (the grid operator's files are named by date).
QStringList directFeedFilePaths();

}  // namespace veltrane::standin
