// Small pieces the built-in studies share: their input declarations, value lists and
// drawn lines, and the period clamp they all apply.
#pragma once

#include "studies/Study.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace veltrane::studies {

inline constexpr double kBuiltinNaN = std::numeric_limits<double>::quiet_NaN();

inline InputSpec builtinIntInput(const char* key, const char* label, int64_t value, double min, double max)
{
    return {.key = key, .label = label, .defaultValue = {.kind = InputKind::Int, .i = value}, .min = min, .max = max,
            .step = 1};
}

inline InputSpec builtinRealInput(const char* key, const char* label, double value, double min, double max, double step)
{
    return {.key = key, .label = label, .defaultValue = {.kind = InputKind::Real, .d = value}, .min = min, .max = max,
            .step = step};
}

inline InputSpec builtinBoolInput(const char* key, const char* label, bool value)
{
    return {.key = key, .label = label, .defaultValue = {.kind = InputKind::Bool, .b = value}, .step = 1};
}

// A stored period below `least` is taken as `least`; the label keeps the stored value.
inline int64_t builtinPeriod(const Study& study, const char* key, int64_t least)
{
    return std::max(study.inputValue(key).i, least);
}

// One value per bar, none of them set yet.
inline std::vector<double> builtinNaNs(uint64_t count)
{
    return std::vector<double>(size_t(count), kBuiltinNaN);
}

inline Subgraph builtinLine(const char* name, SubgraphStyle style, uint32_t color, float width,
                          std::vector<double> values)
{
    return {.name = name, .style = style, .color = color, .width = width, .values = std::move(values)};
}

inline StudyLevel builtinLevel(double price, uint32_t color, bool dashed, const char* label)
{
    return {.price = price, .color = color, .dashed = dashed ? 1u : 0u, .label = label};
}

} // namespace veltrane::studies
