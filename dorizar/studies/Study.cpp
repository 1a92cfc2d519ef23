/*
 * Resolves input values and reads prices for every study, so a formula only has to ask. A value
 * stored in `values` wins over the default that inputs() declares, and label() goes through the
 * same lookup, so it shows the value in use.
 */
#include "studies/Study.h"

namespace veltrane::studies {

std::string Study::label() const
{
    const std::string name = displayName();
    for (const InputSpec& spec : inputs()) {
        if (spec.defaultValue.kind == InputKind::Int)
            return name + "(" + std::to_string(inputValue(spec.key).i) + ")";
    }
    return name;
}

// Tries the stored value, then the declared default; an unknown key gives a default InputValue, an
// Int of 0. A stored value comes back with the kind it was stored with.
InputValue Study::inputValue(const std::string& key) const
{
    if (const auto stored = values.find(key); stored != values.end())
        return stored->second;
    for (const InputSpec& spec : inputs()) {
        if (spec.key == key)
            return spec.defaultValue;
    }
    return {};
}

void Study::fillDefaults()
{
    // try_emplace leaves keys already present alone, so the user's settings survive a second call;
    // `dirty` is set even when nothing was added.
    for (const InputSpec& spec : inputs())
        values.try_emplace(spec.key, spec.defaultValue);
    dirty = true;
}

double barValue(const Bar& bar, PriceSource source)
{
    switch (source) {
    case PriceSource::Close:
        return bar.close;
    case PriceSource::Open:
        return bar.open;
    case PriceSource::High:
        return bar.high;
    case PriceSource::Low:
        return bar.low;
    case PriceSource::HL2:
        return (bar.high + bar.low) * 0.5;
    case PriceSource::HLC3:
        return (bar.high + bar.low + bar.close) / 3;
    case PriceSource::OHLC4:
        return (bar.open + bar.high + bar.low + bar.close) * 0.25;
    case PriceSource::Volume:
        return bar.volume;
    case PriceSource::BuyVol:
        return bar.buyVolume;
    case PriceSource::SellVol:
        return bar.sellVolume;
    case PriceSource::Delta:
        return bar.buyVolume - bar.sellVolume;
    }
    // A byte from outside the table (a stored value, a plug-in) reads the close.
    return bar.close;
}

InputSpec makeSourceInput()
{
    InputSpec spec;
    spec.key = "source";
    spec.label = "Source";
    spec.defaultValue.kind = InputKind::Source;
    spec.defaultValue.source = PriceSource::Close;
    spec.step = 1;
    // The bar prices, Close to OHLC4; the volume sources are left out.
    spec.choices.assign(kPriceSourceNames.begin(), kPriceSourceNames.begin() + 7);
    return spec;
}

} // namespace veltrane::studies
