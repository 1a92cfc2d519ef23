#pragma once

#include <limits>

// The special values test tables use everywhere. Defined once here: test files share a
// compile in batch builds, so a private copy in each would clash.
inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
inline constexpr double kInf = std::numeric_limits<double>::infinity();
