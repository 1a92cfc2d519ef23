/*
 * Turns Deribit option summary rows into an at-the-money volatility term structure and a gamma
 * ladder by strike. readDeribitBookRows() first groups the rows by expiry, then picks the nearest
 * live expiry, whose forward sets the strike window for the ladder across all expiries. The
 * helpers price gamma, sum signed exposure and search for the price level where that sum changes
 * sign. Volatility is in percent in the term structure and a fraction in the gamma code. The
 * current time is passed in, so the result depends on the arguments alone.
 */
#include "panels/publicfeeds/DeribitBook.h"

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QTimeZone>

#include <cmath>
#include <map>
#include <vector>

namespace veltrane {

namespace {

// Expiries fall at 08:00 UTC on their date.
constexpr qint64 kExpiryHourSeconds = 8 * 3600;
constexpr qint64 kSettleGraceSeconds = 300;
constexpr double kYearSeconds = 365.25 * 86400.0;
// One hour, the shortest time to expiry used for gamma. It keeps the formula finite near expiry
// and positive during the grace period after it.
constexpr double kMinYears = 3600.0 / kYearSeconds;
constexpr double kWindowLow = 0.7;
constexpr double kWindowHigh = 1.3;
constexpr double kIvFloor = 0.05;
constexpr double kIvCeiling = 2.0;
constexpr double kZeroScanLow = 0.85;
constexpr double kZeroScanHigh = 1.15;
// Sixty halvings shrink the 0.3 wide bracket below the precision of a double, so the search ends
// even if the tolerance is never met.
constexpr int kZeroScanRounds = 60;

// Missing, null and textual values all become 0, which the callers' tests for positive numbers
// then sort out.
double rowNumber(const QJsonObject& row, const char* key)
{
    const QJsonValue value = row.value(QLatin1String(key));
    return value.isDouble() ? value.toDouble() : 0.0;
}

// Exposure of a leg for a 1 % move, at `scale` times its own forward; unsigned.
double legExposure(const GammaLeg& leg, double scale)
{
    const double spot = scale * leg.underlyingPrice;
    return blackScholesGamma(spot, leg.strike, leg.iv, leg.years) * spot * 0.01 * leg.openInterest;
}

double windowTotal(const std::vector<GammaLeg>& legs, double scale)
{
    // Calls add and puts subtract. Each leg is moved by the same factor from its own underlying
    // price, so expiries with different forwards shift together.
    double total = 0.0;
    for (const GammaLeg& leg : legs)
        total += leg.isCall ? legExposure(leg, scale) : -legExposure(leg, scale);
    return total;
}

// Spot scale of the window's gamma flip by bisection, 0 when 0.85..1.15 does not bracket it.
double zeroGammaScale(const std::vector<GammaLeg>& legs)
{
    double a = windowTotal(legs, kZeroScanLow);
    const double b = windowTotal(legs, kZeroScanHigh);
    // Without opposite signs at the two ends there is no crossing to bisect; a total of exactly
    // zero at an end is treated the same way.
    if (a == 0.0 || b == 0.0 || (a < 0.0) == (b < 0.0))
        return 0.0;
    // Relative to the larger end, with a small absolute floor: totals of -500 and 300 give a
    // tolerance of 0.05.
    const double tolerance = std::max(std::max(std::abs(a), std::abs(b)) * 1e-4, 1e-9);
    double lo = kZeroScanLow;
    double hi = kZeroScanHigh;
    for (int round = 0; round < kZeroScanRounds; ++round) {
        const double mid = (lo + hi) / 2.0;
        const double t = windowTotal(legs, mid);
        if (std::abs(t) < tolerance)
            return mid;
        // The lower bound moves while the total has the sign of the lower end, so the crossing
        // stays between lo and hi.
        if ((t < 0.0) == (a < 0.0)) {
            lo = mid;
            a = t;
        } else {
            hi = mid;
        }
    }
    return (lo + hi) / 2.0;
}

// The legs hold just the rows with a usable mark volatility, while openInterest sums every finite
// row of the expiry. The forward is the first positive underlying price met.
struct ExpiryRows {
    QString code;
    QDate date;
    double forward = 0.0;
    double openInterest = 0.0;
    std::vector<DeribitLeg> legs;
};

// Averages the volatility of all legs at the strike nearest the forward, usually a call and a put.
// With a forward of 103, strikes 100 and 110, and 50 and 54 quoted at 100, the result is 52. The
// expiry must have at least one leg, otherwise nearest stays null; the caller skips empty ones.
double atmIvOf(const ExpiryRows& expiry, double forward)
{
    const DeribitLeg* nearest = nullptr;
    for (const DeribitLeg& leg : expiry.legs) {
        if (!nearest || std::abs(leg.strike - forward) < std::abs(nearest->strike - forward))
            nearest = &leg;
    }
    double sum = 0.0;
    int count = 0;
    for (const DeribitLeg& leg : expiry.legs) {
        if (std::abs(leg.strike - nearest->strike) <= 1e-6) {
            sum += leg.markIv;
            ++count;
        }
    }
    return sum / count;
}

} // namespace

// Reads 7MAR25 as 7 March 2025. Unknown months and impossible days such as 31FEB25 both end as an
// invalid date, which deribitExpiryEpoch() turns into 0.
QDate parseDeribitExpiry(const QString& code)
{
    static const QRegularExpression pattern(QStringLiteral("^(\\d{1,2})([A-Z]{3})(\\d{2})$"));
    static const QHash<QString, int> months = {
        {QStringLiteral("JAN"), 1}, {QStringLiteral("FEB"), 2},  {QStringLiteral("MAR"), 3},
        {QStringLiteral("APR"), 4}, {QStringLiteral("MAY"), 5},  {QStringLiteral("JUN"), 6},
        {QStringLiteral("JUL"), 7}, {QStringLiteral("AUG"), 8},  {QStringLiteral("SEP"), 9},
        {QStringLiteral("OCT"), 10}, {QStringLiteral("NOV"), 11}, {QStringLiteral("DEC"), 12}};
    const QRegularExpressionMatch match = pattern.match(code);
    if (!match.hasMatch())
        return {};
    const int month = months.value(match.captured(2), 0);
    if (month == 0)
        return {};
    return QDate(2000 + match.captured(3).toInt(), month, match.captured(1).toInt());
}

qint64 deribitExpiryEpoch(const QDate& date)
{
    if (!date.isValid())
        return 0;
    return date.startOfDay(QTimeZone::utc()).toSecsSinceEpoch() + kExpiryHourSeconds;
}

double blackScholesGamma(double S, double K, double sigma, double T)
{
    // Written as negated comparisons so that NaN is rejected along with zero and negative input.
    if (!(S > 0.0) || !(K > 0.0) || !(sigma > 0.0) || !(T > 0.0))
        return 0.0;
    const double root = sigma * std::sqrt(T);
    // There is no interest term. With S and K at 100, sigma 0.5 and T 1, d1 is 0.25 and the gamma
    // about 0.0077.
    const double d1 = (std::log(S / K) + sigma * sigma * T / 2.0) / root;
    const double density = std::exp(-d1 * d1 / 2.0) / std::sqrt(2.0 * M_PI);
    return density / (S * root);
}

void readDeribitBookRows(DeribitBook& book, const QJsonArray& rows, qint64 nowSec)
{
    // Expiries in the order they are first met, so ties go to the earlier one.
    std::vector<ExpiryRows> expiries;
    // Holds positions instead of pointers, because the vector may move its elements as it grows.
    QHash<QString, size_t> expiryIndex;
    int optionRows = 0;
    int ivRows = 0;
    for (const QJsonValue& value : rows) {
        const QJsonObject row = value.toObject();
        const QStringList parts = row.value(QLatin1String("instrument_name")).toString().split(QLatin1Char('-'));
        // An option name has four parts, as in BTC-7MAR25-90000-C; names with another number of
        // parts are skipped.
        if (parts.size() != 4)
            continue;
        bool numeric = false;
        const double strike = parts.at(2).toDouble(&numeric);
        if (!numeric || !(strike > 0.0) || !std::isfinite(strike))
            continue;
        // Counted before volatility is checked, so the status at the end can tell a book without
        // options from one without volatilities.
        ++optionRows;
        const double markIv = rowNumber(row, "mark_iv");
        const double openInterest = rowNumber(row, "open_interest");
        const double underlying = rowNumber(row, "underlying_price");
        const QString& code = parts.at(1);
        auto found = expiryIndex.constFind(code);
        if (found == expiryIndex.constEnd()) {
            found = expiryIndex.insert(code, expiries.size());
            expiries.push_back({code, parseDeribitExpiry(code), 0.0, 0.0, {}});
        }
        ExpiryRows& expiry = expiries[*found];
        if (underlying > 0.0 && std::isfinite(underlying) && expiry.forward <= 0.0)
            expiry.forward = underlying;
        if (markIv > 0.0 && std::isfinite(markIv)) {
            expiry.legs.push_back({strike, markIv, openInterest, underlying, parts.at(3) == QLatin1String("C")});
            ++ivRows;
        }
        if (std::isfinite(openInterest))
            expiry.openInterest += openInterest;
    }

    QList<AtmTermPoint> term;
    int unread = 0;
    // May point into the vector because no expiry is added from here on.
    const ExpiryRows* front = nullptr;
    qint64 frontInstant = 0;
    for (const ExpiryRows& expiry : expiries) {
        if (expiry.legs.empty())
            continue;
        const qint64 instant = deribitExpiryEpoch(expiry.date);
        if (instant == 0) {
            ++unread;
            continue;
        }
        // An expiry stays live until five minutes after its settlement time.
        if (nowSec >= instant + kSettleGraceSeconds)
            continue;
        if (!(expiry.forward > 0.0)) {
            ++unread;
            continue;
        }
        // Whole days, cut towards zero: 36 hours gives 1, and an expiry in its grace period gives
        // 0.
        term.append({expiry.code, int((instant - nowSec) / 86400), atmIvOf(expiry, expiry.forward), expiry.openInterest});
        if (!front || instant < frontInstant) {
            front = &expiry;
            frontInstant = instant;
        }
    }
    std::stable_sort(term.begin(), term.end(),
                     [](const AtmTermPoint& a, const AtmTermPoint& b) { return a.daysToExpiry < b.daysToExpiry; });
    book.term = term;
    book.unreadExpiries = unread;
    book.frontAtmIv = term.isEmpty() ? 0.0 : term.first().atmIv;
    book.hasTerm = !term.isEmpty();
    book.frontExpiry = front ? front->code : QString();
    book.frontForward = front ? front->forward : 0.0;

    GammaLadder ladder;
    ladder.frontExpiry = book.frontExpiry;
    ladder.forward = book.frontForward;
    const double F = book.frontForward;
    std::vector<GammaLeg> window;
    if (F > 0.0) {
        QSet<QString> windowExpiries;
        for (const ExpiryRows& expiry : expiries) {
            const qint64 instant = deribitExpiryEpoch(expiry.date);
            if (expiry.legs.empty() || instant == 0 || nowSec >= instant + kSettleGraceSeconds)
                continue;
            const double years = std::max(double(instant - nowSec) / kYearSeconds, kMinYears);
            for (const DeribitLeg& leg : expiry.legs) {
                // All expiries share the window around the front forward; with 100000 it runs from
                // 70000 to 130000, both ends included.
                if (leg.strike < kWindowLow * F || leg.strike > kWindowHigh * F)
                    continue;
                if (!(leg.openInterest > 0.0)) {
                    ++ladder.noOiCount;
                    continue;
                }
                if (!(leg.underlyingPrice > 0.0))
                    continue;
                double iv = leg.markIv / 100.0;
                // Extreme quotes are limited and counted, not dropped: 250 percent becomes 2.0.
                if (iv < kIvFloor || iv > kIvCeiling) {
                    iv = std::clamp(iv, kIvFloor, kIvCeiling);
                    ++ladder.clampedCount;
                }
                window.push_back({leg.strike, iv, leg.openInterest, leg.underlyingPrice, years, leg.isCall});
                windowExpiries.insert(expiry.code);
            }
        }
        ladder.expiryCount = int(windowExpiries.size());
    }

    // Merges equal strikes across expiries and keeps them in ascending order, which is also the
    // order of the finished rows.
    std::map<double, StrikeGamma> byStrike;
    for (const GammaLeg& leg : window) {
        const double exposure = legExposure(leg, 1.0);
        if (!std::isfinite(exposure))
            continue;
        StrikeGamma& row = byStrike[leg.strike];
        row.strike = leg.strike;
        if (leg.isCall)
            row.callGamma += exposure;
        else
            row.putGamma -= exposure;
        row.openInterest += leg.openInterest;
        ++ladder.legCount;
        ladder.oiTotal += leg.openInterest;
    }
    // Starting from zero means a major strike is set only by a net value of its own sign; between
    // equal values the lower strike wins. A call sum of 5 and a put sum of -8 net to -3.
    double greatest = 0.0;
    double mostNegative = 0.0;
    for (auto& [strike, row] : byStrike) {
        row.netGamma = row.callGamma + row.putGamma;
        ladder.netTotal += row.netGamma;
        ladder.maxAbsNet = std::max(ladder.maxAbsNet, std::abs(row.netGamma));
        if (row.netGamma > greatest) {
            greatest = row.netGamma;
            ladder.posMajorStrike = strike;
        }
        if (row.netGamma < mostNegative) {
            mostNegative = row.netGamma;
            ladder.negMajorStrike = strike;
        }
        ladder.rows.append(row);
    }
    // The search returns a factor, turned into a price here: 1.02 on a forward of 100000 gives
    // 102000. A result of 0 stays 0 and means no crossing was found.
    if (!window.empty() && F > 0.0)
        ladder.zeroGamma = zeroGammaScale(window) * F;

    // Checked from the earliest stage to the latest, so the status names the first step that left
    // nothing. The last case takes whatever remains, including a window that holds no usable
    // strike.
    if (!ladder.rows.isEmpty())
        ladder.status = LadderStatus::Ready;
    else if (optionRows == 0)
        ladder.status = LadderStatus::NoOptionRows;
    else if (ivRows == 0)
        ladder.status = LadderStatus::NoMarkIv;
    else if (!(F > 0.0))
        ladder.status = LadderStatus::NoLiveExpiry;
    else
        ladder.status = LadderStatus::NoOpenInterest;
    book.ladder = ladder;
}

} // namespace veltrane
