// Studies that cut the bars into trading days at a daily roll hour (UTC): the reference
// levels of the day, kept as members the chart draws, and a VWAP that restarts every day
// with its deviation bands.
#pragma once

#include "studies/Study.h"

#include <cstdint>
#include <string>
#include <vector>

namespace veltrane::studies {

// "boundary" clamped to -1..23; -1 means the context's session hour.
int32_t boundaryInput(const Study& study);
// The roll hour a compute uses: the study's boundary when set, else the context's hour.
int32_t effectiveRollHour(const Study& study, const StudyContext& context);
// The UTC offset of US Eastern time at `utcSeconds`: -14400 in daylight time, else -18000.
int64_t easternOffsetSeconds(int64_t utcSeconds);
// A bar time in seconds (times above 1e12 are milliseconds).
int64_t sessionBarSeconds(int64_t time);
// The trading-day index of a time in seconds for a roll hour.
int64_t tradingDayIndex(int64_t seconds, int32_t rollHour);
// The regular intraday step of the last bars in seconds, 0 when there is none.
int64_t intradayBarStep(const StudyContext& context);

class SessionLevelsStudy final : public Study {
public:
    std::string typeId() const override { return "sessions"; }
    std::string displayName() const override { return "Session Levels"; }
    bool ownPane() const override { return false; }
    bool hasMembers() const override { return true; }
    bool membersReady() const override;
    std::vector<InputSpec> inputs() const override;
    void compute(const StudyContext& context, uint64_t reserved, StudyOutput& out) override;
    std::string label() const override;

    double priorHigh = 0;
    double priorLow = 0;
    double priorClose = 0;
    bool priorValid = false;
    double todayOpen = 0;
    bool todayOpenValid = false;
    double londonHigh = 0;
    double londonLow = 0;
    double londonOpen = 0;
    bool londonValid = false;
    double asianHigh = 0;
    double asianLow = 0;
    bool asianValid = false;
    double midnightOpen = 0;
    bool midnightValid = false;
    double overnightHigh = 0;
    double overnightLow = 0;
    bool overnightValid = false;
    double ibHigh = 0;
    double ibLow = 0;
    bool ibValid = false;
};

class VwapBandsStudy final : public Study {
public:
    std::string typeId() const override { return "vwapbands"; }
    std::string displayName() const override { return "Session VWAP Bands"; }
    bool ownPane() const override { return false; }
    std::vector<InputSpec> inputs() const override;
    void compute(const StudyContext& context, uint64_t reserved, StudyOutput& out) override;
    std::string label() const override;
};

} // namespace veltrane::studies
