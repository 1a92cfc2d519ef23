// The built-in check of every venue's book parser against stored sample
// messages, run instead of the terminal when VELTRANE_CRYPTODEPTH_SELFTEST is set.
#pragma once

#include <QString>

namespace veltrane {

inline constexpr char kCryptoDepthSelfTestVariable[] = "VELTRANE_CRYPTODEPTH_SELFTEST";

// Levels match within 1e-6 (absolute).
bool depthValuesMatch(double actual, double expected);

// True when no case failed; the report (summary line first) goes to `report` when given.
bool runCryptoDepthVenueSelfTest(QString* report = nullptr);

} // namespace veltrane
