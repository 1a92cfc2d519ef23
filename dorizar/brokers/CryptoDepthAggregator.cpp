/*
 * Turns level lists into one bucketed depth object and translates coin names into venue
 * instruments, with static functions that neither read nor change the object's fields. Levels pass
 * through addToSide into one price-sorted map a side, and mergeDepth then reads each map from its
 * best price outwards. viewSymbolForBook builds on venueSymbol, so a changed spelling there also
 * changes which book a view receives. mergeDepth calls neither autoBucket nor isSummableVenue:
 * choosing the bucket and leaving out books that do not add up is left to the caller. The
 * self-test at the end checks spellings, merging and bucket sizes on fixed inputs.
 */
#include "brokers/CryptoDepthAggregator.h"

#include "fix/SelfTestTally.h"
#include "marketdata/Symbols.h"

#include <QJsonArray>
#include <QMap>

#include <cmath>

namespace veltrane {
namespace {

// Counted after merging, so the cap limits distinct output prices, not the levels read from the
// venues.
constexpr int kMergedLevelsPerSide = 40;

QJsonObject mergedLevel(double price, double size)
{
    return QJsonObject{{QStringLiteral("price"), price}, {QStringLiteral("size"), size}};
}

// A level the merge can use: finite, with something resting; a bucket that moved the
// price out of range drops it too.
void addToSide(QMap<double, double>& side, const CryptoLevel& level, double bucket, bool roundUp)
{
    // A NaN price must not become a map key, since it has no order against other keys; a zero or
    // negative size would add an empty level or shrink a real one.
    if (!std::isfinite(level.price) || !std::isfinite(level.size) || !(level.size > 0.0))
        return;
    double price = level.price;
    // Bids round down and asks round up, so rounding moves a level away from the other side. With
    // a bucket of 1, a bid of 99.4 lands on 99 and an ask of 101.6 on 102. Levels of one bucket
    // get the same whole number times the same bucket, hence identical keys.
    if (bucket > 0.0)
        price = (roundUp ? std::ceil(price / bucket) : std::floor(price / bucket)) * bucket;
    if (!std::isfinite(price))
        return;
    // A missing key starts at 0.0, so the first level at a price needs no special case. Without a
    // bucket, only exactly equal prices add up.
    side[price] += level.size;
}

} // namespace

CryptoDepthAggregator::CryptoDepthAggregator(QObject* parent) : QObject(parent) {}

CryptoDepthAggregator::~CryptoDepthAggregator() = default;

// The answer is rebuilt from the base coin alone, so the quote in `symbol` does not survive:
// ETHUSDT asked for Deribit gives ETH-PERPETUAL.
QString CryptoDepthAggregator::venueSymbol(CryptoDepthVenue venue, const QString& symbol)
{
    const QString base = cryptoBaseAsset(symbol);
    if (base.isEmpty())
        return {};
    // Only the venues that still call bitcoin XBT use this form.
    const QString coin = base == QLatin1String("BTC") ? QStringLiteral("XBT") : base;
    // `coin` differs from `base` for bitcoin alone: BTC becomes PF_XBTUSD on Kraken Futures and
    // XBTUSDT on BitMEX, but stays BTC/USD on Kraken. A value without a case of its own gets the
    // bare base, as Hyperliquid does.
    switch (venue) {
    case CryptoDepthVenue::Binance:
    case CryptoDepthVenue::Bybit:
    case CryptoDepthVenue::Bitget: return base + QStringLiteral("USDT");
    case CryptoDepthVenue::Okx: return base + QStringLiteral("-USDT-SWAP");
    case CryptoDepthVenue::Kraken: return base + QStringLiteral("/USD");
    case CryptoDepthVenue::Deribit: return base + QStringLiteral("-PERPETUAL");
    case CryptoDepthVenue::ExchangeV1: return base + QStringLiteral("USD-PERP");
    case CryptoDepthVenue::Bitstamp:
    case CryptoDepthVenue::Gemini: return base + QStringLiteral("USD");
    case CryptoDepthVenue::Coinbase:
    case CryptoDepthVenue::Dydx: return base + QStringLiteral("-USD");
    case CryptoDepthVenue::KrakenFutures: return QStringLiteral("PF_") + coin + QStringLiteral("USD");
    case CryptoDepthVenue::Bitfinex: return QStringLiteral("t") + base + QStringLiteral("F0:USTF0");
    case CryptoDepthVenue::Gate:
    case CryptoDepthVenue::Mexc: return base + QStringLiteral("_USDT");
    case CryptoDepthVenue::Kucoin: return coin + QStringLiteral("USDTM");
    case CryptoDepthVenue::Htx: return base + QStringLiteral("-USDT");
    case CryptoDepthVenue::Backpack: return base + QStringLiteral("_USDC_PERP");
    case CryptoDepthVenue::Woox: return QStringLiteral("PERP_") + base + QStringLiteral("_USDT");
    case CryptoDepthVenue::Bitmex: return coin + QStringLiteral("USDT");
    case CryptoDepthVenue::Hyperliquid:
    default: return base;
    }
}

QString CryptoDepthAggregator::viewSymbolForBook(CryptoDepthVenue venue, const QString& viewSymbol,
                                                 const QString& bookSymbol)
{
    // Two early ends share this test: without a view symbol the book's name stands, and a matching
    // pair keeps the view's own spelling.
    if (viewSymbol.isEmpty() || symbolsMatch(viewSymbol, bookSymbol))
        return viewSymbol.isEmpty() ? bookSymbol : viewSymbol;
    if (!isCryptoSymbol(viewSymbol) || !isCryptoSymbol(bookSymbol))
        return bookSymbol;
    // The terminal's perpetual names no quote; the venue's own spelling of the coin, the one
    // the terminal asks it for, says which of its books that is. Its other quotes of the coin
    // keep their own symbols, so no view mixes two quotes.
    const QString viewKey = cryptoPairKey(viewSymbol);
    if (!viewKey.endsWith(QLatin1String("-PERP")))
        return bookSymbol;
    // For Binance and a view of BTC-PERP the spelling is BTCUSDT, so that book takes the view's
    // name. Both spellings go through cryptoPairKey, so they are compared in one form and not as
    // raw text.
    const QString venueSpelling = venueSymbol(venue, cryptoBaseAsset(viewKey));
    return cryptoPairKey(venueSpelling) == cryptoPairKey(bookSymbol) ? viewSymbol : bookSymbol;
}

QJsonObject CryptoDepthAggregator::mergeDepth(const QList<VenueDepth>& books, double bucket)
{
    // NaN fails the test as well: no bucketing.
    const double step = bucket > 0.0 && std::isfinite(bucket) ? bucket : 0.0;
    // QMap keeps its keys ascending, so no sort is needed later: the best bid is the last entry
    // and the best ask the first.
    QMap<double, double> bids;
    QMap<double, double> asks;
    for (const VenueDepth& book : books) {
        for (const CryptoLevel& level : book.bids)
            addToSide(bids, level, step, false);
        for (const CryptoLevel& level : book.asks)
            addToSide(asks, level, step, true);
    }
    QJsonArray bidLevels;
    // Walks back from the highest bid. The iterator steps before it is read, because constEnd()
    // lies past the last entry; an empty map ends the loop at once and leaves an empty array.
    for (auto it = bids.constEnd(); it != bids.constBegin() && bidLevels.size() < kMergedLevelsPerSide;) {
        --it;
        bidLevels.append(mergedLevel(it.key(), it.value()));
    }
    QJsonArray askLevels;
    for (auto it = asks.constBegin(); it != asks.constEnd() && askLevels.size() < kMergedLevelsPerSide; ++it)
        askLevels.append(mergedLevel(it.key(), it.value()));
    return QJsonObject{{QStringLiteral("bids"), bidLevels}, {QStringLiteral("asks"), askLevels}};
}

double CryptoDepthAggregator::autoBucket(double referencePrice)
{
    // For 43000, log10 is about 4.63, floored to 4, and less 4 that is 0, so the bucket is 10 to
    // the power 0, or 1. For 2300 the exponent is -1 and the bucket 0.1.
    const double bucket = std::pow(10.0, std::floor(std::log10(referencePrice)) - 4.0);
    // A price of zero leads to 10 to minus infinity, which is 0, and a negative price to NaN; both
    // fail the test and take 0.01.
    return bucket > 0.0 && std::isfinite(bucket) ? bucket : 0.01;
}

bool CryptoDepthAggregator::isSummableVenue(CryptoDepthVenue venue)
{
    // A new venue counts as summable unless it is excluded here, and the self-test expects Deribit
    // to be the sole exception.
    return venue != CryptoDepthVenue::Deribit;
}

bool aggregatorValuesMatch(double actual, double expected)
{
    // NaN on either side makes the comparison false, so an unreadable number counts as a mismatch.
    return std::fabs(actual - expected) < 1e-9;
}

namespace {

double levelValue(const QJsonObject& depth, const char* side, int index, const char* key)
{
    // A missing side, index or key reads as 0.0 and does not fail, so a check through this helper
    // needs an expected value other than zero to notice an absent level.
    return depth.value(QLatin1String(side)).toArray().at(index).toObject().value(QLatin1String(key)).toDouble();
}

qsizetype sideCount(const QJsonObject& depth, const char* side)
{
    return depth.value(QLatin1String(side)).toArray().size();
}

} // namespace

bool runCryptoAggregatorSelfTest(QString* report)
{
    using Agg = CryptoDepthAggregator;
    SelfTestTally tally;
    const auto symbolIs = [&](CryptoDepthVenue venue, const char* symbol, const char* expected, const char* label) {
        tally.record(Agg::venueSymbol(venue, QString::fromLatin1(symbol)) == QLatin1String(expected),
                     QString::fromUtf8(label));
    };
    symbolIs(CryptoDepthVenue::Binance, "BTC", "BTCUSDT", "Binance BTC -> BTCUSDT");
    symbolIs(CryptoDepthVenue::Okx, "btc-perp", "BTC-USDT-SWAP", "OKX btc-perp -> BTC-USDT-SWAP (base-normalized)");
    symbolIs(CryptoDepthVenue::Deribit, "ETHUSDT", "ETH-PERPETUAL", "Deribit ETHUSDT -> ETH-PERPETUAL");
    symbolIs(CryptoDepthVenue::KrakenFutures, "BTC", "PF_XBTUSD", "Kraken Futures BTC -> PF_XBTUSD (XBT)");
    symbolIs(CryptoDepthVenue::Bitfinex, "BTC", "tBTCF0:USTF0", "Bitfinex BTC -> tBTCF0:USTF0");
    symbolIs(CryptoDepthVenue::Kucoin, "BTC", "XBTUSDTM", "KuCoin BTC -> XBTUSDTM (XBT)");
    symbolIs(CryptoDepthVenue::Woox, "BTC", "PERP_BTC_USDT", "WOO BTC -> PERP_BTC_USDT");

    bool summable = !Agg::isSummableVenue(CryptoDepthVenue::Deribit);
    // Casts each number below the count to a venue, which needs the enum to run from 0 without
    // gaps.
    for (int venue = 0; venue < kCryptoDepthVenueCount; ++venue) {
        if (venue != int(CryptoDepthVenue::Deribit))
            summable = summable && Agg::isSummableVenue(CryptoDepthVenue(venue));
    }
    tally.record(summable, QStringLiteral("summable set = all base-coin venues except Deribit (inverse)"));

    // With a bucket of 1, the bids 100 and 100.2 share 100 (2 + 5 = 7), 99.4 falls to 99 and 98
    // stays; the ask 101 stays and 101.6 rises to 102. That makes three bids and two asks.
    const QList<VenueDepth> two = {
        {CryptoDepthVenue::Binance, {{100, 2}, {99.4, 3}}, {{101, 4}}},
        {CryptoDepthVenue::Bybit, {{100.2, 5}, {98, 1}}, {{101.6, 6}}},
    };
    const QJsonObject merged = Agg::mergeDepth(two, 1.0);
    tally.record(sideCount(merged, "bids") == 3 && sideCount(merged, "asks") == 2,
                 QStringLiteral("merged level counts (3 bids, 2 asks)"));
    tally.record(aggregatorValuesMatch(levelValue(merged, "bids", 0, "price"), 100)
                     && aggregatorValuesMatch(levelValue(merged, "bids", 0, "size"), 7),
                 QStringLiteral("best bid bucket 100 sums to 7 (2+5)"));
    tally.record(aggregatorValuesMatch(levelValue(merged, "bids", 1, "price"), 99)
                     && aggregatorValuesMatch(levelValue(merged, "bids", 2, "price"), 98),
                 QStringLiteral("bids sorted high->low (99 then 98)"));
    tally.record(aggregatorValuesMatch(levelValue(merged, "asks", 0, "price"), 101)
                     && aggregatorValuesMatch(levelValue(merged, "asks", 0, "size"), 4)
                     && aggregatorValuesMatch(levelValue(merged, "asks", 1, "price"), 102)
                     && aggregatorValuesMatch(levelValue(merged, "asks", 1, "size"), 6),
                 QStringLiteral("asks bucketed ceil + sorted low->high"));

    VenueDepth deep{CryptoDepthVenue::Binance, {}, {{101, 4}}};
    // Bids run from 1000 down to 901 in whole steps, so a bucket of 0.5 keeps them all apart: 100
    // go in and 40 come out, the lowest at 961.
    for (int i = 0; i < 100; ++i)
        deep.bids.append({1000.0 - i, 1});
    tally.record(sideCount(Agg::mergeDepth({deep}, 0.5), "bids") == kMergedLevelsPerSide,
                 QStringLiteral("bids truncated to maxLevels (40)"));

    tally.record(aggregatorValuesMatch(Agg::autoBucket(43000), 1) && aggregatorValuesMatch(Agg::autoBucket(2300), 0.1)
                     && aggregatorValuesMatch(Agg::autoBucket(150), 0.01),
                 QStringLiteral("autoBucket: BTC~1, ETH~0.1, SOL~0.01"));

    const QString text =
        QStringLiteral("CryptoDepthAggregator self-test: %1 passed, %2 failed\n").arg(QString::number(tally.passed),
                                                                                      QString::number(tally.failed))
        + tally.lines;
    // The text is built in either case; a null `report` skips the copy, and the result depends on
    // the tally alone.
    if (report)
        *report = text;
    return tally.failed == 0;
}

} // namespace veltrane
