// The playbook canvas: its geometry, mouse, wheel, key and menu edits, and what it paints.
#include "journal/PlaybookCanvas.h"

#include "journal/JournalChipPalette.h"

#include "ui/PaintedTexts.h"
#include "ui/Prompt.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include "JournalViewsTestSupport.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QWheelEvent>

#include <memory>
#include <utility>

namespace veltrane {
namespace {

// The array is indexed by the node kind, so its order has to match the kind numbers. Kind 2 gives
// "CONDITION", the text the delete question below shows for an unnamed node. A kind outside 0 to 3
// gives an empty string and never reads past the array.
QString testKindLabel(int32_t kind)
{
    static const char* const kLabels[] = {"GROUP", "DECISION", "CONDITION", "OUTCOME"};
    return kind >= 0 && kind <= 3 ? QString::fromLatin1(kLabels[kind]) : QString();
}

// The colour and note keep the defaults of PlaybookNode, so a test that depends on a colour has to
// set it afterwards. The label goes through fromLatin1 and must not hold characters outside
// Latin-1.
PlaybookNode canvasNode(int32_t id, PlaybookNodeKind kind, double x, double y, int32_t group = 0,
                        const char* label = "Node")
{
    PlaybookNode node;
    node.id = id;
    node.kind = int32_t(kind);
    node.x = x;
    node.y = y;
    node.group = group;
    node.label = QString::fromLatin1(label);
    return node;
}

// Counts exact matches, so a pixel blended by antialiasing counts as neither of its two colours.
// Tests that look at outlines or text use ranges of channel values instead.
int pixelsOf(const QImage& image, const QColor& colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixelColor(x, y) == colour ? 1 : 0;
    return count;
}

// Each test starts with a fresh canvas and two signal spies on it. The helpers send events
// straight to the canvas object, so no window needs to be visible or focused, and the handlers
// have finished when a helper returns. Positions are widget pixels, which equal canvas units at
// zoom 1.
class PlaybookCanvasTest : public testing_support::JournalViewsTest {
protected:
    void SetUp() override
    {
        JournalViewsTest::SetUp();
        canvas = std::make_unique<PlaybookCanvas>();
        canvas->setKindLabeler(&testKindLabel);
        // A spy connects to the canvas in its constructor, so the canvas has to exist first.
        edited = std::make_unique<QSignalSpy>(canvas.get(), &PlaybookCanvas::modelEdited);
        selection = std::make_unique<QSignalSpy>(canvas.get(), &PlaybookCanvas::selectionChanged);
    }
    void TearDown() override
    {
        // The hooks set by the tests capture local variables of the test body by reference. Those
        // are gone once the body has returned, so the hook is dropped before anything else is torn
        // down.
        prompt::setConfirmHookForTests({});
        edited.reset();
        selection.reset();
        canvas.reset();
        JournalViewsTest::TearDown();
    }

    void load(const QList<PlaybookNode>& nodes, const QList<PlaybookEdge>& edges = {})
    {
        PlaybookDoc doc;
        doc.nodes = nodes;
        doc.edges = edges;
        // Far above the ids used in the tests, so that a node added through a menu gets a
        // predictable id: the first one is 100.
        doc.nextNodeId = 100;
        canvas->setDocument(doc);
        // Whatever loading itself emits is discarded here. A count of 1 after load therefore means
        // one edit made by the test.
        edited->clear();
        selection->clear();
    }
    // Dereferences without a check, so the id must exist; tests that expect a node to be gone call
    // findNode themselves. The reference points into the document's list, so fetch it again after
    // an edit that adds or removes nodes.
    const PlaybookNode& node(int32_t id) const { return *canvas->document().findNode(id); }

    void mouse(QEvent::Type type, QPointF at, Qt::MouseButton button = Qt::LeftButton)
    {
        // Follows Qt's convention for mouse events. A release reports the buttons still down
        // afterwards, here none, while a move names no changed button but carries the held one. A
        // canvas that checks buttons() during a move would see no drag otherwise.
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        QMouseEvent event(type, at, canvas->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : button, held,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(canvas.get(), &event);
    }
    void drag(QPointF from, QPointF to, Qt::MouseButton button = Qt::LeftButton)
    {
        mouse(QEvent::MouseButtonPress, from, button);
        // The stop halfway catches offsets that are added up wrongly. With a drag of (100, 50) the
        // moves lie 50 and then 100 to the right of the press; adding both to a node at x 1200
        // would give 1350 instead of 1300.
        mouse(QEvent::MouseMove, (from + to) / 2, button);
        mouse(QEvent::MouseMove, to, button);
        mouse(QEvent::MouseButtonRelease, to, button);
    }
    void key(QEvent::Type type, int code)
    {
        QKeyEvent event(type, code, Qt::NoModifier);
        QCoreApplication::sendEvent(canvas.get(), &event);
    }
    void wheel(QPointF at, int delta)
    {
        QWheelEvent event(at, canvas->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(canvas.get(), &event);
    }
    // Returns the menu the event opened, or null if there was none. A pointer from an earlier call
    // is invalid after the next one, since old menus are deleted first; without that, findChild
    // could return a stale menu.
    QMenu* contextMenu(QPointF at)
    {
        for (QMenu* old : canvas->findChildren<QMenu*>())
            delete old;
        QContextMenuEvent event(QContextMenuEvent::Mouse, at.toPoint(), canvas->mapToGlobal(at.toPoint()));
        QCoreApplication::sendEvent(canvas.get(), &event);
        return canvas->findChild<QMenu*>();
    }
    static QStringList texts(QMenu* menu)
    {
        QStringList shown;
        for (QAction* action : menu->actions())
            if (!action->isSeparator())
                shown << action->text();
        return shown;
    }
    // A text that matches no action triggers nothing and reports nothing. A wrong name shows up
    // only in the checks that follow the call.
    static void trigger(QMenu* menu, const QString& text)
    {
        for (QAction* action : menu->actions())
            if (action->text() == text)
                action->trigger();
    }
    QImage renderRegion(const QRect& region)
    {
        QImage image(region.size(), QImage::Format_ARGB32);
        // Magenta marks what the canvas left unpainted, so a test can count such pixels. The
        // regions used in these tests start at (0, 0), which makes image pixels and widget pixels
        // the same.
        image.fill(Qt::magenta);
        canvas->render(&image, QPoint(), QRegion(region));
        return image;
    }
    QPointF centreOf(int32_t id) const { return canvas->nodeRect(node(id)).center(); }
    // The middle of a node's bottom edge, where a press begins a connection instead of a move.
    QPointF portOf(int32_t id) const
    {
        const QRectF rect = canvas->nodeRect(node(id));
        return QPointF(rect.center().x(), rect.bottom());
    }

    // Declared before the spies and so destroyed after them. Two tests lend the widget to a scroll
    // area and have to bring it back here before they end.
    std::unique_ptr<PlaybookCanvas> canvas;
    std::unique_ptr<QSignalSpy> edited;
    std::unique_ptr<QSignalSpy> selection;
};

// The seeded playbook's nodes keep their English in the document and read in the language
// on screen; a name the trader typed is shown as typed.
TEST_F(PlaybookCanvasTest, SeededNodeNamesReadInTheLanguageShownAndATradersOwnNameAsTyped)
{
    // The language is a setting of the whole process, and other tests here compare English menu
    // texts and questions. The guard restores it however the test body ends.
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    setLanguage(QStringLiteral("de"));
    load({canvasNode(1, PlaybookNodeKind::Group, 20, 40, 0, "Breakout Setup"),
          canvasNode(2, PlaybookNodeKind::Condition, 60, 80, 1, "Delta Confirms"),
          canvasNode(3, PlaybookNodeKind::Outcome, 60, 160, 1, "My own exit")});
    // Large enough to hold all three nodes, the lowest of which starts at y 160, so that their
    // names are drawn.
    canvas->resize(800, 600);
    TextKeepingDevice device(canvas->size());
    canvas->render(&device);
    const QStringList drawn = device.texts();
    EXPECT_TRUE(drawn.contains(QStringLiteral("Delta bestätigt"))) << drawn.join(u'|').toStdString();
    EXPECT_TRUE(drawn.contains(QStringLiteral("My own exit"))) << drawn.join(u'|').toStdString();
    EXPECT_FALSE(drawn.contains(QStringLiteral("Delta Confirms")));
    // Translation happens while painting and does not write back. Otherwise saving after a look in
    // German would store German names that no longer match the seeded English ones.
    EXPECT_EQ(node(2).label, QStringLiteral("Delta Confirms")) << "the document keeps its English";
}

// An empty group measures 260 by 170 from its own position. With members, the frame is their
// bounds plus 22 at the sides, 34 above and 20 below, and the group's own position plays no part:
// member 3 at (1200, 1300) puts the frame's corner at (1178, 1266), not at (1000, 1000).
TEST_F(PlaybookCanvasTest, AnEmptyGroupIsItsOwnFrameAndAGroupWithMembersFollowsThem)
{
    load({canvasNode(1, PlaybookNodeKind::Group, 50, 60), canvasNode(2, PlaybookNodeKind::Group, 1000, 1000),
          canvasNode(3, PlaybookNodeKind::Decision, 1200, 1300, 2)});
    EXPECT_EQ(canvas->groupFrame(node(1)), QRectF(50, 60, 260, 170));
    const QRectF member = canvas->nodeRect(node(3));
    EXPECT_EQ(member.height(), 30);
    EXPECT_GE(member.width(), 96);
    EXPECT_EQ(canvas->groupFrame(node(2)), member.adjusted(-22, -34, 22, 20));
    // The second argument names a node to leave out. Without its one member, group 2 counts as
    // empty and falls back to the frame at its own position.
    EXPECT_EQ(canvas->groupFrame(node(2), 3), QRectF(1000, 1000, 260, 170));

    // Dragging the group by its title band moves its member with it.
    const QRectF frame = canvas->groupFrame(node(2));
    // The title band lies above the frame, so the press is 10 above its top edge. The drag covers
    // (100, 50), which takes the member from (1200, 1300) to (1300, 1350), and the whole gesture
    // is reported as a single edit.
    drag(frame.topLeft() + QPointF(30, -10), frame.topLeft() + QPointF(130, 40));
    EXPECT_EQ(node(3).x, 1300);
    EXPECT_EQ(node(3).y, 1350);
    EXPECT_EQ(edited->count(), 1);
}

TEST_F(PlaybookCanvasTest, ADroppedNodeIsFiledIntoTheSmallestFrameAndTakenOutWhenDroppedOutside)
{
    // Empty frames 1 and 4 are equal, 1 listed first; frame 2 is drawn round its member 6
    // and is smaller than both.
    load({canvasNode(1, PlaybookNodeKind::Group, 100, 100), canvasNode(2, PlaybookNodeKind::Group, 0, 0),
          canvasNode(4, PlaybookNodeKind::Group, 100, 100), canvasNode(6, PlaybookNodeKind::Decision, 200, 180, 2),
          canvasNode(5, PlaybookNodeKind::Condition, 900, 900)});
    struct Case {
        const char* name;
        QPointF dropCentre;
        int32_t group;
    };
    // Frames 1 and 4 both span (100, 100) to (360, 270). Frame 2 starts at (178, 146), 22 left of
    // and 34 above its member at (200, 180). So (120, 130) lies in the two equal frames, and (230,
    // 195) in all three.
    const Case cases[] = {
        {"two equal frames: the one listed first", {120, 130}, 1},
        {"three frames: the smallest", {230, 195}, 2},
        {"outside every frame", {1500, 1500}, 0},
    };
    // The cases build on each other, as node 5 begins each drag where the last one dropped it. For
    // the third, the press at (230, 195) also lies on node 6, and node 5, listed later, is the one
    // taken. Its group must be measured without it, or the frame would stretch along and the node
    // could never leave.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        drag(centreOf(5), c.dropCentre);
        // The drag starts at the node's centre, so the drop point becomes the new centre.
        EXPECT_EQ(centreOf(5), c.dropCentre);
        EXPECT_EQ(node(5).group, c.group);
    }
    EXPECT_EQ(edited->count(), 3);
    // A press and release without movement changes nothing.
    mouse(QEvent::MouseButtonPress, centreOf(5));
    mouse(QEvent::MouseButtonRelease, centreOf(5));
    EXPECT_EQ(edited->count(), 3);
}

// The area is 4200 by 3000. A node's corner stops at 4140 and 2960, which is 60 and 40 short of
// the far edges, so a node at least 96 wide may reach past the right edge. A group frame has to
// stay inside completely.
TEST_F(PlaybookCanvasTest, NodesStopAtTheAreaEdgesAndGroupFramesAtItsBorder)
{
    load({canvasNode(1, PlaybookNodeKind::Decision, 4000, 2900), canvasNode(2, PlaybookNodeKind::Group, 3800, 2700)});
    drag(centreOf(1), centreOf(1) + QPointF(900, 900));
    EXPECT_EQ(node(1).x, 4140);
    EXPECT_EQ(node(1).y, 2960);
    drag(centreOf(1), QPointF(-500, -500));
    EXPECT_EQ(node(1).x, 0);
    EXPECT_EQ(node(1).y, 0);
    const QRectF frame = canvas->groupFrame(node(2));
    // The empty frame ends at (4060, 2870), which leaves it 140 to move right and 130 down. The
    // drag asks for 1980 and 2010, so both directions are cut at the border.
    drag(frame.topLeft() + QPointF(20, -10), frame.topLeft() + QPointF(2000, 2000));
    const QRectF moved = canvas->groupFrame(node(2));
    EXPECT_DOUBLE_EQ(moved.right(), 4200);
    EXPECT_DOUBLE_EQ(moved.bottom(), 3000);
}

TEST_F(PlaybookCanvasTest, AClickInsideAFrameClearsTheSelectionAndTheAddMenuFilesTheNewNodeThere)
{
    load({canvasNode(1, PlaybookNodeKind::Group, 100, 100), canvasNode(2, PlaybookNodeKind::Decision, 800, 800)});
    canvas->selectNode(2);
    // Drops the signal of selectNode, so that the count below belongs to the click alone.
    selection->clear();
    // This is the centre of the empty frame at (100, 100). The body of a frame acts as empty
    // canvas for a click, and only its title band takes hold of the group.
    mouse(QEvent::MouseButtonPress, QPointF(230, 185));
    mouse(QEvent::MouseButtonRelease, QPointF(230, 185));
    EXPECT_EQ(canvas->selectedNodeId(), 0);
    EXPECT_EQ(selection->count(), 1);

    QMenu* menu = contextMenu(QPointF(230, 185));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(texts(menu), (QStringList{"Add Decision", "Add Condition", "Add Outcome", "Add Group"}));
    trigger(menu, QStringLiteral("Add Condition"));
    ASSERT_EQ(canvas->document().nodes.size(), 3);
    const PlaybookNode& added = canvas->document().nodes.last();
    EXPECT_EQ(added.id, 100);
    EXPECT_EQ(added.label, QStringLiteral("New Condition"));
    EXPECT_EQ(added.color, 0);
    EXPECT_EQ(added.group, 1);
    // The new node is centred on the click, taking its smallest size of 96 by 30: 230 - 48 is 182
    // and 185 - 15 is 170.
    EXPECT_EQ(QPointF(added.x, added.y), QPointF(182, 170));
    EXPECT_EQ(canvas->selectedNodeId(), 100);
    // One edit for the added node; the click that cleared the selection was not reported as one.
    EXPECT_EQ(edited->count(), 1);
}

TEST_F(PlaybookCanvasTest, TheMenusOfANodeAGroupAndAConnectionOfferTheirOwnEdits)
{
    load({canvasNode(1, PlaybookNodeKind::Group, 100, 100), canvasNode(2, PlaybookNodeKind::Decision, 130, 140, 1),
          canvasNode(3, PlaybookNodeKind::Outcome, 130, 400)},
         {{2, 3}});
    EXPECT_EQ(texts(contextMenu(centreOf(3))), (QStringList{"Delete Node", "Disconnect All"}));
    // A right click also selects what it hits, so the menu and the selection refer to the same
    // node.
    EXPECT_EQ(canvas->selectedNodeId(), 3);
    QMenu* member = contextMenu(centreOf(2));
    EXPECT_EQ(texts(member), (QStringList{"Delete Node", "Disconnect All", "Remove From Group"}));
    trigger(member, QStringLiteral("Remove From Group"));
    EXPECT_EQ(node(2).group, 0);
    trigger(contextMenu(centreOf(2)), QStringLiteral("Disconnect All"));
    EXPECT_TRUE(canvas->document().edges.isEmpty());
    EXPECT_EQ(edited->count(), 2);
    // Measured only now, because the group lost its member above. Its frame has gone back to its
    // own position at (100, 100), and the point used next is in the title band at (140, 90).
    const QRectF frame = canvas->groupFrame(node(1));
    EXPECT_EQ(texts(contextMenu(frame.topLeft() + QPointF(40, -10))), (QStringList{"Delete Group (keep members)"}));

    load({canvasNode(2, PlaybookNodeKind::Decision, 100, 100), canvasNode(3, PlaybookNodeKind::Outcome, 100, 400)},
         {{2, 3}});
    // Node 2 ends at y 130 and node 3 begins at y 400, one straight below the other. The halfway
    // point at y 265 is on the connection and well away from both nodes.
    const QPointF edgeMiddle(portOf(2).x(), (portOf(2).y() + canvas->nodeRect(node(3)).top()) / 2);
    QMenu* edge = contextMenu(edgeMiddle);
    ASSERT_EQ(texts(edge), (QStringList{"Delete Connection"}));
    EXPECT_EQ(canvas->selectedEdgeIndex(), 0);
    trigger(edge, QStringLiteral("Delete Connection"));
    EXPECT_TRUE(canvas->document().edges.isEmpty());
}

TEST_F(PlaybookCanvasTest, APressNearThePortStartsAConnectionThatOnlyAnAllowedTargetAccepts)
{
    struct Case {
        const char* name;
        // A case drops at the centre of this node. For 0 it drops at (1500, 1500), clear of the
        // group at (2000, 2000).
        int32_t target; // 0: empty canvas
        QList<PlaybookEdge> before;
        bool connects;
    };
    // The new connection would be 2 to 3 in the cases that aim at node 3. The last case already
    // has 3 to 4 and 4 to 2, so adding it would close the ring 2, 3, 4, 2. A refused drop adds no
    // edge and sends no edit signal.
    const Case cases[] = {
        {"a free node", 3, {}, true},
        {"empty canvas", 0, {}, false},
        {"the source itself", 2, {}, false},
        {"a link that exists", 3, {{2, 3}}, false},
        {"the reverse of a link", 3, {{3, 2}}, false},
        {"a link that closes a cycle", 3, {{3, 4}, {4, 2}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Node 4 overlaps the lower middle of node 2: the port still wins.
        load({canvasNode(1, PlaybookNodeKind::Group, 2000, 2000), canvasNode(2, PlaybookNodeKind::Decision, 100, 100),
              canvasNode(3, PlaybookNodeKind::Condition, 100, 400), canvasNode(4, PlaybookNodeKind::Condition, 100, 125)},
             c.before);
        const QPointF target = c.target ? centreOf(c.target) : QPointF(1500, 1500);
        // The press is at y 128, inside both node 2, which spans 100 to 130, and node 4, which
        // spans 125 to 155. It is off the exact port as well, so the port needs some reach.
        const QPointF start = portOf(2) + QPointF(3, -2);
        drag(start, target);
        EXPECT_EQ(canvas->document().edges.size(), c.before.size() + (c.connects ? 1 : 0));
        EXPECT_EQ(edited->count(), c.connects ? 1 : 0);
        EXPECT_EQ(node(2).x, 100) << "a connection drag moves nothing";
    }
    load({canvasNode(1, PlaybookNodeKind::Group, 600, 600), canvasNode(2, PlaybookNodeKind::Decision, 100, 100)});
    // A group cannot be the end of a connection. It gets its own check because a group is hit at
    // its title band, not at the centre of a node rectangle as in the cases above.
    drag(portOf(2), canvas->groupFrame(node(1)).topLeft() + QPointF(30, -10));
    EXPECT_TRUE(canvas->document().edges.isEmpty());
    EXPECT_EQ(edited->count(), 0);
}

// The question is filled with the node's name and its count of connections; it reads in the
// language shown, its plural included.
TEST_F(PlaybookCanvasTest, TheDeleteQuestionReadsInTheLanguageShown)
{
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    QStringList asked;
    // The hook answers in place of the dialog, so nothing blocks the test. Answering no leaves the
    // node in place, and the question is all that is compared.
    prompt::setConfirmHookForTests([&](const QString& title, const QString& text) {
        asked << title + QStringLiteral(": ") + text;
        return false;
    });
    const struct {
        const char* language;
        const char* one;
        const char* two;
    } cases[] = {
        {"de", "Knoten löschen: „Entry“ und seine 1 Verbindung löschen?",
         "Knoten löschen: „Entry“ und seine 2 Verbindungen löschen?"},
        {"ja", "ノードを削除: 「Entry」とその接続 1 本を削除しますか?", "ノードを削除: 「Entry」とその接続 2 本を削除しますか?"},
        {"ar", "حذف العقدة: حذف «Entry» واتصاله الـ 1؟", "حذف العقدة: حذف «Entry» واتصالاته الـ 2؟"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        setLanguage(QString::fromLatin1(c.language));
        // The second list has one connection leaving node 1 and one arriving at it. Both
        // directions have to count to reach the 2 that calls for the plural.
        for (const auto& [edges, question] : {std::pair{QList<PlaybookEdge>{{1, 2}}, c.one},
                                              std::pair{QList<PlaybookEdge>{{1, 2}, {3, 1}}, c.two}}) {
            asked.clear();
            load({canvasNode(1, PlaybookNodeKind::Condition, 100, 100, 0, "Entry"),
                  canvasNode(2, PlaybookNodeKind::Outcome, 100, 400), canvasNode(3, PlaybookNodeKind::Decision, 400, 0)},
                 edges);
            canvas->selectNode(1);
            canvas->deleteSelected();
            EXPECT_EQ(asked, QStringList{QString::fromUtf8(question)});
        }
    }
}

TEST_F(PlaybookCanvasTest, DeletingANodeAsksOnlyWhenItHasConnectionsAndNamesItByKindWhenUnnamed)
{
    QStringList asked;
    // Captured by reference, so changing it further down changes what the same hook answers.
    bool answer = true;
    prompt::setConfirmHookForTests([&](const QString& title, const QString& text) {
        asked << title + QStringLiteral(": ") + text;
        return answer;
    });
    struct Case {
        const char* name;
        QList<PlaybookEdge> edges;
        const char* label;
        const char* question; // nullptr: nothing asked
    };
    // The empty label in the last case makes the question use the kind labeler, which gives
    // "CONDITION" for node 1.
    const Case cases[] = {
        {"no connections", {}, "Alone", nullptr},
        {"one connection", {{1, 2}}, "Entry", "Delete Node: Delete “Entry” and its 1 connection?"},
        {"two connections", {{1, 2}, {3, 1}}, "Entry", "Delete Node: Delete “Entry” and its 2 connections?"},
        {"unnamed", {{1, 2}}, "", "Delete Node: Delete “CONDITION” and its 1 connection?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        asked.clear();
        load({canvasNode(1, PlaybookNodeKind::Condition, 100, 100, 0, c.label),
              canvasNode(2, PlaybookNodeKind::Outcome, 100, 400), canvasNode(3, PlaybookNodeKind::Decision, 400, 0)},
             c.edges);
        canvas->selectNode(1);
        key(QEvent::KeyPress, Qt::Key_Delete);
        // The whole list is compared, so a question asked twice fails as well as a wrong one.
        EXPECT_EQ(asked, c.question ? QStringList{QString::fromUtf8(c.question)} : QStringList{});
        EXPECT_EQ(canvas->document().findNode(1), nullptr);
        EXPECT_TRUE(canvas->document().edges.isEmpty());
        EXPECT_EQ(canvas->selectedNodeId(), 0);
        // The node and its connections go in a single edit.
        EXPECT_EQ(edited->count(), 1);
    }
    answer = false;
    load({canvasNode(1, PlaybookNodeKind::Condition, 100, 100), canvasNode(2, PlaybookNodeKind::Outcome, 100, 400)},
         {{1, 2}});
    canvas->selectNode(1);
    // Covers the method directly where the cases above went through the Delete key. A refusal must
    // leave node, connection and signal count as they were.
    canvas->deleteSelected();
    EXPECT_NE(canvas->document().findNode(1), nullptr);
    EXPECT_EQ(canvas->document().edges.size(), 1);
    EXPECT_EQ(edited->count(), 0);
}

TEST_F(PlaybookCanvasTest, TheWheelZoomsAboutTheCursorAndStopsAtItsLimits)
{
    QScrollArea area;
    area.setWidgetResizable(false);
    area.resize(800, 600);
    canvas->setKindLabeler(&testKindLabel);
    // The scroll area takes ownership of its widget, so the unique_ptr has to let go of it first.
    // The helpers that use canvas cannot be called until it is handed back at the end.
    PlaybookCanvas* raw = canvas.release();
    area.setWidget(raw);
    raw->setScrollArea(&area);
    area.show();
    area.horizontalScrollBar()->setValue(400);
    area.verticalScrollBar()->setValue(300);
    const QPointF cursor(700, 500);
    QWheelEvent up(cursor, raw->mapToGlobal(cursor), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(raw, &up);
    EXPECT_DOUBLE_EQ(raw->zoom(), 1.12);
    EXPECT_EQ(raw->size(), QSize(4704, 3360));
    // The canvas point under the cursor stays where it was in the viewport.
    EXPECT_EQ(area.horizontalScrollBar()->value(), int(1.12 * 700 - (-400 + 700)));
    EXPECT_EQ(area.verticalScrollBar()->value(), int(1.12 * 500 - (-300 + 500)));

    // 2.5 and 0.3 are the limits: one more step in the same direction leaves the zoom there. At
    // 0.3 the area of 4200 by 3000 shrinks to 1260 by 900.
    raw->setZoom(2.5);
    QCoreApplication::sendEvent(raw, &up);
    EXPECT_DOUBLE_EQ(raw->zoom(), 2.5);
    raw->setZoom(0.3);
    QWheelEvent down(cursor, raw->mapToGlobal(cursor), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(raw, &down);
    EXPECT_DOUBLE_EQ(raw->zoom(), 0.3);
    EXPECT_EQ(raw->size(), QSize(1260, 900));
    // Takes the widget out before the area is destroyed, since the area would delete it. TearDown
    // then destroys it through canvas as usual.
    area.takeWidget();
    canvas.reset(raw);
}

TEST_F(PlaybookCanvasTest, HoldingSpaceShowsAnOpenHandAndALeftDragPansInsteadOfMoving)
{
    QScrollArea area;
    area.resize(600, 400);
    PlaybookCanvas* raw = canvas.release();
    area.setWidget(raw);
    raw->setScrollArea(&area);
    area.show();
    raw->setDocument(examplePlaybook());
    // Handed back early because the mouse and key helpers go through canvas. Until takeWidget
    // below, the area counts the widget as its own too, so that call must run before the area
    // leaves scope.
    canvas.reset(raw);
    key(QEvent::KeyPress, Qt::Key_Space);
    EXPECT_EQ(raw->cursor().shape(), Qt::OpenHandCursor);
    area.horizontalScrollBar()->setValue(300);
    const QPointF onNode = centreOf(2);
    mouse(QEvent::MouseButtonPress, onNode);
    // A single move instead of drag(): the canvas scrolls under the pointer, so the same local
    // point maps to another global one after the first move. Pulling 100 to the left raises the
    // bar from 300 to 400.
    mouse(QEvent::MouseMove, onNode + QPointF(-100, 0));
    mouse(QEvent::MouseButtonRelease, onNode + QPointF(-100, 0));
    EXPECT_EQ(area.horizontalScrollBar()->value(), 400);
    EXPECT_EQ(node(2).x, 540);
    key(QEvent::KeyRelease, Qt::Key_Space);
    EXPECT_EQ(raw->cursor().shape(), Qt::ArrowCursor);
    area.takeWidget();
}


TEST_F(PlaybookCanvasTest, PaintsTheGridOnlyFromZoomPointFortyTwoAndTheNodesInTheirColours)
{
    load({canvasNode(1, PlaybookNodeKind::Outcome, 100, 100, 0, "Enter Long")});
    canvas->document().findNode(1)->color = 0;
    const QRect region(0, 0, 400, 300);
    const QImage atOne = renderRegion(region);
    EXPECT_EQ(pixelsOf(atOne, Qt::magenta), 0) << "the whole region is painted";
    const QColor background = uiPalette().panelBackground;
    // The cut-out ends at 90, before the node at (100, 100), so any pixel that differs from the
    // background comes from the grid.
    EXPECT_LT(pixelsOf(atOne.copy(0, 0, 90, 90), background), 90 * 90) << "grid dots on the empty canvas";
    // The outline of the outcome node is drawn in its accent, green.
    const QColor green = accentPalette(0);
    int greenish = 0;
    // Walks the node's top edge over its smallest width of 96. Antialiasing mixes the accent with
    // the background, so the test asks for clearly green pixels instead of the exact colour.
    for (int x = 100; x < 196; ++x) {
        const QColor c = atOne.pixelColor(x, 100);
        greenish += c.green() > 120 && c.red() < 120 ? 1 : 0;
    }
    EXPECT_GT(greenish, 10);
    EXPECT_EQ(green, QColor(0x22, 0xc5, 0x5e));
    // Label text in the text colour inside the node.
    int bright = 0;
    const QRectF rect = canvas->nodeRect(node(1));
    // The inset of 5 and 10 pixels keeps the outline out of the count, leaving the bright pixels
    // to the label.
    for (int y = int(rect.top()) + 5; y < int(rect.bottom()) - 5; ++y)
        for (int x = int(rect.left()) + 10; x < int(rect.right()) - 10; ++x)
            bright += atOne.pixelColor(x, y).lightness() > 160 ? 1 : 0;
    EXPECT_GT(bright, 10);

    // 30 by 30 makes 900 pixels, and the node, now at about 41, lies outside. At 0.41 all of them
    // are plain background; at 0.42 the grid takes some.
    canvas->setZoom(0.41);
    EXPECT_EQ(pixelsOf(renderRegion(QRect(0, 0, 30, 30)), background), 900);
    canvas->setZoom(0.42);
    EXPECT_LT(pixelsOf(renderRegion(QRect(0, 0, 30, 30)), background), 900);
}

TEST_F(PlaybookCanvasTest, TradeBadgesCountTheSnapshotsLinkedTradesOncePerChange)
{
    JournalTrade linked = testing_support::closedTradeFixture(501, 10.0);
    linked.playbookSnapshotId = 7;
    linked.playbookNodeId = 1;
    store->storeTrade(linked);
    JournalTrade other = testing_support::closedTradeFixture(502, 10.0);
    // The same node id in another snapshot. Counting by node id alone would give 2 where 1 is
    // expected.
    other.playbookSnapshotId = 8;
    other.playbookNodeId = 1;
    store->storeTrade(other);
    load({canvasNode(1, PlaybookNodeKind::Decision, 100, 100)});

    const QRect nodeArea = canvas->nodeRect(node(1)).toAlignedRect();
    const QColor badgeFill(32, 32, 39);
    EXPECT_TRUE(canvas->tradeCounts().isEmpty()) << "no badges without a snapshot";
    EXPECT_EQ(pixelsOf(renderRegion(QRect(0, 0, 300, 200)).copy(nodeArea), badgeFill), 0);
    canvas->setSnapshotId(7);
    EXPECT_GT(pixelsOf(renderRegion(QRect(0, 0, 300, 200)).copy(nodeArea), badgeFill), 20) << "the badge box";
    renderRegion(QRect(0, 0, 300, 200));
    EXPECT_EQ(canvas->tradeCounts().value(1), 1);
    // Two paints and a direct call of tradeCounts share one pass, and the call made before a
    // snapshot was set did not count as a pass either.
    EXPECT_EQ(canvas->tradeCountPassesForTests(), 1) << "counted once for repeated paints";

    // Moves the second trade from snapshot 8 to snapshot 7. The change has to invalidate the
    // stored counts, which leads to exactly one more pass and a count of 2.
    store->setPlaybookLink(502, 7, 1, QStringLiteral("Node"), 3);
    // Told once the writer has written it.
    store->flushWrites();
    EXPECT_EQ(canvas->tradeCounts().value(1), 2);
    EXPECT_EQ(canvas->tradeCountPassesForTests(), 2);
    renderRegion(QRect(0, 0, 300, 200));
    EXPECT_EQ(canvas->tradeCountPassesForTests(), 2);
}

// Index -1 reads as the first accent and 12 as the last. The chip colours treat 12 differently and
// return the colour of index 3.
TEST_F(PlaybookCanvasTest, AccentsReadTheNearestEndOutsideTheTableWhereChipsFallBack)
{
    EXPECT_EQ(accentPalette(-1), QColor(0x22, 0xc5, 0x5e));
    EXPECT_EQ(accentPalette(12), QColor(0xf4, 0x72, 0xb6));
    EXPECT_EQ(accentPalette(6), QColor(0xec, 0x48, 0x99));
    EXPECT_EQ(journalChipColor(12), journalChipColor(3));
}

} // namespace
} // namespace veltrane
