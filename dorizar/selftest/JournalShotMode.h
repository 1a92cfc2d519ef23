#pragma once

// VELTRANE_JOURNALSHOT: a fixed month of paper trades, tags, one open trip and one trade
// with a black-box capture, seeded into a sandboxed journal; the journal window is then
// saved in its blotter, analytics and exits views. The value is the first picture's path.

#include <cstdio>

class QApplication;
class QString;

namespace veltrane {

// 0 whatever the saves did (each picture's line says); 1 when the journal could not be
// kept inside the sandbox and nothing was seeded.
int runJournalShot(QApplication* app, const QString& path, std::FILE* out = stderr);

} // namespace veltrane
