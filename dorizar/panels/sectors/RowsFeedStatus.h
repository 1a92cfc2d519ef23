// What a table panel's header shows of its feed: the age pill while rows are held and live,
// else the frame's status word ("STALE — %1" with rows after a failure, "OFFLINE — %1"
// without them).
#pragma once

#include "panels/framework/PanelFrame.h"
#include "ui/dense/DenseFormats.h"

#include <cstdint>

namespace veltrane {

// With rows: the age pill while live; after a failure the pill's "STALE" when
// `pillAfterFailure`, else the status text. Without rows: the status text, muted.
dense::ColoredText rowsFeedHeader(const PanelFrameStatus& frame, bool pillAfterFailure, std::int64_t nowMs);

} // namespace veltrane
