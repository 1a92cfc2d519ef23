/*
 * Computes intraday reference levels and a VWAP with deviation bands that restarts each trading
 * day. Bar times are brought to UTC seconds and grouped into trading days by a roll hour, while
 * the named sessions follow Eastern clock times through a US daylight-saving calculation made
 * here. The levels study leaves its results in its own members, each group behind a valid flag;
 * the VWAP study fills the output's subgraphs. Bars must be in ascending time order, since the
 * level scans stop at the first bar beyond their window.
 */
#include "studies/SessionStudies.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace veltrane::studies {

namespace {

constexpr int64_t kSessionDay = 86400;
constexpr int64_t kSessionHour = 3600;
// Larger times are taken as milliseconds. As seconds this value lies tens of thousands of years
// ahead; as milliseconds it falls in September 2001.
constexpr int64_t kSessionMsThreshold = 1'000'000'000'000;
constexpr int64_t kSessionDaylightOffset = -14400;
constexpr int64_t kSessionStandardOffset = -18000;
constexpr size_t kSessionStepPairs = 64;
// A bar step must divide half an hour, so that bars aligned to the clock have an edge at 09:30.
// Steps of 300 or 900 pass, 3600 does not.
constexpr int64_t kSessionStepDivides = 1800;
// Eastern clock times as seconds after Eastern midnight.
constexpr int64_t kSessionLondonStart = 10800; // 03:00
constexpr int64_t kSessionCashOpen = 34200; // 09:30
constexpr int64_t kSessionAsianStart = -21600; // 18:00 the evening before
constexpr int64_t kSessionInitialBalance = 3600;
constexpr int64_t kSessionMidnightWindow = 1800;

constexpr uint32_t kVwapColour = 0xFFFF6B35;
constexpr uint32_t kVwapBandColour = 0x60FF6B35;
constexpr uint32_t kVwapOuterColour = 0x38FF6B35;

InputSpec sessionBoundarySpec()
{
    return {.key = "boundary",
            .label = "Day Boundary (UTC hr, -1 = auto)",
            .defaultValue = {.kind = InputKind::Int, .i = -1},
            .min = -1,
            .max = 23,
            .step = 1};
}

InputSpec sessionSwitchSpec(const char* key, const char* label)
{
    return {.key = key, .label = label, .defaultValue = {.kind = InputKind::Bool, .b = true}, .step = 1};
}

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t sessionDaysFromCivil(int64_t year, int64_t month, int64_t day)
{
    // Years are counted from March, which puts the leap day at the end of the year; January and
    // February therefore belong to the year before. The 719468 makes 1970-01-01 come out as day 0,
    // and 146097 is the number of days in 400 years.
    year -= month <= 2 ? 1 : 0;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yoe = year - era * 400;
    const int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// The reverse of sessionDaysFromCivil, reduced to the year. Inside, the year starts in March, so
// January and February get one added at the end.
int64_t sessionYearOfDay(int64_t days)
{
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t doe = days - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t month = mp < 10 ? mp + 3 : mp - 9;
    return yoe + era * 400 + (month <= 2 ? 1 : 0);
}

// Rounds toward minus infinity, where plain division rounds toward zero: -1 / 86400 gives -1 here,
// so a second before 1970 falls on the day before.
int64_t sessionFloorDiv(int64_t a, int64_t b)
{
    const int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// The day of the `nth` Sunday of a month (1-based).
int64_t sessionNthSunday(int64_t year, int64_t month, int nth)
{
    const int64_t first = sessionDaysFromCivil(year, month, 1);
    // 1970-01-01 was a Thursday: weekday 0 = Sunday.
    const int64_t weekday = ((first + 4) % 7 + 7) % 7;
    // Steps to the first Sunday, by 0 days if the month starts on one, then adds whole weeks.
    // March 2024 began on a Friday (5): 2 days lead to the 3rd, and the second Sunday is the 10th.
    return first + (7 - weekday) % 7 + 7 * (nth - 1);
}

struct SessionRange {
    // The infinities start inverted, so a range that met no finite high or no finite low fails the
    // test in usable().
    double high = -std::numeric_limits<double>::infinity();
    double low = std::numeric_limits<double>::infinity();
    bool seen = false;

    void widen(const Bar& bar)
    {
        seen = true;
        // An unreadable price widens nothing.
        if (std::isfinite(bar.high))
            high = std::max(high, bar.high);
        if (std::isfinite(bar.low))
            low = std::min(low, bar.low);
    }
    bool usable() const { return seen && high >= low; }
};

// Eastern midnight (UTC) of an Eastern date; `shift` moves the instant the offset is read at.
int64_t sessionEasternMidnight(int64_t date, int64_t lastOffset, int64_t shift)
{
    // lastOffset only locates the instant roughly; the offset actually applied is looked up again
    // there. Offsets are negative, so subtracting one puts Eastern midnight at 04:00 UTC in
    // daylight time and 05:00 in standard time.
    const int64_t instant = date * kSessionDay - lastOffset + shift;
    return date * kSessionDay - easternOffsetSeconds(instant);
}

struct SessionWindowResult {
    SessionRange range;
    double open = 0;
};

// Bars in [start, end), scanned from the last one back.
SessionWindowResult sessionScanWindow(const StudyContext& context, int64_t start, int64_t end)
{
    SessionWindowResult result;
    // Going backwards keeps the cost to the recent bars. Bars past the end are skipped, and the
    // first one before the start ends the scan.
    for (uint64_t k = barCount(context); k-- > 0;) {
        const Bar& bar = context.bars[k];
        const int64_t t = sessionBarSeconds(bar.time);
        if (t >= end)
            continue;
        if (t < start)
            break;
        result.range.widen(bar);
        // Overwritten by each earlier bar, so it ends up as the open of the window's first bar.
        result.open = bar.open;
    }
    return result;
}

void sessionFindOvernightAndIb(SessionLevelsStudy& s, const StudyContext& context, uint64_t first, int64_t day,
                               int32_t roll)
{
    // Turns the day index back into the UTC second at which that trading day begins, the reverse
    // of tradingDayIndex.
    const int64_t start = kSessionHour * (day * 24 + roll);
    // This is Eastern clock time counted in seconds, not a UTC instant; the offset is taken out in
    // the next step.
    const int64_t midnight = sessionFloorDiv(start + easternOffsetSeconds(start), kSessionDay) * kSessionDay;
    // The offset is read at 52200 s (14:30), well after the early-morning clock change, so it is
    // the one in force at the cash open.
    int64_t open = midnight - easternOffsetSeconds(midnight + 52200) + kSessionCashOpen;
    // The day may begin after that date's open, and then the next date's open is used: 120600 is
    // 09:30 plus one day. With roll 22 in July the day starts at 18:00 Eastern, so the 09:30 that
    // belongs to it is tomorrow's.
    if (open <= start)
        open = midnight - easternOffsetSeconds(midnight + 138600) + 120600;
    SessionRange overnight;
    SessionRange ib;
    for (uint64_t k = first; k < barCount(context); ++k) {
        const Bar& bar = context.bars[k];
        const int64_t t = sessionBarSeconds(bar.time);
        if (t < open)
            overnight.widen(bar);
        else if (t >= open + kSessionInitialBalance)
            break;
        else
            ib.widen(bar);
    }
    // A bar from an earlier day must exist; otherwise the loaded data may begin in the middle of
    // the night and the range would be partial.
    if (overnight.usable() && first > 0) {
        s.overnightHigh = overnight.high;
        s.overnightLow = overnight.low;
        s.overnightValid = true;
    }
    // Requires the day's first bar to be no later than the open, so data that starts at 10:00 does
    // not yield a shortened initial balance.
    if (ib.usable() && sessionBarSeconds(context.bars[first].time) <= open) {
        s.ibHigh = ib.high;
        s.ibLow = ib.low;
        s.ibValid = true;
    }
}

} // namespace

int32_t boundaryInput(const Study& study)
{
    // A stored value outside the input's range is pulled back into it; -1 survives as the mark for
    // automatic.
    return int32_t(std::clamp<int64_t>(study.inputValue("boundary").i, -1, 23));
}

int32_t effectiveRollHour(const Study& study, const StudyContext& context)
{
    const int32_t boundary = boundaryInput(study);
    return boundary >= 0 ? boundary : std::clamp(context.sessionHour, 0, 23);
}

int64_t easternOffsetSeconds(int64_t utcSeconds)
{
    // The UTC year is enough: around New Year the Eastern year may differ, but both sides are
    // standard time.
    const int64_t year = sessionYearOfDay(sessionFloorDiv(utcSeconds, kSessionDay));
    // 02:00 Eastern is 07:00 UTC when daylight time starts in March and 06:00 UTC when it ends in
    // November. The same rule is applied to all years.
    const int64_t daylightStart = sessionNthSunday(year, 3, 2) * kSessionDay + 7 * kSessionHour;
    const int64_t daylightEnd = sessionNthSunday(year, 11, 1) * kSessionDay + 6 * kSessionHour;
    return (utcSeconds >= daylightStart && utcSeconds < daylightEnd) ? kSessionDaylightOffset
                                                                      : kSessionStandardOffset;
}

int64_t sessionBarSeconds(int64_t time)
{
    return time > kSessionMsThreshold ? time / 1000 : time;
}

int64_t tradingDayIndex(int64_t seconds, int32_t rollHour)
{
    // Shifting by the roll hour makes the day change there: with roll 22, 21:00 UTC on day 100
    // gives 99 and 23:00 gives 100.
    return (seconds - kSessionHour * rollHour) / kSessionDay;
}

// Returns the usual gap between recent bars in seconds, or 0 when there are fewer than three bars
// or no regular step that fits the half hour.
int64_t intradayBarStep(const StudyContext& context)
{
    const uint64_t n = barCount(context);
    if (n < 3)
        return 0;
    const size_t pairs = std::min<size_t>(n - 1, kSessionStepPairs);
    int64_t smallest = 0;
    size_t positive = 0;
    for (size_t p = 0; p < pairs; ++p) {
        const int64_t d
            = sessionBarSeconds(context.bars[n - 1 - p].time) - sessionBarSeconds(context.bars[n - 2 - p].time);
        // Repeated or backward times are left out of both the smallest gap and the count it is
        // measured against.
        if (d <= 0)
            continue;
        ++positive;
        if (smallest == 0 || d < smallest)
            smallest = d;
    }
    // The first test also covers the case of no positive gap, and keeps the remainder from
    // dividing by zero.
    if (smallest < 1 || kSessionStepDivides % smallest != 0)
        return 0;
    size_t atSmallest = 0;
    for (size_t p = 0; p < pairs; ++p) {
        const int64_t d
            = sessionBarSeconds(context.bars[n - 1 - p].time) - sessionBarSeconds(context.bars[n - 2 - p].time);
        if (d == smallest)
            ++atSmallest;
    }
    // At least 60 percent of the positive gaps must equal the smallest, in whole numbers: of 60
    // gaps, 36 are enough. Session breaks may thus widen some gaps, while irregular bars give 0.
    return atSmallest * 10 >= positive * 6 ? smallest : 0;
}

// -- session levels --

bool SessionLevelsStudy::membersReady() const
{
    return priorValid || todayOpenValid || londonValid || asianValid || midnightValid || overnightValid || ibValid;
}

std::vector<InputSpec> SessionLevelsStudy::inputs() const
{
    return {sessionBoundarySpec(),
            sessionSwitchSpec("priorday", "Prior Day H/L/C + Open"),
            sessionSwitchSpec("london", "London Session (03:00-09:30 ET)"),
            sessionSwitchSpec("asian", "Asian Session (18:00-03:00 ET)"),
            sessionSwitchSpec("midnight", "Midnight Open (00:00 ET)"),
            sessionSwitchSpec("overnight", "Overnight H/L (session start-09:30 ET)"),
            sessionSwitchSpec("ib", "Initial Balance H/L (09:30-10:30 ET)")};
}

void SessionLevelsStudy::compute(const StudyContext& context, uint64_t, StudyOutput& out)
{
    out.clear();
    out.ownPane = false;
    // Cleared before the early return, so levels from a previous run can't pass for current ones.
    // The values themselves are not reset and mean nothing without their flag.
    priorValid = todayOpenValid = londonValid = asianValid = midnightValid = overnightValid = ibValid = false;
    const uint64_t n = barCount(context);
    if (n == 0)
        return;
    const Bar* bars = context.bars;
    const int32_t roll = effectiveRollHour(*this, context);
    const auto dayOf = [&](uint64_t k) { return tradingDayIndex(sessionBarSeconds(bars[k].time), roll); };

    const int64_t today = dayOf(n - 1);
    uint64_t first = n - 1;
    while (first > 0 && dayOf(first - 1) == today)
        --first;
    todayOpen = bars[first].open;
    todayOpenValid = true;

    if (first > 0) {
        priorClose = bars[first - 1].close;
        // Taken from the bar just before today rather than as today minus one, so weekends and
        // holidays are passed over: Monday's prior day can be Friday.
        const int64_t priorDay = dayOf(first - 1);
        SessionRange prior;
        for (uint64_t k = first; k-- > 0 && dayOf(k) == priorDay;)
            prior.widen(bars[k]);
        if (prior.usable()) {
            priorHigh = prior.high;
            priorLow = prior.low;
            priorValid = true;
        }
    }

    // Without a regular step the bars may straddle 09:30, and the overnight range could not be
    // told from the initial balance.
    if (intradayBarStep(context) != 0)
        sessionFindOvernightAndIb(*this, context, first, today, roll);

    const int64_t last = sessionBarSeconds(bars[n - 1].time);
    const int64_t lastOffset = easternOffsetSeconds(last);
    const int64_t lastDate = sessionFloorDiv(last + lastOffset, kSessionDay);
    // Tries the last bar's Eastern date, then the one before. At 02:00 Eastern today's London
    // window has not begun, so yesterday's is shown.
    for (int64_t date = lastDate; date >= lastDate - 1 && !londonValid; --date) {
        const int64_t midnight = sessionEasternMidnight(date, lastOffset, 0);
        const int64_t start = midnight + kSessionLondonStart;
        if (last < start)
            continue;
        const SessionWindowResult found
            = sessionScanWindow(context, start, std::min(midnight + kSessionCashOpen, last + 1));
        if (found.range.usable()) {
            londonHigh = found.range.high;
            londonLow = found.range.low;
            londonOpen = found.open;
            londonValid = true;
        }
    }
    // The same two attempts, for a window that opens at 18:00 the evening before the date and
    // closes at 03:00 on it.
    for (int64_t date = lastDate; date >= lastDate - 1 && !asianValid; --date) {
        const int64_t start = sessionEasternMidnight(date, lastOffset, -kSessionDay) + kSessionAsianStart;
        if (last < start)
            continue;
        const int64_t midnight = sessionEasternMidnight(date, lastOffset, 0);
        const SessionWindowResult found
            = sessionScanWindow(context, start, std::min(midnight + kSessionLondonStart, last + 1));
        if (found.range.usable()) {
            asianHigh = found.range.high;
            asianLow = found.range.low;
            asianValid = true;
        }
    }

    const int64_t midnight = sessionEasternMidnight(lastDate, lastOffset, 0);
    for (uint64_t k = 0; k < n; ++k) {
        const int64_t t = sessionBarSeconds(bars[k].time);
        if (t < midnight)
            continue;
        // Only the first bar at or after midnight is considered, and it must start within 30
        // minutes: 00:15 counts, 00:30 does not, and the loop ends either way.
        if (t - midnight < kSessionMidnightWindow) {
            midnightOpen = bars[k].open;
            midnightValid = true;
        }
        break;
    }
}

std::string SessionLevelsStudy::label() const
{
    const int32_t boundary = boundaryInput(*this);
    // Both automatic (-1) and hour 0 give the plain name; hour 7 adds "(roll 07Z)".
    if (boundary <= 0)
        return "Session Lvls";
    char text[32];
    std::snprintf(text, sizeof text, "Session Lvls (roll %02dZ)", boundary);
    return text;
}

// -- session VWAP bands --

std::vector<InputSpec> VwapBandsStudy::inputs() const
{
    return {sessionBoundarySpec()};
}

void VwapBandsStudy::compute(const StudyContext& context, uint64_t, StudyOutput& out)
{
    out.clear();
    out.ownPane = false;
    const uint64_t n = barCount(context);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Filled with NaN up front, so a skipped bar keeps its slot without a value and the vectors
    // stay aligned with the bars.
    std::vector<double> vwap(n, nan), upper1(n, nan), lower1(n, nan), upper2(n, nan), lower2(n, nan);
    const int32_t roll = effectiveRollHour(*this, context);
    double sumW = 0, sumWp = 0, sumWpp = 0;
    int64_t previousDay = 0;
    for (uint64_t k = 0; k < n; ++k) {
        const Bar& bar = context.bars[k];
        const int64_t day = tradingDayIndex(sessionBarSeconds(bar.time), roll);
        // The test for the first bar is needed because 0 is itself a possible day index.
        if (k == 0 || day != previousDay)
            sumW = sumWp = sumWpp = 0;
        previousDay = day;
        const double p = (bar.high + bar.low + bar.close) / 3;
        // An unreadable bar gets no value and leaves the day's sums alone.
        if (!std::isfinite(p))
            continue;
        // A missing or unreadable volume weighs like one contract.
        const double w = (std::isfinite(bar.volume) && bar.volume > 0) ? bar.volume : 1.0;
        sumW += w;
        sumWp += w * p;
        sumWpp += w * p * p;
        if (sumW <= 0)
            continue;
        const double v = sumWp / sumW;
        // Weighted mean of the squares minus the square of the mean; rounding can push it just
        // below zero, where the square root would be NaN. Prices 100 (weight 1) and 104 (weight 3)
        // give v = 103 and 10612 - 10609 = 3, so sigma is about 1.73.
        const double variance = std::max(sumWpp / sumW - v * v, 0.0);
        const double sigma = std::sqrt(variance);
        vwap[k] = v;
        upper1[k] = v + sigma;
        lower1[k] = v - sigma;
        upper2[k] = v + 2 * sigma;
        lower2[k] = v - 2 * sigma;
    }
    // The one-sigma edges share one band through values and values2; the two-sigma edges are
    // separate lines. The vectors are moved out and can't be used after this.
    out.subgraphs = {
        {.name = "VWAP", .style = SubgraphStyle::Line, .color = kVwapColour, .width = 1.6f, .values = std::move(vwap)},
        {.name = "+/-1s",
         .style = SubgraphStyle::Band,
         .color = kVwapBandColour,
         .width = 1.0f,
         .values = std::move(upper1),
         .values2 = std::move(lower1)},
        {.name = "+2s", .style = SubgraphStyle::Line, .color = kVwapOuterColour, .width = 1.0f, .values = std::move(upper2)},
        {.name = "-2s", .style = SubgraphStyle::Line, .color = kVwapOuterColour, .width = 1.0f, .values = std::move(lower2)},
    };
}

std::string VwapBandsStudy::label() const
{
    const int32_t boundary = boundaryInput(*this);
    if (boundary <= 0)
        return "VWAP Bands";
    char text[32];
    std::snprintf(text, sizeof text, "VWAP Bands (roll %02dZ)", boundary);
    return text;
}

} // namespace veltrane::studies
