// A study plug-in for the loader tests. Each variant is this file built with other
// definitions: the ids it describes, the version it reports, an export it leaves out,
// or a load-time constructor that leaves a marker.

#include "studies/veltrane_study_sdk.h"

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

#ifdef TEST_WRITE_MARKER
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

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
    return TEST_ABI_VERSION;
}
#endif

VELTRANE_STUDY_API void veltrane_study_v1_describe(VtStudyDesc* desc)
{
    desc->target = VT_TARGET_PANE;
    desc->type_id = TEST_TYPE_ID;
    desc->display_name = TEST_DISPLAY_NAME;
    desc->category = TEST_CATEGORY;
}

VELTRANE_STUDY_API int32_t veltrane_study_v1_inputs(void*, int32_t)
{
    return 0;
}

static int instanceToken = 0;

VELTRANE_STUDY_API void* veltrane_study_v1_create(void)
{
    return &instanceToken;
}

#ifndef TEST_OMIT_COMPUTE
VELTRANE_STUDY_API void veltrane_study_v1_compute(void*, const void*, uint64_t, const void*, int32_t, void*,
                                                  const void*)
{
}
#endif
