// The strategy builder's view of the live options chain: mids of the options
// underlying's chain scaled into the builder symbol's price units, leg pricing at those
// mids (or Black-Scholes when the chain cannot price every leg), the pricing banner and
// the table of submitted legs through which resting legs are marked. GUI thread only.
#pragma once

#include "panels/options/ChainMidRow.h"
#include "panels/options/StrategyLeg.h"
#include "panels/options/SubmittedLeg.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace veltrane {

// 0.5 × erfc(−x / √2).
double normalCdf(double x);

// "%1_%2_%3": the symbol as given, the type upper-cased, the strike with one decimal.
QString strategyLegSymbol(const QString& symbol, const StrategyLeg& leg);

struct PricingBanner {
    QString text;
    QString style;
    QString tooltip;
    bool submitEnabled = false;
    bool ivEnabled = true;
};

class ChainMidTable {
public:
    static constexpr int64_t kStaleAfterMs = 300000;
    static constexpr int64_t kExpiryCloseSecs = 72000;  // 20:00 UTC on the expiry date
    static constexpr int kRescaleRetries = 5;
    static constexpr double kRate = 0.05;

    // Rebuilds the rows from the stored chain of the symbol's options underlying; the
    // window spot scales an ETF's strikes into the symbol's points.
    void build(const QString& symbol, double windowSpot, int64_t nowMs);

    // What a symbol change forgets; the leg table stays.
    void resetForSymbol();
    // A new filing of the chain gives the rescale its retries back.
    void resetRescaleAttempts() { rescaleAttempts_ = 0; }

    // Live pricing when every leg's nearest row has a positive mid, else Black-Scholes
    // at the IV input (20 when there is none) for all of them.
    void priceLegs(std::vector<StrategyLeg>& legs, double spot, int dteInput, std::optional<double> ivInput);

    PricingBanner banner(const QString& symbol, const std::vector<StrategyLeg>& legs, int64_t nowMs) const;

    bool isChainStale(int64_t nowMs) const;

    // The live mid of a remembered leg in the current symbol's units; every refusal is 0.
    double liveChainMid(const QString& legSymbol, const QString& currentSymbol, int64_t nowMs) const;

    void rememberLeg(const QString& legSymbol, const SubmittedLeg& leg);
    void forgetLeg(const QString& legSymbol);
    const QHash<QString, SubmittedLeg>& legTable() const { return legTable_; }

    // Submitting would file a leg without an expiry, or one whose key is still held
    // under another expiry (the leg symbol carries no expiry).
    bool submitWouldMixExpiries(const QString& symbol, const std::vector<StrategyLeg>& legs) const;

    const QString& optionsUnderlying() const { return optionsUnderlying_; }
    void setOptionsUnderlying(const QString& underlying) { optionsUnderlying_ = underlying; }
    const QList<ChainMidRow>& rows() const { return rows_; }
    bool chainLoaded() const { return chainLoaded_; }
    bool rescalePending() const { return rescalePending_; }
    int rescaleAttempts() const { return rescaleAttempts_; }
    bool livePricing() const { return livePricing_; }
    bool sameStrikeConflict() const { return sameStrikeConflict_; }
    double atmIv() const { return atmIv_; }
    int64_t expiryStamp() const { return expiryStamp_; }
    int64_t asOfMs() const { return asOfMs_; }
    bool asOfKnown() const { return asOfKnown_; }
    bool ivSeeded() const { return ivSeeded_; }
    void setIvSeeded() { ivSeeded_ = true; }

private:
    QString optionsUnderlying_;
    QList<ChainMidRow> rows_;
    bool chainLoaded_ = false;
    bool rescalePending_ = false;
    int rescaleAttempts_ = 0;
    bool ivSeeded_ = false;
    bool livePricing_ = false;
    bool sameStrikeConflict_ = false;
    double atmIv_ = 0.0;
    int64_t expiryStamp_ = 0;
    int64_t asOfMs_ = 0;
    bool asOfKnown_ = false;
    QHash<QString, SubmittedLeg> legTable_;
};

} // namespace veltrane
