#include "app/FreedMemoryDelay.h"

#include <QtGlobal>

#if !defined(VELTRANE_SANITIZED)
#include <mimalloc.h>
#endif

namespace veltrane {

// By default mimalloc returns a freed span 25 ms after its last use, and version 2.0 does it
// by remapping the span. A desk frees and makes again the same reply bodies, images and
// print batches every few hundred milliseconds, mostly one thread making and another
// freeing: each time the memory came back page by page, on the GUI thread too, and every
// remap held the address-space lock that all page faults of the process wait on. Held a
// second, that memory is used again as it is; memory truly let go still goes back. The
// sanitizers bring allocators of their own.
void delayReturningFreedMemory()
{
#if !defined(VELTRANE_SANITIZED)
    if (!qEnvironmentVariableIsSet("MIMALLOC_DECOMMIT_DELAY"))
        mi_option_set(mi_option_decommit_delay, kFreedMemoryReturnDelayMs);
    if (!qEnvironmentVariableIsSet("MIMALLOC_SEGMENT_DECOMMIT_DELAY"))
        mi_option_set(mi_option_segment_decommit_delay, kFreedMemoryReturnDelayMs);
#endif
}

} // namespace veltrane
