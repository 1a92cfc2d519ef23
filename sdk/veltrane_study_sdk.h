#ifndef VELTRANE_STUDY_SDK_H
#define VELTRANE_STUDY_SDK_H

/* Veltrane study plug-in interface, version 1.

   A plug-in is a shared library that exports the seven functions declared at the end of
   this header with C linkage. Every record the host fills or hands over begins with its
   own size, so a record of an older or newer layout keeps working: the host writes at
   most `size` bytes of a record the plug-in passes in and writes nothing past it.

   Strings the plug-in hands over are NUL-terminated UTF-8, read up to 256 bytes and
   copied at once; null reads as "". Doubles without a value are VT_NOVALUE (quiet NaN),
   ages without a value are -1. Everything the host hands over is valid only until
   compute returns. */

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define VELTRANE_STUDY_EXTERN_C extern "C"
#define VT_STATIC_ASSERT(cond, text) static_assert(cond, text)
#else
#define VELTRANE_STUDY_EXTERN_C
#define VT_STATIC_ASSERT(cond, text) _Static_assert(cond, text)
#endif

#if defined(_WIN32)
#define VELTRANE_STUDY_API VELTRANE_STUDY_EXTERN_C __declspec(dllexport)
#else
#define VELTRANE_STUDY_API VELTRANE_STUDY_EXTERN_C __attribute__((visibility("default")))
#endif

#define VELTRANE_STUDY_ABI_VERSION 1

#define VT_TARGET_OVERLAY 0u
#define VT_TARGET_PANE 1u

#define VT_NOVALUE (__builtin_nan(""))

/* Caps: inputs offered to inputs(), series and level lines per compute, largest asks. */
#define VT_MAX_INPUTS 64
#define VT_MAX_SUBGRAPHS 16
#define VT_MAX_LEVEL_LINES 64
#define VT_MAX_DEPTH_LEVELS 256
#define VT_MAX_TAPE_PRINTS 4096
#define VT_MAX_GAMMA_LEVELS 512

/* Input types. A type above 5 reads as VT_IN_INT. */
#define VT_IN_INT 0u
#define VT_IN_DOUBLE 1u
#define VT_IN_BOOL 2u
#define VT_IN_CHOICE 3u
#define VT_IN_COLOR 4u
#define VT_IN_SOURCE 5u

/* Series styles. A style above 5 draws as VT_STYLE_LINE. */
#define VT_STYLE_LINE 0u
#define VT_STYLE_HISTOGRAM 1u
#define VT_STYLE_AREA 2u
#define VT_STYLE_DOTS 3u
#define VT_STYLE_BAND 4u
#define VT_STYLE_STEP 5u

/* Result codes of host_info, depth, tape and gamma. */
#define VT_OK 0
#define VT_ERR_NO_MARKET 1
#define VT_ERR_UNBOUND 2
#define VT_ERR_NO_DATA 3
#define VT_ERR_STALE 4
#define VT_ERR_BAD_ARG 5
#define VT_ERR_INTERNAL 6
#define VT_ERR_CROSSED 7

/* host_info feature bits. */
#define VT_FEATURE_DEPTH 1u
#define VT_FEATURE_TAPE 2u
#define VT_FEATURE_GAMMA 4u

/* Flags of VtDepth. */
#define VT_DEPTH_TRUNCATED 1u
#define VT_DEPTH_SIDES_SWAPPED 2u
#define VT_DEPTH_CROSSED 4u

/* Flags of VtTape. */
#define VT_TAPE_TRUNCATED 1u
#define VT_TAPE_HISTORY_GAP 2u

/* Flags of VtGamma. */
#define VT_GAMMA_TRUNCATED 1u
#define VT_GAMMA_VOLUME_LEG 2u
#define VT_GAMMA_ZERO_DTE_LEG 4u
#define VT_GAMMA_CALL_PUT 8u

typedef struct VtStudyDesc {
    uint32_t size; /* 56, set by the host */
    uint32_t target;
    const char* type_id;
    const char* display_name;
    const char* category; /* "" files the study under "Plugin" */
    uint8_t reserved[24];
} VtStudyDesc;

typedef struct VtInputSpec {
    uint32_t size; /* 96, set by the host */
    uint32_t type;
    const char* key;
    const char* label;
    double def_d;
    int64_t def_i;
    uint32_t def_color; /* 0xAARRGGBB */
    uint8_t reserved0[4];
    double min;
    double max;
    double step;
    const char* const* options; /* VT_IN_CHOICE only */
    uint32_t option_count;      /* at most 64 are read */
    uint8_t reserved1[12];
} VtInputSpec;

typedef struct VtInput {
    uint32_t size; /* 48 */
    uint32_t type;
    const char* key;
    double dval;
    int64_t ival;
    uint32_t color;
    uint8_t reserved[12];
} VtInput;

typedef struct VtBar {
    int64_t time; /* seconds since the Unix epoch */
    double open;
    double high;
    double low;
    double close;
    double raw_close;
    double volume;
    double buy_volume;
    double sell_volume;
    uint32_t status;
    uint32_t reserved;
} VtBar;

typedef struct VtSeries {
    uint32_t size; /* 64 */
    uint32_t reserved0;
    const VtBar* bars; /* oldest first */
    uint64_t count;
    double tick_size;
    uint8_t reserved1[32];
} VtSeries;

typedef struct VtBuf {
    double* ptr; /* null when refused */
    uint64_t len;
} VtBuf;

typedef struct VtSink VtSink; /* opaque, valid during compute only */

typedef struct VtHostInfo {
    uint32_t size;
    uint32_t abi_major;
    uint32_t abi_minor;
    uint32_t features;
    char app_version[32];
    uint32_t max_depth_levels;
    uint32_t max_tape_prints;
    uint32_t max_gamma_levels;
    uint8_t reserved[36];
} VtHostInfo;

typedef struct VtLevel {
    double price;
    double size;
} VtLevel;

typedef struct VtDepth {
    uint32_t size;
    uint32_t status;
    const VtLevel* bids; /* best (highest) first */
    uint64_t bid_count;
    const VtLevel* asks; /* best (lowest) first */
    uint64_t ask_count;
    double best_bid;
    double best_ask;
    double mid;
    double tick_size;
    int64_t age_ms;
    uint32_t flags;
    uint32_t dropped;
    char symbol[24];
    uint8_t reserved[32];
} VtDepth;

typedef struct VtPrint {
    int64_t time_ms;
    double price;
    double size;
    uint32_t side; /* 1 buyer-initiated, 2 seller-initiated */
    uint32_t reserved;
} VtPrint;

typedef struct VtTape {
    uint32_t size;
    uint32_t status;
    const VtPrint* prints; /* oldest first */
    uint64_t count;
    uint64_t aged_out;
    int64_t newest_age_ms;
    uint32_t flags;
    uint32_t reserved0;
    char symbol[24];
    uint64_t withheld;
    uint8_t reserved1[24];
} VtTape;

typedef struct VtGammaLevel {
    double strike;
    double net;
    double call;
    double put;
    double net_vol;
    double zero_dte;
} VtGammaLevel;

typedef struct VtRefLine {
    double price;
    int32_t kind; /* 0 call wall, 1 put wall, 2 gamma flip, 3 max pain, 4 volatility trigger, 9 other */
    uint32_t reserved;
    char label[32];
} VtRefLine;

typedef struct VtGamma {
    uint32_t size;
    uint32_t status;
    const VtGammaLevel* levels; /* strikes ascending */
    uint64_t level_count;
    const VtRefLine* lines;
    uint64_t line_count;
    double total_gamma;
    double zero_dte_share;
    double spot;
    int32_t regime; /* 0 unknown, 1 positive, 2 negative */
    uint32_t flags;
    int64_t server_asof_ms;
    int64_t server_age_ms;
    int64_t copy_age_ms;
    uint32_t levels_withheld;
    uint32_t lines_dropped;
    char symbol[24];
    uint8_t reserved[32];
} VtGamma;

typedef struct VtSinkApi {
    uint32_t size; /* 96 */
    uint32_t reserved0;
    VtBuf (*subgraph)(VtSink* sink, const char* name, uint32_t style, uint32_t color, float width);
    void (*level_line)(VtSink* sink, double price, uint32_t color, int32_t dashed, const char* label);
    void (*reserved_a)(void);
    void (*reserved_b)(void);
    void (*reserved_c)(void);
    int32_t (*host_info)(VtSink* sink, VtHostInfo* out);
    int32_t (*depth)(VtSink* sink, VtDepth* out, uint32_t levels);
    int32_t (*tape)(VtSink* sink, VtTape* out, uint32_t prints);
    int32_t (*gamma)(VtSink* sink, VtGamma* out, uint32_t strikes);
    void* reserved1;
    void* reserved2;
} VtSinkApi;

/* The layouts are fixed: 64-bit, natural alignment. */
VT_STATIC_ASSERT(sizeof(void*) == 8, "the interface is 64-bit");

VT_STATIC_ASSERT(sizeof(VtStudyDesc) == 56, "VtStudyDesc is 56 bytes");
VT_STATIC_ASSERT(offsetof(VtStudyDesc, size) == 0, "VtStudyDesc.size");
VT_STATIC_ASSERT(offsetof(VtStudyDesc, target) == 4, "VtStudyDesc.target");
VT_STATIC_ASSERT(offsetof(VtStudyDesc, type_id) == 8, "VtStudyDesc.type_id");
VT_STATIC_ASSERT(offsetof(VtStudyDesc, display_name) == 16, "VtStudyDesc.display_name");
VT_STATIC_ASSERT(offsetof(VtStudyDesc, category) == 24, "VtStudyDesc.category");
VT_STATIC_ASSERT(offsetof(VtStudyDesc, reserved) == 32, "VtStudyDesc.reserved");

VT_STATIC_ASSERT(sizeof(VtInputSpec) == 96, "VtInputSpec is 96 bytes");
VT_STATIC_ASSERT(offsetof(VtInputSpec, type) == 4, "VtInputSpec.type");
VT_STATIC_ASSERT(offsetof(VtInputSpec, key) == 8, "VtInputSpec.key");
VT_STATIC_ASSERT(offsetof(VtInputSpec, label) == 16, "VtInputSpec.label");
VT_STATIC_ASSERT(offsetof(VtInputSpec, def_d) == 24, "VtInputSpec.def_d");
VT_STATIC_ASSERT(offsetof(VtInputSpec, def_i) == 32, "VtInputSpec.def_i");
VT_STATIC_ASSERT(offsetof(VtInputSpec, def_color) == 40, "VtInputSpec.def_color");
VT_STATIC_ASSERT(offsetof(VtInputSpec, reserved0) == 44, "VtInputSpec.reserved0");
VT_STATIC_ASSERT(offsetof(VtInputSpec, min) == 48, "VtInputSpec.min");
VT_STATIC_ASSERT(offsetof(VtInputSpec, max) == 56, "VtInputSpec.max");
VT_STATIC_ASSERT(offsetof(VtInputSpec, step) == 64, "VtInputSpec.step");
VT_STATIC_ASSERT(offsetof(VtInputSpec, options) == 72, "VtInputSpec.options");
VT_STATIC_ASSERT(offsetof(VtInputSpec, option_count) == 80, "VtInputSpec.option_count");
VT_STATIC_ASSERT(offsetof(VtInputSpec, reserved1) == 84, "VtInputSpec.reserved1");

VT_STATIC_ASSERT(sizeof(VtInput) == 48, "VtInput is 48 bytes");
VT_STATIC_ASSERT(offsetof(VtInput, type) == 4, "VtInput.type");
VT_STATIC_ASSERT(offsetof(VtInput, key) == 8, "VtInput.key");
VT_STATIC_ASSERT(offsetof(VtInput, dval) == 16, "VtInput.dval");
VT_STATIC_ASSERT(offsetof(VtInput, ival) == 24, "VtInput.ival");
VT_STATIC_ASSERT(offsetof(VtInput, color) == 32, "VtInput.color");
VT_STATIC_ASSERT(offsetof(VtInput, reserved) == 36, "VtInput.reserved");

VT_STATIC_ASSERT(sizeof(VtSeries) == 64, "VtSeries is 64 bytes");
VT_STATIC_ASSERT(offsetof(VtSeries, bars) == 8, "VtSeries.bars");
VT_STATIC_ASSERT(offsetof(VtSeries, count) == 16, "VtSeries.count");
VT_STATIC_ASSERT(offsetof(VtSeries, tick_size) == 24, "VtSeries.tick_size");
VT_STATIC_ASSERT(offsetof(VtSeries, reserved1) == 32, "VtSeries.reserved1");

VT_STATIC_ASSERT(sizeof(VtBar) == 80, "VtBar is 80 bytes");
VT_STATIC_ASSERT(offsetof(VtBar, time) == 0, "VtBar.time");
VT_STATIC_ASSERT(offsetof(VtBar, open) == 8, "VtBar.open");
VT_STATIC_ASSERT(offsetof(VtBar, high) == 16, "VtBar.high");
VT_STATIC_ASSERT(offsetof(VtBar, low) == 24, "VtBar.low");
VT_STATIC_ASSERT(offsetof(VtBar, close) == 32, "VtBar.close");
VT_STATIC_ASSERT(offsetof(VtBar, raw_close) == 40, "VtBar.raw_close");
VT_STATIC_ASSERT(offsetof(VtBar, volume) == 48, "VtBar.volume");
VT_STATIC_ASSERT(offsetof(VtBar, buy_volume) == 56, "VtBar.buy_volume");
VT_STATIC_ASSERT(offsetof(VtBar, sell_volume) == 64, "VtBar.sell_volume");
VT_STATIC_ASSERT(offsetof(VtBar, status) == 72, "VtBar.status");
VT_STATIC_ASSERT(offsetof(VtBar, reserved) == 76, "VtBar.reserved");

VT_STATIC_ASSERT(sizeof(VtBuf) == 16, "VtBuf is 16 bytes");
VT_STATIC_ASSERT(offsetof(VtBuf, len) == 8, "VtBuf.len");

VT_STATIC_ASSERT(sizeof(VtSinkApi) == 96, "VtSinkApi is 96 bytes");
VT_STATIC_ASSERT(offsetof(VtSinkApi, subgraph) == 8, "VtSinkApi.subgraph");
VT_STATIC_ASSERT(offsetof(VtSinkApi, level_line) == 16, "VtSinkApi.level_line");
VT_STATIC_ASSERT(offsetof(VtSinkApi, reserved_a) == 24, "VtSinkApi.reserved_a");
VT_STATIC_ASSERT(offsetof(VtSinkApi, reserved_b) == 32, "VtSinkApi.reserved_b");
VT_STATIC_ASSERT(offsetof(VtSinkApi, reserved_c) == 40, "VtSinkApi.reserved_c");
VT_STATIC_ASSERT(offsetof(VtSinkApi, host_info) == 48, "VtSinkApi.host_info");
VT_STATIC_ASSERT(offsetof(VtSinkApi, depth) == 56, "VtSinkApi.depth");
VT_STATIC_ASSERT(offsetof(VtSinkApi, tape) == 64, "VtSinkApi.tape");
VT_STATIC_ASSERT(offsetof(VtSinkApi, gamma) == 72, "VtSinkApi.gamma");
VT_STATIC_ASSERT(offsetof(VtSinkApi, reserved1) == 80, "VtSinkApi.reserved1");
VT_STATIC_ASSERT(offsetof(VtSinkApi, reserved2) == 88, "VtSinkApi.reserved2");

VT_STATIC_ASSERT(sizeof(VtHostInfo) == 96, "VtHostInfo is 96 bytes");
VT_STATIC_ASSERT(offsetof(VtHostInfo, abi_major) == 4, "VtHostInfo.abi_major");
VT_STATIC_ASSERT(offsetof(VtHostInfo, abi_minor) == 8, "VtHostInfo.abi_minor");
VT_STATIC_ASSERT(offsetof(VtHostInfo, features) == 12, "VtHostInfo.features");
VT_STATIC_ASSERT(offsetof(VtHostInfo, app_version) == 16, "VtHostInfo.app_version");
VT_STATIC_ASSERT(offsetof(VtHostInfo, max_depth_levels) == 48, "VtHostInfo.max_depth_levels");
VT_STATIC_ASSERT(offsetof(VtHostInfo, max_tape_prints) == 52, "VtHostInfo.max_tape_prints");
VT_STATIC_ASSERT(offsetof(VtHostInfo, max_gamma_levels) == 56, "VtHostInfo.max_gamma_levels");
VT_STATIC_ASSERT(offsetof(VtHostInfo, reserved) == 60, "VtHostInfo.reserved");

VT_STATIC_ASSERT(sizeof(VtLevel) == 16, "VtLevel is 16 bytes");
VT_STATIC_ASSERT(sizeof(VtDepth) == 144, "VtDepth is 144 bytes");
VT_STATIC_ASSERT(offsetof(VtDepth, status) == 4, "VtDepth.status");
VT_STATIC_ASSERT(offsetof(VtDepth, bids) == 8, "VtDepth.bids");
VT_STATIC_ASSERT(offsetof(VtDepth, bid_count) == 16, "VtDepth.bid_count");
VT_STATIC_ASSERT(offsetof(VtDepth, asks) == 24, "VtDepth.asks");
VT_STATIC_ASSERT(offsetof(VtDepth, ask_count) == 32, "VtDepth.ask_count");
VT_STATIC_ASSERT(offsetof(VtDepth, best_bid) == 40, "VtDepth.best_bid");
VT_STATIC_ASSERT(offsetof(VtDepth, best_ask) == 48, "VtDepth.best_ask");
VT_STATIC_ASSERT(offsetof(VtDepth, mid) == 56, "VtDepth.mid");
VT_STATIC_ASSERT(offsetof(VtDepth, tick_size) == 64, "VtDepth.tick_size");
VT_STATIC_ASSERT(offsetof(VtDepth, age_ms) == 72, "VtDepth.age_ms");
VT_STATIC_ASSERT(offsetof(VtDepth, flags) == 80, "VtDepth.flags");
VT_STATIC_ASSERT(offsetof(VtDepth, dropped) == 84, "VtDepth.dropped");
VT_STATIC_ASSERT(offsetof(VtDepth, symbol) == 88, "VtDepth.symbol");
VT_STATIC_ASSERT(offsetof(VtDepth, reserved) == 112, "VtDepth.reserved");

VT_STATIC_ASSERT(sizeof(VtPrint) == 32, "VtPrint is 32 bytes");
VT_STATIC_ASSERT(offsetof(VtPrint, side) == 24, "VtPrint.side");
VT_STATIC_ASSERT(sizeof(VtTape) == 104, "VtTape is 104 bytes");
VT_STATIC_ASSERT(offsetof(VtTape, status) == 4, "VtTape.status");
VT_STATIC_ASSERT(offsetof(VtTape, prints) == 8, "VtTape.prints");
VT_STATIC_ASSERT(offsetof(VtTape, count) == 16, "VtTape.count");
VT_STATIC_ASSERT(offsetof(VtTape, aged_out) == 24, "VtTape.aged_out");
VT_STATIC_ASSERT(offsetof(VtTape, newest_age_ms) == 32, "VtTape.newest_age_ms");
VT_STATIC_ASSERT(offsetof(VtTape, flags) == 40, "VtTape.flags");
VT_STATIC_ASSERT(offsetof(VtTape, reserved0) == 44, "VtTape.reserved0");
VT_STATIC_ASSERT(offsetof(VtTape, symbol) == 48, "VtTape.symbol");
VT_STATIC_ASSERT(offsetof(VtTape, withheld) == 72, "VtTape.withheld");
VT_STATIC_ASSERT(offsetof(VtTape, reserved1) == 80, "VtTape.reserved1");

VT_STATIC_ASSERT(sizeof(VtGammaLevel) == 48, "VtGammaLevel is 48 bytes");
VT_STATIC_ASSERT(sizeof(VtRefLine) == 48, "VtRefLine is 48 bytes");
VT_STATIC_ASSERT(offsetof(VtRefLine, kind) == 8, "VtRefLine.kind");
VT_STATIC_ASSERT(offsetof(VtRefLine, label) == 16, "VtRefLine.label");
VT_STATIC_ASSERT(sizeof(VtGamma) == 160, "VtGamma is 160 bytes");
VT_STATIC_ASSERT(offsetof(VtGamma, status) == 4, "VtGamma.status");
VT_STATIC_ASSERT(offsetof(VtGamma, levels) == 8, "VtGamma.levels");
VT_STATIC_ASSERT(offsetof(VtGamma, level_count) == 16, "VtGamma.level_count");
VT_STATIC_ASSERT(offsetof(VtGamma, lines) == 24, "VtGamma.lines");
VT_STATIC_ASSERT(offsetof(VtGamma, line_count) == 32, "VtGamma.line_count");
VT_STATIC_ASSERT(offsetof(VtGamma, total_gamma) == 40, "VtGamma.total_gamma");
VT_STATIC_ASSERT(offsetof(VtGamma, zero_dte_share) == 48, "VtGamma.zero_dte_share");
VT_STATIC_ASSERT(offsetof(VtGamma, spot) == 56, "VtGamma.spot");
VT_STATIC_ASSERT(offsetof(VtGamma, regime) == 64, "VtGamma.regime");
VT_STATIC_ASSERT(offsetof(VtGamma, flags) == 68, "VtGamma.flags");
VT_STATIC_ASSERT(offsetof(VtGamma, server_asof_ms) == 72, "VtGamma.server_asof_ms");
VT_STATIC_ASSERT(offsetof(VtGamma, server_age_ms) == 80, "VtGamma.server_age_ms");
VT_STATIC_ASSERT(offsetof(VtGamma, copy_age_ms) == 88, "VtGamma.copy_age_ms");
VT_STATIC_ASSERT(offsetof(VtGamma, levels_withheld) == 96, "VtGamma.levels_withheld");
VT_STATIC_ASSERT(offsetof(VtGamma, lines_dropped) == 100, "VtGamma.lines_dropped");
VT_STATIC_ASSERT(offsetof(VtGamma, symbol) == 104, "VtGamma.symbol");
VT_STATIC_ASSERT(offsetof(VtGamma, reserved) == 128, "VtGamma.reserved");

/* The exports. destroy and shutdown may be left out; shutdown is never called. */
VELTRANE_STUDY_API int32_t veltrane_study_v1_abi_version(void);
VELTRANE_STUDY_API void veltrane_study_v1_describe(VtStudyDesc* d);
VELTRANE_STUDY_API int32_t veltrane_study_v1_inputs(VtInputSpec* out, int32_t max);
VELTRANE_STUDY_API void* veltrane_study_v1_create(void);
VELTRANE_STUDY_API void veltrane_study_v1_compute(void* instance, const VtSeries* s, uint64_t reserved,
                                                  const VtInput* in, int32_t n, VtSink* sink,
                                                  const VtSinkApi* api);
VELTRANE_STUDY_API void veltrane_study_v1_destroy(void* instance);
VELTRANE_STUDY_API void veltrane_study_v1_shutdown(void);

/* The host's view of the exports, for resolving them by name. */
typedef int32_t (*VtAbiVersionFn)(void);
typedef void (*VtDescribeFn)(VtStudyDesc*);
typedef int32_t (*VtInputsFn)(VtInputSpec*, int32_t);
typedef void* (*VtCreateFn)(void);
typedef void (*VtComputeFn)(void*, const VtSeries*, uint64_t, const VtInput*, int32_t, VtSink*, const VtSinkApi*);
typedef void (*VtDestroyFn)(void*);
typedef void (*VtShutdownFn)(void);

#endif /* VELTRANE_STUDY_SDK_H */
