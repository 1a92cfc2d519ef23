/*
 * Drives a level undo stack through four groups of checks and returns how many failed. The stack
 * only records changes and hands back actions, so the checks change an id-to-level map first, push
 * the matching record, and later play the returned actions onto the map to see whether it lands on
 * the right state. The single-step and batch groups need nothing but that map, while the shell and
 * store groups write rows to the shared LevelsStore. For that reason the entry point enters the
 * sandbox and confirms the journal path before the first group runs, and stops with one failure
 * otherwise.
 */
#include "selftest/DrawingUndoMode.h"

#include "engine/EngineHandle.h"
#include "engine/EventDispatcher.h"
#include "journal/JournalDb.h"
#include "journal/LevelsStore.h"
#include "selftest/CheckReporter.h"
#include "selftest/HarnessSandbox.h"
#include "selftest/LevelFixtures.h"
#include "shell/MainShellWindow.h"
#include "shell/ShellChartHelpers.h"

#include <cmath>
#include <limits>

namespace veltrane {

void applyUndoAction(LevelMirror& mirror, const LevelUndoAction& action)
{
    // An upsert takes its key from the level it carries, a remove from `action.id`. Assigning
    // through [] inserts a missing id and overwrites a present one, so the same kind of action can
    // reverse a delete or an edit. The None of an exhausted stack matches neither branch, which
    // lets callers apply a take result unchecked.
    if (action.kind == LevelUndoAction::Upsert)
        mirror[action.level.id] = action.level;
    else if (action.kind == LevelUndoAction::Remove)
        mirror.erase(action.id);
}

void applyUndoActions(LevelMirror& mirror, const QList<LevelUndoAction>& actions)
{
    // Applied in list order, so if two actions name the same id the later one decides its final
    // state.
    for (const LevelUndoAction& action : actions)
        applyUndoAction(mirror, action);
}

bool storeHasLevel(const LevelMirror& mirror, int64_t id)
{
    return mirror.count(id) > 0;
}

double levelFieldOf(const LevelMirror& mirror, int64_t id, LevelField field)
{
    const auto found = mirror.find(id);
    if (found == mirror.end())
        return std::numeric_limits<double>::quiet_NaN();
    // Width and style are converted to double so that one return type, and one comparison helper,
    // serves all three fields.
    switch (field) {
    case LevelField::Price:
        return found->second.price1;
    case LevelField::LineWidth:
        return found->second.line_width;
    case LevelField::LineStyle:
        return found->second.line_style;
    }
    // Reached only by a value outside the enumerators. With no default label in the switch, a
    // compiler can point out an enumerator added without its case.
    return std::numeric_limits<double>::quiet_NaN();
}

namespace {

// Both exits of runDrawingTest pass through here, so the summary line also appears when the
// sandbox check refuses to go on.
int finishDrawingTest(CheckReporter& report, std::FILE* out)
{
    std::fprintf(out, "drawingtest: %s (%d failure(s))\n", report.failures() == 0 ? "ALL PASS" : "FAILED",
                 report.failures());
    std::fflush(out);
    return report.failures();
}

bool fieldIs(const LevelMirror& mirror, int64_t id, LevelField field, double expected)
{
    return nearlyEqual(levelFieldOf(mirror, id, field), expected);
}

// A: one stack, single steps, past both ends, and a new push cutting the redo tail.
void singleSteps(CheckReporter& report)
{
    LevelUndoStack stack;
    LevelMirror mirror;
    const LevelObject created = esLevelAt(1, 100.0);
    mirror[1] = created;
    stack.pushCreate(created);
    // Each state is copied from the one before: price 100, then 110, then 110 with width 3 and
    // style 1. An edit entry holds the state before and after it, so the before of one must match
    // the after of the previous, or the walk back would skip a stage.
    LevelObject moved = created;
    moved.price1 = 110.0;
    mirror[1] = moved;
    stack.pushEdit(created, moved);
    LevelObject styled = moved;
    styled.line_width = 3;
    styled.line_style = 1;
    mirror[1] = styled;
    stack.pushEdit(moved, styled);
    mirror.erase(1);
    // The delete is recorded with the full styled level because the map no longer holds it; the
    // first undo must rebuild price, width and style from this copy.
    stack.pushDelete(styled);

    report.check(!storeHasLevel(mirror, 1), QStringLiteral("after-delete-absent"));
    report.check(stack.undoDepth() == 4 && stack.redoDepth() == 0, QStringLiteral("depth-4-0-after-build"));
    applyUndoAction(mirror, stack.takeUndo());
    report.check(storeHasLevel(mirror, 1) && fieldIs(mirror, 1, LevelField::LineWidth, 3)
                     && fieldIs(mirror, 1, LevelField::LineStyle, 1) && fieldIs(mirror, 1, LevelField::Price, 110.0),
                 QStringLiteral("undo1-reinsert-styled-price110"));
    // Reverses the styling alone: width goes from 3 to 0 while the price stays 110, not 100.
    applyUndoAction(mirror, stack.takeUndo());
    report.check(fieldIs(mirror, 1, LevelField::LineWidth, 0) && fieldIs(mirror, 1, LevelField::Price, 110.0),
                 QStringLiteral("undo2-unstyle"));
    applyUndoAction(mirror, stack.takeUndo());
    report.check(fieldIs(mirror, 1, LevelField::Price, 100.0), QStringLiteral("undo3-unmove"));
    applyUndoAction(mirror, stack.takeUndo());
    report.check(!storeHasLevel(mirror, 1), QStringLiteral("undo4-uncreate-empty"));
    report.check(mirror.empty(), QStringLiteral("store-empty-after-full-undo"));
    report.check(stack.undoDepth() == 0 && stack.redoDepth() == 4, QStringLiteral("depth-0-4-after-undo"));
    // A fifth take after four entries must give None and leave the redo depth at 4, so running
    // past the end moves nothing.
    const LevelUndoAction pastUndo = stack.takeUndo();
    report.check(pastUndo.kind == LevelUndoAction::None && !stack.canUndo() && stack.redoDepth() == 4,
                 QStringLiteral("undo-past-empty-noop"));

    // Redo replays from the oldest entry. The recreated level must have price 100 and width 0,
    // untouched by the edits recorded after it.
    applyUndoAction(mirror, stack.takeRedo());
    report.check(fieldIs(mirror, 1, LevelField::Price, 100.0) && fieldIs(mirror, 1, LevelField::LineWidth, 0),
                 QStringLiteral("redo1-recreate-clean"));
    applyUndoAction(mirror, stack.takeRedo());
    report.check(fieldIs(mirror, 1, LevelField::Price, 110.0), QStringLiteral("redo2-move"));
    applyUndoAction(mirror, stack.takeRedo());
    report.check(fieldIs(mirror, 1, LevelField::LineWidth, 3) && fieldIs(mirror, 1, LevelField::LineStyle, 1),
                 QStringLiteral("redo3-style"));
    applyUndoAction(mirror, stack.takeRedo());
    report.check(!storeHasLevel(mirror, 1) && mirror.empty(), QStringLiteral("redo4-delete-empty"));
    const LevelUndoAction pastRedo = stack.takeRedo();
    report.check(pastRedo.kind == LevelUndoAction::None && !stack.canRedo() && stack.undoDepth() == 4,
                 QStringLiteral("redo-past-empty-noop"));

    // One step back leaves the delete as the only redo entry; the create pushed next must drop it,
    // since it would no longer follow from the current state.
    applyUndoAction(mirror, stack.takeUndo());
    report.check(stack.redoDepth() == 1, QStringLiteral("pre-truncate-redo-1"));
    const LevelObject second = esLevelAt(2, 200.0);
    mirror[2] = second;
    stack.pushCreate(second);
    report.check(stack.redoDepth() == 0, QStringLiteral("new-op-truncates-redo-tail"));
    report.check(!stack.canRedo(), QStringLiteral("redo-tail-empty-after-truncate"));
}

// B: the shell's own undo waits while the chart shows another symbol; a switch clears the
// stack. The drawing is a stored level, so what the shell did is read from the store.
void symbolGuard(CheckReporter& report)
{
    // Locals are destroyed in reverse order, so the shell goes before the dispatcher and engine it
    // points to, and the settings sandbox outlasts all three.
    const TemporarySettingsSandbox settings;
    EngineHandle engine;
    EventDispatcher dispatcher;
    MainShellWindow shell(&engine, &dispatcher);
    LevelsStore& store = LevelsStore::instance();
    LevelObject drawn = esLevelAt(0, 5000.0);
    // The id returned by the store has to be in the level before pushCreate. Recorded with id 0,
    // the create could not be undone by removing the stored row.
    drawn.id = store.upsert(drawn);
    LevelUndoStack& stack = levelUndoStack(&shell);
    // Emptied first so that the later depth of 1 can only mean the entry pushed here.
    stack.clear();
    stack.pushCreate(drawn);
    // A missing row reads back with id 0, so without the `drawn.id > 0` test a failed insert would
    // compare 0 with 0 and count as stored.
    const auto stored = [&] { return drawn.id > 0 && store.byId(drawn.id).id == drawn.id; };

    report.check(stack.peekUndoSymbol() == QLatin1String("ES"), QStringLiteral("peek-symbol-is-ES"));
    shell.undoRedoDrawing(QStringLiteral("NQ"), false);
    report.check(stored(), QStringLiteral("cross-symbol-undo-refused"));
    report.check(stored() && store.byId(drawn.id).price1 == 5000.0,
                 QStringLiteral("ES-drawing-survives-cross-symbol-undo"));
    report.check(stack.canUndo() && stack.undoDepth() == 1, QStringLiteral("refused-op-left-on-stack"));
    // The lower-case symbol must match the recorded "ES", so this call also checks that case is
    // ignored.
    shell.undoRedoDrawing(QStringLiteral("es"), false);
    // The id is tested again because `stored()` is also false when the insert failed, which must
    // not pass as a successful undo.
    report.check(drawn.id > 0 && !stored(), QStringLiteral("same-symbol-undo-applies"));
    // Runs only if the undo left the row behind, so that it does not linger into the next group.
    if (stored())
        store.remove(drawn.id);

    LevelUndoStack switched;
    switched.pushCreate(esLevelAt(5002, 5000.0));
    switched.clear();
    report.check(!switched.canUndo() && switched.peekUndoSymbol().isEmpty(),
                 QStringLiteral("clear-on-switch-empties-undo"));
}

// C: the store keeps an id and a creation time across a remove and a re-insert.
void storeIds(CheckReporter& report)
{
    LevelsStore& store = LevelsStore::instance();
    LevelObject level;
    level.symbol = QStringLiteral("__DRAWTEST_ZZ__");
    level.price1 = 4242.25;
    level.line_width = 2;
    level.line_style = 2;
    const int64_t id = store.upsert(level);
    report.check(id >= 1, QStringLiteral("store-insert-minted-id"));
    store.remove(id);
    report.check(store.byId(id).id == 0, QStringLiteral("store-removed"));
    // With its old id filled in, the level must return under that id. A newly minted one would
    // strand the undo entries that still name the old id.
    level.id = id;
    report.check(id >= 1 && store.upsert(level) == id, QStringLiteral("store-reinsert-preserves-id"));
    const LevelObject back = store.byId(id);
    report.check(id >= 1 && back.id == id && nearlyEqual(back.price1, 4242.25, 1e-6) && back.line_width == 2
                     && back.line_style == 2,
                 QStringLiteral("store-reinsert-fields-exact"));
    store.remove(id);
    report.check(store.byId(id).id == 0, QStringLiteral("store-cleanup"));

    LevelObject fresh;
    fresh.symbol = level.symbol;
    fresh.price1 = 111.0;
    // The row is read back because the creation time to compare is the one the store holds; the
    // local level sets none here.
    const LevelObject stored = store.byId(store.upsert(fresh));
    report.check(stored.id >= 1 && stored.created_ms >= 1, QStringLiteral("create-stamps-created_ms"));
    LevelUndoStack stack;
    stack.pushCreate(stored);
    // The returned action is dropped on purpose: the take is needed only to move the entry to the
    // redo side.
    stack.takeUndo();
    const LevelUndoAction redo = stack.takeRedo();
    report.check(stored.id >= 1 && redo.kind == LevelUndoAction::Upsert && redo.level.created_ms == stored.created_ms,
                 QStringLiteral("recorded-create-preserves-created_ms"));
    // The level goes back in with id and creation time both set, and the store must keep that time
    // rather than stamp a new one.
    store.remove(stored.id);
    store.upsert(stored);
    report.check(stored.id >= 1 && store.byId(stored.id).created_ms == stored.created_ms,
                 QStringLiteral("store-reinsert-preserves-created_ms"));
    store.remove(stored.id);
    report.check(store.byId(stored.id).id == 0, QStringLiteral("created_ms-cleanup"));
}

// D: a batch undoes and redoes as one step, single entries around it one by one.
void batches(CheckReporter& report)
{
    LevelUndoStack stack;
    LevelMirror mirror;
    const LevelObject a = esLevelAt(1, 10.0);
    mirror[a.id] = a;
    stack.pushCreate(a);
    // These three enter the map without create entries, so no undo removes them, and the depth
    // comes to 1 create + 3 deletes + 1 create = 5.
    const LevelObject batched[] = {esLevelAt(2, 20.0), esLevelAt(3, 30.0), esLevelAt(4, 40.0)};
    for (const LevelObject& level : batched)
        mirror[level.id] = level;
    // Deletes pushed between beginBatch and endBatch form one step; the creates on either side
    // stay steps of their own.
    stack.beginBatch();
    for (const LevelObject& level : batched) {
        mirror.erase(level.id);
        stack.pushDelete(level);
    }
    stack.endBatch();
    const LevelObject e = esLevelAt(5, 50.0);
    mirror[e.id] = e;
    stack.pushCreate(e);

    // Depth counts entries, not steps: it is 5 here, yet three undoBatch calls returning 1, 3 and
    // 1 actions empty the stack.
    report.check(stack.undoDepth() == 5, QStringLiteral("batch-build-depth-5"));
    QList<LevelUndoAction> step = stack.undoBatch();
    applyUndoActions(mirror, step);
    report.check(step.size() == 1 && !storeHasLevel(mirror, 5), QStringLiteral("step-undo1-single-C"));
    step = stack.undoBatch();
    applyUndoActions(mirror, step);
    report.check(step.size() == 3, QStringLiteral("step-undo2-batch-pops-as-one"));
    report.check(storeHasLevel(mirror, 2) && storeHasLevel(mirror, 3) && storeHasLevel(mirror, 4),
                 QStringLiteral("step-undo2-batch-reinserts-ids"));
    step = stack.undoBatch();
    applyUndoActions(mirror, step);
    report.check(step.size() == 1 && !storeHasLevel(mirror, 1), QStringLiteral("step-undo3-single-A"));
    // No list has size -1, so the check below cannot pass unless the second redo ran. That pass is
    // the batch, as redo goes create 1, the three deletes, create 5.
    qsizetype secondRedo = -1;
    for (int i = 0; i < 3; ++i) {
        step = stack.redoBatch();
        applyUndoActions(mirror, step);
        if (i == 1)
            secondRedo = step.size();
    }
    report.check(secondRedo == 3, QStringLiteral("step-redo-batch-pops-as-one"));
    report.check(storeHasLevel(mirror, 1) && storeHasLevel(mirror, 5) && !storeHasLevel(mirror, 2)
                     && !storeHasLevel(mirror, 3) && !storeHasLevel(mirror, 4),
                 QStringLiteral("step-redo-restores-post-build-state"));
    // Two steps back undo one entry and then three, which gives the redo depth of 4 while only the
    // first create stays undoable.
    applyUndoActions(mirror, stack.undoBatch());
    applyUndoActions(mirror, stack.undoBatch());
    report.check(stack.redoDepth() == 4, QStringLiteral("pre-truncate-batched-redo-4"));
    const LevelObject f = esLevelAt(6, 60.0);
    mirror[f.id] = f;
    stack.pushCreate(f);
    report.check(stack.redoDepth() == 0 && !stack.canRedo(), QStringLiteral("new-op-truncates-batched-redo-tail"));
    report.check(stack.redoBatch().isEmpty(), QStringLiteral("redo-step-past-empty-empty-vector"));
    // The stack now holds the creates of ids 1 and 6, so two steps drain it and a third must
    // return an empty list.
    applyUndoActions(mirror, stack.undoBatch());
    applyUndoActions(mirror, stack.undoBatch());
    report.check(stack.undoBatch().isEmpty(), QStringLiteral("undo-step-past-empty-empty-vector"));
}

} // namespace

int runDrawingTest(QCoreApplication* app, std::FILE* out)
{
    CheckReporter report(QStringLiteral("drawingtest"), out);
    // Must come before the first LevelsStore::instance() call, which symbolGuard makes. The
    // journal path is tested as well as the directory, because the path decides where rows are
    // written.
    const QString dataDir = enterHarnessSandbox(app, QStringLiteral("drawingtest"));
    if (dataDir.isEmpty() || !isInsideHarnessSandbox(journalDbPath())) {
        report.check(false, QStringLiteral("journal not sandboxed (%1)").arg(journalDbPath()));
        return finishDrawingTest(report, out);
    }
    // A failed check is only counted, so later groups still run and the summary covers all four.
    singleSteps(report);
    symbolGuard(report);
    storeIds(report);
    batches(report);
    return finishDrawingTest(report, out);
}

} // namespace veltrane
