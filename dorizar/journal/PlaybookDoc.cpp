/*
 * Keeps a playbook graph consistent while it is edited and converts it to and from JSON. New links
 * go through a check that refuses repeated pairs, group ends and cycles, and loading sends each
 * stored edge through that same check, so a file can't bring in a link that editing would refuse.
 * Loading runs in a fixed order: bounds, nodes, group references, next id, then edges, since an
 * edge is accepted only when both its nodes are already in place. The caller's document is
 * replaced in one move at the end.
 */
#include "journal/PlaybookDoc.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include <algorithm>

namespace veltrane {

namespace {

constexpr int kPlaybookFormatVersion = 1;

QLatin1String key(const char* name)
{
    return QLatin1String(name);
}

// An empty list gives 0, so "highest plus 1" starts numbering at 1.
int32_t highestNodeId(const QList<PlaybookNode>& nodes)
{
    int32_t highest = 0;
    for (const PlaybookNode& node : nodes)
        highest = std::max(highest, node.id);
    return highest;
}

QJsonObject nodeToJson(const PlaybookNode& node)
{
    QJsonObject object{{key("id"), node.id},       {key("label"), node.label}, {key("kind"), node.kind},
                       {key("color"), node.color}, {key("x"), node.x},         {key("y"), node.y}};
    // The note and group are left out when empty or 0; reading a missing key gives the same
    // defaults, so a node survives the round trip.
    if (!node.note.isEmpty())
        object.insert(key("note"), node.note);
    if (node.group != 0)
        object.insert(key("group"), node.group);
    return object;
}

// A missing or wrongly typed field falls back to its default, and numbers outside the range go to
// the nearest end: kind 9 becomes 3 (Outcome), kind -2 becomes 0 (Group). The id comes from the
// caller, which has already checked it.
PlaybookNode nodeFromJson(const QJsonObject& object, int32_t id)
{
    PlaybookNode node;
    node.id = id;
    node.label = object.value(key("label")).toString();
    node.kind = std::clamp(object.value(key("kind")).toInt(int(PlaybookNodeKind::Decision)), 0, 3);
    node.color = std::clamp(object.value(key("color")).toInt(3), 0, 11);
    node.note = object.value(key("note")).toString();
    node.x = object.value(key("x")).toDouble(0.0);
    node.y = object.value(key("y")).toDouble(0.0);
    node.group = object.value(key("group")).toInt(0);
    return node;
}

// A group must name an existing GROUP node; groups never nest.
void correctGroups(PlaybookDoc& doc)
{
    QSet<int32_t> groups;
    for (const PlaybookNode& node : doc.nodes)
        if (node.isGroup())
            groups.insert(node.id);
    for (PlaybookNode& node : doc.nodes)
        if (node.isGroup() || !groups.contains(node.group))
            node.group = 0;
}

bool withinBounds(const QJsonObject& object)
{
    const QJsonArray nodes = object.value(key("nodes")).toArray();
    if (nodes.size() > kPlaybookMaxNodes || object.value(key("edges")).toArray().size() > kPlaybookMaxEdges)
        return false;
    // Read as a double because toInt gives its default for a number that doesn't fit an int:
    // 3000000000 would turn into 0 and pass. One above the largest id is allowed, since addNode
    // leaves that value behind after handing out the last id.
    if (object.value(key("nextNodeId")).toDouble(0.0) > double(kPlaybookMaxNodeId) + 1)
        return false;
    for (const QJsonValue& value : nodes)
        if (value.toObject().value(key("id")).toDouble(0.0) > kPlaybookMaxNodeId)
            return false;
    return true;
}

} // namespace

// A linear search. The pointer aims into the node list, so adding or removing nodes can leave it
// dangling.
PlaybookNode* PlaybookDoc::findNode(int32_t id)
{
    for (PlaybookNode& node : nodes)
        if (node.id == id)
            return &node;
    return nullptr;
}

const PlaybookNode* PlaybookDoc::findNode(int32_t id) const
{
    for (const PlaybookNode& node : nodes)
        if (node.id == id)
            return &node;
    return nullptr;
}

int32_t PlaybookDoc::addNode(PlaybookNode node)
{
    // nextNodeId keeps the id of a removed node from being handed out again: with nodes 1 to 5 and
    // nextNodeId 6, removing 5 still makes the next node 6. Taking the highest id into account
    // covers a nextNodeId that lags behind the list. The sum is done in 64 bits so that it can't
    // overflow before the limit check.
    const int64_t id = std::max<int64_t>(nextNodeId, int64_t(highestNodeId(nodes)) + 1);
    if (nodes.size() >= kPlaybookMaxNodes || id > kPlaybookMaxNodeId)
        return 0;
    node.id = int32_t(id);
    nextNodeId = int32_t(id + 1);
    if (node.isGroup())
        node.group = 0;
    nodes.append(node);
    return node.id;
}

void PlaybookDoc::removeNode(int32_t id)
{
    const PlaybookNode* node = findNode(id);
    if (!node)
        return;
    // Copied now because the removal below invalidates the node pointer.
    const bool wasGroup = node->isGroup();
    disconnectAll(id);
    nodes.removeIf([id](const PlaybookNode& n) { return n.id == id; });
    if (!wasGroup)
        return;
    for (PlaybookNode& member : nodes)
        if (member.group == id)
            member.group = 0;
}

bool PlaybookDoc::connect(int32_t from, int32_t to)
{
    if (from == to)
        return false;
    const PlaybookNode* source = findNode(from);
    const PlaybookNode* target = findNode(to);
    if (!source || !target || source->isGroup() || target->isGroup())
        return false;
    // The reverse pair would also be found as a cycle, but a repeat in the same direction would
    // not, so this check is needed.
    for (const PlaybookEdge& edge : edges)
        if ((edge.from == from && edge.to == to) || (edge.from == to && edge.to == from))
            return false;
    if (createsCycle(from, to))
        return false;
    edges.append({from, to});
    return true;
}

// Walks forward from the target; reaching the source means the new edge would close a loop. With
// edges 2-3 and 3-5, linking 5 to 2 visits 2, 3, then 5, and is refused. The visited set keeps
// joined branches from being walked twice and ends the walk even if the edges already hold a loop.
bool PlaybookDoc::createsCycle(int32_t from, int32_t to) const
{
    QList<int32_t> stack{to};
    QSet<int32_t> visited{to};
    while (!stack.isEmpty()) {
        const int32_t id = stack.takeLast();
        if (id == from)
            return true;
        for (const PlaybookEdge& edge : edges) {
            if (edge.from != id || visited.contains(edge.to))
                continue;
            visited.insert(edge.to);
            stack.append(edge.to);
        }
    }
    return false;
}

int PlaybookDoc::edgeCountOf(int32_t id) const
{
    return int(std::count_if(edges.cbegin(), edges.cend(),
                             [id](const PlaybookEdge& edge) { return edge.from == id || edge.to == id; }));
}

void PlaybookDoc::disconnectAll(int32_t id)
{
    // Going backwards, a removal shifts only entries that were already checked.
    for (qsizetype i = edges.size() - 1; i >= 0; --i)
        if (edges[i].from == id || edges[i].to == id)
            edges.removeAt(i);
}

QJsonObject playbookToJson(const PlaybookDoc& doc)
{
    QJsonArray nodes;
    for (const PlaybookNode& node : doc.nodes)
        nodes.append(nodeToJson(node));
    QJsonArray edges;
    for (const PlaybookEdge& edge : doc.edges)
        edges.append(QJsonObject{{key("from"), edge.from}, {key("to"), edge.to}});
    return {{key("format"), QLatin1String(kPlaybookFormatTag)},
            {key("version"), kPlaybookFormatVersion},
            {key("name"), doc.name},
            {key("nodes"), nodes},
            {key("nextNodeId"), doc.nextNodeId},
            {key("edges"), edges}};
}

QString playbookToJsonText(const PlaybookDoc& doc)
{
    return QString::fromUtf8(QJsonDocument(playbookToJson(doc)).toJson(QJsonDocument::Indented));
}

bool playbookFromJson(const QJsonObject& object, PlaybookDoc* out)
{
    if (!out || !object.contains(key("nodes")) || !withinBounds(object))
        return false;
    PlaybookDoc doc;
    doc.name = object.value(key("name")).toString();
    QSet<int32_t> seen;
    for (const QJsonValue& value : object.value(key("nodes")).toArray()) {
        const QJsonObject node = value.toObject();
        const int32_t id = node.value(key("id")).toInt(0);
        // An entry that isn't an object, or whose id isn't a whole number, reads as id 0 and is
        // skipped here. Of several nodes with one id, the first stays.
        if (id <= 0 || seen.contains(id))
            continue;
        seen.insert(id);
        doc.nodes.append(nodeFromJson(node, id));
    }
    correctGroups(doc);
    // A stored value that is missing or too low is raised: with highest id 8, a stored 5 gives 9
    // while a stored 12 stays 12. The bounds check keeps the sum within range.
    doc.nextNodeId = std::max(object.value(key("nextNodeId")).toInt(0), highestNodeId(doc.nodes) + 1);
    for (const QJsonValue& value : object.value(key("edges")).toArray()) {
        const QJsonObject edge = value.toObject();
        doc.connect(edge.value(key("from")).toInt(0), edge.value(key("to")).toInt(0));
    }
    *out = std::move(doc);
    return true;
}

bool playbookFromJsonBytes(const QByteArray& utf8, PlaybookDoc* out)
{
    // Checked before parsing, so an oversized input costs no parse.
    if (utf8.size() > kPlaybookMaxJsonBytes)
        return false;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(utf8, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return false;
    return playbookFromJson(document.object(), out);
}

bool playbookFromJsonText(const QString& text, PlaybookDoc* out)
{
    // The size limit thus counts UTF-8 bytes, not characters; a long dash takes three.
    return playbookFromJsonBytes(text.toUtf8(), out);
}

PlaybookDoc examplePlaybook()
{
    struct ExampleNode {
        int32_t id;
        const char* label;
        PlaybookNodeKind kind;
        int32_t color;
        double x;
        double y;
        const char* note;
    };
    static constexpr ExampleNode kNodes[] = {
        {1, "Breakout", PlaybookNodeKind::Group, 3, 240, 80,
         "Range-break continuation playbook. Only trade it with the session trend."},
        {2, "Breakout Setup", PlaybookNodeKind::Decision, 3, 540, 130,
         "Price pressing a multi-touch range high with rising participation."},
        {3, "Range High Break", PlaybookNodeKind::Condition, 0, 340, 230,
         "Clean break of the level — no immediate reclaim."},
        {4, "Volume Surge", PlaybookNodeKind::Condition, 0, 720, 230, "Break prints > 2x the 20-bar average volume."},
        {5, "Retest Holds", PlaybookNodeKind::Condition, 4, 230, 330, "Pullback holds above the broken level."},
        {6, "Retest Fails", PlaybookNodeKind::Condition, 7, 450, 330, "Price trades back inside the range."},
        {7, "Delta Confirms", PlaybookNodeKind::Condition, 8, 660, 330, "Cumulative delta makes a new high with price."},
        {8, "Delta Diverges", PlaybookNodeKind::Condition, 11, 880, 330,
         "Price up, delta flat/down — absorption overhead."},
        {9, "Enter Long", PlaybookNodeKind::Outcome, 0, 350, 440,
         "Full size. Stop below the retest low; first target = measured move."},
        {10, "Skip", PlaybookNodeKind::Outcome, 1, 565, 440, "No trade. Failed breaks reverse hard — stand down."},
        {11, "Half Size", PlaybookNodeKind::Outcome, 2, 800, 440, "Divergence into the break: half size, tighter stop."},
    };
    static constexpr PlaybookEdge kEdges[] = {{2, 3}, {2, 4}, {3, 5}, {3, 6},  {4, 7}, {4, 8},
                                              {5, 9}, {6, 10}, {7, 9}, {8, 10}, {8, 11}};
    PlaybookDoc doc;
    doc.name = QStringLiteral("Breakout (example)");
    // One above the highest id in the table; raise it when adding a node there.
    doc.nextNodeId = 12;
    for (const ExampleNode& n : kNodes) {
        PlaybookNode node;
        node.id = n.id;
        node.label = QString::fromUtf8(n.label);
        node.kind = int32_t(n.kind);
        node.color = n.color;
        node.x = n.x;
        node.y = n.y;
        node.note = QString::fromUtf8(n.note);
        // Node 1 is the frame and holds all the others.
        node.group = n.id == 1 ? 0 : 1;
        doc.nodes.append(node);
    }
    // Appended without connect, so the table itself must keep the rules. It does: no edge touches
    // group 1, no pair repeats, and each edge runs from a lower id to a higher one, which rules
    // out cycles.
    for (const PlaybookEdge& edge : kEdges)
        doc.edges.append(edge);
    return doc;
}

} // namespace veltrane
