/*
 * Moves a trailing rail on by one bar: it carries over or replaces the two bands, picks the side
 * from the price, and stores the result for the next step.
 */
#include "studies/RailState.h"

namespace veltrane::studies {

RailStep railStep(RailState& state, double price, double range, double multiplier)
{
    const double basicUpper = price + range * multiplier;
    const double basicLower = price - range * multiplier;
    if (!state.started) {
        state = {basicUpper, basicLower, price, basicUpper, 1, true};
        return {1, basicUpper};
    }
    // With the old upper at 110 and a last price of 108, a new 112 keeps 110; a last price of 111
    // takes 112.
    const double upper
        = basicUpper >= state.upper && state.lastPrice <= state.upper ? state.upper : basicUpper;
    const double lower
        = basicLower > state.lower || state.lastPrice < state.lower ? basicLower : state.lower;
    int32_t direction = 1;
    // Exact comparison works because trail is a copy of one of the bands.
    if (state.trail != state.upper)
        direction = price < lower ? 1 : -1;
    else
        direction = price > upper ? -1 : 1;
    const double rail = direction == -1 ? lower : upper;
    state = {upper, lower, price, rail, direction, true};
    return {direction, rail};
}

} // namespace veltrane::studies
