#pragma once

// Instants written as ISO-8601 UTC text ("2026-03-08T07:00:00Z"), for the tables of the
// time and session tests.

#include <QDateTime>
#include <QString>

#include <gtest/gtest.h>

#include <cstdint>

namespace veltrane::testing_support {

inline int64_t utcSeconds(const char* isoUtc)
{
    const QDateTime time = QDateTime::fromString(QString::fromLatin1(isoUtc), Qt::ISODate);
    EXPECT_TRUE(time.isValid()) << isoUtc;
    return time.toSecsSinceEpoch();
}

inline QDateTime utcTime(const char* isoUtc)
{
    return QDateTime::fromSecsSinceEpoch(utcSeconds(isoUtc), Qt::UTC);
}

} // namespace veltrane::testing_support
