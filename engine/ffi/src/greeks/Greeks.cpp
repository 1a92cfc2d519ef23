// Black–Scholes price and sensitivities of one European option, and the
// implied-volatility solver built on the same pricing step.
#include "veltrane/greeks.h"

#include "Guard.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace veltrane::ffi {

namespace {

constexpr double kInvSqrt2Pi = 0.3989422804014327;
constexpr double kSqrt2 = 1.4142135623730951;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kDaysPerYear = 365.0;

constexpr double kMinVol = 0.001;
constexpr double kMaxVol = 5.0;
constexpr int kNewtonSteps = 50;
constexpr int kBisectionSteps = 50;
constexpr double kNewtonPriceTolerance = 1e-8;
constexpr double kBisectionPriceTolerance = 1e-7;
constexpr double kMinVega = 1e-10;
constexpr double kMinVolStep = 1e-10;
constexpr double kBoundSlack = 1e-9;

double density(double x) { return std::exp(-x * x / 2.0) * kInvSqrt2Pi; }

// Abramowitz and Stegun 7.1.26, z >= 0; absolute error below 1.5e-7.
double erfApprox(double z) {
    const double t = 1.0 / (1.0 + 0.3275911 * z);
    const double poly = t * (0.254829592 + t * (-0.284496736 + t * (1.421413741 + t * (-1.453152027 + t * 1.061405429))));
    return 1.0 - poly * std::exp(-z * z);
}

// N(x) and N(-x) from one erf value, so that the pair always sums to 1.
struct Cumulative {
    double below;  // N(x)
    double above;  // N(-x)
};

Cumulative cumulative(double x) {
    const double sign = x < 0.0 ? -1.0 : 1.0;
    const double e = erfApprox(std::fabs(x) / kSqrt2);
    return {0.5 * (1.0 + sign * e), 0.5 * (1.0 - sign * e)};
}

OptionGreeks expiryValues(double s, double k, bool call) {
    OptionGreeks g{};
    if (call) {
        g.delta = s >= k ? 1.0 : 0.0;
        g.npv = std::max(s - k, 0.0);
    } else {
        g.delta = s <= k ? -1.0 : 0.0;
        g.npv = std::max(k - s, 0.0);
    }
    return g;
}

OptionGreeks price_greeks(double s, double k, double t, double sigma, double r, bool call) {
    if (s <= 0.0 || k <= 0.0) return OptionGreeks{};
    if (t <= 0.0 || sigma <= 0.0) return expiryValues(s, k, call);

    const double sqrtT = std::sqrt(t);
    const double volTime = sigma * sqrtT;
    const double d1 = (std::log(s / k) + (r + sigma * sigma / 2.0) * t) / volTime;
    const double d2 = d1 - volTime;
    const Cumulative n1 = cumulative(d1);
    const Cumulative n2 = cumulative(d2);
    const double pdf1 = density(d1);
    const double discountedStrike = k * std::exp(-r * t);
    const double decay = -s * pdf1 * sigma / (2.0 * sqrtT);

    OptionGreeks g{};
    g.gamma = pdf1 / (s * volTime);
    g.vega = s * pdf1 * sqrtT;
    if (call) {
        g.delta = n1.below;
        g.theta = (decay - r * discountedStrike * n2.below) / kDaysPerYear;
        g.rho = discountedStrike * t * n2.below;
        g.npv = s * n1.below - discountedStrike * n2.below;
    } else {
        g.delta = n1.below - 1.0;
        g.theta = (decay + r * discountedStrike * n2.above) / kDaysPerYear;
        g.rho = -discountedStrike * t * n2.above;
        g.npv = discountedStrike * n2.above - s * n1.above;
    }
    return g;
}

struct VolSolution {
    bool found = false;
    double sigma = 0.0;
};

double clampVol(double sigma) { return std::clamp(sigma, kMinVol, kMaxVol); }

// No arbitrage: the price must lie between the discounted intrinsic value and
// the spot (call) or the discounted strike (put).
bool withinPriceBounds(double s, double k, double t, double r, bool call, double price) {
    const double discountedStrike = k * std::exp(-r * t);
    const double lower = call ? std::max(s - discountedStrike, 0.0) : std::max(discountedStrike - s, 0.0);
    const double upper = call ? s : discountedStrike;
    return !(price < lower - kBoundSlack) && !(price > upper + kBoundSlack);
}

VolSolution newton(double s, double k, double t, double r, bool call, double price) {
    double sigma = clampVol(std::max(std::sqrt(kTwoPi / t) * price / s, 0.05));
    for (int step = 0; step < kNewtonSteps; ++step) {
        const OptionGreeks g = price_greeks(s, k, t, sigma, r, call);
        const double diff = g.npv - price;
        if (std::fabs(diff) < kNewtonPriceTolerance) return {true, sigma};
        if (g.vega < kMinVega) break;
        // A clamped step that no longer moves is the answer at the bound.
        const double next = clampVol(sigma - diff / g.vega);
        if (std::fabs(next - sigma) < kMinVolStep) return {true, next};
        sigma = next;
    }
    return {};
}

VolSolution bisection(double s, double k, double t, double r, bool call, double price) {
    double lo = kMinVol;
    double hi = kMaxVol;
    for (int step = 0; step < kBisectionSteps; ++step) {
        const double mid = (lo + hi) * 0.5;
        const double npv = price_greeks(s, k, t, mid, r, call).npv;
        if (std::fabs(npv - price) < kBisectionPriceTolerance) return {true, mid};
        if (npv < price) {
            lo = mid;
        } else {
            hi = mid;
        }
    }
    return {};
}

VolSolution solve_implied_vol(double s, double k, double t, double r, bool call, double price) {
    if (!std::isfinite(price) || t <= 0.0 || k <= 0.0 || s <= 0.0) return {};
    if (!withinPriceBounds(s, k, t, r, call, price)) return {};
    const VolSolution byNewton = newton(s, k, t, r, call, price);
    return byNewton.found ? byNewton : bisection(s, k, t, r, call, price);
}

int32_t computeGreeks(double s, double k, double t, double sigma, double r, uint8_t isCall, OptionGreeks* out) {
    if (!out) fail(kNullPointer, "veltrane_compute_greeks: null out_greeks");
    const bool finite = std::isfinite(s) && std::isfinite(k) && std::isfinite(t) && std::isfinite(sigma) &&
                        std::isfinite(r);
    if (!finite) fail(kInvalidArgument, "veltrane_compute_greeks: non-finite input");
    const OptionGreeks g = price_greeks(s, k, t, sigma, r, isCall != 0);
    // Finite but absurd inputs (a rate of -800, a volatility times root-time that
    // underflows) overflow the model; the caller must never see a NaN greek.
    const bool finiteResult = std::isfinite(g.delta) && std::isfinite(g.gamma) && std::isfinite(g.theta) &&
                              std::isfinite(g.vega) && std::isfinite(g.rho) && std::isfinite(g.npv);
    if (!finiteResult) fail(kInvalidArgument, "veltrane_compute_greeks: non-finite result");
    *out = g;
    return kOk;
}

int32_t solveIv(double s, double k, double t, double r, uint8_t isCall, double price, double* outIv) {
    if (!outIv) fail(kNullPointer, "veltrane_solve_iv: null out_iv");
    const VolSolution solution = solve_implied_vol(s, k, t, r, isCall != 0, price);
    if (!solution.found) {
        *outIv = std::numeric_limits<double>::quiet_NaN();
        fail(kNotFound, "veltrane_solve_iv: no IV solution (arb or out of bounds)");
    }
    *outIv = solution.sigma;
    return kOk;
}

}  // namespace

}  // namespace veltrane::ffi

using namespace veltrane;

extern "C" {

int32_t veltrane_compute_greeks(double spot, double strike, double time_years, double sigma, double rate,
                                uint8_t is_call, OptionGreeks* out_greeks) {
    return ffi::guarded(ffi::kInternalError,
                        [&] { return ffi::computeGreeks(spot, strike, time_years, sigma, rate, is_call, out_greeks); });
}

int32_t veltrane_solve_iv(double spot, double strike, double time_years, double rate, uint8_t is_call, double price,
                          double* out_iv) {
    return ffi::guarded(ffi::kInternalError,
                        [&] { return ffi::solveIv(spot, strike, time_years, rate, is_call, price, out_iv); });
}

}  // extern "C"
