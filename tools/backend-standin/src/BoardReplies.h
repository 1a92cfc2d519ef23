// The halts table and the quote boards: "/api/panels/halts" and "/api/panels/board"
// (the preset catalogue with "list=1", a preset's rows with "preset=", MY LIST with "codes=").
#pragma once

#include "HttpMessage.h"

namespace veltrane::standin {

class Market;

HttpReply haltsReply(Market& market);
HttpReply boardReply(Market& market, const HttpRequest& request);

inline constexpr int kBoardPollMs = 5000;

}  // namespace veltrane::standin
