/*
 * Runs two tables of fixed cases, one through classifyStreamMessage and one through
 * authRecoveryAllowed, and compares each result with the value written beside it. No connection is
 * needed, as frames are built in memory by streamFrame and clock readings are plain numbers. Every
 * check goes through one CheckReporter, whose failure count is both printed in the summary and
 * returned.
 */
#include "selftest/StreamFrameMode.h"

#include "marketdata/StreamMessage.h"
#include "selftest/CheckReporter.h"

namespace veltrane {

QJsonObject streamFrame(std::initializer_list<std::pair<const char*, const char*>> members)
{
    QJsonObject frame;
    // insert replaces the value of a key already present, so a repeated key keeps its last text.
    // Values become JSON strings, so number or nested members can't be built here.
    for (const auto& [key, value] : members)
        frame.insert(QString::fromUtf8(key), QString::fromUtf8(value));
    return frame;
}

int runWsAuthTest(std::FILE* out)
{
    CheckReporter report(QStringLiteral("wsauth"), out);
    using Kind = StreamMessageKind;
    struct FrameCase {
        const char* label;
        QJsonObject frame;
        Kind expected;
    };
    // The near misses matter most: session_expired and server_shutdown share the _system channel,
    // and two frames share the type error, yet one of each pair must not count as a refused
    // sign-in.
    const FrameCase frames[] = {
        {"depth-frame->Depth", streamFrame({{"channel", "depth:ES"}}), Kind::Depth},
        {"trades-frame->Trades", streamFrame({{"channel", "trades:NQ"}}), Kind::Trades},
        {"authenticated->AuthOk", streamFrame({{"type", "authenticated"}}), Kind::AuthOk},
        {"expired-token->AuthRejected", streamFrame({{"type", "error"}, {"message", "Invalid or expired token"}}),
         Kind::AuthRejected},
        {"structured-session_expired->AuthRejected", streamFrame({{"channel", "_system"}, {"event", "session_expired"}}),
         Kind::AuthRejected},
        {"other-_system-event->Other (no false recovery)",
         streamFrame({{"channel", "_system"}, {"event", "server_shutdown"}}), Kind::Other},
        {"depth-named-_system->Depth (channel prefix wins)", streamFrame({{"channel", "depth:_system"}}), Kind::Depth},
        {"channel-cap->Other (not recovered)",
         streamFrame({{"type", "error"},
                      {"message", "Subscription limit reached (200 channels per connection). Unsubscribe an existing "
                                  "channel."}}),
         Kind::Other},
        {"pong->Other", streamFrame({{"type", "pong"}}), Kind::Other},
        {"empty->Other", QJsonObject(), Kind::Other},
    };
    for (const FrameCase& c : frames)
        report.check(classifyStreamMessage(c.frame) == c.expected, QString::fromUtf8(c.label));

    struct RecoveryCase {
        const char* label;
        int64_t nowMs;
        int64_t lastMs;
        int64_t cooldownMs;
        int attempts;
        int cap;
        bool expected;
    };
    // The third row has 100000 - 60000 = 40000 ms since the last try, past the 30000 ms cooldown,
    // and 3 attempts under the cap of 4, so it recovers. The next row has waited longer but used
    // its 4 attempts, so the cap wins.
    const RecoveryCase recoveries[] = {
        {"fresh-past-cooldown->recover", 40000, 0, 30000, 0, 4, true},
        {"within-cooldown->no-recover", 10000, 0, 30000, 0, 4, false},
        {"below-cap-past-cooldown->recover", 100000, 60000, 30000, 3, 4, true},
        {"at-cap->no-recover (dead-token storm guard)", 100000, 0, 30000, 4, 4, false},
        {"over-cap->no-recover", 100000, 0, 30000, 9, 4, false},
    };
    for (const RecoveryCase& c : recoveries)
        report.check(authRecoveryAllowed(c.nowMs, c.lastMs, c.cooldownMs, c.attempts, c.cap) == c.expected,
                     QString::fromUtf8(c.label));

    std::fprintf(out, "wsauth: %s (%d failure(s))\n", report.failures() == 0 ? "ALL PASS" : "FAILED",
                 report.failures());
    std::fflush(out);
    return report.failures();
}

} // namespace veltrane
