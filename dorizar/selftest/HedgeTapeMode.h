#pragma once

// VELTRANE_HEDGETAPETEST: the dealer hedge model read off a gamma projection grid, and the
// hedge tape window's minute rows and running total. A value ending in ".png" is also the
// path of a picture drawn from the saved payload of VELTRANE_HEDGETAPETEST_BODY and the
// [time ms, price] prints of VELTRANE_HEDGETAPETEST_PRINTS. The exit code is the failure count.

#include "marketdata/GexRecords.h"

#include <QString>

#include <array>
#include <cstdio>

class QApplication;

namespace veltrane {

inline constexpr const char* kHedgeTapeTestSelector = "VELTRANE_HEDGETAPETEST";

// A valid horizon-0 grid over the spots 6900, 7000 and 7100 whose net gamma is
// gammaPerPoint[i] × spot², with no flip and its bases stated.
GexPayload gexProjectionFixture(const std::array<double, 3>& gammaPerPoint);

int runHedgeTapeChecks(QApplication* app, const QString& selectorValue, std::FILE* out = stderr);

} // namespace veltrane
