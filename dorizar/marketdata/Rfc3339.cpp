/*
 * Turns a timestamp of fixed layout into microseconds since 1970 by reading digits at known
 * positions. parseRfc3339Micros checks length and separators first, because the field readers
 * index without a length test of their own. Then come the ranges, the optional fraction and the
 * zone, which starts where the fraction ended. A failure at any of these steps gives 0.
 */
#include "marketdata/Rfc3339.h"

#include <optional>

namespace veltrane {

namespace {

constexpr int64_t kMicrosPerSecond = 1'000'000;

bool isDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

int digitAt(QStringView text, qsizetype at) {
    return text.at(at).unicode() - u'0';
}

// The digits in [from, from + count) as a number, or nothing when one is not a digit.
std::optional<int> fieldAt(QStringView text, qsizetype from, qsizetype count) {
    int value = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        if (!isDigit(text.at(i)))
            return std::nullopt;
        value = value * 10 + digitAt(text, i);
    }
    return value;
}

// Days since 1970-01-01 in the proleptic Gregorian calendar (years begin in March).
int64_t daysFromCivil(int year, int month, int day) {
    // Counting the year from March puts the leap day last, so (153 * m + 2) / 5 gives the days
    // before month m with no leap case. For 1970-01-01, y is 1969, era 4, yearOfEra 369, dayOfYear
    // 306 and dayOfEra 135080; 4 * 146097 + 135080 - 719468 is 0.
    const int64_t y = year - (month <= 2 ? 1 : 0);
    // Subtracting 399 makes the division round down for a negative y: January of year 0 has y = -1
    // and era -1, which keeps yearOfEra in 0..399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yearOfEra = y - era * 400;
    const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

struct Fraction {
    int64_t micros = 0;
    qsizetype end = 0;  // first position after the fraction
};

// Starts at the '.'; every digit is consumed, the first six count.
std::optional<Fraction> fractionAt(QStringView text, qsizetype dot) {
    Fraction fraction;
    qsizetype at = dot + 1;
    int64_t scale = 100'000;
    while (at < text.size() && isDigit(text.at(at))) {
        // ".129" adds 100000, 20000 and 9000. After six digits scale is 0, so the value is cut,
        // not rounded.
        fraction.micros += digitAt(text, at) * scale;
        scale /= 10;
        ++at;
    }
    if (at == dot + 1)
        return std::nullopt;
    fraction.end = at;
    return fraction;
}

// The zone must end the text: 'Z', 'z' or "+hh:mm" / "-hh:mm". Returns the offset east of UTC.
std::optional<int64_t> zoneOffsetSeconds(QStringView zone) {
    if (zone.size() == 1 && (zone.front() == u'Z' || zone.front() == u'z'))
        return 0;
    if (zone.size() != 6 || (zone.front() != u'+' && zone.front() != u'-') || zone.at(3) != u':')
        return std::nullopt;
    const std::optional<int> hours = fieldAt(zone, 1, 2);
    const std::optional<int> minutes = fieldAt(zone, 4, 2);
    if (!hours || !minutes)
        return std::nullopt;
    const int64_t offset = *hours * 3600 + *minutes * 60;
    return zone.front() == u'+' ? offset : -offset;
}

bool hasDateTimeSeparators(QStringView text) {
    return text.at(4) == u'-' && text.at(7) == u'-' && (text.at(10) == u'T' || text.at(10) == u' ')
           && text.at(13) == u':' && text.at(16) == u':';
}

}  // namespace

int64_t parseRfc3339Micros(QStringView text) {
    // The date and time fill positions 0 to 18; a twentieth character must exist before position
    // 19 is read below.
    if (text.size() <= 19 || !hasDateTimeSeparators(text))
        return 0;
    const std::optional<int> year = fieldAt(text, 0, 4);
    const std::optional<int> month = fieldAt(text, 5, 2);
    const std::optional<int> day = fieldAt(text, 8, 2);
    const std::optional<int> hour = fieldAt(text, 11, 2);
    const std::optional<int> minute = fieldAt(text, 14, 2);
    const std::optional<int> second = fieldAt(text, 17, 2);
    if (!year || !month || !day || !hour || !minute || !second)
        return 0;
    if (*month < 1 || *month > 12 || *day < 1 || *day > 31 || *hour > 23 || *minute > 59 || *second > 60)
        return 0;

    Fraction fraction{0, 19};
    if (text.at(19) == u'.') {
        const std::optional<Fraction> parsed = fractionAt(text, 19);
        if (!parsed)
            return 0;
        fraction = *parsed;
    }
    const std::optional<int64_t> offset = zoneOffsetSeconds(text.mid(fraction.end));
    if (!offset)
        return 0;

    // The offset is subtracted to get from local time to UTC: "+05:30" takes off 19800 seconds.
    const int64_t seconds = daysFromCivil(*year, *month, *day) * 86400 + *hour * 3600 + *minute * 60
                            + *second - *offset;
    return seconds * kMicrosPerSecond + fraction.micros;
}

}  // namespace veltrane
