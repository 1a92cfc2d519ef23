/* The engine's state store: documents the host pushes in, status texts,
   flags and actions. Text in: UTF-8 bytes and their count, the pointer may
   be null when the count is 0. Text out: heap C strings released with
   veltrane_free_string. */
#ifndef VELTRANE_STATE_H
#define VELTRANE_STATE_H

#include "veltrane/boundary.h"

#ifndef __cplusplus
#include <stdbool.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Document setters: 0 stored; 1 null with a length, 2 not UTF-8 (last error
   untouched); 3 over the setter's limit (document kept as it was); 100 fault.
   Those with an event key announce "data_refreshed" on this thread before
   returning. Limits: alerts, depth snapshot, GEX levels and workspace
   32,000,000 bytes; options chain 2,000,000; the others none. */
VELTRANE_API int32_t veltrane_set_alerts_json(const uint8_t* json, size_t len);
VELTRANE_API int32_t veltrane_set_depth_snapshot(const uint8_t* json, size_t len);
VELTRANE_API int32_t veltrane_set_earnings_json(const uint8_t* json, size_t len);
VELTRANE_API int32_t veltrane_set_fundamentals_json(const uint8_t* json, size_t len);
VELTRANE_API int32_t veltrane_set_gex_levels(const uint8_t* json, size_t len);
VELTRANE_API int32_t veltrane_set_macro_indices_json(const uint8_t* json, size_t len);
VELTRANE_API int32_t veltrane_set_options_chain(const uint8_t* json, size_t len);
VELTRANE_API int32_t veltrane_set_vol_surface_json(const uint8_t* json, size_t len);
VELTRANE_API int32_t veltrane_set_workspace_json(const uint8_t* json, size_t len);

/* String getters: null only on an internal fault. */
VELTRANE_API char* veltrane_get_drawings_json(void);
VELTRANE_API char* veltrane_get_frame_profile(void);
VELTRANE_API char* veltrane_get_replay_status(void);
VELTRANE_API char* veltrane_get_render_backend(void);

/* Flag getters: false on an internal fault, last error untouched. */
VELTRANE_API bool veltrane_get_chart_gpu_candles(void);
VELTRANE_API bool veltrane_get_heatmap_oi_mode(void);
VELTRANE_API bool veltrane_get_live_zorevav_armed(void);

/* Always 0. */
VELTRANE_API int32_t veltrane_toggle_heatmap_oi_mode(void);
/* Actions: 0, or 100 on an internal fault. */
VELTRANE_API int32_t veltrane_toggle_help_panel(void);
VELTRANE_API int32_t veltrane_request_all_charts_refetch(void);
VELTRANE_API int32_t veltrane_clear_chart_data(void);
VELTRANE_API int32_t veltrane_reset_candle_render_stats(void);

/* The named demo source's text, or null (last error untouched) for a name
   not in the catalog, null with a length, or bytes that are not UTF-8. */
VELTRANE_API char* veltrane_get_demo_source(const uint8_t* name, size_t len);

#ifdef __cplusplus
}
#endif

#endif
