// GET /api/news: the latest headlines of a synthetic wire, newest first, one every five
// minutes of the stand-in's clock. Each headline is drawn from its own slot of the wire,
// so it keeps its id, text and time from one poll to the next while newer ones push the
// oldest out. The same seed and clock give the same reply.
#pragma once

#include "HttpMessage.h"

namespace veltrane::standin {

class Market;

HttpReply newsReply(const Market& market);

constexpr int kNewsHeadlineCount = 24;
constexpr qint64 kNewsEveryMs = 300'000;

}  // namespace veltrane::standin
