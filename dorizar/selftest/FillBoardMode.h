#pragma once

// VELTRANE_FILLBOARDTEST: the journal analytics' fill-quality board (live fills graded on
// recorded books, a logged limit's queue position) and held-to-plan board (a bracket
// replayed on recorded bars), on a sandboxed journal and session folder, with the recorded
// data handed to the view in place of the backend. A value ending ".png" also saves both
// boards (the plan board to the value followed by ".plan.png").

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdio>

class QApplication;

namespace veltrane {

// One snapshot a second from `fillMs` - 3 s to + 61 s; job `index` even reads bid 5000,
// odd 5008.25, each with the ask a quarter above and 5 a side.
QByteArray fillBoardTopOfBook(int64_t fillMs, int index);
// The book 400 ms before a logged limit's placement: 7 at 5000.25 and 30 at 5000 bid,
// 9 at 5000.5 ask.
QByteArray fillBoardQueueBook(int64_t placedMs);
// Four one-minute bars from the plan's minute, highs 5000.5, 5003, 5004, 5004.5.
QByteArray fillBoardPlanBars(int64_t planMs);

// The failure count; 1 at once when the journal is not inside the sandbox.
int runFillBoardTest(QApplication* app, const QString& value, std::FILE* out = stderr);

} // namespace veltrane
