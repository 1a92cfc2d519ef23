#pragma once

// VELTRANE_PREFSFILTERTEST: the Preferences filter and its per-tab reset, the order ticket's
// fat-finger price and size guards with the median clip, the numbered desks and the money
// mask with the P&L strip drawn under it; everything in a throw-away settings store.
// Exit code: the failure count, or that count + 1 when the dialog has no filter box or no
// tab widget.

#include <cstdio>
#include <functional>

class QApplication;

namespace veltrane {

class CheckReporter;

inline constexpr char kPrefsFilterSelector[] = "VELTRANE_PREFSFILTERTEST";

// The guard, median, desk and mask groups (no dialog); each prints its line.
void runOrderGuardChecks(CheckReporter& prefsfilterCheck);
// The same group with another price guard (isFatFingerPrice's signature): one that trips at
// the limit or without a market reference fails the check of that.
using FatFingerPriceGuard = std::function<bool(double price, double marketReference, double percent)>;
void runOrderGuardChecks(CheckReporter& prefsfilterCheck, const FatFingerPriceGuard& isFatFingerPrice);
void runDeskChecks(CheckReporter& prefsfilterCheck);
void runMoneyMaskChecks(CheckReporter& prefsfilterCheck);

int runPrefsFilterMode(QApplication* app, std::FILE* out = stderr);

} // namespace veltrane
