/*
 * Fills a QMenu for one drawing, picks an entry by its path of texts and checks the Request that
 * ChartDrawingStyleMenu::run() gives back, without a chart and without showing the menu. The
 * fixture shares the selection, the levels and the dialogs with its helpers, so a test sets them
 * first and chooses afterwards. Saved presets and the active style are read back through the
 * functions of the preset store, because choosing those entries leaves the Request empty.
 */
#include "ChartOwnerFixture.h"
#include "IsolatedHomeFixture.h"

#include "charts/ChartDrawingStyleMenu.h"
#include "journal/DrawingStylePreset.h"

#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>

namespace veltrane {
namespace {

// Line width and style stay at their defaults; the batch test counts on a width of 0 before the
// change.
LevelObject styleMenuDrawing(qint64 id, int32_t kind = LevelObject::kTrend)
{
    LevelObject obj;
    obj.id = id;
    obj.kind = kind;
    obj.price1 = 5000;
    obj.price2 = 5010;
    obj.color_index = 1;
    return obj;
}

// The menu is filled and its entries chosen as the chart would, without showing it.
class ChartDrawingStyleMenuTest : public testing_support::IsolatedHomeFixture {
protected:
    // Qt needs its application object before the first widget. menu_ starts out null, so no QMenu
    // exists before this call.
    ChartDrawingStyleMenuTest() { testing_support::chartTestApp(); }

    // The entry at the path of texts through the submenus; null when there is none.
    QAction* entry(const LevelObject& drawing, const QStringList& path)
    {
        // Each call replaces the menu, so an action returned by an earlier call must not be used
        // after the next one.
        menu_ = std::make_unique<QMenu>();
        ChartDrawingStyleMenu::fill(*menu_, drawing, selection);
        const QMenu* at = menu_.get();
        for (qsizetype i = 0; i < path.size(); ++i) {
            QAction* found = nullptr;
            for (QAction* action : at->actions()) {
                // A submenu is matched by its title, a plain entry by its text. The loop runs on
                // after a match, so of two equal texts the last one wins.
                if ((action->menu() ? action->menu()->title() : action->text()) == path[i])
                    found = action;
            }
            // The last text may name a plain entry or a submenu. For {"Style", "Line Width", "3
            // px"} the first two passes go down one level each and the third returns the action.
            if (found == nullptr || i + 1 == path.size())
                return found;
            // Each text before the last must name a submenu, since the next pass reads the actions
            // of this menu.
            at = found->menu();
        }
        // Reached only with an empty path.
        return nullptr;
    }

    void selectOnly(const QList<qint64>& ids)
    {
        // Cleared first so that each toggle below adds an id instead of taking a selected one out.
        selection.clear();
        for (const qint64 id : ids)
            selection.toggle(id);
    }

    ChartDrawingStyleMenu::Request choose(const LevelObject& drawing, const QStringList& path)
    {
        // ASSERT_NE needs a function returning void, so a missing entry is recorded as a failure
        // here and run() still gets the null action.
        const QAction* chosen = entry(drawing, path);
        EXPECT_NE(chosen, nullptr) << path.join(QStringLiteral(" > ")).toStdString();
        return menu.run(drawing, chosen, selection, levels, dialogs);
    }

    // Every dialog answers `answer` and counts itself.
    ChartDrawingStyleMenu::Prompts answering(const QString& answer, int& asked)
    {
        // The answer is copied but the counter is held by reference, so `asked` must outlive the
        // prompts. The number prompt converts the same text, and one that is no number becomes 0.
        return {[answer, &asked](const QString&, const QString&, const QString&, bool* ok) {
                    ++asked;
                    *ok = true;
                    return answer;
                },
                [answer, &asked](const QString&, const QString&, double, bool* ok) {
                    ++asked;
                    *ok = true;
                    return answer.toDouble();
                }};
    }

    ChartDrawingStyleMenu menu;
    ChartDrawingSelection selection;
    // The ids run from 1 in list order, so the drawing with id n is at index n - 1.
    QList<LevelObject> levels{styleMenuDrawing(1), styleMenuDrawing(2), styleMenuDrawing(3)};
    // Holds no dialog until a test assigns one; run() is then called with empty functions.
    ChartDrawingStyleMenu::Prompts dialogs;
    std::unique_ptr<QMenu> menu_;
};

TEST_F(ChartDrawingStyleMenuTest, AStyleEntryChangesTheDrawingAloneOrEverySelectedOneInABatch)
{
    // An empty `batch` stands for a single edit. The group is selected as {3, 1} but expected as
    // {1, 3}, which shows that a batch follows the order of the levels and not the order of
    // selecting.
    const struct {
        const char* name;
        QList<qint64> selected;
        qint64 chosenOn;
        QString widthMenu;
        QList<qint64> batch;
    } cases[] = {
        {"nothing selected", {}, 2, "Line Width", {}},
        {"the drawing alone selected", {2}, 2, "Line Width", {}},
        {"a group it is in", {3, 1}, 1, "Line Width (2)", {1, 3}},
        {"a group it is not in", {3, 1}, 2, "Line Width", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        selectOnly(c.selected);
        const LevelObject& drawing = levels[int(c.chosenOn - 1)];
        // Inside a group the submenu's title carries the count, so the path itself already checks
        // whether the menu saw a group: "Line Width (2)" exists only for a drawing that is
        // selected with another.
        const ChartDrawingStyleMenu::Request request = choose(drawing, {"Style", c.widthMenu, "3 px"});
        if (c.batch.isEmpty()) {
            ASSERT_TRUE(request.edit.has_value());
            EXPECT_EQ(request.edit->id, drawing.id);
            EXPECT_EQ(request.edit->line_width, 3);
            EXPECT_TRUE(request.batchBefore.isEmpty());
            continue;
        }
        // A request carries either one edit or a batch, not both.
        EXPECT_FALSE(request.edit.has_value());
        ASSERT_EQ(request.batchBefore.size(), c.batch.size());
        ASSERT_EQ(request.batchAfter.size(), c.batch.size());
        for (qsizetype i = 0; i < c.batch.size(); ++i) {
            EXPECT_EQ(request.batchBefore[i].id, c.batch[i]) << "in the list's order";
            // The before list must still hold the old width 0 while the after list has 3, at the
            // same index for the same id.
            EXPECT_EQ(request.batchBefore[i].line_width, 0);
            EXPECT_EQ(request.batchAfter[i].id, c.batch[i]);
            EXPECT_EQ(request.batchAfter[i].line_width, 3);
        }
    }
}

TEST_F(ChartDrawingStyleMenuTest, DeleteTakesTheGroupOrTheOneDrawingAndClearsASelectionItEmpties)
{
    // The selection is cleared only when the deletion would empty it. Deleting 2 while 1 is
    // selected leaves the selection, whereas deleting 2 as the sole selected drawing, or the group
    // {1, 3} through 3, clears it.
    const struct {
        const char* name;
        QList<qint64> selected;
        qint64 chosenOn;
        QString text;
        QList<qint64> ids;
        bool batch;
        bool clears;
    } cases[] = {
        {"an unselected drawing", {}, 2, "Delete Level", {2}, false, false},
        {"the primary", {2}, 2, "Delete Level", {2}, false, true},
        {"beside another selection", {1}, 2, "Delete Level", {2}, false, false},
        {"a group", {1, 3}, 3, "Delete 2 Drawings", {1, 3}, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        selectOnly(c.selected);
        ChartDrawingStyleMenu::Request request = choose(levels[int(c.chosenOn - 1)], {c.text});
        // Sorted because the order of the ids is not part of what is checked.
        std::sort(request.deleteIds.begin(), request.deleteIds.end());
        EXPECT_EQ(request.deleteIds, c.ids);
        EXPECT_EQ(request.deleteBatch, c.batch);
        EXPECT_EQ(request.clearSelection, c.clears);
        EXPECT_FALSE(request.edit.has_value());
    }
}

TEST_F(ChartDrawingStyleMenuTest, AnEntryNotOfTheMenuAsksForNothing)
{
    // Both actions carry the text of a real entry, so the text alone must not be enough to delete.
    // One has no data and the other a list of two values. The null action is what QMenu::exec()
    // returns when the menu is closed without a choice.
    QAction stray(QStringLiteral("Delete Level"));
    QAction shortData(QStringLiteral("Delete Level"));
    shortData.setData(QVariantList{12, 0});
    const std::array<const QAction*, 3> chosen{nullptr, &stray, &shortData};
    for (const QAction* action : chosen)
        EXPECT_TRUE(menu.run(levels[0], action, selection, levels, dialogs).empty());
}

TEST_F(ChartDrawingStyleMenuTest, PromptsAskTheTestsAnswersFirstThenTheDialogs)
{
    int testAsked = 0;
    int dialogAsked = 0;
    const LevelObject level = styleMenuDrawing(1, LevelObject::kPlainLevel);

    EXPECT_FALSE(menu.editPrice(level, dialogs).has_value()) << "no dialog to ask";

    const auto byDialog = menu.editPrice(level, answering(QStringLiteral("5001.5"), dialogAsked));
    ASSERT_TRUE(byDialog.has_value());
    EXPECT_DOUBLE_EQ(byDialog->price1, 5001.5);
    EXPECT_EQ(dialogAsked, 1);

    // Prompts set on the menu go before the dialogs passed in. The dialog would answer 1, yet the
    // price becomes 4999.25 and dialogAsked stays at 1.
    menu.setPrompts(answering(QStringLiteral("4999.25"), testAsked));
    const auto byTest = menu.editPrice(level, answering(QStringLiteral("1"), dialogAsked));
    ASSERT_TRUE(byTest.has_value());
    EXPECT_DOUBLE_EQ(byTest->price1, 4999.25);
    EXPECT_EQ(testAsked, 1);
    EXPECT_EQ(dialogAsked, 1);
}

TEST_F(ChartDrawingStyleMenuTest, ASavedPresetIsOfferedAndAppliedToTheGroup)
{
    int asked = 0;
    // The blanks around the name are there to be trimmed before it is stored.
    dialogs = answering(QStringLiteral(" Thick red "), asked);
    LevelObject styled = levels[0];
    styled.color_index = 4;
    styled.line_width = 3;
    styled.line_style = 1;
    // The style is taken from the drawing passed in, not from levels[0], which still has the old
    // one. Saving changes no drawing, hence the empty request.
    EXPECT_TRUE(choose(styled, {"Style", QStringLiteral("Save Style as Preset\u2026")}).empty());
    EXPECT_EQ(asked, 1);
    ASSERT_EQ(loadDrawingStylePresets().size(), 1);
    EXPECT_EQ(loadDrawingStylePresets().first().name, QStringLiteral("Thick red"));

    selectOnly({2, 3});
    const ChartDrawingStyleMenu::Request request = choose(levels[1], {"Style", "Apply Preset (2)", "Thick red"});
    ASSERT_EQ(request.batchAfter.size(), 2);
    for (const LevelObject& after : request.batchAfter) {
        EXPECT_EQ(after.color_index, 4);
        EXPECT_EQ(after.line_width, 3);
        EXPECT_EQ(after.line_style, 1);
    }
    EXPECT_TRUE(choose(levels[1], {"Style", "Default for New Drawings", "Thick red"}).empty());
    EXPECT_EQ(activeDrawingStyle(), QStringLiteral("Thick red"));
    // entry() fills a new menu, so the check mark is read from the stored choice.
    EXPECT_TRUE(entry(levels[1], {"Style", "Default for New Drawings", "Thick red"})->isChecked());
}

TEST_F(ChartDrawingStyleMenuTest, ANewDrawingTakesTheActivePresetByNameInAnyCase)
{
    // The values after the name are colour, width and style, in that order.
    saveDrawingStylePresets({{QStringLiteral("Thin"), 5, 1, 0}, {QStringLiteral("Bold"), 4, 3, 2}});
    const struct {
        const char* name;
        const char* active;
        int32_t color;
        int32_t width;
        int32_t style;
    } cases[] = {
        {"a preset by its own name", "Bold", 4, 3, 2},
        {"a preset by another case", "tHIN", 5, 1, 0},
        {"a name no preset has", "Wide", -1, 0, 0},
        {"the house default", "", -1, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setActiveDrawingStyle(QString::fromLatin1(c.active));
        LevelObject obj = styleMenuDrawing(1);
        // Width 9 and style 9, like the helper's colour 1, occur in no expected result, so a field
        // that applyActiveStyle() left alone would show. Without a matching preset the result is
        // -1, 0, 0.
        obj.line_width = 9;
        obj.line_style = 9;
        ChartDrawingStyleMenu::applyActiveStyle(obj);
        EXPECT_EQ(obj.color_index, c.color);
        EXPECT_EQ(obj.line_width, c.width);
        EXPECT_EQ(obj.line_style, c.style);
    }
}

} // namespace
} // namespace veltrane
