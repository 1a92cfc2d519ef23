/*
 * Keeps two lists of level edits and turns the entry taken from one into the action that reverses
 * or repeats it. A push appends to undo and empties redo; takeUndo and takeRedo move an entry
 * between the lists, and the batch calls repeat that while the batch number stays the same.
 */
#include "journal/LevelUndoStack.h"

namespace veltrane {

namespace {

LevelUndoAction upsertAction(const LevelObject& level)
{
    LevelUndoAction action;
    action.kind = LevelUndoAction::Upsert;
    action.level = level;
    action.symbol = level.symbol;
    return action;
}

LevelUndoAction removeAction(const LevelObject& level)
{
    LevelUndoAction action;
    action.kind = LevelUndoAction::Remove;
    action.id = level.id;
    action.symbol = level.symbol;
    return action;
}

} // namespace

void LevelUndoStack::push(LevelUndoOp op, const LevelObject& before, const LevelObject& after)
{
    undo.append(LevelUndoEntry{op, before, after, currentBatch});
    redo.clear();
}

void LevelUndoStack::pushCreate(const LevelObject& level)
{
    if (level.id > 0)
        push(LevelUndoOp::Create, {}, level);
}

void LevelUndoStack::pushEdit(const LevelObject& before, const LevelObject& after)
{
    if (after.id > 0)
        push(LevelUndoOp::Edit, before, after);
}

void LevelUndoStack::pushDelete(const LevelObject& level)
{
    if (level.id > 0)
        push(LevelUndoOp::Delete, level, {});
}

LevelUndoAction LevelUndoStack::takeUndo()
{
    if (undo.isEmpty())
        return {};
    const LevelUndoEntry entry = undo.takeLast();
    redo.append(entry);
    // A created level exists only in after, so undoing it removes that id; an edit or a delete is
    // undone by storing before again.
    return entry.op == LevelUndoOp::Create ? removeAction(entry.after) : upsertAction(entry.before);
}

LevelUndoAction LevelUndoStack::takeRedo()
{
    if (redo.isEmpty())
        return {};
    const LevelUndoEntry entry = redo.takeLast();
    undo.append(entry);
    // The mirror case: a deleted level exists only in before, while a create or an edit is
    // repeated by storing after.
    return entry.op == LevelUndoOp::Delete ? removeAction(entry.before) : upsertAction(entry.after);
}

QList<LevelUndoAction> LevelUndoStack::takeBatch(bool undoing)
{
    QList<LevelUndoAction> actions;
    // A reference, not a copy: the loop below sees the list shrink with each take.
    const QList<LevelUndoEntry>& from = undoing ? undo : redo;
    if (from.isEmpty())
        return actions;
    // With batches 0, 3, 3 in undo, one call takes both entries of batch 3, newest first, and
    // leaves the 0. They land in redo reversed, so a redo replays them in their first order. Batch
    // 0 means ungrouped, hence one entry per call.
    const int64_t batch = from.last().batch;
    do {
        actions.append(undoing ? takeUndo() : takeRedo());
    } while (batch != 0 && !from.isEmpty() && from.last().batch == batch);
    return actions;
}

QList<LevelUndoAction> LevelUndoStack::undoBatch()
{
    return takeBatch(true);
}

QList<LevelUndoAction> LevelUndoStack::redoBatch()
{
    return takeBatch(false);
}

void LevelUndoStack::clear()
{
    undo.clear();
    redo.clear();
}

} // namespace veltrane
