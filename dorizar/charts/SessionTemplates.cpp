/*
 * Sorts symbols into markets by their text and converts UTC seconds to exchange time. The symbol
 * checks build on one another, and whatever is neither crypto nor a future is treated as a US
 * equity. The clock works from one template: the offset call refreshes the cached daylight-saving
 * window when the UTC year changes, and the regular-hours test builds on that offset. The cache is
 * keyed by the year alone, so another template calls for a fresh clock.
 */
#include "charts/SessionTemplates.h"

#include "marketdata/ListedFutures.h"
#include "marketdata/Symbols.h"

#include <QStringView>

#include <array>
#include <utility>

namespace veltrane {

namespace {

constexpr std::array<const char16_t*, 8> kEquityIndexRoots = {u"ES",  u"MES", u"NQ",  u"MNQ",
                                                              u"RTY", u"M2K", u"YM",  u"MYM"};

// Only bare roots: a dated contract keeps its own name.
constexpr std::array<std::pair<const char16_t*, const char16_t*>, 17> kOptionsUnderlyings = {{
    {u"ES", u"SPY"},  {u"MES", u"SPY"}, {u"SPX", u"SPY"}, {u"NQ", u"QQQ"},  {u"MNQ", u"QQQ"}, {u"NDX", u"QQQ"},
    {u"RTY", u"IWM"}, {u"M2K", u"IWM"}, {u"RUT", u"IWM"}, {u"YM", u"DIA"},  {u"MYM", u"DIA"}, {u"CL", u"USO"},
    {u"GC", u"GLD"},  {u"SI", u"SLV"},  {u"NG", u"UNG"},  {u"ZB", u"TLT"},  {u"ZN", u"IEF"},
}};

constexpr int32_t kSecondsPerMinute = 60;
constexpr int32_t kSecondsPerHour = 3600;
constexpr int kSaturday = 6;
constexpr int kSunday = 0;

// Central European time: 01:00 UTC on the last Sundays of March and October.
DaylightWindow europeanDaylightWindow(int year)
{
    return {lastSundayUtc(year, 3, 1), lastSundayUtc(year, 10, 1)};
}

} // namespace

bool isContractSuffix(const QString& rest)
{
    return isFuturesContractSuffix(rest);
}

bool isFuturesSymbol(const QString& symbol)
{
    const QString text = symbol.trimmed().toUpper();
    if (text.isEmpty())
        return false;
    if (isEurexSymbol(text))
        return true;
    if (!isListedFuturesRoot(text))
        return false;
    // "SILZ5" is no contract of SI, so every root gets its turn.
    for (const char16_t* root : kCmeGroupRoots) {
        const QStringView rootText(root);
        if (text.startsWith(rootText) && isFuturesContractSuffix(QStringView(text).mid(rootText.size())))
            return true;
    }
    return false;
}

bool isUsEquityIndexFuture(const QString& symbol)
{
    const QString text = symbol.trimmed().toUpper();
    if (!isFuturesSymbol(text))
        return false;
    for (const char16_t* root : kEquityIndexRoots) {
        const QStringView rootText(root);
        // The suffix is not parsed again: ESZ25 leaves three characters after ES, the most a month
        // code with two digits can take.
        if (text.startsWith(rootText) && text.size() - rootText.size() <= 3)
            return true;
    }
    return false;
}

QString optionsUnderlyingFor(const QString& symbol)
{
    const QString upper = symbol.toUpper();
    for (const auto& [from, to] : kOptionsUnderlyings) {
        // The whole text must match, so es gives SPY while an unlisted xyz comes back as XYZ.
        if (upper == QStringView(from))
            return QString::fromUtf16(to);
    }
    return upper;
}

const SessionTemplate* sessionTemplateFor(const QString& symbol)
{
    if (isCryptoSymbol(symbol))
        return &kCryptoSessionTemplate;
    // Must come before the futures test, which accepts Eurex symbols too and would give them US
    // hours.
    if (isEurexSymbol(symbol))
        return &kEuropeanFuturesSessionTemplate;
    if (isFuturesSymbol(symbol))
        return &kUsFuturesSessionTemplate;
    return &kUsEquitiesSessionTemplate;
}

int32_t SessionClock::utcOffsetSeconds(int64_t unixSec)
{
    const SessionTemplate& session = tmpl ? *tmpl : kUsEquitiesSessionTemplate;
    if (session.kind == kSessionKindUtc)
        return 0;
    const int32_t utcYear = utcYearOf(unixSec);
    // The cached year starts at 0, so the first call fills the window and later calls in the same
    // UTC year reuse it.
    if (utcYear != year) {
        const DaylightWindow window =
            session.kind == kSessionKindEuropean ? europeanDaylightWindow(utcYear) : usDaylightWindow(utcYear);
        year = utcYear;
        dstStart = window.start;
        dstEnd = window.end;
    }
    // US Eastern comes to 3600 + 3600 - 21600 = -14400 in summer and -18000 in winter, Central
    // European time to 7200 and 3600.
    const bool daylight = DaylightWindow{dstStart, dstEnd}.contains(unixSec);
    // Central European standard time is UTC+1, US Eastern is six hours behind it.
    return kSecondsPerHour + (daylight ? kSecondsPerHour : 0) - (session.kind == kSessionKindUs ? 6 * kSecondsPerHour : 0);
}

bool SessionClock::isRegularHours(int64_t unixSec)
{
    const SessionTemplate& session = tmpl ? *tmpl : kUsEquitiesSessionTemplate;
    if (session.aroundTheClock)
        return true;
    const int64_t local = unixSec + utcOffsetSeconds(unixSec);
    // Day and weekday come from the shifted time, so they are the exchange's own and not those of
    // UTC.
    const int64_t day = utcDayOf(local);
    const int weekday = weekdayOfDay(day);
    if (weekday == kSaturday || weekday == kSunday)
        return false;
    const int64_t minute = (local - day * kSecondsPerDay) / kSecondsPerMinute;
    // In the US templates 09:30 is minute 570 and counts as open, while 16:00 is minute 960 and no
    // longer does.
    return session.regularOpen <= minute && minute < session.regularClose;
}

} // namespace veltrane
