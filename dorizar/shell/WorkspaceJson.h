#pragma once

// The workspace as a file that travels between machines: every portable key of the
// settings store in one JSON document tagged "veltrane-workspace-v2", each value in the
// store's own typed form so byte arrays, lists and numbers come back exactly. An import
// takes only the layout and panel keys from it.

#include "services/SettingsBehind.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QSet>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace veltrane {

inline constexpr char kWorkspaceFormatTag[] = "veltrane-workspace-v2";
// A larger file is refused before it is read.
inline constexpr qint64 kWorkspaceFileMaxBytes = 16 * 1024 * 1024;

// False for machine-bound, security and commit bookkeeping keys; they never leave or enter.
bool isPortableWorkspaceKey(const QString& key);
// True for the portable keys an import may write: the layout (dock states, panels,
// layouts, desks, wall layouts) and the panels' own settings and look. The others travel
// in an export, so a file keeps everything, but an import leaves them as they are.
bool isImportableWorkspaceKey(const QString& key);
// "qv:" and the Base64 of the value written with a data stream of Qt 6.0.
QString encodeWorkspaceValue(const QVariant& value);
// The value of a "qv:" text; invalid when the text is not one, does not decode or is
// not bounded as below.
QVariant decodeWorkspaceValue(const QString& text);

// Bounds of a stored value in a file, checked before a data stream reads it.
inline constexpr int kWorkspaceValueMaxDepth = 16;
inline constexpr qint64 kWorkspaceValueMaxElements = 100000;
// True when the serialized value (type id, null flag, value) is one of the types settings
// hold, nests at most kWorkspaceValueMaxDepth deep, has at most kWorkspaceValueMaxElements
// elements in all, declares no length or count past its end and has nothing after it.
bool isStoredWorkspaceValueBounded(QByteArrayView bytes);

QJsonObject exportWorkspaceJson(SettingsBatch& settings, const QString& appVersion);

struct WorkspaceImportReport {
    int written = 0;
    // The members naming keys an import may not write, in the document's order.
    QStringList refused;
    // Members whose value did not decode.
    int skippedUnreadable = 0;
    // Panel layouts (dock states) the shell's own reader refused, in the document's order;
    // this machine's values of those keys stay. `layoutRefusal` is the first one's reason.
    QStringList refusedLayouts;
    QString layoutRefusal;
    // Why the window's own state (its tool bars) was refused, empty when it was not; this
    // machine's value stays.
    QString windowStateRefusal;
};

// True for the keys that hold a panel layout for the docking library: the workspace's own,
// a saved layout's, a desk's and a wall layout's "dockState".
bool isWorkspaceDockStateKey(const QString& key);

// What a document brings, decoded and checked before any store is touched, so a file with
// nothing usable cannot wipe the workspace: the values to write, and the keys that keep
// this machine's value (the dock states and window state the shell's readers refuse).
struct WorkspaceImport {
    QList<QPair<QString, QVariant>> incoming;
    QSet<QString> kept;
};
WorkspaceImport decodeWorkspaceImport(const QJsonObject& document, WorkspaceImportReport* report = nullptr);
// Replaces the importable keys of `settings` but the kept ones with the incoming values and
// returns how many were written; every other key keeps its value. Nothing incoming changes
// nothing and returns 0.
int applyWorkspaceImport(SettingsBatch& settings, const WorkspaceImport& import);
// Both at once.
int importWorkspaceJson(SettingsBatch& settings, const QJsonObject& document, WorkspaceImportReport* report = nullptr);

} // namespace veltrane
