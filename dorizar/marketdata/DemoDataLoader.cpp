/*
 * Hands the bytes of each readable .json file directly inside a folder to the snapshot store and
 * counts those it accepts; a file that cannot be opened or is empty is skipped.
 */
#include "marketdata/DemoDataLoader.h"

#include "marketdata/SnapshotStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace veltrane {

QString demoSnapshotFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QLatin1StringView("/snapshots");
}

int DemoDataLoader::loadSnapshotFiles(const QString& folder)
{
    const QDir dir(folder);
    if (!dir.exists())
        return 0;
    int loaded = 0;
    const QFileInfoList entries = dir.entryInfoList({QStringLiteral("*.json")}, QDir::Files | QDir::Readable, QDir::NoSort);
    for (const QFileInfo& entry : entries) {
        QFile file(entry.filePath());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = file.readAll();
        if (bytes.isEmpty())
            continue;
        // The symbol is the text before the first dot, upper-cased, so "es.demo.json" loads as
        // "ES".
        const QString symbol = entry.fileName().section(u'.', 0, 0).toUpper();
        if (SnapshotStore::instance().ingestHistory(symbol, QStringLiteral("tpo"), bytes))
            ++loaded;
    }
    return loaded;
}

} // namespace veltrane
