#pragma once

// VELTRANE_GEXEXPTEST: the gamma-by-expiry answer parsed, labelled and shown as rows, from
// a body made in memory around today's New York date. One "gexexp:" line per check, then
// "GEXEXPTEST fails=%d".

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdio>

class QApplication;

namespace veltrane {

// The three-expiry body, expiring 16:00 New York on today + 24, today and today + 1.
QByteArray gexExpiryFixture(int64_t nowMs);

// A `selectorValue` ending ".png" also saves the panel there, showing the body in the file
// VELTRANE_GEXEXPTEST_BODY names when it opens, and prints its "shotcontent:" line (the
// expiry rows shown). Returns the failure count.
int runGexExpiryChecks(QApplication* app, const QString& selectorValue, std::FILE* out);

} // namespace veltrane
