// "/api/panels/correlation-matrix": the 30-day correlations of a fixed cross-asset universe,
// computed from generated daily returns, with every pair rolled back through four months.
// One answer serves the correlation matrix and the correlation network panels.
#pragma once

#include "HttpMessage.h"

namespace veltrane::standin {

class Market;

// "symbols" {symbol, display_name, group}; "cells" n x n row-major {rho, n_obs, beta}, where
// beta of row i, column j is the slope of j's returns on i's (null below 15 shared sessions);
// "rolling" one series per pair (0,1), (0,2) ... (n-2,n-1), oldest first, empty for a pair
// with less than four months of shared history; "coupling" the mean |rho| of the pairs with
// full history at each of those points; "window_label"; "summary" of the current cells.
// The returns are fixed for a day of the stand-in's clock.
HttpReply correlationMatrixReply(const Market& market);

}  // namespace veltrane::standin
