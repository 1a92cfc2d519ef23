#pragma once

#include "studies/LoadedPlugin.h"

#include <QList>
#include <QString>

#include <functional>

class QObject;

namespace veltrane::studies {

class StudyRegistry;

// Loads one library from a private copy of its bytes, checks it against the plug-in
// interface and registers it. With `replace`, an earlier plug-in of the same type id
// gives way (instances already made keep running on it); a built-in never does. No
// trust check: callers that load a user's library ask the trust store first.
LoadedPlugin loadOneStudyDll(StudyRegistry& registry, const QString& path, bool replace);

// `loadOneStudyDll` for a library the user trusts: loaded only if the SHA-256 of the bytes
// it reads is in the trust store, and those same bytes are the ones loaded. Other
// libraries of its folder are left alone.
LoadedPlugin loadTrustedStudyDll(StudyRegistry& registry, const QString& path, bool replace);

// A library the user just chose to trust (a "Trust and load", a study just built): its bytes
// are read, hashed and copied to the private folder on a worker; back on the GUI thread,
// while `receiver` lives, the trust store takes their digest, the library is loaded from the
// copy as loadOneStudyDll does, and `done` hears the outcome with the digest (empty when the
// file could not be read).
void trustAndLoadStudyDllBehind(QObject* receiver, StudyRegistry& registry, const QString& path, bool replace,
                                std::function<void(const LoadedPlugin& loaded, const QString& digest)> done);

// Loads every "*.so" of `folder`, in name order, into the registry; one result per file.
// A library passes the trust check only when the SHA-256 of its bytes is in the trust
// store. The check applies with `requireTrust` and, whatever it says, to every library
// the user can write or that lies in a folder the user can write. The bytes that were
// checked are the bytes that are loaded: the library runs from a private copy of them.
QList<LoadedPlugin> loadStudyPlugins(StudyRegistry& registry, const QString& folder, bool requireTrust);

// The start-up order: the program's own folder, then the user's folder after its
// "_session" is cleared and its pending builds promoted. A folder that is both is loaded
// once, with the trust check. `report` receives each folder's results.
void loadStudyPluginFolders(StudyRegistry& registry, const QString& programFolder, const QString& userFolder,
                            const std::function<void(const QList<LoadedPlugin>&)>& report);

} // namespace veltrane::studies
