// A workspace file as Window > Import Workspace reads it: the JSON document, then the
// import of its keys into a settings store (each value decoded from its typed form).

#include "FuzzQt.h"

#include "services/SettingsBehind.h"
#include "shell/WorkspaceJson.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QSettings>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace veltrane;
    fuzz::ensureCoreApplication();
    const QByteArray bytes = fuzz::bytesOf(data, size);
    if (bytes.size() > kWorkspaceFileMaxBytes)
        return 0;
    QJsonParseError error;
    const QJsonDocument parsed = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !parsed.isObject())
        return 0;
    SettingsBatch settings(fuzz::scratchFolder() + QStringLiteral("/workspace.ini"));
    settings.clear();
    WorkspaceImportReport report;
    importWorkspaceJson(settings, parsed.object(), &report);
    for (const QString& key : settings.allKeys())
        settings.value(key);
    return 0;
}
