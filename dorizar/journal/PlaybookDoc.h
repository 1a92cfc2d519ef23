// A playbook: a graph of decisions, conditions and outcomes, with group frames that gather
// the nodes of one setup. Its JSON form is both the stored snapshot and the exchanged file.
// Node ids stay stable for the life of a document: trades and drills refer to them.
#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <cstdint>

namespace veltrane {

enum class PlaybookNodeKind : int { Group = 0, Decision = 1, Condition = 2, Outcome = 3 };

// Imported and stored documents are bounded before they are read: connecting each edge
// searches the graph, so reading is quadratic in the edges, and ids near the integer limit
// would overflow "highest plus 1".
inline constexpr qint64 kPlaybookMaxJsonBytes = 4 * 1024 * 1024;
inline constexpr int kPlaybookMaxNodes = 1000;
inline constexpr int kPlaybookMaxEdges = 2000;
inline constexpr int32_t kPlaybookMaxNodeId = 1000000000;
inline constexpr char kPlaybookFormatTag[] = "veltrane-playbook";

struct PlaybookNode {
    int32_t id = 0;
    QString label;
    int32_t kind = int32_t(PlaybookNodeKind::Decision);
    int32_t color = 3; // into accentPalette
    QString note;
    double x = 0.0;
    double y = 0.0;
    int32_t group = 0; // the GROUP node holding this one; 0 for none

    bool isGroup() const { return kind == int32_t(PlaybookNodeKind::Group); }
    bool operator==(const PlaybookNode&) const = default;
};

struct PlaybookEdge {
    int32_t from = 0;
    int32_t to = 0;
    bool operator==(const PlaybookEdge&) const = default;
};

struct PlaybookDoc {
    QString name;
    QList<PlaybookNode> nodes; // insertion order, kept by the JSON form
    QList<PlaybookEdge> edges;
    int32_t nextNodeId = 0;    // lower bound for the next id

    PlaybookNode* findNode(int32_t id);
    const PlaybookNode* findNode(int32_t id) const;
    // The new node's id; 0 (nothing added) once the document holds kPlaybookMaxNodes or
    // the next id would pass kPlaybookMaxNodeId.
    int32_t addNode(PlaybookNode node);
    // Removes the node with its edges; a removed group's members stay, released.
    void removeNode(int32_t id);
    // Refuses self-links, missing nodes, groups, either direction twice and cycles.
    bool connect(int32_t from, int32_t to);
    // True when the edges already lead from `to` back to `from`.
    bool createsCycle(int32_t from, int32_t to) const;
    // Edges whose `from` or `to` is `id`.
    int edgeCountOf(int32_t id) const;
    // Removes every edge touching `id`, last to first.
    void disconnectAll(int32_t id);

    bool operator==(const PlaybookDoc&) const = default;
};

QJsonObject playbookToJson(const PlaybookDoc& doc);
// The indented form, UTF-8 when encoded.
QString playbookToJsonText(const PlaybookDoc& doc);
// False when `out` is null, the object has no "nodes", or it passes the bounds above (more
// nodes or edges, an id or "nextNodeId" above the largest id); `out` is then untouched.
// Bad ids are skipped, kind and colour clamped, dangling groups cleared and refused edges
// dropped, all silently.
bool playbookFromJson(const QJsonObject& object, PlaybookDoc* out);
// False as well for text over kPlaybookMaxJsonBytes, not JSON, or not an object.
bool playbookFromJsonText(const QString& text, PlaybookDoc* out);
bool playbookFromJsonBytes(const QByteArray& utf8, PlaybookDoc* out);

PlaybookDoc examplePlaybook();

} // namespace veltrane
