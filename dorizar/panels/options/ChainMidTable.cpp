/*
 * Turns an options chain snapshot into mid prices on the symbol's own price scale and prices
 * strategy legs from them, or from Black-Scholes when the chain cannot price every leg. build()
 * fills the rows; priceLegs() then prices the legs and sets the flags from which banner() chooses
 * its text, so the banner describes the latest pricing run. Submitted legs are kept in legTable_,
 * apart from the rows, and liveChainMid() prices them against the current chain. A mid of 0 stands
 * for no price throughout.
 */
#include "panels/options/ChainMidTable.h"

#include "charts/SessionTemplates.h"
#include "engine/EngineError.h"
#include "engine/OptionsChainV2Workspace.h"
#include "marketdata/SnapshotStore.h"
#include "ui/Translate.h"

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

constexpr double kChainMidStrikeEpsilon = 1e-6;

// A one-sided quote has no mid. With scale 10, a bid of 2.10 and an ask of 2.30 give 22.0.
double chainMidOf(double bid, double ask, double scale)
{
    return bid > 0.0 && ask > 0.0 ? scale * (bid + ask) / 2.0 : 0.0;
}

double chainMidTheoPremium(const StrategyLeg& leg, double spot, int dteInput, std::optional<double> ivInput)
{
    const double s = spot;
    const double k = leg.strike;
    if (!(s > 0.0) || !(k > 0.0))
        return 0.0;
    // At least one day is used, which keeps the time above 0 and the division by its root defined.
    const double t = double(std::max(dteInput, 1)) / 365.0;
    // The volatility input is in percent: none given means 20, or 0.20, and an input of 0.5 is
    // raised to the floor of 0.01.
    const double sigma = std::max(ivInput.value_or(20.0) / 100.0, 0.01);
    const double r = ChainMidTable::kRate;
    const double d1 = (std::log(s / k) + (r + sigma * sigma / 2.0) * t) / (sigma * std::sqrt(t));
    const double d2 = d1 - sigma * std::sqrt(t);
    const double discount = k * std::exp(-r * t);
    // Any type other than "Call" is priced as a put.
    if (leg.type == QLatin1String("Call"))
        return s * normalCdf(d1) - discount * normalCdf(d2);
    return discount * normalCdf(-d2) - s * normalCdf(-d1);
}

} // namespace

double normalCdf(double x)
{
    // Using erfc keeps precision far out in the lower tail, where 1 plus erf would cancel to
    // nearly nothing.
    return 0.5 * std::erfc(-x / std::sqrt(2.0));
}

// The strike has one decimal, so a call on ES at 7450 becomes "ES_CALL_7450.0". Legs are looked up
// in legTable_ by this text, so its form must match the keys given to rememberLeg().
QString strategyLegSymbol(const QString& symbol, const StrategyLeg& leg)
{
    return QStringLiteral("%1_%2_%3").arg(symbol, leg.type.toUpper(), QString::number(leg.strike, 'f', 1));
}

// The rows are dropped first, so every early return leaves an empty, unloaded table. The
// volatility, expiry and time stamps change only when a build gets past the scale check.
void ChainMidTable::build(const QString& symbol, double windowSpot, int64_t nowMs)
{
    rows_.clear();
    chainLoaded_ = false;
    rescalePending_ = false;
    const QString underlying = optionsUnderlyingFor(symbol);
    const QByteArray body = SnapshotStore::instance().optionsChainJson(underlying);
    if (body.isEmpty())
        return;
    std::optional<OptionsChainV2Workspace> workspace;
    try {
        workspace.emplace(OptionsChainV2Workspace::computeFromJson(underlying, body));
    } catch (const EngineError&) {
        // A body the engine rejects is treated like a missing chain.
        return;
    }
    double scale = 0.0;
    if (underlying.compare(symbol, Qt::CaseInsensitive) == 0)
        scale = 1.0;
    else if (workspace->spot() > 0.0 && windowSpot > 0.0)
        scale = windowSpot / workspace->spot();
    if (!(scale > 0.0) || !std::isfinite(scale)) {
        // A missing spot may still arrive, so the first kRescaleRetries failures ask for another
        // try and later ones do not. A usable scale or resetForSymbol() starts the count again.
        rescalePending_ = rescaleAttempts_ < kRescaleRetries;
        ++rescaleAttempts_;
        return;
    }
    rescaleAttempts_ = 0;
    rows_.reserve(qsizetype(workspace->rowCount()));
    for (quint64 i = 0; i < workspace->rowCount(); ++i) {
        const ChainRow& row = workspace->rows()[i];
        rows_.append(ChainMidRow{row.strike, scale * row.strike, chainMidOf(row.call_bid, row.call_ask, scale),
                                 chainMidOf(row.put_bid, row.put_ask, scale)});
    }
    atmIv_ = workspace->atmIv();
    expiryStamp_ = workspace->expirySecs() > 0 ? workspace->expirySecs() + kExpiryCloseSecs : 0;
    // Without a time stamp in the chain its age is counted from this build, and banner() shows no
    // age.
    asOfKnown_ = workspace->lastUpdatedMs() > 0;
    // A stamp ahead of our clock would keep a dead chain fresh until then.
    asOfMs_ = asOfKnown_ ? std::min<int64_t>(workspace->lastUpdatedMs(), nowMs) : nowMs;
    chainLoaded_ = !rows_.isEmpty();
}

// legTable_ is left alone: its entries carry their own symbol, which liveChainMid() checks.
void ChainMidTable::resetForSymbol()
{
    rows_.clear();
    chainLoaded_ = false;
    rescalePending_ = false;
    rescaleAttempts_ = 0;
    ivSeeded_ = false;
    atmIv_ = 0.0;
    expiryStamp_ = 0;
    asOfMs_ = 0;
    asOfKnown_ = false;
}

// Pricing is all or nothing: if one leg has no mid, every leg gets a theoretical premium, so the
// two sources never mix in one strategy.
void ChainMidTable::priceLegs(std::vector<StrategyLeg>& legs, double spot, int dteInput, std::optional<double> ivInput)
{
    livePricing_ = false;
    sameStrikeConflict_ = false;
    bool everyLegMid = chainLoaded_ && !rows_.isEmpty();
    // Matches are collected before any leg is changed, so a failure halfway leaves no strike
    // snapped.
    std::vector<const ChainMidRow*> nearest;
    if (everyLegMid) {
        for (const StrategyLeg& leg : legs) {
            const ChainMidRow* best = nullptr;
            for (const ChainMidRow& row : rows_) {
                // The strict comparison keeps the earlier row on a tie.
                if (best == nullptr ||
                    std::abs(row.scaledStrike - leg.strike) < std::abs(best->scaledStrike - leg.strike))
                    best = &row;
            }
            const double mid =
                best == nullptr ? 0.0 : (leg.type == QLatin1String("Call") ? best->callMid : best->putMid);
            if (!(mid > 0.0)) {
                everyLegMid = false;
                break;
            }
            nearest.push_back(best);
        }
    }
    if (everyLegMid) {
        for (std::size_t i = 0; i < legs.size(); ++i) {
            // The leg moves to the strike that is really listed: with rows at 6000 and 6010, a leg
            // at 6003 becomes 6000. The unscaled strike is kept too, since it does not shift with
            // the spot ratio.
            legs[i].strike = nearest[i]->scaledStrike;
            legs[i].listedStrike = nearest[i]->listedStrike;
            legs[i].premium = legs[i].type == QLatin1String("Call") ? nearest[i]->callMid : nearest[i]->putMid;
        }
        livePricing_ = true;
        for (std::size_t a = 0; a < legs.size() && !sameStrikeConflict_; ++a) {
            for (std::size_t b = a + 1; b < legs.size(); ++b) {
                // Two calls on opposite sides at 6001 and 6003 would both snap to 6000 in that
                // chain and cancel out.
                if (legs[a].type == legs[b].type && legs[a].side != legs[b].side &&
                    std::abs(legs[a].listedStrike - legs[b].listedStrike) < kChainMidStrikeEpsilon) {
                    sameStrikeConflict_ = true;
                    break;
                }
            }
        }
        return;
    }
    for (StrategyLeg& leg : legs) {
        // Zero marks a leg that is not tied to a listed strike; its own strike stays as entered.
        leg.listedStrike = 0.0;
        leg.premium = chainMidTheoPremium(leg, spot, dteInput, ivInput);
    }
}

bool ChainMidTable::isChainStale(int64_t nowMs) const
{
    // A chain exactly kStaleAfterMs old is still fresh, and a stamp of 0 means there is no chain
    // to be stale.
    return asOfMs_ >= 1 && nowMs - asOfMs_ > kStaleAfterMs;
}

bool ChainMidTable::submitWouldMixExpiries(const QString& symbol, const std::vector<StrategyLeg>& legs) const
{
    // An unknown chain expiry counts as a mix, because nothing can show that it matches. A held
    // leg with an unknown expiry does not block.
    if (expiryStamp_ <= 0)
        return true;
    for (const StrategyLeg& leg : legs) {
        const auto held = legTable_.constFind(strategyLegSymbol(symbol, leg).toUpper());
        if (held != legTable_.constEnd() && held->expiryStamp != 0 && held->expiryStamp != expiryStamp_)
            return true;
    }
    return false;
}

// The cases are tried in order of precedence: theoretical pricing, stale chain, strike conflict,
// expiry mix. Only a live chain that passes them all sets submitEnabled to true.
PricingBanner ChainMidTable::banner(const QString& symbol, const std::vector<StrategyLeg>& legs, int64_t nowMs) const
{
    PricingBanner out;
    if (!livePricing_) {
        out.text = translate(QStringLiteral(
            "PRICING: THEO — no live options chain · Black-Scholes at the IV input · Submit disabled"));
        out.style = QStringLiteral("color:#FF6B35; font-size:9pt; font-weight:600;");
        out.tooltip = translate(QStringLiteral("AWAITING OPTIONS DATA — submitting needs live chain pricing; "
                                               "theoretical premiums are never sent as orders."));
        out.submitEnabled = false;
        out.ivEnabled = true;
        return out;
    }
    const QString underlying = optionsUnderlyingFor(symbol);
    const int64_t nowSecs = nowMs / 1000;
    QString dte;
    if (expiryStamp_ > 0 && expiryStamp_ > nowSecs)
        dte = QStringLiteral(" · %1 DTE").arg((expiryStamp_ - nowSecs) / 86400);
    QString age;
    if (asOfKnown_ && asOfMs_ > 0 && nowMs - asOfMs_ >= 0)
        age = QStringLiteral(" · %1s").arg((nowMs - asOfMs_) / 1000);
    out.ivEnabled = false;
    if (isChainStale(nowMs)) {
        out.text = translate(QStringLiteral("PRICING: STALE CHAIN · %1%2%3 — Submit disabled")).arg(underlying, dte, age);
        out.style = QStringLiteral("color:#EF4444; font-size:9pt; font-weight:600;");
        out.tooltip = translate(QStringLiteral("Chain quotes are older than the staleness cap — submitting needs a "
                                               "fresh live chain. Premiums shown are the last known mids."));
    } else if (sameStrikeConflict_) {
        out.text = translate(QStringLiteral(
                                 "PRICING: LIVE CHAIN MID · %1%2%3 — width below listed strike spacing · Submit disabled"))
                       .arg(underlying, dte, age);
        out.style = QStringLiteral("color:#FF6B35; font-size:9pt; font-weight:600;");
        out.tooltip = translate(QStringLiteral("Two opposite-side legs snapped to the SAME listed strike — increase "
                                               "Width past the chain's strike spacing."));
    } else {
        out.text = translate(QStringLiteral("PRICING: LIVE CHAIN MID · %1%2%3")).arg(underlying, dte, age);
        out.style = QStringLiteral("color:#3B82F6; font-size:9pt; font-weight:600;");
        if (submitWouldMixExpiries(symbol, legs)) {
            out.tooltip = QStringLiteral("The chain has no expiry, or a leg of this strike is still working under "
                                         "another expiry — submitting would mix them.");
        } else {
            out.submitEnabled = true;
            out.tooltip = translate(QStringLiteral("Submit each leg at the live chain mid (PAPER). Legs rest in the "
                                                   "paper book and fill only when the live mid touches the limit."));
        }
    }
    return out;
}

// Returns 0 whenever the leg cannot be matched with certainty: no chain, a stale one, an unknown
// leg, another symbol or another expiry.
double ChainMidTable::liveChainMid(const QString& legSymbol, const QString& currentSymbol, int64_t nowMs) const
{
    if (!chainLoaded_ || rows_.isEmpty())
        return 0.0;
    if (asOfMs_ > 0 && nowMs - asOfMs_ > kStaleAfterMs)
        return 0.0;
    const auto entry = legTable_.constFind(legSymbol.toUpper());
    if (entry == legTable_.constEnd())
        return 0.0;
    if (entry->symbol.compare(currentSymbol, Qt::CaseInsensitive) != 0)
        return 0.0;
    // A stamp of 0 on either side cannot prove the expiries match.
    if (entry->expiryStamp <= 0 || expiryStamp_ <= 0 || entry->expiryStamp != expiryStamp_)
        return 0.0;
    for (const ChainMidRow& row : rows_) {
        // The listed strike is compared because the scaled one changes with the spot ratio at
        // every build.
        if (std::abs(row.listedStrike - entry->listedStrike) < kChainMidStrikeEpsilon)
            return std::max(entry->isCall ? row.callMid : row.putMid, 0.0);
    }
    return 0.0;
}

void ChainMidTable::rememberLeg(const QString& legSymbol, const SubmittedLeg& leg)
{
    // Keys are upper-cased here and at each lookup, so case does not matter. Remembering the same
    // symbol again replaces the earlier entry.
    legTable_.insert(legSymbol.toUpper(), leg);
}

void ChainMidTable::forgetLeg(const QString& legSymbol)
{
    legTable_.remove(legSymbol.toUpper());
}

} // namespace veltrane
