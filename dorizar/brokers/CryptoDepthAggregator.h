// One depth from the books of several crypto venues for one coin: venue
// symbols from a coin in any usual form, and a merge of their levels into
// price buckets. Only its built-in self-test drives it today.
#pragma once

#include "brokers/CryptoDepthSession.h"
#include "brokers/CryptoVenueJson.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

namespace veltrane {

inline constexpr char kCryptoAggregatorSelfTestVariable[] = "VELTRANE_CRYPTOAGG_SELFTEST";

// One venue's levels as the merge takes them; the merge does not read the venue.
struct VenueDepth {
    CryptoDepthVenue venue = CryptoDepthVenue::Binance;
    QList<CryptoLevel> bids;
    QList<CryptoLevel> asks;
};

struct AggregatorVenueSlot {
    CryptoDepthVenue venue = CryptoDepthVenue::Binance;
    qint64 updatedMs = 0;
    QList<CryptoLevel> bids;
    QList<CryptoLevel> asks;
};

class CryptoDepthAggregator : public QObject {
    Q_OBJECT
public:
    explicit CryptoDepthAggregator(QObject* parent = nullptr);
    ~CryptoDepthAggregator() override;

    // The venue's instrument for the coin named by `symbol`; empty when no base can be read.
    static QString venueSymbol(CryptoDepthVenue venue, const QString& symbol);
    // The symbol under which `venue`'s book of `bookSymbol` reaches a view (a ladder, a chart)
    // showing `viewSymbol`: the view's own when the book is its pair, or when the view shows a
    // coin's perpetual that names no quote ("BTC-PERP") and the book is this venue's own
    // spelling of that coin; otherwise the book's, which the view refuses.
    static QString viewSymbolForBook(CryptoDepthVenue venue, const QString& viewSymbol, const QString& bookSymbol);
    // Bids floored and asks ceiled to `bucket` (0 or less: exact prices), sizes summed, 40 a side.
    static QJsonObject mergeDepth(const QList<VenueDepth>& books, double bucket);
    // One part in ten thousand of the price's order of magnitude; 0.01 when that is unusable.
    static double autoBucket(double referencePrice);
    // Deribit's sizes are inverse contracts, not coins: they do not add up with the others.
    static bool isSummableVenue(CryptoDepthVenue venue);

signals:
    void statusChanged(const QString& state);
    void aggregatedDepthReceived(const QString& symbol, const QJsonObject& depth);
    void venuesChanged();

private:
    QString symbol_;
    qint64 windowMs_ = 0;
    bool running_ = false;
    QList<AggregatorVenueSlot> slots_;
    qint64 lastEmitMs_ = 0;
    bool dirty_ = false;
};

// Numbers match within 1e-9 (absolute).
bool aggregatorValuesMatch(double actual, double expected);

// True when no case failed; the report (summary line first) goes to `report` when given.
bool runCryptoAggregatorSelfTest(QString* report = nullptr);

} // namespace veltrane
