#pragma once

// Small file helpers the modes build their folder fixtures with.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace veltrane {

// The file-name part of a path ("" for a path ending in a separator).
QString fileNameOf(const QString& path);

// Writes `bytes` to `name` in `folder` (replacing it) and returns the file's path; empty
// when it could not be written whole.
QString writeBytesFile(const QString& folder, const QString& name, const QByteArray& bytes);

bool allFilesExist(const QStringList& paths);
bool noFileExists(const QStringList& paths);

} // namespace veltrane
