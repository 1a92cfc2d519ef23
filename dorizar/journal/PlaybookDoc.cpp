#include "journal/PlaybookDoc.h"

#include <QJsonArray>
#include <QSet>

#include <algorithm>

namespace veltrane {

bool playbookFromJson(const QJsonObject& object, PlaybookDoc* out)
{
    if (!out || !object.contains(QLatin1String("nodes")))
        return false;
    PlaybookDoc doc;
    doc.name = object.value(QLatin1String("name")).toString();
    QSet<int> seen;
    for (const QJsonValue& value : object.value(QLatin1String("nodes")).toArray()) {
        const QJsonObject node = value.toObject();
        const int id = node.value(QLatin1String("id")).toInt(0);
        if (id <= 0 || seen.contains(id))
            continue;
        seen.insert(id);
        PlaybookNode read;
        read.id = id;
        read.label = node.value(QLatin1String("label")).toString();
        read.kind = std::clamp(node.value(QLatin1String("kind")).toInt(1), 0, 3);
        read.color = std::clamp(node.value(QLatin1String("color")).toInt(3), 0, 11);
        doc.nodes.append(read);
    }
    *out = doc;
    return true;
}

} // namespace veltrane
