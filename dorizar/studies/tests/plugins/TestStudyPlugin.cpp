// A study plug-in for the plug-in tests, built from the interface header alone. Each
// variant is this file built with other definitions: the ids it describes, the version
// it reports, an export it leaves out, or a way to misbehave.

#include "veltrane_study_sdk.h"

#ifndef TEST_TYPE_ID
#define TEST_TYPE_ID "test.good"
#endif
#ifndef TEST_DISPLAY_NAME
#define TEST_DISPLAY_NAME "Good Study"
#endif
#ifndef TEST_CATEGORY
#define TEST_CATEGORY ""
#endif
#ifndef TEST_ABI_VERSION
#define TEST_ABI_VERSION VELTRANE_STUDY_ABI_VERSION
#endif
// A second build of one study that gives exactly this many times the first's output.
#ifndef TEST_OUTPUT_SCALE
#define TEST_OUTPUT_SCALE 1
#endif

#include <dlfcn.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

// Read through a global so the compiler can't see the bad access coming.
volatile uintptr_t testBadAddress = 8;

void testFault()
{
    *reinterpret_cast<volatile int*>(testBadAddress) = 1;
}

#ifdef TEST_WRITE_MARKER
// Runs as the library is mapped: writes the path the library was loaded from into the
// file named by VELTRANE_TEST_PLUGIN_MARKER.
__attribute__((constructor)) static void leaveMarker()
{
    const char* markerPath = std::getenv("VELTRANE_TEST_PLUGIN_MARKER");
    if (!markerPath)
        return;
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&leaveMarker), &info) || !info.dli_fname)
        return;
    if (FILE* marker = std::fopen(markerPath, "w")) {
        std::fputs(info.dli_fname, marker);
        std::fclose(marker);
    }
}
#endif

#ifndef TEST_OMIT_ABI
VELTRANE_STUDY_API int32_t veltrane_study_v1_abi_version(void)
{
#ifdef TEST_ABI_FAULT
    testFault();
#endif
    return TEST_ABI_VERSION;
}
#endif

#ifdef TEST_LONG_TYPE_ID
// 300 bytes: "long." and then 'x's.
static char testLongTypeId[301];
#endif

VELTRANE_STUDY_API void veltrane_study_v1_describe(VtStudyDesc* desc)
{
#ifdef TEST_DESCRIBE_FAULT
    testFault();
#endif
    desc->target = VT_TARGET_PANE;
#ifdef TEST_LONG_TYPE_ID
    for (int i = 0; i < 300; ++i)
        testLongTypeId[i] = i < 5 ? "long."[i] : 'x';
    desc->type_id = testLongTypeId;
#else
    desc->type_id = TEST_TYPE_ID;
#endif
    desc->display_name = TEST_DISPLAY_NAME;
    desc->category = TEST_CATEGORY;
}

#ifdef TEST_MANY_INPUTS
static const char* testOptions[100];
static char testLongKey[301];
#endif

VELTRANE_STUDY_API int32_t veltrane_study_v1_inputs(VtInputSpec* out, int32_t max)
{
#ifdef TEST_MANY_INPUTS
    // More than the host offers, an unknown type, 100 options with a null among them
    // and a key longer than the host reads.
    for (int i = 0; i < 100; ++i)
        testOptions[i] = i == 1 ? nullptr : "option";
    for (int i = 0; i < 300; ++i)
        testLongKey[i] = 'k';
    for (int32_t i = 0; i < max; ++i) {
        out[i].type = VT_IN_DOUBLE;
        out[i].key = "d";
        out[i].def_d = 0.5;
    }
    out[0].type = 9;
    out[0].key = "odd";
    out[0].label = "Odd";
    out[0].def_i = 7;
    out[1].type = VT_IN_CHOICE;
    out[1].key = "mode";
    out[1].options = testOptions;
    out[1].option_count = 100;
    out[1].def_i = 2;
    out[2].type = VT_IN_SOURCE;
    out[2].key = testLongKey;
    out[2].def_i = 0x104;
    out[2].step = 0;
    return 100;
#else
    if (max < 1)
        return 0;
    out[0].type = VT_IN_INT;
    out[0].key = "offset";
    out[0].label = "Offset";
    out[0].def_i = 1;
    out[0].min = 0;
    out[0].max = 100;
    out[0].step = 1;
    return 1;
#endif
}

#ifndef TEST_NULL_CREATE
static int instanceToken = 0;
#endif

VELTRANE_STUDY_API void* veltrane_study_v1_create(void)
{
#ifdef TEST_NULL_CREATE
    return nullptr;
#else
    return &instanceToken;
#endif
}

#ifndef TEST_OMIT_COMPUTE
int64_t testInputValue(const VtInput* in, int32_t n, const char* key)
{
    for (int32_t i = 0; i < n; ++i) {
        const char* a = in[i].key;
        const char* b = key;
        while (*a && *a == *b) {
            ++a;
            ++b;
        }
        if (*a == *b)
            return in[i].ival;
    }
    return 0;
}

VELTRANE_STUDY_API void veltrane_study_v1_compute(void*, const VtSeries* s, uint64_t, const VtInput* in, int32_t n,
                                                  VtSink* sink, const VtSinkApi* api)
{
#ifdef TEST_SEGV_IN_COMPUTE
    testFault();
#endif
#ifdef TEST_THROW_IN_COMPUTE
    throw std::runtime_error("plug-in failure");
#endif
#ifdef TEST_SLEEP_MS
    const timespec pause{TEST_SLEEP_MS / 1000, (TEST_SLEEP_MS % 1000) * 1000000L};
    nanosleep(&pause, nullptr);
#endif
    const VtBuf out = api->subgraph(sink, "value", VT_STYLE_LINE, 0xff00ff00u, 1.5f);
    if (!out.ptr)
        return;
#ifdef TEST_READ_MARKET
    (void)in;
    (void)n;
    // Slots 0..5: the depth, tape and gamma codes and what each served.
    VtDepth depth{};
    depth.size = sizeof depth;
    VtTape tape{};
    tape.size = sizeof tape;
    VtGamma gamma{};
    gamma.size = sizeof gamma;
    const double values[6] = {double(api->depth(sink, &depth, 10)), double(depth.bid_count),
                              double(api->tape(sink, &tape, 20)),   double(tape.count),
                              double(api->gamma(sink, &gamma, 5)),  double(gamma.level_count)};
    for (uint64_t i = 0; i < out.len && i < 6; ++i)
        out.ptr[i] = values[i];
#else
    const double offset = double(testInputValue(in, n, "offset"));
    for (uint64_t i = 0; i < out.len; ++i)
        out.ptr[i] = (s->bars[i].close + offset) * TEST_OUTPUT_SCALE;
#endif
#ifdef TEST_OVERRUN
    out.ptr[out.len] = 0.0;
#endif
    api->level_line(sink, s->count ? s->bars[0].close : 0.0, 0xffff0000u, 1, "first close");
}
#endif

#ifndef TEST_OMIT_DESTROY
// Leaves the type id in the file named by VELTRANE_TEST_PLUGIN_DESTROYED.
VELTRANE_STUDY_API void veltrane_study_v1_destroy(void*)
{
    const char* markerPath = std::getenv("VELTRANE_TEST_PLUGIN_DESTROYED");
    if (!markerPath)
        return;
    if (FILE* marker = std::fopen(markerPath, "a")) {
        std::fputs(TEST_TYPE_ID "\n", marker);
        std::fclose(marker);
    }
}
VELTRANE_STUDY_API void veltrane_study_v1_shutdown(void) {}
#endif
