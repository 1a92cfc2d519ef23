#include "records/ChartJson.h"

#include "ComputeInput.h"
#include "veltrane/core/json/ShapeReader.h"

#include <cmath>

namespace veltrane::ffi {

namespace {

std::string withPrefix(std::string_view prefix, std::string_view detail) {
    std::string text;
    text.reserve(prefix.size() + detail.size());
    text.append(prefix).append(detail);
    return text;
}

}  // namespace

void requireTickSize(std::string_view prefix, double tickSize) {
    // An infinite tick would put every level on row 0 at a NaN price.
    if (!(tickSize > 0.0) || std::isinf(tickSize)) fail(kInvalidArgument, withPrefix(prefix, "tick_size must be > 0"));
}

ChartJsonRoot readChartResponse(std::string_view prefix, const char* chartJson) {
    // A chart's history is laid out bar after bar alike: the shape road reads it.
    ChartJsonRoot root = readDocument<ChartJsonRoot>(prefix, requireText(prefix, chartJson, "chart_json"),
                                                     &json::readShaped<ChartJsonRoot>);
    if (root.ohlc.empty()) fail(kInvalidArgument, withPrefix(prefix, "chart response has zero bars"));
    return root;
}

}  // namespace veltrane::ffi
