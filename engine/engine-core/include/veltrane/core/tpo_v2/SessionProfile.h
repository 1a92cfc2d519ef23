// Everything the profile display needs of one session: volume profile with its
// point of control and value area, the TPO profile and the initial balance.
#pragma once

#include "veltrane/core/tpo_v2/Candle.h"
#include "veltrane/core/tpo_v2/SessionWindow.h"
#include "veltrane/core/tpo_v2/TpoProfile.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace veltrane::core::tpo_v2 {

struct VolumeRow {
    int64_t row = 0;
    uint64_t volume = 0;  // buy + sell, plus 1 per level that traded without volume
    uint64_t sell = 0;
    uint64_t buy = 0;
    uint32_t levels = 0;  // level entries folded in
};

struct SessionProfile {
    std::vector<VolumeRow> volume_rows;  // ascending by row, never empty
    std::size_t vpoc_index = 0;
    std::size_t vah_index = 0;
    std::size_t val_index = 0;
    double vpoc = 0.0;  // middle of the VPOC row
    double vah = 0.0;   // top of the value area's highest row
    double val = 0.0;   // bottom of its lowest row
    double price_low = 0.0;
    double price_high = 0.0;
    uint64_t total_volume = 0;
    uint64_t max_row_volume = 0;

    // Present together, when the window's candles give a TPO profile.
    std::optional<TpoProfile> tpo;
    std::optional<double> tpoc;
    std::optional<double> tpo_vah;
    std::optional<double> tpo_val;

    // Highest high and lowest low of the first hour; absent when all were NaN.
    std::optional<double> ib_high;
    std::optional<double> ib_low;

    uint32_t bar_period_count = 0;  // distinct 30-minute periods holding bars
    int64_t day = 0;
    uint8_t label = kLabelRegular;
    double tick_size = 0.0;
};

// `levels` holds one list per candle. None when the window's levels add up to no volume.
std::optional<SessionProfile> build_session_profile(std::span<const Candle> candles,
                                                    std::span<const std::vector<CandleLevel>> levels,
                                                    const SessionWindow& window, double tick_size, int64_t period_s);

}  // namespace veltrane::core::tpo_v2
