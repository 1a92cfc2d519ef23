#pragma once

// A workspace file as the export writes it, for the import road to read.

#include "shell/WorkspaceJson.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

namespace veltrane::testing_support {

// The document tagged as a workspace, holding `keys` (each value in the store's typed form,
// `encodeWorkspaceValue`); false when the file could not be written.
inline bool writeWorkspaceFile(const QString& path, const QJsonObject& keys)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QJsonObject document{{QStringLiteral("_format"), QLatin1String(kWorkspaceFormatTag)},
                               {QStringLiteral("keys"), keys}};
    return file.write(QJsonDocument(document).toJson()) > 0;
}

} // namespace veltrane::testing_support
