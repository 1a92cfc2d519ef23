// Faults the stand-in can be told to answer a path with, so a client's error paths run
// over a real socket: a status (500, 401, or any 4xx/5xx), a malformed body, an empty body,
// or the usual answer after a delay.
#pragma once

#include "HttpMessage.h"

#include <QString>

#include <optional>

namespace veltrane::standin {

struct Fault {
    enum class Kind { Status, Malformed, Empty, Delay };
    Kind kind = Kind::Status;
    int status = 500;  // Status
    int delayMs = 0;   // Delay

    // "500", "401", "malformed", "empty" or "delay:<ms>", as parseFault reads it.
    QString mode() const;
    bool operator==(const Fault&) const = default;
};

// A mode as mode() writes it; nullopt with `problem` set for anything else.
std::optional<Fault> parseFault(const QString& mode, QString* problem);

// "<path>=<mode>", the command line's form; the path must start with "/".
struct PathFault {
    QString path;
    Fault fault;
};
std::optional<PathFault> parsePathFault(const QString& text, QString* problem);

// The reply a Status, Malformed or Empty fault gives for `path` (a Delay fault delays the
// usual answer instead).
HttpReply faultReply(const Fault& fault, const QString& path);

inline constexpr int kMaxFaultDelayMs = 120'000;

}  // namespace veltrane::standin
