#pragma once

// VELTRANE_RETRADETEST: a closed journal trade drilled again over its own tape, on a
// sandboxed journal and a throw-away settings store. A value ending in ".png" is also the
// path of a picture of the drill. The exit code is the failure count, 1 when the journal
// is not sandboxed.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdio>

class QApplication;

namespace veltrane {

inline constexpr const char* kRetradeTestSelector = "VELTRANE_RETRADETEST";

// The drill's tape: 600 prints of "ES" 20 ms apart from `baseMs`, stepping over five
// quarter-point levels, one every 60 prints; compact JSON.
QByteArray retradeTestTape(int64_t baseMs);

int runRetradeChecks(QApplication* app, const QString& selectorValue, std::FILE* out = stderr);

} // namespace veltrane
