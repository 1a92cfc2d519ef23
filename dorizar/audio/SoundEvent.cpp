/*
 * Holds the constant tables of sound events and mixer categories and answers lookups by index or
 * by category key. The event helpers go through soundEventRow, which does the range check, and
 * each adds its own answer for an index outside the table. Events name their category by text, and
 * categoryIndex turns that text into the position used for the mixer groups. Nothing here changes
 * at run time, so the functions can be called from several threads at once.
 */
#include "audio/SoundEvent.h"

#include <array>

namespace veltrane {
namespace {

// Rows stand in the order of the SoundEvent values, which are used as indexes: order_fill is 4 and
// must stay the fifth row. Keep the row count equal to kSoundEventCount, because a missing row
// still compiles and leaves null pointers that cueCandidates would read. A key is also a file
// name: order_fill is looked for as order_fill.wav in the sound folder and the packs, so renaming
// a key cuts off existing files. boot_stage1 and comms_incoming have neither tone nor palette file
// and sound only when another source supplies one.
constexpr std::array<SoundEventRow, kSoundEventCount> kSoundEventRows{{
    {"alert", "Alert triggered", "alert", 880, 1320, 280, 250, "sfx/veltrane-psycho.wav", true},
    {"alert_critical", "Critical / stop-out", "alert", 660, 440, 450, 250, "sfx/veltrane-psycho2.wav", true},
    {"price_cross", "Price cross", "alert", 1000, 0, 90, 250, "", true},
    {"order_submit", "Order submitted", "order", 1200, 0, 60, 250, "", true},
    {"order_fill", "Order filled", "order", 880, 1100, 140, 250, "sfx/trade-fill-anime.wav", true},
    {"order_reject", "Order rejected", "order", 300, 220, 220, 250, "sfx/pro-order-rejected.wav", true},
    {"connect", "Feed connected", "feed", 520, 780, 180, 400, "sfx/pro-conn-up.wav", true},
    {"disconnect", "Feed disconnected", "feed", 780, 520, 180, 400, "sfx/pro-conn-down.wav", true},
    {"flatten", "Flatten / kill", "order", 392, 262, 300, 500, "sfx/trade-flatten-anime.wav", true},
    {"error", "Error", "alert", 220, 180, 200, 250, "sfx/pro-error.wav", true},
    {"session_open", "Session bell", "session", 1046, 1318, 400, 1000, "sfx/pro-session-open.wav", true},
    {"ui_click", "UI click (buttons)", "ui", 1500, 0, 18, 80, "sfx/pro-ui-click.wav", true},
    {"ui_tab", "Tab switch", "ui", 1450, 0, 16, 80, "sfx/pro-ui-tab.wav", true},
    {"ui_dock_open", "Panel docked", "ui", 0, 0, 0, 600, "sfx/pro-dock-open.wav", true},
    {"ui_dock_close", "Panel closed", "ui", 0, 0, 0, 600, "sfx/pro-dock-close.wav", true},
    {"ui_panel_float", "Panel floated", "ui", 0, 0, 0, 600, "sfx/pro-panel-float.wav", true},
    {"ui_menu", "Menu opened", "ui", 1500, 0, 18, 150, "sfx/ui-menu.wav", true},
    {"order_working", "Order working (ack)", "order", 0, 0, 0, 300, "sfx/pro-order-working.wav", true},
    {"order_partial", "Partial fill", "order", 0, 0, 0, 250, "sfx/trade-partial-anime.wav", true},
    {"order_cancel", "Order canceled", "order", 950, 700, 90, 250, "sfx/trade-cancel-anime.wav", true},
    {"order_stop_hit", "Stop hit", "order", 660, 440, 450, 400, "sfx/trade-stop-anime.wav", true},
    {"order_target_hit", "Target hit", "order", 880, 1320, 200, 400, "sfx/trade-target-chime.wav", true},
    {"alert_info", "Info notice", "alert", 0, 0, 0, 400, "sfx/veltrane-psycho3.wav", true},
    {"reconnect", "Feed reconnected", "feed", 520, 1040, 220, 400, "sfx/pro-reconnect.wav", true},
    {"session_pre_open", "Pre-market open (04:00)", "session", 0, 0, 0, 2000, "sfx/session-pre-open.wav", true},
    {"session_cash_open", "Cash open (09:30)", "session", 0, 0, 0, 2000, "sfx/session-cash-open.wav", true},
    {"session_lunch", "Lunch (12:00)", "session", 0, 0, 0, 2000, "sfx/session-lunch.wav", true},
    {"session_last_hour", "Last hour (15:00)", "session", 0, 0, 0, 2000, "sfx/session-last-hour.wav", true},
    {"session_close", "Cash close (16:00)", "session", 0, 0, 0, 2000, "sfx/session-close-v2.wav", true},
    {"session_settle", "Settlement / post close", "session", 0, 0, 0, 2000, "sfx/session-settle.wav", true},
    {"preset_applied", "Preset applied", "workspace", 0, 0, 0, 800, "sfx/pro-preset.wav", true},
    {"wall_layout", "Wall layout applied", "workspace", 0, 0, 0, 800, "sfx/pro-wall-layout.wav", true},
    {"drill_start", "Drill started", "drill", 0, 0, 0, 800, "sfx/pro-drill-start.wav", true},
    {"drill_complete", "Drill complete", "drill", 0, 0, 0, 800, "sfx/pro-drill-complete.wav", true},
    {"voice_listen_on", "Voice listening", "voice", 0, 0, 0, 150, "sfx/pro-voice-on.wav", true},
    {"voice_listen_off", "Voice released", "voice", 0, 0, 0, 150, "sfx/pro-voice-off.wav", true},
    {"boot_stage1", "Boot \u00b7 skeleton up", "boot", 0, 0, 0, 200, "", true},
    {"boot_stage2", "Boot \u00b7 restore begins", "boot", 0, 0, 0, 200, "sfx/pro-boot2.wav", true},
    {"boot_stage3", "Boot \u00b7 layout restored", "boot", 0, 0, 0, 200, "sfx/pro-boot3.wav", true},
    {"boot_stage4", "Boot \u00b7 systems nominal", "boot", 0, 0, 0, 200, "sfx/pro-boot4.wav", true},
    {"dom_wall_build", "Wall building (DOM)", "orderflow", 0, 0, 0, 2000, "sfx/1-wall-builds.mp3", true},
    {"dom_size_leaves", "Size leaving (DOM)", "orderflow", 0, 0, 0, 2000, "", false},
    {"dom_absorption", "Absorption (DOM)", "orderflow", 0, 0, 0, 2500, "", false},
    {"dom_sweep", "Sweep / level taken", "orderflow", 0, 0, 0, 1500, "sfx/4-sweep.mp3", true},
    {"dom_large_print", "Large print (tape)", "orderflow", 0, 0, 0, 1200, "sfx/alert-bigprint.mp3", true},
    {"dom_imbalance", "Stacked imbalance (DOM)", "orderflow", 0, 0, 0, 2500, "", false},
    {"dom_level_touched", "Level touched", "orderflow", 0, 0, 0, 4000, "", false},
    {"regime_flip", "Regime flip", "session", 0, 0, 0, 5000, "", false},
    {"trade_milestone", "Trade milestone", "order", 0, 0, 0, 3000, "", false},
    {"comms_incoming", "Comms squelch (pre-roll)", "feed", 0, 0, 0, 3000, "", true},
}};

// The position of a row is also the index of its mixer group in AudioState, and the keys must
// match the category text in the event rows exactly. No event row uses squawk, market or ambient.
constexpr std::array<SoundCategoryRow, kSoundCategoryCount> kSoundCategoryRows{{
    {"ui", "UI chrome"},
    {"order", "Orders"},
    {"alert", "Alerts"},
    {"feed", "Feeds"},
    {"session", "Session"},
    {"workspace", "Workspace"},
    {"drill", "Drill"},
    {"voice", "Voice"},
    {"squawk", "Squawk speech"},
    {"market", "Market tape (tick ticker)"},
    {"orderflow", "Order flow"},
    {"boot", "Boot"},
    {"ambient", "Ambient bed (background hum)"},
}};

// Stands in for both the key and the label, so callers get printable text and not a null pointer.
constexpr const char* kUnknownSoundEvent = "unknown";

} // namespace

// The pointer leads into the constant table, so it stays valid for the whole run and is not to be
// freed. An index of -1 becomes 4294967295 as unsigned, fails the same comparison as 50 does, and
// gives nullptr.
const SoundEventRow* soundEventRow(int index)
{
    // Tested as unsigned, so a negative index is out of range as well.
    return static_cast<unsigned>(index) < kSoundEventRows.size() ? &kSoundEventRows[static_cast<unsigned>(index)]
                                                                  : nullptr;
}

// Returns a reference and so has no way to say there is no row: at() throws std::out_of_range
// instead. A negative index turns into a huge size and throws too.
const SoundCategoryRow& soundCategoryRow(int index)
{
    return kSoundCategoryRows.at(static_cast<std::size_t>(index));
}

const char* soundEventKey(int index)
{
    const SoundEventRow* row = soundEventRow(index);
    return row ? row->key : kUnknownSoundEvent;
}

const char* soundEventLabel(int index)
{
    const SoundEventRow* row = soundEventRow(index);
    return row ? row->label : kUnknownSoundEvent;
}

// The fallback is a real category, so an index outside the table still leads categoryIndex to a
// valid position, 0.
const char* soundEventCategory(int index)
{
    const SoundEventRow* row = soundEventRow(index);
    return row ? row->category : "ui";
}

// True for price_cross with its 90 ms, false for ui_dock_open with 0 ms and for an index outside
// the table.
bool soundEventHasTone(int index)
{
    const SoundEventRow* row = soundEventRow(index);
    return row && row->toneMs > 0;
}

// An unknown index counts as wired, unlike in soundEventHasTone, where it gives false. A caller
// that needs a real event has to check soundEventRow itself.
bool isWiredSoundEvent(int index)
{
    const SoundEventRow* row = soundEventRow(index);
    return !row || row->wired;
}

// Compares the text and not the pointers, with case counting: "alert" gives 2 and "Alert" gives
// -1. The result must be checked before it indexes anything, as AudioState::group and startVoice
// do.
int categoryIndex(std::string_view key)
{
    for (std::size_t i = 0; i < kSoundCategoryRows.size(); ++i) {
        if (key == kSoundCategoryRows[i].key)
            return static_cast<int>(i);
    }
    return -1;
}

} // namespace veltrane
