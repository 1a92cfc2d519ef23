// The simple and exponential moving averages over the price, and the momentum
// oscillators RSI, MACD, Stochastic and MFI in panes of their own.
#pragma once

#include "studies/Study.h"

#include <string>
#include <vector>

namespace veltrane::studies {

// The exponential average of the closes with period p (2 or more): seeded at bar p - 1
// with the mean of the first p closes; all NaN with fewer than p bars.
std::vector<double> emaOfClose(const Bar* bars, uint64_t count, int64_t period);

// The one "period" input of RSI and MFI (and of ADX): 14, 2..100.
std::vector<InputSpec> periodInput14();

class SmaStudy final : public Study {
public:
    std::string typeId() const override { return "sma"; }
    std::string displayName() const override { return "SMA"; }
    bool ownPane() const override { return false; }
    std::vector<InputSpec> inputs() const override;
    void compute(const StudyContext& context, uint64_t reserved, StudyOutput& out) override;
};

class EmaStudy final : public Study {
public:
    std::string typeId() const override { return "ema"; }
    std::string displayName() const override { return "EMA"; }
    bool ownPane() const override { return false; }
    std::vector<InputSpec> inputs() const override;
    void compute(const StudyContext& context, uint64_t reserved, StudyOutput& out) override;
};

class RsiStudy final : public Study {
public:
    std::string typeId() const override { return "rsi"; }
    std::string displayName() const override { return "RSI"; }
    bool ownPane() const override { return true; }
    std::vector<InputSpec> inputs() const override { return periodInput14(); }
    void compute(const StudyContext& context, uint64_t reserved, StudyOutput& out) override;
};

class MacdStudy final : public Study {
public:
    std::string typeId() const override { return "macd"; }
    std::string displayName() const override { return "MACD"; }
    bool ownPane() const override { return true; }
    std::vector<InputSpec> inputs() const override;
    void compute(const StudyContext& context, uint64_t reserved, StudyOutput& out) override;
};

class StochasticStudy final : public Study {
public:
    std::string typeId() const override { return "stoch"; }
    std::string displayName() const override { return "Stochastic"; }
    bool ownPane() const override { return true; }
    std::vector<InputSpec> inputs() const override;
    void compute(const StudyContext& context, uint64_t reserved, StudyOutput& out) override;
};

class MfiStudy final : public Study {
public:
    std::string typeId() const override { return "mfi"; }
    std::string displayName() const override { return "MFI"; }
    bool ownPane() const override { return true; }
    std::vector<InputSpec> inputs() const override { return periodInput14(); }
    void compute(const StudyContext& context, uint64_t reserved, StudyOutput& out) override;
};

} // namespace veltrane::studies
