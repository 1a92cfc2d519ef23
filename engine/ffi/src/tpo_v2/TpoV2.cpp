#include "veltrane/tpo_v2.h"

#include "Guard.h"
#include "Memory.h"
#include "ComputeInput.h"
#include "EngineArray.h"
#include "records/ChartJson.h"
#include "veltrane/core/PriceGrid.h"
#include "veltrane/core/tpo_v2/RowAggregation.h"
#include "veltrane/core/tpo_v2/SessionProfile.h"
#include "veltrane/core/tpo_v2/SessionWindow.h"
#include "veltrane/core/tpo_v2/algorithms/ValueArea.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <span>
#include <vector>

namespace veltrane::ffi {

namespace {

namespace tpo = core::tpo_v2;

constexpr std::string_view kTpoV2Prefix = "tpo_v2: ";
constexpr uint32_t kMaxSessions = 8;
constexpr int64_t kTpoPeriodSeconds = 1800;
constexpr int64_t kSecondsPerDay = 86400;

struct Series {
    std::vector<tpo::Candle> candles;
    std::vector<std::vector<tpo::CandleLevel>> levels;  // one list per candle
    std::vector<int64_t> times;
};

Series seriesOf(const std::vector<ChartJsonBar>& bars, double tickSize) {
    Series s;
    s.candles.reserve(bars.size());
    s.levels.reserve(bars.size());
    s.times.reserve(bars.size());
    for (const ChartJsonBar& bar : bars) {
        s.candles.push_back({bar.time, bar.open, bar.high, bar.low, bar.close, bar.volume, bar.buyVolume,
                             bar.sellVolume});
        s.times.push_back(bar.time);
        auto& levels = s.levels.emplace_back();
        levels.reserve(bar.levels.size());
        for (const ChartJsonLevel& level : bar.levels) {
            levels.push_back({core::priceToRow(level.price, tickSize), level.buyVolume, level.sellVolume,
                              level.tradeCount});
        }
    }
    return s;
}

tpo::SessionKind sessionKindOf(uint32_t mode) {
    switch (mode) {
    case VELTRANE_TPO_SESSION_LONDON: return {tpo::SessionKind::London};
    case VELTRANE_TPO_SESSION_UTC_DAY: return tpo::SessionKind::utcWindow(0, kSecondsPerDay);
    default: return {tpo::SessionKind::NewYorkRegular};
    }
}

// The most recent windows, oldest first. A series with no bar in session
// hours becomes one window holding every bar.
std::vector<tpo::SessionWindow> keptWindows(const Series& s, uint32_t mode, uint32_t numSessions) {
    std::vector<tpo::SessionWindow> windows = tpo::build_session_windows(s.times, sessionKindOf(mode));
    if (windows.empty()) return {{s.times.front() / kSecondsPerDay, 0, s.times.size(), tpo::kLabelRegular}};
    const std::size_t keep = std::min<std::size_t>({windows.size(), numSessions, kMaxSessions});
    windows.erase(windows.begin(), windows.end() - static_cast<std::ptrdiff_t>(keep));
    return windows;
}

uint32_t aggregationOf(const Series& s, std::span<const tpo::SessionWindow> windows, double tickSize,
                       float profileHeightPx, float minRowHeightPx) {
    double high = std::numeric_limits<double>::lowest();
    double low = std::numeric_limits<double>::max();
    for (const tpo::SessionWindow& w : windows) {
        for (std::size_t i = w.start; i < w.end; ++i) {
            // fmax/fmin pass NaN over.
            high = std::fmax(high, s.candles[i].high);
            low = std::fmin(low, s.candles[i].low);
        }
    }
    if (!std::isfinite(high) || !std::isfinite(low) || !(high > low)) return 1;
    return tpo::aggregation_factor(tickSize, std::max(high - low, tickSize), profileHeightPx, minRowHeightPx);
}

void mergeKeptLevels(Series& s, std::span<const tpo::SessionWindow> windows, uint32_t factor) {
    for (const tpo::SessionWindow& w : windows) {
        for (std::size_t i = w.start; i < w.end; ++i) s.levels[i] = tpo::merge_level_list(s.levels[i], factor);
    }
}

std::vector<tpo::SessionProfile> profilesOf(const Series& s, std::span<const tpo::SessionWindow> windows,
                                            double rowHeight) {
    std::vector<tpo::SessionProfile> profiles;
    profiles.reserve(windows.size());
    for (const tpo::SessionWindow& w : windows) {
        std::optional<tpo::SessionProfile> p;
        try {
            p = tpo::build_session_profile(s.candles, s.levels, w, rowHeight, kTpoPeriodSeconds);
        } catch (const tpo::TpoRowLimitError& e) {
            fail(kInvalidArgument, std::string(kTpoV2Prefix) + e.what());
        }
        if (p) profiles.push_back(std::move(*p));
    }
    if (profiles.empty()) {
        fail(kInvalidArgument,
             std::string(kTpoV2Prefix) + "no session window produced a valid SessionProfile (likely no footprint data)");
    }
    return profiles;
}

uint32_t toU32(std::size_t v) {
    return static_cast<uint32_t>(std::min<std::size_t>(v, std::numeric_limits<uint32_t>::max()));
}

double orNaN(const std::optional<double>& v) { return v.value_or(std::numeric_limits<double>::quiet_NaN()); }

TpoV2Session sessionRecord(const tpo::SessionProfile& p) {
    TpoV2Session out{};
    out.day = p.day;
    out.session_label = p.label;
    out.tick_size = p.tick_size;
    out.vpoc_index = toU32(p.vpoc_index);
    out.vah_index = toU32(p.vah_index);
    out.val_index = toU32(p.val_index);
    out.value_area_fraction = tpo::kValueAreaShare;
    out.vpoc = p.vpoc;
    out.vah = p.vah;
    out.val = p.val;
    out.tpoc = orNaN(p.tpoc);
    out.tpo_vah = orNaN(p.tpo_vah);
    out.tpo_val = orNaN(p.tpo_val);
    out.ib_high = orNaN(p.ib_high);
    out.ib_low = orNaN(p.ib_low);
    out.price_low = p.price_low;
    out.price_high = p.price_high;
    out.total_volume = p.total_volume;
    out.max_row_volume = p.max_row_volume;
    out.period_count = p.tpo ? p.tpo->period_count : 0;
    out.max_tpo_count = p.tpo ? p.tpo->max_count : 0;
    out.bar_period_count = p.bar_period_count;
    return out;
}

TpoV2VolumeRow* copyVolumeRows(const tpo::SessionProfile& p, TpoV2VolumeRow* out) {
    for (const tpo::VolumeRow& r : p.volume_rows) *out++ = {r.row, r.volume, r.buy, r.sell};
    return out;
}

TpoV2Row* copyTpoRows(const tpo::SessionProfile& p, TpoV2Row* out) {
    if (!p.tpo) return out;
    for (const tpo::TpoRow& r : p.tpo->rows) *out++ = {r.row, r.periods, 0, r.count, r.single_print};
    return out;
}

TpoV2Result* buildResult(std::string_view symbol, const std::vector<tpo::SessionProfile>& profiles,
                         double rowHeight, uint32_t factor) {
    std::size_t volumeRowCount = 0;
    std::size_t tpoRowCount = 0;
    for (const tpo::SessionProfile& p : profiles) {
        volumeRowCount += p.volume_rows.size();
        tpoRowCount += p.tpo ? p.tpo->rows.size() : 0;
    }
    EngineArray<TpoV2Session> sessions(profiles.size());
    EngineArray<TpoV2VolumeRow> volumeRows(volumeRowCount);
    EngineArray<TpoV2Row> tpoRows(tpoRowCount);
    EngineArray<char> symbolCopy = copyToEngine(symbol);
    auto* result = newRecord<TpoV2Result>();

    double low = std::numeric_limits<double>::quiet_NaN();
    double high = std::numeric_limits<double>::quiet_NaN();
    TpoV2VolumeRow* nextVolumeRow = volumeRows.data();
    TpoV2Row* nextTpoRow = tpoRows.data();
    for (std::size_t i = 0; i < profiles.size(); ++i) {
        const tpo::SessionProfile& p = profiles[i];
        TpoV2Session& session = sessions[i];
        session = sessionRecord(p);
        session.volume_rows = nextVolumeRow;
        session.volume_row_count = p.volume_rows.size();
        nextVolumeRow = copyVolumeRows(p, nextVolumeRow);
        session.tpo_row_count = p.tpo ? p.tpo->rows.size() : 0;
        session.tpo_rows = session.tpo_row_count ? nextTpoRow : nullptr;
        nextTpoRow = copyTpoRows(p, nextTpoRow);
        low = std::fmin(low, p.price_low);
        high = std::fmax(high, p.price_high);
    }

    result->tick_size = rowHeight;
    result->aggregation = factor;
    result->price_low = low;
    result->price_high = high;
    result->session_count = sessions.size();
    TpoV2Owned& owned = result->engine_private;
    owned.sessions_capacity = owned.sessions_length = sessions.size();
    owned.volume_rows_capacity = owned.volume_rows_length = volumeRows.size();
    owned.tpo_rows_capacity = owned.tpo_rows_length = tpoRows.size();
    owned.symbol_length = symbolCopy.size();
    result->sessions = owned.sessions_start = sessions.release();
    owned.volume_rows_start = volumeRows.release();
    owned.tpo_rows_start = tpoRows.release();
    result->symbol = owned.symbol_start = symbolCopy.release();
    return result;
}

TpoV2Result* compute(const char* symbolArg, const char* chartJson, double tickSize, uint32_t numSessions,
                     float profileHeightPx, float minRowHeightPx, uint32_t sessionMode) {
    requireTickSize(kTpoV2Prefix, tickSize);
    if (numSessions == 0) fail(kInvalidArgument, std::string(kTpoV2Prefix) + "num_sessions must be >= 1");
    const std::string_view symbol = requireText(kTpoV2Prefix, symbolArg, "symbol");
    const ChartJsonRoot root = readChartResponse(kTpoV2Prefix, chartJson);

    Series series = seriesOf(root.ohlc, tickSize);
    const std::vector<tpo::SessionWindow> windows = keptWindows(series, sessionMode, numSessions);
    const uint32_t factor = aggregationOf(series, windows, tickSize, profileHeightPx, minRowHeightPx);
    double rowHeight = tickSize;
    if (factor >= 2) {
        mergeKeptLevels(series, windows, factor);
        rowHeight = tickSize * factor;
    }
    const std::vector<tpo::SessionProfile> profiles = profilesOf(series, windows, rowHeight);
    return buildResult(symbol, profiles, rowHeight, factor);
}

}  // namespace

}  // namespace veltrane::ffi

using namespace veltrane;

extern "C" {

int32_t veltrane_tpo_v2_abi_version(void) { return VELTRANE_TPO_V2_LAYOUT_VERSION; }

TpoV2Result* veltrane_tpo_v2_compute(const char* symbol, const char* chart_json, double tick_size,
                                     uint32_t num_sessions, float profile_height_px, float min_row_height_px,
                                     uint32_t session_mode) {
    return ffi::guarded<TpoV2Result*>(nullptr, [&] {
        return ffi::compute(symbol, chart_json, tick_size, num_sessions, profile_height_px, min_row_height_px,
                            session_mode);
    }, ffi::kTpoV2Prefix);
}

void veltrane_tpo_v2_free(TpoV2Result* result) {
    if (!result) return;
    const TpoV2Owned& owned = result->engine_private;
    ffi::engineFree(owned.sessions_start);
    ffi::engineFree(owned.volume_rows_start);
    ffi::engineFree(owned.tpo_rows_start);
    ffi::engineFree(owned.symbol_start);
    ffi::destroyRecord(result);
}

}  // extern "C"
