#include "veltrane/fix.h"

#include "Memory.h"

// Every pointer-and-count block the engine hands out comes from engineAlloc,
// so the count only tells whether there is anything to release.
extern "C" void fix_free_buffer(void* pointer, size_t length) {
    if (pointer == nullptr || length == 0) return;
    veltrane::ffi::engineFree(pointer);
}
