// What kind of market a symbol is and when its regular session runs: the chart picks the
// session template that drives session studies, regular-hours shading and session
// statistics, and the options fund that stands in for a future or an index. Pure free
// functions over constant tables, safe on any thread.
#pragma once

#include "voice/AssistantTime.h"

#include <QString>

#include <cstdint>

namespace veltrane {

// Exchange time of a template.
inline constexpr int32_t kSessionKindUs = 0;
inline constexpr int32_t kSessionKindEuropean = 1;
inline constexpr int32_t kSessionKindUtc = 2;

struct SessionTemplate {
    int32_t kind;
    int32_t regularOpen;  // minute of the exchange day
    int32_t regularClose; // exclusive
    int32_t rollHour;     // UTC hour at which the trading day rolls over
    bool aroundTheClock;
};

// The four templates; `sessionTemplateFor` hands out their addresses, so callers may
// compare pointers.
inline constexpr SessionTemplate kCryptoSessionTemplate{kSessionKindUtc, 0, 1440, 0, true};
inline constexpr SessionTemplate kEuropeanFuturesSessionTemplate{kSessionKindEuropean, 540, 1050, 23, false};
inline constexpr SessionTemplate kUsFuturesSessionTemplate{kSessionKindUs, 570, 960, 22, false};
inline constexpr SessionTemplate kUsEquitiesSessionTemplate{kSessionKindUs, 570, 960, 0, false};

bool isFuturesSymbol(const QString& symbol);
// Empty, or a month code followed by one or two digits.
bool isContractSuffix(const QString& rest);
bool isUsEquityIndexFuture(const QString& symbol);
// The fund whose options chain stands in for a bare futures root or index, else the
// symbol upper-cased.
QString optionsUnderlyingFor(const QString& symbol);
// Never null.
const SessionTemplate* sessionTemplateFor(const QString& symbol);

// Exchange time of one template, caching one year's daylight-saving window. A caller
// keeps one for a run of calls; it is not shared between threads.
struct SessionClock {
    const SessionTemplate* tmpl = &kUsEquitiesSessionTemplate;
    int32_t year = 0;
    int64_t dstStart = 0;
    int64_t dstEnd = 0;

    int32_t utcOffsetSeconds(int64_t unixSec);
    bool isRegularHours(int64_t unixSec);
};

} // namespace veltrane
