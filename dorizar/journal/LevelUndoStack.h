// The shell's undo history of level edits: creates, edits and deletes with the level
// before and after, grouped into batches so that one undo or redo can take a whole batch.
// It only records; applying the returned actions to the store is the owner's, who also
// reads the two lists and sets the batch numbers around a batch. GUI thread only.
#pragma once

#include "journal/LevelObject.h"

#include <QList>
#include <QObject>
#include <QString>

#include <cstdint>

namespace veltrane {

enum class LevelUndoOp : int32_t { Create = 0, Edit = 1, Delete = 2 };

struct LevelUndoEntry {
    LevelUndoOp op = LevelUndoOp::Create;
    LevelObject before; // the default record for Create
    LevelObject after;  // the default record for Delete
    int64_t batch = 0;  // 0 outside a batch

    QString symbol() const { return after.id > 0 ? after.symbol : before.symbol; }
};

struct LevelUndoAction {
    enum Kind : int32_t { None = 0, Upsert = 1, Remove = 2 };
    int32_t kind = None;
    LevelObject level; // what Upsert stores
    int64_t id = 0;    // what Remove removes
    QString symbol;
};

class LevelUndoStack : public QObject {
public:
    explicit LevelUndoStack(QObject* parent = nullptr) : QObject(parent) {}

    // A level that was never stored (id 0 or less) records nothing, and keeps the redo list.
    void pushCreate(const LevelObject& level);
    void pushEdit(const LevelObject& before, const LevelObject& after);
    void pushDelete(const LevelObject& level);

    // One entry moved to the other list, and what applying it asks; None when empty.
    LevelUndoAction takeUndo();
    LevelUndoAction takeRedo();
    // The newest entry with every entry below it of the same nonzero batch, in order.
    QList<LevelUndoAction> undoBatch();
    QList<LevelUndoAction> redoBatch();

    // Empties both lists; the batch numbers stay.
    void clear();

    // Everything pushed from beginBatch to endBatch carries one new batch number.
    void beginBatch() { currentBatch = ++batchCounter; }
    void endBatch() { currentBatch = 0; }

    bool canUndo() const { return !undo.isEmpty(); }
    bool canRedo() const { return !redo.isEmpty(); }
    int32_t undoDepth() const { return int32_t(undo.size()); }
    int32_t redoDepth() const { return int32_t(redo.size()); }
    // The symbol of the next entry to undo; empty when there is none.
    QString peekUndoSymbol() const { return undo.isEmpty() ? QString() : undo.last().symbol(); }

    QList<LevelUndoEntry> undo; // oldest first
    QList<LevelUndoEntry> redo; // oldest first
    int64_t batchCounter = 0;   // the last batch number handed out
    int64_t currentBatch = 0;   // stamped on every push; 0 outside a batch

private:
    void push(LevelUndoOp op, const LevelObject& before, const LevelObject& after);
    QList<LevelUndoAction> takeBatch(bool undoing);
};

} // namespace veltrane
