/*
 * Runs the style menu against a real chart and checks what the chart asks its owner to do.
 * choose() fills a menu from the chart's selection, finds the entry by its texts and hands it to
 * the chart's drawingStyleMenu together with the chart's levels; the outcome is then read from
 * signal spies. SetUp() replaces the prompts with ones that record the question and answer from
 * `accept`, `answer` and `number`. Levels and selection must therefore be set on the chart, and
 * the answers on the fixture, before an entry is chosen.
 */
#include "DrawingTestSupport.h"

#include "journal/DrawingStylePreset.h"

#include <QAction>
#include <QMenu>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>

namespace veltrane {
namespace {

using testing_support::DrawingChartFixture;
using testing_support::swingingBars;

class ChartDrawingStyleTest : public DrawingChartFixture {
protected:
    void SetUp() override
    {
        // The base set-up goes first because the chart and its spies are built on it.
        DrawingChartFixture::SetUp();
        ChartCanvasV3& c = chartOver(swingingBars());
        // The spies count from here on through the whole test, so a test that loops over cases
        // clears the spy it reads.
        edits = std::make_unique<QSignalSpy>(&c, &ChartCanvasV3::levelEditRequested);
        batches = std::make_unique<QSignalSpy>(&c, &ChartCanvasV3::levelEditBatchRequested);
        deletes = std::make_unique<QSignalSpy>(&c, &ChartCanvasV3::levelDeleteRequested);
        batchDeletes = std::make_unique<QSignalSpy>(&c, &ChartCanvasV3::levelDeleteBatchRequested);
        mutes = std::make_unique<QSignalSpy>(&c, &ChartCanvasV3::levelMuteToggleRequested);
        // Without these prompts a modal dialog would wait for input. They read the fixture's
        // fields at the moment they are asked, so a test may change the answer between two
        // choices.
        c.steer().drawingStyleMenu.setPrompts(
            {[this](const QString& title, const QString& label, const QString& text, bool* ok) {
                 // Recorded before the answer is given, so a cancelled prompt is listed too.
                 asked.append({title, label, text});
                 *ok = accept;
                 return accept ? answer : QString();
             },
             [this](const QString& title, const QString& label, double value, bool* ok) {
                 // QString::number() writes at most six significant digits here, which is enough
                 // to show the starting value but not to compare prices exactly.
                 asked.append({title, label, QString::number(value)});
                 *ok = accept;
                 // A cancelled number prompt hands back the value it started with, as QInputDialog
                 // does, so only `ok` tells it from an accepted one.
                 return accept ? number : value;
             }});
    }

    // The menu of `drawing`, kept so the test can read and choose its entries.
    QMenu& menuFor(const LevelObject& drawing)
    {
        // The previous menu is destroyed here, and actions taken from it must not be used
        // afterwards.
        menu = std::make_unique<QMenu>();
        // Titles such as "Line Width (3)" and the check marks are settled while filling, so a
        // change of selection or stored style shows only in a menu filled after it.
        ChartDrawingStyleMenu::fill(*menu, drawing, chart->parts().drawingSelection);
        return *menu;
    }

    // The entry at the path of texts, submenus included; null when there is none.
    QAction* entry(const QStringList& path) const
    {
        // Searches the menu last filled by menuFor(), which has to be called first.
        const QMenu* at = menu.get();
        for (qsizetype i = 0; i < path.size(); ++i) {
            QAction* found = nullptr;
            for (QAction* action : at->actions()) {
                const QString text = action->menu() ? action->menu()->title() : action->text();
                if (text == path[i])
                    found = action;
            }
            // Stops at a missing text or at the end of the path, so a path that ends on a submenu,
            // such as {"Style", "Apply Preset"}, gives the action that opens it.
            if (found == nullptr || i + 1 == path.size())
                return found;
            at = found->menu();
        }
        return nullptr;
    }

    void choose(const LevelObject& drawing, const QStringList& path)
    {
        menuFor(drawing);
        QAction* action = entry(path);
        // This leaves only choose(), not the test that called it, so a missing entry is followed
        // by failing counts there.
        ASSERT_NE(action, nullptr) << path.join(QStringLiteral(" > ")).toStdString();
        // The levels come from the chart and not from the test's own list, so a changed list has
        // to go through setLevels() before it counts.
        chart->steer().drawingStyleMenu.choose(drawing, action, chart->parts().drawingSelection,
                                               chart->parts().ownerInputs.levels);
    }

    // The index counts the edits since the spy was last cleared. Check the count first, since the
    // spy has nothing to return beyond it.
    LevelObject sentEdit(int index = 0) const { return edits->at(index).first().value<LevelObject>(); }

    // One question as it was put; `text` is the value the prompt started from, with numbers
    // written as text.
    struct Asked {
        QString title;
        QString label;
        QString text;
    };
    QList<Asked> asked;
    // False stands for a cancelled prompt.
    bool accept = true;
    QString answer;
    double number = 0;
    std::unique_ptr<QMenu> menu;
    std::unique_ptr<QSignalSpy> edits;
    std::unique_ptr<QSignalSpy> batches;
    std::unique_ptr<QSignalSpy> deletes;
    std::unique_ptr<QSignalSpy> batchDeletes;
    std::unique_ptr<QSignalSpy> mutes;
};

// Writes a separator as "-", so that comparing the list checks the grouping and order of the
// entries as well as their texts.
QStringList styleMenuTopTexts(const QMenu& menu)
{
    QStringList texts;
    for (QAction* action : menu.actions())
        texts.append(action->isSeparator() ? QStringLiteral("-")
                                           : action->menu() ? action->menu()->title() : action->text());
    return texts;
}

TEST_F(ChartDrawingStyleTest, TheMenuOffersWhatTheKindHasAndChecksItsStyle)
{
    struct MenuCase {
        const char* name;
        int32_t kind;
        bool muted;
        QStringList top;
    };
    const QString price = QStringLiteral("Edit Price\u2026");
    // The mute entry names the action and not the state, so a muted drawing offers "Unmute Alert".
    // Fib ratios, note text and the ray each show only for the kinds that have them, while the
    // remaining entries are common to all five.
    const std::vector<MenuCase> cases{
        {"level", LevelObject::kPlainLevel, false,
         {"Mute Alert", price, "-", "Style", "-", "Delete Level"}},
        {"muted fib", LevelObject::kFib, true,
         {"Unmute Alert", price, QStringLiteral("Edit Fib Ratios\u2026"), "-", "Style", "-", "Delete Level"}},
        {"note", LevelObject::kNote, false,
         {"Mute Alert", price, QStringLiteral("Edit Text\u2026"), "-", "Style", "-", "Delete Level"}},
        {"trend", LevelObject::kTrend, false,
         {"Mute Alert", price, "Extend Right (ray)", "-", "Style", "-", "Delete Level"}},
        {"arrow", LevelObject::kArrow, false,
         {"Mute Alert", price, "Extend Right (ray)", "-", "Style", "-", "Delete Level"}},
    };
    for (const MenuCase& k : cases) {
        LevelObject obj = drawing(1, k.kind);
        obj.muted = k.muted;
        // Width 3 and style 2 should check "3 px" and "Dotted" and leave "Default" unchecked.
        obj.line_width = 3;
        obj.line_style = 2;
        EXPECT_EQ(styleMenuTopTexts(menuFor(obj)), k.top) << k.name;
        EXPECT_TRUE(entry({"Style", "Line Width", "3 px"})->isChecked()) << k.name;
        EXPECT_FALSE(entry({"Style", "Line Width", "Default"})->isChecked()) << k.name;
        EXPECT_TRUE(entry({"Style", "Line Style", "Dotted"})->isChecked()) << k.name;
        // With nothing to apply the submenu is still listed, but disabled.
        EXPECT_FALSE(entry({"Style", "Apply Preset"})->isEnabled()) << k.name << ": no presets stored";
        EXPECT_TRUE(entry({"Style", "Default for New Drawings", "House Default"})->isChecked()) << k.name;
    }
}

TEST_F(ChartDrawingStyleTest, MuteAsksForTheOppositeOfTheDrawingsState)
{
    // The signal carries the id and the wanted state, not the present one: a muted drawing 4 sends
    // (4, false), and after it is unmuted the second signal carries true.
    LevelObject obj = drawing(4, LevelObject::kPlainLevel);
    obj.muted = true;
    choose(obj, {"Unmute Alert"});
    ASSERT_EQ(mutes->count(), 1);
    EXPECT_EQ(mutes->first().at(0).toLongLong(), 4);
    EXPECT_FALSE(mutes->first().at(1).toBool());
    obj.muted = false;
    choose(obj, {"Mute Alert"});
    EXPECT_TRUE(mutes->at(1).at(1).toBool());
}

TEST_F(ChartDrawingStyleTest, TheRayIsSwitchedInTheParametersAndOtherKeysStay)
{
    struct RayCase {
        const char* name;
        QString params;
        bool checked;
        QString stored;
    };
    // Switching off stores 0 and keeps the key. The texts are compared character by character, so
    // compact JSON is expected. "[1,2]" is valid JSON but no object, so there are no keys to keep
    // and the whole text is replaced.
    const std::vector<RayCase> cases{
        {"empty switches on", QString(), false, "{\"ext\":1}"},
        {"on switches off", "{\"ext\":1}", true, "{\"ext\":0}"},
        {"other keys kept", "{\"ext\":0,\"note\":\"x\"}", false, "{\"ext\":1,\"note\":\"x\"}"},
        {"not an object is replaced", "[1,2]", false, "{\"ext\":1}"},
    };
    for (const RayCase& k : cases) {
        // Cleared so that sentEdit() reads the edit of this case.
        edits->clear();
        LevelObject trend = drawing(3, LevelObject::kTrend);
        trend.params_json = k.params;
        menuFor(trend);
        QAction* ray = entry({"Extend Right (ray)"});
        ASSERT_NE(ray, nullptr) << k.name;
        EXPECT_TRUE(ray->isCheckable()) << k.name;
        EXPECT_EQ(ray->isChecked(), k.checked) << k.name;
        // Passed on directly, because choose() would fill a new menu and destroy `ray`. The action
        // is not triggered, so its check mark stays as the menu set it and the new state has to
        // follow from that.
        chart->steer().drawingStyleMenu.choose(trend, ray, chart->parts().drawingSelection,
                                               chart->parts().ownerInputs.levels);
        ASSERT_EQ(edits->count(), 1) << k.name;
        EXPECT_EQ(sentEdit().params_json, k.stored) << k.name;
    }
}

TEST_F(ChartDrawingStyleTest, WidthStyleAndPresetsEditOneDrawingOrTheWholeSelection)
{
    // Colour 4, width 3 and style 1, which the preset steps below look for.
    saveDrawingStylePresets({{QStringLiteral("Bold"), 4, 3, 1}});
    QList<LevelObject> levels;
    for (int64_t id = 1; id <= 4; ++id) {
        LevelObject obj = drawing(id, LevelObject::kPlainLevel);
        // Gives ids 1 to 4 the prices 4991 to 4994, so that no two levels share a price.
        obj.price1 = 4990 + double(id);
        levels.append(obj);
    }
    chart->setLevels(levels);

    choose(levels[0], {"Style", "Line Width", "2 px"});
    ASSERT_EQ(edits->count(), 1);
    EXPECT_EQ(sentEdit().line_width, 2);
    EXPECT_EQ(sentEdit().id, 1);
    choose(levels[0], {"Style", "Line Style", "Dashed"});
    EXPECT_EQ(sentEdit(1).line_style, 1);
    choose(levels[0], {"Style", "Apply Preset", "Bold"});
    const LevelObject styled = sentEdit(2);
    EXPECT_EQ(styled.color_index, 4);
    EXPECT_EQ(styled.line_width, 3);
    EXPECT_EQ(styled.line_style, 1);
    // With nothing selected, all three changes went out as single edits.
    EXPECT_EQ(batches->count(), 0);

    // Selects 2, 3 and 4 and leaves 1 out, for the last step of the test.
    chart->selectDrawing(2);
    chart->toggleDrawingSelection(3);
    chart->toggleDrawingSelection(4);
    menuFor(levels[2]);
    EXPECT_NE(entry({"Style", "Line Width (3)"}), nullptr);
    EXPECT_NE(entry({"Style", "Line Style (3)"}), nullptr);
    EXPECT_NE(entry({"Style", "Apply Preset (3)"}), nullptr);
    EXPECT_NE(entry({"Delete 3 Drawings"}), nullptr);
    // levels[3] has id 4 and already gets the width chosen next, to show that a batch does not
    // leave out unchanged drawings. The selection has to survive this setLevels(), as the next
    // path still asks for "(3)".
    levels[3].line_width = 2;
    chart->setLevels(levels);
    choose(levels[2], {"Style", "Line Width (3)", "2 px"});
    ASSERT_EQ(batches->count(), 1) << "one batch for the selection";
    // The first argument holds the drawings before the change and the second those after it, in
    // the same order.
    const auto before = batches->first().at(0).value<QList<LevelObject>>();
    const auto after = batches->first().at(1).value<QList<LevelObject>>();
    ASSERT_EQ(before.size(), 3);
    ASSERT_EQ(after.size(), 3) << "the one already 2 px wide is sent too";
    EXPECT_EQ(after[0].id, 2);
    EXPECT_EQ(after[2].id, 4);
    for (const LevelObject& obj : after)
        EXPECT_EQ(obj.line_width, 2);
    // Chosen on the drawing with id 3, from inside the selection, so it goes out as a second batch
    // for all three.
    choose(levels[2], {"Style", "Apply Preset (3)", "Bold"});
    ASSERT_EQ(batches->count(), 2);
    for (const LevelObject& obj : batches->at(1).at(1).value<QList<LevelObject>>())
        EXPECT_EQ(obj.color_index, 4);

    // A drawing outside the selection is edited alone.
    choose(levels[0], {"Style", "Line Style", "Dotted"});
    EXPECT_EQ(batches->count(), 2);
    // Three edits from before the selection and this one.
    EXPECT_EQ(edits->count(), 4);
}

TEST_F(ChartDrawingStyleTest, DeleteTakesTheDrawingOrTheWholeSelection)
{
    QList<LevelObject> levels;
    for (int64_t id = 1; id <= 3; ++id)
        levels.append(drawing(id, LevelObject::kPlainLevel));
    chart->setLevels(levels);

    // Drawing 1 is selected while 2 is deleted, so the entry stands for 2 alone.
    chart->selectDrawing(1);
    choose(levels[1], {"Delete Level"});
    ASSERT_EQ(deletes->count(), 1);
    EXPECT_EQ(deletes->first().first().toLongLong(), 2);
    EXPECT_EQ(chart->parts().drawingSelection.primary(), 1) << "deleting another drawing leaves the selection";
    choose(levels[0], {"Delete Level"});
    // A primary of 0 means that nothing is selected.
    EXPECT_EQ(chart->parts().drawingSelection.primary(), 0);

    // The chart only asks for a deletion and its levels stay as set, so drawing 1 can be selected
    // again although its deletion was requested above.
    chart->selectDrawing(1);
    chart->toggleDrawingSelection(2);
    chart->toggleDrawingSelection(3);
    choose(levels[0], {"Delete 3 Drawings"});
    ASSERT_EQ(batchDeletes->count(), 1);
    const auto ids = batchDeletes->first().first().value<QList<qint64>>();
    // Compared as a set because the order does not matter; the size checked next rules out an id
    // sent twice.
    EXPECT_EQ(QSet<qint64>(ids.cbegin(), ids.cend()), (QSet<qint64>{1, 2, 3}));
    EXPECT_EQ(ids.size(), 3);
    EXPECT_EQ(chart->parts().drawingSelection.primary(), 0);
    EXPECT_TRUE(chart->parts().drawingSelection.selected().isEmpty());
    // The two single deletions from above; the group sent none of its own.
    EXPECT_EQ(deletes->count(), 2);
}

TEST_F(ChartDrawingStyleTest, SavingAPresetReplacesTheOneOfTheSameNameInAnyCase)
{
    // "swing" comes first so that the test can tell replacing in place from removing and
    // appending.
    saveDrawingStylePresets({{QStringLiteral("swing"), 2, 1, 0}, {QStringLiteral("Other"), 3, 2, 2}});
    LevelObject obj = drawing(1, LevelObject::kTrend);
    obj.color_index = 5;
    obj.line_width = 4;
    obj.line_style = 1;

    // Trimmed to "Swing", which equals the stored "swing" apart from case. The new entry takes
    // index 0 with the new spelling and the drawing's 5, 4, 1, and "Other" stays at index 1.
    answer = QStringLiteral("  Swing ");
    choose(obj, {"Style", QStringLiteral("Save Style as Preset\u2026")});
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.first().title, QStringLiteral("Save Style Preset"));
    EXPECT_EQ(asked.first().label, QStringLiteral("Preset name:"));
    EXPECT_TRUE(asked.first().text.isEmpty());
    const QList<DrawingStylePreset> saved = loadDrawingStylePresets();
    ASSERT_EQ(saved.size(), 2);
    EXPECT_EQ(saved[0], (DrawingStylePreset{QStringLiteral("Swing"), 5, 4, 1}));
    EXPECT_EQ(saved[1].name, QStringLiteral("Other"));

    answer = QStringLiteral("New");
    choose(obj, {"Style", QStringLiteral("Save Style as Preset\u2026")});
    EXPECT_EQ(loadDrawingStylePresets().size(), 3) << "a new name is appended";
    // These prompts are accepted, so the name itself must be refused: both the null text and the
    // blanks are empty once trimmed.
    for (const QString& blank : {QString(), QStringLiteral("   ")}) {
        answer = blank;
        choose(obj, {"Style", QStringLiteral("Save Style as Preset\u2026")});
    }
    accept = false;
    answer = QStringLiteral("Cancelled");
    choose(obj, {"Style", QStringLiteral("Save Style as Preset\u2026")});
    // Still "Swing", "Other" and "New" after two blank names and one cancelled prompt.
    EXPECT_EQ(loadDrawingStylePresets().size(), 3);
    EXPECT_EQ(edits->count() + batches->count(), 0) << "saving a preset edits no drawing";
}

TEST_F(ChartDrawingStyleTest, TheDefaultForNewDrawingsIsChosenByName)
{
    saveDrawingStylePresets({{QStringLiteral("Swing"), 2, 1, 0}});
    const LevelObject obj = drawing(1, LevelObject::kPlainLevel);
    choose(obj, {"Style", "Default for New Drawings", "Swing"});
    EXPECT_EQ(activeDrawingStyle(), QStringLiteral("Swing"));
    // Filled again, since the earlier menu shows the choice as it was before.
    menuFor(obj);
    EXPECT_TRUE(entry({"Style", "Default for New Drawings", "Swing"})->isChecked());
    EXPECT_FALSE(entry({"Style", "Default for New Drawings", "House Default"})->isChecked());
    choose(obj, {"Style", "Default for New Drawings", "House Default"});
    // The house default is stored as an empty name, not as a preset.
    EXPECT_TRUE(activeDrawingStyle().isEmpty());
}

TEST_F(ChartDrawingStyleTest, EditPriceChangesOnlyTheFirstPrice)
{
    // Second price and first time are set so that the test would notice if the edit lost them.
    LevelObject trend = drawing(5, LevelObject::kTrend);
    trend.price1 = 5000;
    trend.price2 = 5010;
    trend.t1_ms = barMs(2);
    number = 5004.5;
    choose(trend, {QStringLiteral("Edit Price\u2026")});
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.first().title, QStringLiteral("Edit Level Price"));
    EXPECT_EQ(asked.first().label, QStringLiteral("Price:"));
    ASSERT_EQ(edits->count(), 1);
    const LevelObject sent = sentEdit();
    EXPECT_DOUBLE_EQ(sent.price1, 5004.5);
    EXPECT_DOUBLE_EQ(sent.price2, 5010);
    EXPECT_EQ(sent.t1_ms, trend.t1_ms);
    accept = false;
    // Called on the chart directly this time, past the menu, and has to follow the same prompt.
    chart->editLevelPrice(trend);
    EXPECT_EQ(edits->count(), 1) << "a cancelled prompt sends nothing";
}

TEST_F(ChartDrawingStyleTest, FibAnswersStoreTheReadableRatios)
{
    struct FibCase {
        const char* name;
        QString answer;
        bool sends;
        QString stored;
    };
    // The numbers 1 to 30, six more than are kept.
    QStringList thirty;
    for (int i = 1; i <= 30; ++i)
        thirty.append(QString::number(i));
    // Builds the expected text from 1 to 24, with a comma after each number but the last, which
    // closes the list instead.
    QString firstTwentyFour = QStringLiteral("{\"ratios\":[");
    for (int i = 1; i <= 24; ++i)
        firstTwentyFour += QString::number(i) + (i < 24 ? QStringLiteral(",") : QStringLiteral("]}"));
    // An empty answer and "abc" both give no ratio, but only the empty one is a request to drop
    // the stored list; with no key left the parameters become an empty text. In "-1000, 10000,
    // -999.5" the first two lie on the bounds and are skipped, so -999.5 remains.
    const std::vector<FibCase> cases{
        {"unreadable parts are skipped", "50, abc, 61.8", true, "{\"ratios\":[50,61.8]}"},
        {"an empty answer drops the ratios", "", true, ""},
        {"no readable part changes nothing", "abc", false, ""},
        {"out of range changes nothing", "20000", false, ""},
        {"bounds are exclusive", "-1000, 10000, -999.5", true, "{\"ratios\":[-999.5]}"},
        {"only the first 24 are taken", thirty.join(QStringLiteral(", ")), true, firstTwentyFour},
    };
    for (const FibCase& k : cases) {
        edits->clear();
        LevelObject fib = drawing(3, LevelObject::kFib);
        // Stored ratios are needed for the empty answer to have something to remove.
        fib.params_json = QStringLiteral("{\"ratios\":[10,20]}");
        answer = k.answer;
        chart->editFibRatios(fib);
        // Must hold before sentEdit() reads the first edit.
        ASSERT_EQ(edits->count(), k.sends ? 1 : 0) << k.name;
        if (k.sends) {
            EXPECT_EQ(sentEdit().params_json, k.stored) << k.name;
        }
    }
    edits->clear();
    LevelObject keeps = drawing(3, LevelObject::kFib);
    // With a second key present, dropping the ratios leaves an object and not an empty text.
    keeps.params_json = QStringLiteral("{\"ext\":1,\"ratios\":[10]}");
    answer = QString();
    chart->editFibRatios(keeps);
    ASSERT_EQ(edits->count(), 1);
    EXPECT_EQ(sentEdit().params_json, QStringLiteral("{\"ext\":1}")) << "other keys stay";
}

TEST_F(ChartDrawingStyleTest, TheFibPromptStartsFromTheStoredOrTheDefaultRatios)
{
    struct PrefillCase {
        const char* name;
        QString params;
        QString prefilled;
    };
    const QString defaults = QStringLiteral("0, 23.6, 38.2, 50, 61.8, 78.6, 100, 127.2, 161.8, 261.8");
    // An empty array counts as no ratios and brings up the defaults, just like unreadable
    // parameters. Stored ratios are shown with six significant digits, so 123.456789 appears as
    // 123.457.
    const std::vector<PrefillCase> cases{
        {"empty", QString(), defaults},
        {"not an object", "oops", defaults},
        {"empty array", "{\"ratios\":[]}", defaults},
        {"stored", "{\"ratios\":[38.2,61.8,123.456789]}", "38.2, 61.8, 123.457"},
    };
    for (const PrefillCase& k : cases) {
        asked.clear();
        // Every prompt is cancelled, so only its starting text is looked at and no edit may
        // follow.
        accept = false;
        LevelObject fib = drawing(3, LevelObject::kFib);
        fib.params_json = k.params;
        chart->editFibRatios(fib);
        ASSERT_EQ(asked.size(), 1) << k.name;
        EXPECT_EQ(asked.first().title, QStringLiteral("Fib Ratios")) << k.name;
        EXPECT_EQ(asked.first().label, QStringLiteral("Ratios in percent, comma separated:")) << k.name;
        EXPECT_EQ(asked.first().text, k.prefilled) << k.name;
    }
    EXPECT_EQ(edits->count(), 0);
}

TEST_F(ChartDrawingStyleTest, ANoteKeepsTheTextAsTypedAndRefusesABlankOne)
{
    LevelObject note = drawing(8, LevelObject::kNote);
    note.note = QStringLiteral("old");
    // Unlike a preset's name, the note keeps its outer blanks; they matter only in deciding
    // whether the text is blank.
    answer = QStringLiteral("  new text ");
    choose(note, {QStringLiteral("Edit Text\u2026")});
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.first().title, QStringLiteral("Chart Note"));
    EXPECT_EQ(asked.first().label, QStringLiteral("Note text:"));
    EXPECT_EQ(asked.first().text, QStringLiteral("old"));
    ASSERT_EQ(edits->count(), 1);
    EXPECT_EQ(sentEdit().note, QStringLiteral("  new text "));
    // Accepted, yet refused for having nothing but blanks. The second call below is cancelled
    // instead, so the count must stay at the one edit sent above.
    answer = QStringLiteral("   ");
    chart->editNoteText(note);
    accept = false;
    chart->editNoteText(note);
    EXPECT_EQ(edits->count(), 1);
}

} // namespace
} // namespace veltrane
