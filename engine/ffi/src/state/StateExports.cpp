// The state store's C functions.
#include "veltrane/state.h"

#include "Guard.h"
#include "Memory.h"
#include "Text.h"
#include "veltrane/core/state/StateStore.h"

#include <string>
#include <string_view>

using namespace veltrane;
using core::StoredDocument;

namespace {

// Boundary errors return their code without touching the last error; an
// oversize document is refused with a text (a silent Ok would leave the
// caller believing a stale document was replaced).
int32_t setDocument(std::string_view function, StoredDocument which, const uint8_t* json, size_t len) {
    // Faults inside the lambda come back as kInternalError, so no exception crosses into the C
    // caller.
    return ffi::guarded(ffi::kInternalError, [&] {
        // The bytes are checked before the store is reached, so input refused here leaves the held
        // document as it was.
        const std::string_view text = ffi::requireBytes(json, len);
        // OverLimit is the one result singled out; whatever else the store answers ends in kOk.
        // The limit belongs to the document kind, so the same length can pass for one setter and
        // be refused for another. The text names the exported function, the length received and
        // that limit. fail() is relied on not to return, since falling past it would report kOk.
        if (core::stateStore().setDocument(which, text) == core::StateStore::SetResult::OverLimit) {
            ffi::fail(ffi::kInvalidArgument, std::string(function) + ": document of " + std::to_string(len) +
                                                 " bytes exceeds " +
                                                 std::to_string(core::documentRule(which).limit));
        }
        return ffi::kOk;
    });
}

// Shared body of the text getters: the caller gets a char* made from the text that `read` returns,
// or null on a fault.
template <class Read>
char* handOut(Read read) {
    // The string from `read` is a temporary that dies inside the lambda, so the pointer handed out
    // cannot point into it; handOutString supplies the one the caller keeps.
    return ffi::guarded(static_cast<char*>(nullptr), [&] { return ffi::handOutString(read(core::stateStore())); });
}

// Flag getters answer false on a fault and keep the last error as it was.
template <class Read>
bool flagOrFalse(Read read) noexcept {
    // A local try block instead of guarded(), because a bool has no spare value to signal a fault
    // and the last error must not change here. noexcept holds because the hook and the store call
    // are both inside the try.
    try {
        // The hook runs inside the try, so a fault it raises takes the same path to false as one
        // raised by the store.
        if (ffi::FaultHook hook = ffi::faultHook()) hook();
        return read(core::stateStore());
    } catch (...) {
        return false;
    }
}

// Shared body of the commands that take no input: kOk once the action returns, kInternalError if
// it throws.
template <class Act>
int32_t act(Act action) {
    return ffi::guarded(ffi::kInternalError, [&] {
        action(core::stateStore());
        return ffi::kOk;
    });
}

}  // namespace

extern "C" {

// The literal name passed by each setter serves only the oversize text, so it has to match the
// exported function by hand.
int32_t veltrane_set_alerts_json(const uint8_t* json, size_t len) {
    return setDocument("veltrane_set_alerts_json", StoredDocument::Alerts, json, len);
}
int32_t veltrane_set_depth_snapshot(const uint8_t* json, size_t len) {
    return setDocument("veltrane_set_depth_snapshot", StoredDocument::DepthSnapshot, json, len);
}
int32_t veltrane_set_earnings_json(const uint8_t* json, size_t len) {
    return setDocument("veltrane_set_earnings_json", StoredDocument::Earnings, json, len);
}
int32_t veltrane_set_fundamentals_json(const uint8_t* json, size_t len) {
    return setDocument("veltrane_set_fundamentals_json", StoredDocument::Fundamentals, json, len);
}
int32_t veltrane_set_gex_levels(const uint8_t* json, size_t len) {
    return setDocument("veltrane_set_gex_levels", StoredDocument::GexLevels, json, len);
}
int32_t veltrane_set_macro_indices_json(const uint8_t* json, size_t len) {
    return setDocument("veltrane_set_macro_indices_json", StoredDocument::MacroIndices, json, len);
}
int32_t veltrane_set_options_chain(const uint8_t* json, size_t len) {
    return setDocument("veltrane_set_options_chain", StoredDocument::OptionsChain, json, len);
}
int32_t veltrane_set_vol_surface_json(const uint8_t* json, size_t len) {
    return setDocument("veltrane_set_vol_surface_json", StoredDocument::VolSurface, json, len);
}
int32_t veltrane_set_workspace_json(const uint8_t* json, size_t len) {
    return setDocument("veltrane_set_workspace_json", StoredDocument::Workspace, json, len);
}

// The getter lambdas have no declared return type and so return by value: the text is the caller's
// own copy even if the store's accessor gives a reference.
char* veltrane_get_drawings_json(void) {
    return handOut([](const core::StateStore& s) { return s.drawingsJson(); });
}
char* veltrane_get_frame_profile(void) {
    return handOut([](const core::StateStore& s) { return s.frameProfile(); });
}
char* veltrane_get_replay_status(void) {
    return handOut([](const core::StateStore& s) { return s.replayStatus(); });
}
char* veltrane_get_render_backend(void) {
    return handOut([](const core::StateStore& s) { return s.renderBackend(); });
}

bool veltrane_get_chart_gpu_candles(void) {
    return flagOrFalse([](const core::StateStore& s) { return s.chartGpuCandles(); });
}
bool veltrane_get_heatmap_oi_mode(void) {
    return flagOrFalse([](const core::StateStore& s) { return s.heatmapOiMode(); });
}
bool veltrane_get_live_zorevav_armed(void) {
    return flagOrFalse([](const core::StateStore& s) { return s.liveZorevavArmed(); });
}

int32_t veltrane_toggle_heatmap_oi_mode(void) {
    core::stateStore().toggleHeatmapOiMode();
    return ffi::kOk;
}
int32_t veltrane_toggle_help_panel(void) {
    return act([](core::StateStore& s) { s.toggleHelpPanel(); });
}
int32_t veltrane_request_all_charts_refetch(void) {
    return act([](core::StateStore& s) { s.requestAllChartsRefetch(); });
}
int32_t veltrane_clear_chart_data(void) {
    return act([](core::StateStore& s) { s.clearChartData(); });
}
int32_t veltrane_reset_candle_render_stats(void) {
    return act([](core::StateStore& s) { s.resetCandleRenderStats(); });
}

char* veltrane_get_demo_source(const uint8_t* name, size_t len) {
    // The return type is spelled out because the branches return both nullptr and char*, which a
    // lambda cannot deduce as one type.
    return ffi::guarded(static_cast<char*>(nullptr), [&]() -> char* {
        std::string_view text;
        if (ffi::checkBytes(name, len, text) != ffi::TextCheck::Ok) return nullptr;
        const auto source = core::stateStore().demoSource(text);
        // An unknown name gives null, the same answer as a name that fails the byte check, so the
        // caller cannot tell the two apart from the result.
        return source ? ffi::handOutString(*source) : nullptr;
    }, "veltrane_get_demo_source: ");
}

double veltrane_live_tag_price(const uint8_t* symbol, size_t symbol_len, double price) {
    // The incoming price is also the fallback: a null symbol, unreadable bytes or a fault all give
    // it back unchanged, so the caller has a number to draw in every case.
    return ffi::guarded(price, [&] {
        std::string_view text;
        if (!symbol || ffi::checkBytes(symbol, symbol_len, text) != ffi::TextCheck::Ok) return price;
        return core::stateStore().liveTagPrice(text, price);
    }, "veltrane_live_tag_price: ");
}

}  // extern "C"
