// The playbook document: its editing rules, its JSON form and the bounds of what it reads.
#include "journal/PlaybookDoc.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

// The name set beforehand shows whether a refused text left the document alone. After an accepted
// text without a name it is empty, so the two outcomes can be told apart.
PlaybookDoc readText(const char* json, bool* accepted = nullptr)
{
    PlaybookDoc doc;
    doc.name = QStringLiteral("untouched");
    const bool ok = playbookFromJsonText(QString::fromUtf8(json), &doc);
    if (accepted)
        *accepted = ok;
    return doc;
}

// Leaves the id for addNode to assign; a test that appends the node to the list itself has to set
// one.
PlaybookNode nodeOf(int32_t kind, double x = 0, double y = 0)
{
    PlaybookNode node;
    node.kind = kind;
    node.x = x;
    node.y = y;
    return node;
}

QList<PlaybookEdge> edgesOf(const PlaybookDoc& doc)
{
    return doc.edges;
}

TEST(PlaybookDocTest, AnObjectWithOnlyAnEmptyNodesArrayReadsEmptyAndOneWithoutNodesIsRefused)
{
    bool accepted = false;
    const PlaybookDoc empty = readText(R"({"nodes":[]})", &accepted);
    ASSERT_TRUE(accepted);
    EXPECT_TRUE(empty.name.isEmpty());
    EXPECT_TRUE(empty.nodes.isEmpty());
    EXPECT_EQ(empty.nextNodeId, 1);
    // The missing "nodes" key is enough for a refusal, even though the object is valid and has a
    // name.
    EXPECT_EQ(readText(R"({"name":"x","edges":[]})", &accepted).name, QStringLiteral("untouched"));
    EXPECT_FALSE(accepted);
    // In turn an array, an object cut off in the middle, an empty text and a bare number. None of
    // them yields an object at the root.
    for (const char* notAnObject : {"[1,2]", "{\"nodes\":", "", "7"}) {
        readText(notAnObject, &accepted);
        EXPECT_FALSE(accepted) << notAnObject;
    }
    // Neither "format" nor "version" decides whether a document is read, so files with other
    // values there are still accepted.
    bool otherFormat = false;
    readText(R"({"format":"someone-else","version":99,"nodes":[{"id":1}]})", &otherFormat);
    EXPECT_TRUE(otherFormat);
}

TEST(PlaybookDocTest, NodesWithBadOrRepeatedIdsAreSkippedAndKindAndColourClamped)
{
    const PlaybookDoc doc = readText(R"({"nodes":[{"id":0},{"id":-4},{"id":7,"label":"first","kind":9,"color":15},
        {"id":7,"label":"second"},{"id":8,"kind":-2,"color":-1},{"id":9,"x":12.5,"y":"no"},{"id":10.5},
        {"id":11,"kind":1.5,"color":2.5}]})");
    // Nodes 7, 8, 9 and 11 remain. Ids 0 and -4 are out of range, the second 7 loses to the first,
    // and 10.5 is no whole number. Kinds are clamped to 0 to 3 and colours to 0 to 11, while
    // missing ones become kind 1 and colour 3.
    ASSERT_EQ(doc.nodes.size(), 4);
    EXPECT_EQ(doc.nodes[0].label, QStringLiteral("first"));
    EXPECT_EQ(doc.nodes[0].kind, 3);
    EXPECT_EQ(doc.nodes[0].color, 11);
    EXPECT_EQ(doc.nodes[1].kind, 0);
    EXPECT_EQ(doc.nodes[1].color, 0);
    EXPECT_EQ(doc.nodes[2].kind, 1);
    EXPECT_EQ(doc.nodes[2].color, 3);
    EXPECT_EQ(doc.nodes[2].x, 12.5);
    EXPECT_EQ(doc.nodes[2].y, 0.0);
    // A fractional number reads as the key's default.
    EXPECT_EQ(doc.nodes[3].id, 11);
    EXPECT_EQ(doc.nodes[3].kind, 1);
    EXPECT_EQ(doc.nodes[3].color, 3);
}

TEST(PlaybookDocTest, GroupsThatDoNotNameAGroupAreCleared)
{
    const PlaybookDoc doc = readText(R"({"nodes":[{"id":1,"kind":0,"group":5},{"id":2,"kind":1},
        {"id":3,"kind":2,"group":2},{"id":4,"kind":2,"group":44},{"id":5,"kind":0},{"id":6,"kind":3,"group":5}]})");
    ASSERT_EQ(doc.nodes.size(), 6);
    // Node 1 is itself a group, and groups do not nest. Node 3 names a node that is not a group,
    // and node 4 names an id that does not exist. Node 6 names the real group 5 and keeps it.
    EXPECT_EQ(doc.findNode(1)->group, 0);
    EXPECT_EQ(doc.findNode(3)->group, 0);
    EXPECT_EQ(doc.findNode(4)->group, 0);
    EXPECT_EQ(doc.findNode(6)->group, 5);
}

TEST(PlaybookDocTest, NextNodeIdIsAtLeastOnePastTheHighestId)
{
    struct Case {
        const char* json;
        int32_t next;
    };
    // The stored value counts only if it is larger than the highest id plus one: with node 9, a 3
    // becomes 10 and a 20 stays. The fractional 20.5 is ignored, which leaves 10 again.
    const Case cases[] = {
        {R"({"nodes":[{"id":9}],"nextNodeId":3})", 10},
        {R"({"nodes":[{"id":9}],"nextNodeId":20})", 20},
        {R"({"nodes":[{"id":9}],"nextNodeId":20.5})", 10},
        {R"({"nodes":[]})", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(readText(c.json).nextNodeId, c.next) << c.json;
}

TEST(PlaybookDocTest, EdgesThatBreakTheGraphRulesAreDroppedOnReading)
{
    const PlaybookDoc doc = readText(R"({"nodes":[{"id":1},{"id":2},{"id":3},{"id":4,"kind":0}],
        "edges":[{"from":1,"to":1},{"from":1,"to":99},{"from":1,"to":4},{"from":1,"to":2},{"from":1,"to":2},
                 {"from":2,"to":1},{"from":2,"to":3},{"from":3,"to":1},{"to":3}]})");
    // Edges are taken in file order and tested against those already kept. 1 to 2 stands, so its
    // repeat and the reverse 2 to 1 go; with 2 to 3 kept, 3 to 1 would close a cycle. The others
    // fail for a loop on one node, an unknown end, a group as an end or a missing "from".
    EXPECT_EQ(edgesOf(doc), (QList<PlaybookEdge>{{1, 2}, {2, 3}}));
}

TEST(PlaybookDocTest, AddNodeTakesTheLargerOfNextIdAndHighestPlusOneAndGroupsDoNotNest)
{
    PlaybookDoc fresh;
    EXPECT_EQ(fresh.addNode(nodeOf(1)), 1);
    EXPECT_EQ(fresh.nextNodeId, 2);

    PlaybookDoc doc;
    // Appended past addNode on purpose, to leave nextNodeId at 5 behind the highest id 9. The next
    // id has to be 10, or a later one would collide with 9.
    doc.nodes.append(nodeOf(1));
    doc.nodes.back().id = 9;
    doc.nextNodeId = 5;
    PlaybookNode group = nodeOf(0);
    group.group = 9;
    EXPECT_EQ(doc.addNode(group), 10);
    EXPECT_EQ(doc.nextNodeId, 11);
    EXPECT_EQ(doc.findNode(10)->group, 0);
    PlaybookNode member = nodeOf(2);
    member.group = 10;
    EXPECT_EQ(doc.addNode(member), 11);
    EXPECT_EQ(doc.findNode(11)->group, 10);
}

TEST(PlaybookDocTest, RemovingAGroupReleasesItsMembersAndRemovingANodeTakesItsEdges)
{
    PlaybookDoc doc = examplePlaybook();
    doc.removeNode(1);
    EXPECT_EQ(doc.nodes.size(), 10);
    for (const PlaybookNode& node : doc.nodes)
        EXPECT_EQ(node.group, 0) << node.id;
    // All 11 connections survive, since a group has none of its own. Removing node 3 then takes
    // the three that touch it, which leaves 8.
    EXPECT_EQ(doc.edges.size(), 11);
    doc.removeNode(3);
    EXPECT_EQ(doc.findNode(3), nullptr);
    EXPECT_EQ(doc.edges.size(), 8);
    EXPECT_EQ(doc.edgeCountOf(3), 0);
    const PlaybookDoc before = doc;
    // An unknown id must leave the document equal to the copy made before.
    doc.removeNode(77);
    EXPECT_EQ(doc, before);
}

TEST(PlaybookDocTest, WritingLeavesOutEmptyNotesAndNoGroupAndReadsBackEqual)
{
    PlaybookDoc doc;
    doc.name = QStringLiteral("Fade");
    const int32_t bare = doc.addNode(nodeOf(1, 10, 20));
    PlaybookNode noted = nodeOf(3, 30.5, 40.25);
    noted.note = QStringLiteral("why");
    noted.label = QStringLiteral("Out");
    doc.addNode(noted);
    // 2 is the id addNode gave the second node.
    ASSERT_TRUE(doc.connect(bare, 2));
    const QJsonObject object = playbookToJson(doc);
    EXPECT_EQ(object.value(QLatin1String("format")).toString(), QStringLiteral("veltrane-playbook"));
    EXPECT_EQ(object.value(QLatin1String("version")).toInt(), 1);
    const QJsonObject first = object.value(QLatin1String("nodes")).toArray().at(0).toObject();
    // The reader fills in both keys when they are missing, so leaving them out loses nothing; the
    // comparison at the end of the test confirms it. The coordinates 30.5 and 40.25 are exact in
    // binary and survive the trip unchanged.
    EXPECT_FALSE(first.contains(QLatin1String("note")));
    EXPECT_FALSE(first.contains(QLatin1String("group")));
    for (const char* always : {"id", "label", "kind", "color", "x", "y"})
        EXPECT_TRUE(first.contains(QLatin1String(always))) << always;
    EXPECT_TRUE(playbookToJsonText(doc).contains(QLatin1Char('\n')));
    PlaybookDoc back;
    ASSERT_TRUE(playbookFromJsonText(playbookToJsonText(doc), &back));
    EXPECT_EQ(back, doc);
}

TEST(PlaybookDocTest, TheExampleKeepsElevenNodesElevenEdgesAndItsNextIdThroughJson)
{
    const PlaybookDoc example = examplePlaybook();
    EXPECT_EQ(example.name, QStringLiteral("Breakout (example)"));
    PlaybookDoc back;
    ASSERT_TRUE(playbookFromJsonText(playbookToJsonText(example), &back));
    EXPECT_EQ(back.nodes.size(), 11);
    EXPECT_EQ(back.edges.size(), 11);
    EXPECT_EQ(back.nextNodeId, 12);
    EXPECT_EQ(back, example);
    // Compared as UTF-8 bytes, because the note contains a dash outside ASCII.
    EXPECT_EQ(back.findNode(8)->note.toStdString(), "Price up, delta flat/down — absorption overhead.");
    EXPECT_EQ(back.findNode(1)->kind, 0);
    EXPECT_EQ(back.findNode(11)->group, 1);
}

// The nodes carry just an id and rely on the defaults for the rest. The edges are all the same 1
// to 2, so a caller that asks for edges needs at least two nodes.
QByteArray manyNodes(int count, int edges)
{
    QJsonArray nodes;
    for (int i = 1; i <= count; ++i)
        nodes.append(QJsonObject{{QStringLiteral("id"), i}});
    QJsonArray links;
    for (int i = 1; i <= edges; ++i)
        links.append(QJsonObject{{QStringLiteral("from"), 1}, {QStringLiteral("to"), 2}});
    return QJsonDocument(QJsonObject{{QStringLiteral("nodes"), nodes}, {QStringLiteral("edges"), links}}).toJson();
}

TEST(PlaybookDocTest, DocumentsPastTheBoundsAreRefusedWhole)
{
    struct Case {
        const char* name;
        QByteArray json;
        bool accepted;
    };
    // The edge bound applies to the list as written. All its entries repeat one connection, of
    // which a single one would be kept, and yet one entry too many refuses the document.
    const Case cases[] = {
        {"the most nodes", manyNodes(kPlaybookMaxNodes, 0), true},
        {"one node too many", manyNodes(kPlaybookMaxNodes + 1, 0), false},
        {"the most edges", manyNodes(2, kPlaybookMaxEdges), true},
        {"one edge too many", manyNodes(2, kPlaybookMaxEdges + 1), false},
        {"the largest id", R"({"nodes":[{"id":1000000000}]})", true},
        {"an id at the integer limit", R"({"nodes":[{"id":2147483647}]})", false},
        {"a next id at the integer limit", R"({"nodes":[],"nextNodeId":2147483647})", false},
        {"text over the byte bound", "{\"nodes\":[],\"name\":\"" + QByteArray(kPlaybookMaxJsonBytes, 'a') + "\"}",
         false},
    };
    for (const Case& c : cases) {
        PlaybookDoc doc;
        doc.name = QStringLiteral("kept");
        EXPECT_EQ(playbookFromJsonBytes(c.json, &doc), c.accepted) << c.name;
        // A refusal is all or nothing: the caller's document keeps its old content.
        if (!c.accepted) {
            EXPECT_EQ(doc.name, QStringLiteral("kept")) << c.name;
        }
    }
}

TEST(PlaybookDocTest, AddNodeStopsAtTheLargestIdInsteadOfOverflowing)
{
    PlaybookDoc doc;
    ASSERT_TRUE(playbookFromJsonText(QStringLiteral(R"({"nodes":[{"id":1000000000}]})"), &doc));
    // Reading the largest id puts the next one just past the limit, so there is no id left to give
    // out. addNode then returns 0, which is never a valid id, and changes nothing.
    EXPECT_EQ(doc.nextNodeId, kPlaybookMaxNodeId + 1);
    const PlaybookDoc before = doc;
    EXPECT_EQ(doc.addNode(nodeOf(1)), 0);
    EXPECT_EQ(doc, before);
}

} // namespace
} // namespace veltrane
