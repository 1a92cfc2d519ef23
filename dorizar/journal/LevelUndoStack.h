// The shell's undo history of level edits: creates, edits and deletes with the level
// before and after, grouped into batches so that one undo or redo takes a whole batch.
// It only records; applying the returned operations to the store is the caller's.
// GUI thread only.
#pragma once

#include "journal/LevelObject.h"

#include <QList>
#include <QObject>
#include <QString>

#include <cstdint>

namespace veltrane {

class LevelUndoStack : public QObject {
public:
    // What the caller applies to the store: put a level back, or take one out by id.
    struct Operation {
        enum Kind : int { None = 0, Put = 1, Remove = 2 };
        int kind = None;
        LevelObject level;
    };

    explicit LevelUndoStack(QObject* parent = nullptr) : QObject(parent) {}

    // Every push tags the entry with the current batch id and drops the redo history.
    void pushCreate(const LevelObject& level) { push({Entry::Create, {}, level, currentBatchId_}); }
    void pushEdit(const LevelObject& before, const LevelObject& after)
    {
        push({Entry::Edit, before, after, currentBatchId_});
    }
    void pushDelete(const LevelObject& level) { push({Entry::Delete, level, {}, currentBatchId_}); }

    // Opens a batch: the counter goes up by one and becomes the current id, which is returned.
    int64_t beginBatch()
    {
        currentBatchId_ = ++batchCounter_;
        return currentBatchId_;
    }
    void endBatch() { currentBatchId_ = 0; }
    int64_t batchCounter() const { return batchCounter_; }
    // 0 while no batch is open.
    int64_t currentBatchId() const { return currentBatchId_; }

    // The newest batch of each history, moved to the other one; newest edit first for an
    // undo, oldest first for a redo. Empty when there is nothing to take.
    QList<Operation> undoBatch() { return take(undo_, redo_, true); }
    QList<Operation> redoBatch() { return take(redo_, undo_, false); }

    // The symbol of the newest edit of the undo (or redo) history; empty when there is none.
    QString peekSymbol(bool redo = false) const
    {
        const QList<Entry>& history = redo ? redo_ : undo_;
        return history.isEmpty() ? QString() : history.last().symbol();
    }

    int undoDepth() const { return int(undo_.size()); }
    int redoDepth() const { return int(redo_.size()); }
    bool canUndo() const { return !undo_.isEmpty(); }
    bool canRedo() const { return !redo_.isEmpty(); }

    void clear()
    {
        undo_.clear();
        redo_.clear();
    }

private:
    struct Entry {
        enum Kind { Create, Edit, Delete };
        Kind kind = Create;
        LevelObject before;
        LevelObject after;
        int64_t batchId = 0;

        QString symbol() const { return kind == Delete ? before.symbol : after.symbol; }
        Operation undoOperation() const
        {
            return kind == Create ? Operation{Operation::Remove, after} : Operation{Operation::Put, before};
        }
        Operation redoOperation() const
        {
            return kind == Delete ? Operation{Operation::Remove, before} : Operation{Operation::Put, after};
        }
    };

    void push(const Entry& entry)
    {
        undo_.append(entry);
        redo_.clear();
    }

    // Entries of one batch are taken together; an entry outside any batch (id 0) alone.
    static QList<Operation> take(QList<Entry>& from, QList<Entry>& to, bool undoing)
    {
        QList<Operation> operations;
        if (from.isEmpty())
            return operations;
        const int64_t batch = from.last().batchId;
        do {
            const Entry entry = from.takeLast();
            operations.append(undoing ? entry.undoOperation() : entry.redoOperation());
            to.append(entry);
        } while (batch != 0 && !from.isEmpty() && from.last().batchId == batch);
        return operations;
    }

    QList<Entry> undo_;
    QList<Entry> redo_;
    int64_t batchCounter_ = 0;
    int64_t currentBatchId_ = 0;
};

} // namespace veltrane
