// The replies the sector panel tests give their stand-in.
#pragma once

#include "BackendStandin.h"
#include "StandinPanelFixture.h"

#include <QJsonDocument>

namespace veltrane::testing_support {

inline standin::HttpReply rawJsonReply(const QByteArray& body, int delayMs = 0)
{
    standin::HttpReply reply;
    reply.headers = {{"Content-Type", "application/json"}};
    reply.body = body;
    reply.delayMs = delayMs;
    return reply;
}

} // namespace veltrane::testing_support
