// GET /api/chart/similar: the earlier sessions whose 30 minutes before the same time of day
// looked most like the ones before "t", with what followed them. The stand-in answers
// seeded, repeatable matches for the futures it records (ES, NQ, RTY, YM and their micros):
// 400 for another symbol or a bad "t", 422 {"reason":"past_tape_edge","asOf":…} for a "t"
// past the tape's end.
#pragma once

#include "HttpMessage.h"

#include <cstdint>

#include <QtGlobal>

namespace veltrane::standin {

HttpReply similarSessionsReply(const HttpRequest& request, uint32_t seed, qint64 nowMs);

}  // namespace veltrane::standin
