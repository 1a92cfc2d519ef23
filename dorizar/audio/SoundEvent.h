// The terminal's sound vocabulary: 50 events in 13 mixer categories, both constant.
#pragma once

#include <cstdint>
#include <string_view>

namespace veltrane {

// An index into the event table; callers raise one through SoundEngine::play.
enum class SoundEvent : int32_t {
    alert = 0,
    alert_critical = 1,
    price_cross = 2,
    order_submit = 3,
    order_fill = 4,
    order_reject = 5,
    connect = 6,
    disconnect = 7,
    flatten = 8,
    error = 9,
    session_open = 10,
    ui_click = 11,
    ui_tab = 12,
    ui_dock_open = 13,
    ui_dock_close = 14,
    ui_panel_float = 15,
    ui_menu = 16,
    order_working = 17,
    order_partial = 18,
    order_cancel = 19,
    order_stop_hit = 20,
    order_target_hit = 21,
    alert_info = 22,
    reconnect = 23,
    session_pre_open = 24,
    session_cash_open = 25,
    session_lunch = 26,
    session_last_hour = 27,
    session_close = 28,
    session_settle = 29,
    preset_applied = 30,
    wall_layout = 31,
    drill_start = 32,
    drill_complete = 33,
    voice_listen_on = 34,
    voice_listen_off = 35,
    boot_stage1 = 36,
    boot_stage2 = 37,
    boot_stage3 = 38,
    boot_stage4 = 39,
    dom_wall_build = 40,
    dom_size_leaves = 41,
    dom_absorption = 42,
    dom_sweep = 43,
    dom_large_print = 44,
    dom_imbalance = 45,
    dom_level_touched = 46,
    regime_flip = 47,
    trade_milestone = 48,
    comms_incoming = 49,
};

inline constexpr int kSoundEventCount = 50;
inline constexpr int kSoundCategoryCount = 13;

struct SoundEventRow {
    const char* key;
    const char* label;  // UTF-8
    const char* category;
    double toneHz1;
    double toneHz2;  // 0: a steady tone at toneHz1
    int32_t toneMs;  // 0: no built-in tone
    int32_t minIntervalMs;
    const char* paletteFile;  // relative to "audio" beside the program; "" when none
    bool wired;
};

struct SoundCategoryRow {
    const char* key;
    const char* label;
};

// The rows, in index order; nullptr for an index outside 0..49 (negative included).
const SoundEventRow* soundEventRow(int index);
const SoundCategoryRow& soundCategoryRow(int index);  // index 0..12

const char* soundEventKey(int index);       // "unknown" out of range
const char* soundEventLabel(int index);     // "unknown" out of range
const char* soundEventCategory(int index);  // "ui" out of range
bool soundEventHasTone(int index);
bool isWiredSoundEvent(int index);  // true out of range: only the six hidden ones are false
// Position 0..12 of the category with exactly this key; -1 when none.
int categoryIndex(std::string_view key);

constexpr int soundEventIndex(SoundEvent event) { return static_cast<int>(event); }

} // namespace veltrane
