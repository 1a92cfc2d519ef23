#pragma once

// The workspace as a file that travels between machines: every portable key of the
// settings store in one JSON document tagged "veltrane-workspace-v2", each value in the
// store's own typed form so byte arrays, lists and numbers come back exactly.

#include <QByteArray>
#include <QJsonObject>
#include <QSettings>
#include <QString>
#include <QVariant>

namespace veltrane {

inline constexpr char kWorkspaceFormatTag[] = "veltrane-workspace-v2";
// A larger file is refused before it is read.
inline constexpr qint64 kWorkspaceFileMaxBytes = 16 * 1024 * 1024;

// False for machine-bound, security and commit bookkeeping keys; they never leave or enter.
bool isPortableWorkspaceKey(const QString& key);
// "qv:" and the Base64 of the value written with a data stream of Qt 6.0.
QString encodeWorkspaceValue(const QVariant& value);
// The value of a "qv:" text; invalid when the text is not one or does not decode.
QVariant decodeWorkspaceValue(const QString& text);

QJsonObject exportWorkspaceJson(QSettings& settings, const QString& appVersion);

struct WorkspaceImportReport {
    int written = 0;
    // Members naming keys that are not portable, and members whose value did not decode.
    int skippedNotPortable = 0;
    int skippedUnreadable = 0;
};

// Replaces the portable keys of the store with those of the document and returns how many
// were written. A document with nothing usable changes nothing and returns 0.
int importWorkspaceJson(QSettings& settings, const QJsonObject& document, WorkspaceImportReport* report = nullptr);

} // namespace veltrane
