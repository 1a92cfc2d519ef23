/*
 * Exercises the undo and redo lists of level changes without a store. A recorded push appends to
 * the undo list and empties the redo list; taking an undo hands back the inverse action to apply
 * and moves the entry to the redo list, and a redo moves it back. Entries carry the number of the
 * batch they were pushed in, 0 for none, and undoBatch and redoBatch take a whole batch at once.
 */
#include "journal/LevelUndoStack.h"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

LevelObject levelOf(int64_t id, double price, const char* symbol = "ES")
{
    LevelObject level;
    level.id = id;
    level.symbol = QString::fromLatin1(symbol);
    level.price1 = price;
    return level;
}

// A Remove action names its level in id, an Upsert action in level.id, so the list has to choose
// by kind.
QList<int64_t> idsOf(const QList<LevelUndoAction>& actions)
{
    QList<int64_t> ids;
    for (const LevelUndoAction& action : actions)
        ids.append(action.kind == LevelUndoAction::Remove ? action.id : action.level.id);
    return ids;
}

TEST(LevelUndoStackTest, EachChangeUndoesAndRedoesAsItsInverse)
{
    struct Case {
        const char* name;
        LevelUndoOp op;
        int32_t undoKind;
        double undoPrice;
        int32_t redoKind;
        double redoPrice;
    };
    // Undoing a create removes the level and redoing it puts back 5010; an edit goes back to 5000
    // and forward to 5010; a delete restores 5000 and is then repeated. The price of 0 on a Remove
    // side is never compared.
    const Case cases[] = {
        {"create", LevelUndoOp::Create, LevelUndoAction::Remove, 0, LevelUndoAction::Upsert, 5010},
        {"edit", LevelUndoOp::Edit, LevelUndoAction::Upsert, 5000, LevelUndoAction::Upsert, 5010},
        {"delete", LevelUndoOp::Delete, LevelUndoAction::Upsert, 5000, LevelUndoAction::Remove, 0},
    };
    for (const Case& c : cases) {
        LevelUndoStack stack;
        const LevelObject before = levelOf(4, 5000);
        const LevelObject after = levelOf(4, 5010);
        if (c.op == LevelUndoOp::Create)
            stack.pushCreate(after);
        else if (c.op == LevelUndoOp::Edit)
            stack.pushEdit(before, after);
        else
            stack.pushDelete(before);

        const LevelUndoAction undone = stack.takeUndo();
        EXPECT_EQ(undone.kind, c.undoKind) << c.name;
        EXPECT_EQ(undone.symbol, QStringLiteral("ES")) << c.name;
        if (undone.kind == LevelUndoAction::Remove) {
            EXPECT_EQ(undone.id, 4) << c.name;
        } else {
            EXPECT_DOUBLE_EQ(undone.level.price1, c.undoPrice) << c.name;
        }
        EXPECT_TRUE(stack.undo.isEmpty()) << c.name;
        ASSERT_EQ(stack.redo.size(), 1) << c.name;

        const LevelUndoAction redone = stack.takeRedo();
        EXPECT_EQ(redone.kind, c.redoKind) << c.name;
        EXPECT_EQ(redone.kind == LevelUndoAction::Remove ? redone.id : redone.level.id, 4) << c.name;
        if (redone.kind == LevelUndoAction::Upsert) {
            EXPECT_DOUBLE_EQ(redone.level.price1, c.redoPrice) << c.name;
        }
        EXPECT_EQ(stack.undo.size(), 1) << c.name;
    }
}

TEST(LevelUndoStackTest, AnUnstoredLevelRecordsNothingAndKeepsTheRedoHistory)
{
    LevelUndoStack stack;
    stack.pushCreate(levelOf(1, 5000));
    // Puts one entry on the redo list, so the pushes with id 0 and -1 can be seen to leave it
    // alone.
    stack.takeUndo();
    ASSERT_EQ(stack.redo.size(), 1);
    stack.pushCreate(levelOf(0, 5000));
    stack.pushEdit(levelOf(0, 1), levelOf(0, 2));
    stack.pushDelete(levelOf(-1, 5000));
    EXPECT_TRUE(stack.undo.isEmpty());
    EXPECT_EQ(stack.redo.size(), 1);
    stack.pushCreate(levelOf(2, 5000));
    EXPECT_TRUE(stack.redo.isEmpty()) << "a recorded push moves the redo history away";
}

TEST(LevelUndoStackTest, EmptyListsGiveNothingToApply)
{
    LevelUndoStack stack;
    const LevelUndoAction none = stack.takeUndo();
    EXPECT_EQ(none.kind, LevelUndoAction::None);
    EXPECT_TRUE(none.symbol.isEmpty());
    EXPECT_EQ(stack.takeRedo().kind, LevelUndoAction::None);
    EXPECT_TRUE(stack.undoBatch().isEmpty());
    EXPECT_TRUE(stack.redoBatch().isEmpty());
}

TEST(LevelUndoStackTest, ABatchUndoesNewestFirstAndRedoesInItsFirstOrder)
{
    LevelUndoStack stack;
    stack.pushCreate(levelOf(1, 5000));
    // Three creates share batch 7 and the create of level 1 stays outside it with number 0. Undo
    // runs 4, 3, 2 and then 1; redo must give 1 and then 2, 3, 4, so that changes are applied
    // again in the order they were made.
    stack.currentBatch = 7;
    for (const int64_t id : {2, 3, 4})
        stack.pushCreate(levelOf(id, 5000 + id));
    stack.currentBatch = 0;

    EXPECT_EQ(idsOf(stack.undoBatch()), (QList<int64_t>{4, 3, 2}));
    ASSERT_EQ(stack.undo.size(), 1);
    EXPECT_EQ(idsOf(stack.undoBatch()), QList<int64_t>{1});
    EXPECT_EQ(idsOf(stack.redoBatch()), QList<int64_t>{1});
    EXPECT_EQ(idsOf(stack.redoBatch()), (QList<int64_t>{2, 3, 4}));
}

TEST(LevelUndoStackTest, EntriesOutsideABatchGoOneByOne)
{
    LevelUndoStack stack;
    stack.pushCreate(levelOf(1, 5000));
    stack.pushCreate(levelOf(2, 5000));
    // Both entries have batch number 0, which must not group them the way an equal nonzero number
    // does.
    EXPECT_EQ(stack.undoBatch().size(), 1);
    EXPECT_EQ(stack.undoBatch().size(), 1);
}

TEST(LevelUndoStackTest, AnEntrysSymbolIsTheStoredSidesAndClearKeepsTheBatchNumbers)
{
    LevelUndoStack stack;
    stack.batchCounter = 3;
    stack.currentBatch = 3;
    // A delete is pushed with the level as it was before and a create with the level as it is
    // after; symbol() has to take whichever is there.
    stack.pushDelete(levelOf(5, 1, "NQ"));
    stack.pushCreate(levelOf(6, 1, "CL"));
    EXPECT_EQ(stack.undo[0].symbol(), QStringLiteral("NQ"));
    EXPECT_EQ(stack.undo[1].symbol(), QStringLiteral("CL"));
    EXPECT_EQ(stack.undo[1].batch, 3);
    stack.clear();
    EXPECT_TRUE(stack.undo.isEmpty());
    EXPECT_EQ(stack.batchCounter, 3);
    EXPECT_EQ(stack.currentBatch, 3);
}

// Two batches get two numbers, an entry after endBatch none; the depths and the peeked
// symbol follow the lists as entries move between them.
TEST(LevelUndoStackTest, BatchBracketsNumberEachBatchAndTheProbesFollowTheLists)
{
    LevelUndoStack stack;
    EXPECT_FALSE(stack.canUndo());
    EXPECT_FALSE(stack.canRedo());
    EXPECT_TRUE(stack.peekUndoSymbol().isEmpty());

    stack.beginBatch();
    stack.pushCreate(levelOf(1, 10, "NQ"));
    stack.pushCreate(levelOf(2, 20, "NQ"));
    stack.endBatch();
    stack.beginBatch();
    stack.pushCreate(levelOf(3, 30, "ES"));
    stack.endBatch();
    stack.pushCreate(levelOf(4, 40, "CL"));
    ASSERT_EQ(stack.undoDepth(), 4);
    EXPECT_EQ(stack.undo[0].batch, 1);
    EXPECT_EQ(stack.undo[1].batch, 1);
    EXPECT_EQ(stack.undo[2].batch, 2);
    EXPECT_EQ(stack.undo[3].batch, 0);
    EXPECT_EQ(stack.peekUndoSymbol(), QStringLiteral("CL"));

    // CL goes alone, then ES as batch 2 with one entry. That leaves NQ's two creates of batch 1,
    // which go together and empty the undo list, with all four entries now on the redo side.
    EXPECT_EQ(stack.undoBatch().size(), 1);
    EXPECT_EQ(stack.undoBatch().size(), 1);
    EXPECT_EQ(stack.peekUndoSymbol(), QStringLiteral("NQ"));
    EXPECT_EQ(stack.undoBatch().size(), 2);
    EXPECT_FALSE(stack.canUndo());
    EXPECT_TRUE(stack.canRedo());
    EXPECT_EQ(stack.undoDepth(), 0);
    EXPECT_EQ(stack.redoDepth(), 4);
    EXPECT_TRUE(stack.peekUndoSymbol().isEmpty());
}

} // namespace
} // namespace veltrane
