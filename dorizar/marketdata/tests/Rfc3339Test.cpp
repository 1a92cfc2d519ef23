/*
 * Checks the reading of RFC 3339 text into microseconds since the Unix epoch, with zero as the
 * answer for refused text. Two tables fix what is accepted and what is refused, and a sweep over
 * eight centuries compares the date arithmetic with Qt's.
 */
#include "marketdata/Rfc3339.h"

#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <vector>

namespace veltrane {
namespace {

TEST(Rfc3339Test, ReadsZonedTimesToTheMicrosecond) {
    struct Case {
        const char* text;
        int64_t micros;
    };
    // Digits past the sixth are cut, not rounded: .1290049 gives 129004. An offset is taken away
    // to reach UTC, so 20:56:21+02:30 is 18:26:21Z. Second 60 is accepted and rolls over to
    // 18:27:00, 39 seconds after :21. Times before 1970 are negative.
    const std::vector<Case> cases = {
        {"2026-09-30T18:26:21.129Z", 1790792781129000},
        {"2026-09-30T18:26:21.129004Z", 1790792781129004},
        {"2026-09-30T18:26:21.1290049Z", 1790792781129004},
        {"2026-09-30T14:26:21.129-04:00", 1790792781129000},
        {"2026-09-30T20:56:21.129+02:30", 1790792781129000},
        {"2026-09-30T18:26:21Z", 1790792781000000},
        {"2026-09-30 18:26:21z", 1790792781000000},
        {"2026-09-30T18:26:60Z", 1790792820000000},
        {"2024-02-29T00:00:00Z", 1709164800000000},
        {"1970-01-01T00:00:00.000001Z", 1},
        {"1969-12-31T23:59:59Z", -1000000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseRfc3339Micros(QString::fromLatin1(c.text)), c.micros) << c.text;
}

TEST(Rfc3339Test, RefusesTextItDoesNotAcceptWithZero) {
    const std::vector<const char*> refused = {
        "2026-09-30T18:26:21.129",        // no zone
        "2026-09-30T18:26:21",            // no zone, 19 characters
        "not a time at all, honest",
        "",
        "2026-09-30t18:26:21Z",           // lower-case separator
        "2026/09/30T18:26:21Z",
        "2026-13-30T18:26:21Z",           // month
        "2026-00-30T18:26:21Z",
        "2026-09-32T18:26:21Z",           // day
        "2026-09-30T24:00:00Z",           // hour
        "2026-09-30T18:60:00Z",           // minute
        "2026-09-30T18:26:61Z",           // second
        "2026-09-30T18:26:2aZ",           // letter in a digit field
        "2026-09-30T18:26:21.Z",          // no digits after '.'
        "2026-09-30T18:26:21Zjunk",       // text after the zone
        "2026-09-30T18:26:21+0200",       // offset without ':'
        "2026-09-30T18:26:21+02:0",
        "2026-09-30T18:26:21 Z",
    };
    for (const char* text : refused)
        EXPECT_EQ(parseRfc3339Micros(QString::fromLatin1(text)), 0) << text;
}

TEST(Rfc3339Test, CivilDateArithmeticAgreesWithQtAcrossCenturies) {
    for (int year = 1601; year <= 2400; year += 7) {
        // January and February fall before a leap day, March and December after it, so a misplaced
        // leap day shows up. Day 28 exists in every February, and the other three months have 31
        // days.
        for (const int month : {1, 2, 3, 12}) {
            const QDate date(year, month, month == 2 ? 28 : 31);
            const QString text = date.toString(Qt::ISODate) + QStringLiteral("T07:08:09.5Z");
            // Qt supplies the whole seconds, and the .5 is added as 500000 microseconds. It is
            // added for years before 1970 too, because a fraction moves forward in time even when
            // the count is negative.
            const qint64 expected = QDateTime(date, QTime(7, 8, 9), Qt::UTC).toMSecsSinceEpoch() * 1000 + 500000;
            EXPECT_EQ(parseRfc3339Micros(text), expected) << text.toStdString();
        }
    }
}

}  // namespace
}  // namespace veltrane
