/*
 * Generates four months of daily returns for a fixed table of instruments and answers with their
 * correlations. generatedReturns mixes shared factor moves with each member's own noise into one
 * series per table row; pairStats reduces two such series over a window, for the current matrix
 * and again for the rolling history. correlationMatrixReply joins the results into one JSON object
 * whose arrays carry no pair names, so their meaning rests on the row order of kUniverse. Nothing
 * is kept between requests: the same seed and day number give the same returns again.
 */
#include "CorrelationReplies.h"

#include "Market.h"
#include "TapeRandom.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <vector>

namespace veltrane::standin {
namespace {

constexpr int kWindow = 21;      // sessions in 30 calendar days
constexpr int kRollPoints = 84;  // four months of sessions
// Sized so that the last rolling window ends on the newest session: 21 + 84 - 1 = 104 sessions
// allow windows ending at 21, 22 ... 104, which is 84 points.
constexpr int kSessions = kWindow + kRollPoints - 1;
// With fewer shared sessions pairStats leaves beta NaN. SOL has 12, so it gets no beta against any
// member, itself included.
constexpr int kMinBetaSessions = 15;

// Daily factor moves in percent: market, rates, dollar, commodities, crypto.
constexpr int kFactors = 5;
constexpr std::array<double, kFactors> kFactorVol{1.0, 0.6, 0.5, 1.3, 3.0};

struct Member {
    const char* symbol;
    const char* displayName;
    const char* group;
    // In the order of kFactorVol. BTC's 1.0 on crypto adds 1.0 x 3.0 = 3 percent times that
    // factor's draw to its daily move.
    std::array<double, kFactors> loading;
    // Percent of noise shared with nobody; the larger it is against the loadings, the weaker the
    // member's correlations.
    double ownVol;
    // Counted back from the newest session: SOL's 12 leaves it trading at t = 92 to 103 of 104.
    int history;  // sessions of data, newest last
};

constexpr Member kUniverse[] = {
    {"ES", "S&P 500 E-mini", "Index", {1.0, -0.1, 0.0, 0.0, 0.0}, 0.25, kSessions},
    {"NQ", "Nasdaq 100 E-mini", "Index", {1.2, -0.35, 0.0, 0.0, 0.05}, 0.3, kSessions},
    {"RTY", "Russell 2000 E-mini", "Index", {1.1, -0.3, 0.0, 0.1, 0.0}, 0.5, kSessions},
    {"AAPL", "Apple", "Tech", {1.0, -0.2, 0.0, 0.0, 0.0}, 1.1, kSessions},
    {"NVDA", "NVIDIA", "Tech", {1.5, -0.3, 0.0, 0.0, 0.1}, 2.0, kSessions},
    {"CL", "WTI Crude", "Energy", {0.3, 0.0, -0.3, 1.0, 0.0}, 1.2, kSessions},
    {"HG", "Copper", "Metal", {0.4, 0.0, -0.4, 0.6, 0.0}, 0.9, kSessions},
    {"GC", "Gold", "Metal", {0.05, 0.6, -0.8, 0.15, 0.05}, 0.6, kSessions},
    {"ZN", "10Y T-Note", "Rates", {-0.2, 0.55, 0.0, 0.0, 0.0}, 0.15, kSessions},
    {"6E", "Euro FX", "FX", {0.1, 0.1, -0.9, 0.0, 0.0}, 0.25, kSessions},
    {"BTC", "Bitcoin", "Crypto", {0.6, 0.0, -0.2, 0.0, 1.0}, 1.5, kSessions},
    {"VX", "VIX Futures", "Vol", {-3.2, 0.0, 0.0, 0.0, 0.0}, 1.5, kSessions},
    {"SOL", "Solana", "Crypto", {0.7, 0.0, -0.2, 0.0, 1.3}, 2.5, 12},  // listed recently
};
constexpr int kCount = static_cast<int>(std::size(kUniverse));

double rounded3(double value)
{
    return static_cast<double>(roundHalfAway(value * 1000.0)) / 1000.0;
}

// Returns per member and session; sessions a member did not trade hold NaN.
std::vector<std::vector<double>> generatedReturns(uint32_t seed, int64_t day)
{
    TapeRandom random(tapeSeed(seed, QStringLiteral("correlation-matrix"), static_cast<uint64_t>(day)));
    // The market factor's share swings slowly, so coupling drifts over the four months.
    const double phase = random.uniform() * 6.283185307179586;
    std::vector<std::vector<double>> returns(kCount, std::vector<double>(kSessions, NAN));
    for (int t = 0; t < kSessions; ++t) {
        std::array<double, kFactors> factor{};
        for (int f = 0; f < kFactors; ++f)
            factor[f] = random.normal() * kFactorVol[f];
        // Scales the market draw by 0.55 to 1.45. A full swing takes about 119 sessions, so the
        // 104 here never see a whole cycle.
        factor[0] *= 1.0 + 0.45 * std::sin(phase + t / 19.0);
        for (int m = 0; m < kCount; ++m) {
            const Member& member = kUniverse[m];
            // Drawn even for a session the member did not trade, so changing one member's history
            // leaves the other members' returns as they were.
            double move = random.normal() * member.ownVol;
            for (int f = 0; f < kFactors; ++f)
                move += member.loading[f] * factor[f];
            if (t >= kSessions - member.history)
                returns[m][t] = move;
        }
    }
    return returns;
}

struct PairStats {
    double rho = 0.0;
    double beta = NAN;  // slope of b on a
    int observations = 0;
};

// Over the sessions [end - window, end) that both traded.
PairStats pairStats(const std::vector<double>& a, const std::vector<double>& b, int end, int window)
{
    double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
    int n = 0;
    for (int t = end - window; t < end; ++t) {
        if (std::isnan(a[t]) || std::isnan(b[t]))
            continue;
        sa += a[t];
        sb += b[t];
        saa += a[t] * a[t];
        sbb += b[t] * b[t];
        sab += a[t] * b[t];
        ++n;
    }
    PairStats stats;
    stats.observations = n;
    // Too few shared sessions, or a flat series below, still reports the count, with rho 0 and
    // beta NaN.
    if (n < 3)
        return stats;
    // These are sums of deviations, not averages; the missing division by n cancels in both rho
    // and beta.
    const double cov = sab - sa * sb / n;
    const double varA = saa - sa * sa / n;
    const double varB = sbb - sb * sb / n;
    if (varA <= 0 || varB <= 0)
        return stats;
    // Rounding error can carry the quotient just past 1 for nearly identical series.
    stats.rho = std::clamp(cov / std::sqrt(varA * varB), -1.0, 1.0);
    if (n >= kMinBetaSessions)
        stats.beta = cov / varA;
    return stats;
}

// Guards the rolling series: early windows of a short history would hold no shared sessions, and
// their rho of 0 would drag the coupling mean down.
bool fullHistory(int m)
{
    return kUniverse[m].history >= kSessions;
}

} // namespace

HttpReply correlationMatrixReply(const Market& market)
{
    const int64_t day = market.nowMs() / 86'400'000;
    const std::vector<std::vector<double>> returns = generatedReturns(market.seed(), day);

    QJsonArray symbols;
    for (const Member& member : kUniverse)
        symbols.append(QJsonObject{{QStringLiteral("symbol"), QString::fromLatin1(member.symbol)},
                                   {QStringLiteral("display_name"), QString::fromLatin1(member.displayName)},
                                   {QStringLiteral("group"), QString::fromLatin1(member.group)}});

    QJsonArray cells;
    std::vector<std::vector<double>> rho(kCount, std::vector<double>(kCount, 0.0));
    for (int i = 0; i < kCount; ++i) {
        for (int j = 0; j < kCount; ++j) {
            const PairStats stats = pairStats(returns[i], returns[j], kSessions, kWindow);
            rho[i][j] = i == j ? 1.0 : rounded3(stats.rho);
            cells.append(QJsonObject{
                {QStringLiteral("rho"), rho[i][j]},
                {QStringLiteral("n_obs"), stats.observations},
                {QStringLiteral("beta"), std::isnan(stats.beta) ? QJsonValue() : QJsonValue(rounded3(stats.beta))}});
        }
    }

    QJsonArray rolling;
    std::vector<double> couplingSum(kRollPoints, 0.0);
    int couplingPairs = 0;
    double absSum = 0.0;
    int pairs = 0;
    // Both searches start at pair (0,1) and compare strictly, so a tie at three decimals keeps the
    // earlier pair. The negative one is simply the lowest rho, whatever its sign.
    int posA = 0, posB = 1, negA = 0, negB = 1;
    for (int i = 0; i < kCount; ++i) {
        for (int j = i + 1; j < kCount; ++j) {
            QJsonArray series;
            if (fullHistory(i) && fullHistory(j)) {
                for (int p = 0; p < kRollPoints; ++p) {
                    // The last point, p = 83, covers the same sessions as the pair's current cell.
                    const double value = rounded3(pairStats(returns[i], returns[j], kWindow + p, kWindow).rho);
                    series.append(value);
                    couplingSum[p] += std::abs(value);
                }
                ++couplingPairs;
            }
            // Appended even when empty, since a series is found only by its pair's position.
            rolling.append(series);
            absSum += std::abs(rho[i][j]);
            ++pairs;
            if (rho[i][j] > rho[posA][posB])
                posA = i, posB = j;
            if (rho[i][j] < rho[negA][negB])
                negA = i, negB = j;
        }
    }
    QJsonArray coupling;
    for (const double sum : couplingSum)
        coupling.append(rounded3(sum / std::max(couplingPairs, 1)));

    const auto symbolOf = [](int m) { return QString::fromLatin1(kUniverse[m].symbol); };
    // Averages all 78 pairs, SOL's included, while coupling averages the 66 with full history, so
    // its last point can differ from this.
    const QJsonObject summary{{QStringLiteral("avg_abs_rho"), rounded3(absSum / std::max(pairs, 1))},
                              {QStringLiteral("strongest_pos_a"), symbolOf(posA)},
                              {QStringLiteral("strongest_pos_b"), symbolOf(posB)},
                              {QStringLiteral("strongest_pos_rho"), rho[posA][posB]},
                              {QStringLiteral("strongest_neg_a"), symbolOf(negA)},
                              {QStringLiteral("strongest_neg_b"), symbolOf(negB)},
                              {QStringLiteral("strongest_neg_rho"), rho[negA][negB]}};
    return HttpReply::json(200, {{QStringLiteral("window_label"), QStringLiteral("30D daily returns")},
                                 {QStringLiteral("symbols"), symbols},
                                 {QStringLiteral("cells"), cells},
                                 {QStringLiteral("rolling"), rolling},
                                 {QStringLiteral("coupling"), coupling},
                                 {QStringLiteral("summary"), summary}});
}

}  // namespace veltrane::standin
