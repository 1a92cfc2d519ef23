#pragma once

// VELTRANE_REPLAYTEST: a replay feed alone, loaded from an in-memory tape, played at 4x,
// then seeked back into the finished tape and played to its end. One result line; the
// exit code is 0 when every check held, else 1.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdio>

namespace veltrane {

inline constexpr const char* kReplayTestSelector = "VELTRANE_REPLAYTEST";

// The test's tape: 200 prints of "ES" 20 ms apart, compact JSON.
QByteArray replayTestTape();

// What the feed's signals must show for the test's tape: each print in order from
// `indexBase`, and progress that never goes back nor leaves the window.
struct ReplayFeedExpectation {
    int emitted = 0;
    int indexBase = 0;
    bool ticksInOrder = true;
    int64_t lastTickMs = 0;
    int64_t lastProgressMs = -1;
    bool progressInWindow = true;

    void onTick(const QString& symbol, double price, double size, bool isBuy, int64_t tMs);
    void onProgress(int64_t tMs, int64_t fromMs, int64_t toMs);
    // Before a second run from print `base`: the counts start again, the verdicts stay.
    void restartAt(int base);
};

// A value other than "1" (or empty) names a file that receives the result line too.
int runReplayFeedTest(const QString& selectorValue, std::FILE* out = stderr);

} // namespace veltrane
