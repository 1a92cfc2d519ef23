// The least of a saved playbook the journal reads: its name and its nodes with their ids,
// labels, kinds and colours. The playbook editor fills in the rest of the document.
#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

namespace veltrane {

enum class PlaybookNodeKind : int { Group = 0, Decision = 1, Condition = 2, Outcome = 3 };

struct PlaybookNode {
    int id = 0;
    QString label;
    int kind = int(PlaybookNodeKind::Decision);
    int color = 3; // into the tag palette
};

struct PlaybookDoc {
    QString name;
    QList<PlaybookNode> nodes; // document order
};

// False when `out` is null or the object has no "nodes"; nodes with an id of 0 or less, or
// an id read before, are skipped; kind and colour are clamped.
bool playbookFromJson(const QJsonObject& object, PlaybookDoc* out);

} // namespace veltrane
