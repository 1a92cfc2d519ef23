#pragma once

// VELTRANE_COMMANDERSHOT: the money-blind scorecard over five journal trips, the callsign
// rules, and the commander card populated and empty saved as pictures. One
// "commandershot:" line per check, then "commandershot: %d failure(s); renders: …"; the
// failure count is the exit code.

#include "journal/JournalRecords.h"

#include <QHash>
#include <QList>
#include <QString>

#include <cstdio>

class QApplication;

namespace veltrane {

// The five "ES" trips and the mark weights (1 → +1, 2 → +1, 9 → −1) the checks run over.
QList<JournalTrade> commanderFixtureTrades();
QHash<int, int> commanderFixtureMarks();

int runCommanderShotMode(QApplication* app, const QString& path, std::FILE* out = stderr);

} // namespace veltrane
