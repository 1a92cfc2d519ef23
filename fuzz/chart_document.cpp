// A chart response document through the engine's C interface, as a chart's history reply
// reaches it: read, then bars, studies and levels computed from it.

#include "FuzzTarget.h"

#include "veltrane/chart_v2.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The interface takes a NUL-terminated text.
    const std::string document(reinterpret_cast<const char*>(data), size);
    veltrane_chart_v2_free(veltrane_chart_v2_compute("ES", document.c_str(), 0.25));
    return 0;
}
