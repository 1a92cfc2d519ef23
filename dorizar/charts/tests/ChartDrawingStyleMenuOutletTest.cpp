/*
 * Checks what a drawing's style menu asks of its surroundings, and in which order. The menu acts
 * through an outlet of callbacks, which the tests fill with recorders that append one line of text
 * per call. A request passed to send, or an answered price prompt, must then yield exactly the
 * expected lines.
 */
#include "charts/ChartDrawingStyleMenu.h"

#include "journal/LevelObject.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <vector>

namespace veltrane {
namespace {

using OutletRequest = ChartDrawingStyleMenu::Request;

LevelObject styleOutletLevel(qint64 id, double price)
{
    LevelObject obj;
    obj.id = id;
    obj.kind = LevelObject::kPlainLevel;
    obj.price1 = price;
    return obj;
}

QString styleOutletIds(const QList<qint64>& ids)
{
    QStringList texts;
    for (qint64 id : ids)
        texts.append(QString::number(id));
    return texts.join(QLatin1Char(','));
}

// Every call the menu makes, in order, as one line each.
ChartDrawingStyleMenu::Outlet styleOutletRecorder(QStringList& calls)
{
    // The lambdas hold calls by reference, so the list has to outlive the menu that receives this
    // outlet. Both tests declare it first for that reason.
    return {
        .clearSelection = [&calls] { calls.append(QStringLiteral("clear")); },
        .repaint = [&calls] { calls.append(QStringLiteral("repaint")); },
        .edit = [&calls](const LevelObject& obj) { calls.append(QStringLiteral("edit %1 %2").arg(obj.id).arg(obj.price1)); },
        .editBatch =
            [&calls](const QList<LevelObject>& before, const QList<LevelObject>& after) {
                calls.append(QStringLiteral("batch %1 %2").arg(before.size()).arg(after.size()));
            },
        .mute = [&calls](qint64 id, bool muted) { calls.append(QStringLiteral("mute %1 %2").arg(id).arg(muted)); },
        .deleteOne = [&calls](qint64 id) { calls.append(QStringLiteral("delete %1").arg(id)); },
        .deleteBatch = [&calls](const QList<qint64>& ids) { calls.append(QStringLiteral("delete all %1").arg(styleOutletIds(ids))); },
        .dialogs = {},
    };
}

TEST(ChartDrawingStyleMenuOutlet, EachRequestGoesOutInItsOrderOneDeleteAloneMoreAsABatch)
{
    struct Case {
        const char* name;
        OutletRequest request;
        QStringList calls;
    };
    // Clearing goes out before the repaint, and deletion comes last. The number of ids picks the
    // callback in deleting(): 7 alone goes to deleteOne, while 7 and 8 go to deleteBatch in one
    // call.
    const std::vector<Case> cases = {
        {"nothing asked", {}, {}},
        {"an edit", {.edit = styleOutletLevel(5, 101)}, {"edit 5 101"}},
        {"a batch edit", {.batchBefore = {styleOutletLevel(5, 1)}, .batchAfter = {styleOutletLevel(5, 2)}}, {"batch 1 1"}},
        {"a mute of the drawing", {.mute = true}, {"mute 5 1"}},
        {"the group's delete clears, repaints, then deletes as one",
         {.clearSelection = true, .deleteIds = {7, 8}, .deleteBatch = true},
         {"clear", "repaint", "delete all 7,8"}},
        {"a single delete after clearing", {.clearSelection = true, .deleteIds = {7}}, {"clear", "delete 7"}},
        {"deleting one id", OutletRequest::deleting({7}), {"repaint", "delete 7"}},
        {"deleting two ids", OutletRequest::deleting({7, 8}), {"repaint", "delete all 7,8"}},
        {"deleting more ids", OutletRequest::deleting({7, 8, 9}), {"repaint", "delete all 7,8,9"}},
    };
    for (const Case& c : cases) {
        QStringList calls;
        ChartDrawingStyleMenu menu;
        menu.setOutlet(styleOutletRecorder(calls));
        // The 5 is the drawing the menu stands for. The mute request carries no id of its own, so
        // the 5 in its line comes from here.
        menu.send(5, c.request);
        EXPECT_EQ(calls, c.calls) << c.name;
    }
}

TEST(ChartDrawingStyleMenuOutlet, APromptsAnswerGoesOutAsTheEditAndACancelSendsNothing)
{
    QStringList calls;
    ChartDrawingStyleMenu menu;
    menu.setOutlet(styleOutletRecorder(calls));
    bool accept = true;
    // Stands in for the price dialog: it returns 100 + 2 = 102 even when cancelled, so the menu
    // can tell a cancel from an answer by ok alone. accept is held by reference, so changing it
    // later affects the prompt already installed.
    menu.setPrompts({{}, [&accept](const QString&, const QString&, double value, bool* ok) {
                         *ok = accept;
                         return value + 2;
                     }});
    menu.promptPrice(styleOutletLevel(4, 100));
    EXPECT_EQ(calls, QStringList{"edit 4 102"});
    accept = false;
    // Drops the line of the accepted prompt, so that an empty list proves the cancel sent nothing.
    calls.clear();
    menu.promptPrice(styleOutletLevel(4, 100));
    EXPECT_TRUE(calls.isEmpty());
}

} // namespace
} // namespace veltrane
