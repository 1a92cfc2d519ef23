// Pure rules of the market stream's incoming frames: what a frame is, and
// whether a refused session may be recovered once more.
#pragma once

#include <QJsonObject>

#include <cstdint>

namespace veltrane {

enum class StreamMessageKind { Depth, Trades, AuthOk, AuthRejected, Other };

StreamMessageKind classifyStreamMessage(const QJsonObject& frame);

bool authRecoveryAllowed(int64_t nowMs, int64_t lastAttemptMs, int64_t cooldownMs, int attempts, int cap);

}  // namespace veltrane
