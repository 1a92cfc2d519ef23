/* Built as C: the interface headers must stay usable from plain C callers. */
#include "veltrane/engine.h"

int veltrane_c_header_check(void) { return veltrane_last_error() != 0; }
