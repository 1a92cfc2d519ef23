#ifndef VELTRANE_STUDY_SDK_H
#define VELTRANE_STUDY_SDK_H

/* The plain C interface a study plug-in exports, version 1. What the loader needs so
   far: the version, the description record and the export names. */

#include <stdint.h>

#ifdef __cplusplus
#define VELTRANE_STUDY_EXTERN_C extern "C"
#else
#define VELTRANE_STUDY_EXTERN_C
#endif

#if defined(_WIN32)
#define VELTRANE_STUDY_API VELTRANE_STUDY_EXTERN_C __declspec(dllexport)
#else
#define VELTRANE_STUDY_API VELTRANE_STUDY_EXTERN_C __attribute__((visibility("default")))
#endif

#define VELTRANE_STUDY_ABI_VERSION 1

#define VT_TARGET_OVERLAY 0u
#define VT_TARGET_PANE 1u

typedef struct VtStudyDesc {
    uint32_t size; /* 56 */
    uint32_t target;
    const char* type_id;
    const char* display_name;
    const char* category;
    uint8_t reserved[24];
} VtStudyDesc;

#ifdef __cplusplus
static_assert(sizeof(VtStudyDesc) == 56, "VtStudyDesc is 56 bytes");
static_assert(__builtin_offsetof(VtStudyDesc, type_id) == 8, "type_id at 8");
static_assert(__builtin_offsetof(VtStudyDesc, display_name) == 16, "display_name at 16");
static_assert(__builtin_offsetof(VtStudyDesc, category) == 24, "category at 24");
#endif

#endif /* VELTRANE_STUDY_SDK_H */
