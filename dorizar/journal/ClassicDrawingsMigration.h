// The one-time move of the older chart's horizontal levels (kept in the settings, one
// JSON value per symbol) into the levels store, with a count of the bar-anchored drawings
// that cannot move. The old values are only read. GUI thread, once at start-up.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>

class QObject;
#include "services/SettingsBehind.h"

namespace veltrane {

class LevelsStore;

inline constexpr char kClassicDrawingsMigratedKey[] = "chart/classic_drawings_migrated";
inline constexpr char kClassicDrawingsGroup[] = "drawings";

struct ClassicLevel {
    double price = 0.0;
    QString label;
};

struct ClassicMigrationResult {
    bool ran = false;
    int32_t symbols = 0;
    int32_t moved = 0;
    int32_t alreadyThere = 0;
    int32_t notMovable = 0;
};

// The horizontal levels of one symbol's value, plain ones first; `notMovable`, when given,
// gets the number of bar-anchored drawings.
QList<ClassicLevel> parseClassicDrawings(const QByteArray& value, int32_t* notMovable = nullptr);

// Runs once: later calls find the done-flag and read nothing.
ClassicMigrationResult migrateClassicDrawings(SettingsBatch& settings, LevelsStore& store);

// The same with the levels written by the store's pool thread: `done` gets the result on
// the GUI thread while `receiver` lives, once the levels are on disk and the done-flag is
// on its way through the settings writer. A level the trader draws meanwhile stays as
// drawn; one at an old level's price keeps that one from moving. A write that fails leaves
// the flag unset, so the next start tries again (and moves only what is missing).
void migrateClassicDrawingsAsync(LevelsStore& store, QObject* receiver,
                                 std::function<void(const ClassicMigrationResult&)> done);

} // namespace veltrane
