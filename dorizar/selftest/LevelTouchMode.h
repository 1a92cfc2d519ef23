#pragma once

// VELTRANE_LEVELTOUCHTEST: how touches of levels are found, graded, stored and backfilled:
// the tick sizes, the touch classifier over scripted series for every kind and side, the
// live engine writing to the store (silent for a muted level), de-duplication, the reader
// of historical tick replies, the bulk backfill and its idempotence, and the cascade of a
// level's removal to its touches. A fresh journal in the "leveltouchtest" sandbox.

#include "journal/LevelObject.h"
#include "journal/LevelTouchRow.h"

#include <QList>
#include <QPair>
#include <QString>

#include <cstdint>
#include <cstdio>

class QCoreApplication;

namespace veltrane {

// The rows a fresh classifier of the level emits over the ticks (time ms, price), in order;
// ticks of price 0 or less are left out. The tick size is the symbol's, 0.01 when unknown.
QList<LevelTouchRow> classifyTickSeries(const LevelObject& level, const QList<QPair<int64_t, double>>& ticks);

// Returns the failure count; the selector's value, unless "1", names the report file.
int runLevelTouchTest(QCoreApplication* app, const QString& selectorValue, std::FILE* out = stderr);

} // namespace veltrane
