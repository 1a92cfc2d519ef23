#pragma once

// VELTRANE_GEXPROJTEST: the dealer-gamma projection grid as the parser reads it and as the
// gamma profile window's gate accepts or refuses it. A value ending in ".png" is also the
// path of a picture drawn from the saved payload in the file of VELTRANE_GEXPROJTEST_BODY.
// The exit code is the failure count.

#include <QJsonObject>
#include <QString>

#include <cstdio>

class QApplication;

namespace veltrane {

inline constexpr const char* kGexProjectionTestSelector = "VELTRANE_GEXPROJTEST";

// The projection the checks read: three spots, horizons 0 and 30 min, a null second flip.
QJsonObject gexProjectionTestObject();

int runGexProjectionChecks(QApplication* app, const QString& selectorValue, std::FILE* out = stderr);

} // namespace veltrane
