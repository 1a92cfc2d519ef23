// Volatility around the price: Bollinger Bands, Keltner Channels, and the average true
// range in a pane of its own.
#pragma once

#include "studies/Study.h"

#include <string>
#include <vector>

namespace veltrane::studies {

// Wilder's average true range with period p: the first value at bar p (the mean of the
// true ranges of bars 1 .. p); all NaN when p is 0 or not below the bar count.
std::vector<double> wilderAtr(const Bar* bars, uint64_t count, int64_t period);

class BollingerStudy final : public Study {
public:
    std::string typeId() const override { return "bb"; }
    std::string displayName() const override { return "Bollinger Bands"; }
    bool ownPane() const override { return false; }
    std::vector<InputSpec> inputs() const override;
    void compute(const StudyContext& context, uint64_t reserved, StudyOutput& out) override;
};

class KeltnerStudy final : public Study {
public:
    std::string typeId() const override { return "keltner"; }
    std::string displayName() const override { return "Keltner Channels"; }
    bool ownPane() const override { return false; }
    std::vector<InputSpec> inputs() const override;
    void compute(const StudyContext& context, uint64_t reserved, StudyOutput& out) override;
};

class AtrStudy final : public Study {
public:
    std::string typeId() const override { return "atr"; }
    std::string displayName() const override { return "ATR"; }
    bool ownPane() const override { return true; }
    std::vector<InputSpec> inputs() const override;
    void compute(const StudyContext& context, uint64_t reserved, StudyOutput& out) override;
};

} // namespace veltrane::studies
