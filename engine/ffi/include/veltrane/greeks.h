/* Black–Scholes pricing of one European option without dividends: the price
 * with its sensitivities, and the volatility that reproduces a given price. */
#ifndef VELTRANE_GREEKS_H
#define VELTRANE_GREEKS_H

#include "veltrane/boundary.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Caller-allocated; written whole on success and not at all on failure. */
typedef struct OptionGreeks {
    double delta;
    double gamma;
    double theta; /* per calendar day: the annual theta / 365 */
    double vega;  /* per 1.0 of volatility, not per point */
    double rho;   /* per 1.0 of rate, not per point */
    double npv;   /* model price */
} OptionGreeks;

/* Times in years, volatility and rate as fractions per year; is_call non-zero
 * prices a call. 1 for a null out_greeks, 3 for a non-finite input or for
 * inputs so extreme that the model overflows (a non-finite result). Spot or
 * strike not above 0 gives all zeros; time or volatility not above 0 gives the
 * intrinsic delta and value only. */
VELTRANE_API int32_t veltrane_compute_greeks(double spot, double strike, double time_years, double sigma,
                                             double rate, uint8_t is_call, OptionGreeks* out_greeks);

/* The volatility in [0.001, 5.0] whose price matches `price`: 0 with *out_iv
 * set; 6 with *out_iv a quiet NaN when there is none; 1 for a null out_iv. */
VELTRANE_API int32_t veltrane_solve_iv(double spot, double strike, double time_years, double rate, uint8_t is_call,
                                       double price, double* out_iv);

#ifdef __cplusplus
}

#include <cstddef>

static_assert(sizeof(OptionGreeks) == 48);
static_assert(offsetof(OptionGreeks, delta) == 0);
static_assert(offsetof(OptionGreeks, gamma) == 8);
static_assert(offsetof(OptionGreeks, theta) == 16);
static_assert(offsetof(OptionGreeks, vega) == 24);
static_assert(offsetof(OptionGreeks, rho) == 32);
static_assert(offsetof(OptionGreeks, npv) == 40);
#endif

#endif
