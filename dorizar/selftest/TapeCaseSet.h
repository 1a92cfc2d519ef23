#pragma once

// The tape narration lane's case set, and the reader that replays a recorded tape file
// through a lane and collects what would be spoken.

#include "voice/TapeThresholds.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace veltrane {

using TapeCaseReporter = std::function<void(bool passed, const QString& label, const QString& detail)>;

// Runs the cases, each reported once in order; returns how many failed.
int shipWatchTapeSelfTest(const TapeCaseReporter& report);

struct TapeFixtureStats {
    qint64 prints = 0;
    qint64 untimedPrints = 0;
    double cashHours = 0;
    double nightHours = 0;
    int nightBlocks = 0;
    int nightSweeps = 0;
    int nightAbsorptions = 0;
    int cashBlocks = 0;
    int cashSweeps = 0;
    int cashAbsorptions = 0;
    int nightSpoken = 0;
    int cashSpoken = 0;
    QStringList spokenLines; // "yyyy-MM-dd HH:mm:ss ET  <line>", New York time
};

// One print a line, tab-separated: time in microseconds, price, size, side ("b..." buys).
// False with "cannot open <path>" when the file cannot be read.
bool readTapeFixture(const QString& path, const TapeThresholds& thresholds, TapeFixtureStats* stats, QString* error);

// VELTRANE_TAPE_FIXTURE_DIR, else the folder fixed at build time (empty when none).
QString tapeFixtureDir();

} // namespace veltrane
