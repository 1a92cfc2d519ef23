/*
 * Lowers glibc's limit on malloc arenas with one mallopt call; with any other C library the
 * function has an empty body.
 */
#include "app/AllocatorSettings.h"

#include <cstdlib>
#include <cstring>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace veltrane {

void limitMallocArenas()
{
#if defined(__GLIBC__)
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    if (tunables != nullptr && std::strstr(tunables, "glibc.malloc.arena_max") != nullptr)
        return;
    mallopt(M_ARENA_MAX, kMallocArenas);
#endif
}

} // namespace veltrane
