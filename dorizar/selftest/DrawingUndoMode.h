#pragma once

// VELTRANE_DRAWINGTEST: the level undo stack (single steps, batches, the shell's refusal to
// undo a drawing of another symbol) and the levels store's keeping of ids and creation times. The
// store rows live in the "drawingtest" harness sandbox, never in the user's journal.

#include "journal/LevelObject.h"
#include "journal/LevelUndoStack.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <map>

class QCoreApplication;

namespace veltrane {

// The store as the mode mirrors it: id to level.
using LevelMirror = std::map<int64_t, LevelObject>;

enum class LevelField { Price, LineWidth, LineStyle };

// Upsert puts the level under its id, Remove erases the id, None does nothing.
void applyUndoAction(LevelMirror& mirror, const LevelUndoAction& action);
void applyUndoActions(LevelMirror& mirror, const QList<LevelUndoAction>& actions);
bool storeHasLevel(const LevelMirror& mirror, int64_t id);
// NaN when the id is not held.
double levelFieldOf(const LevelMirror& mirror, int64_t id, LevelField field);

// Returns the failure count; 1 at once when the journal is not inside the sandbox.
int runDrawingTest(QCoreApplication* app, std::FILE* out = stderr);

} // namespace veltrane
