#pragma once

#include "studies/LoadedPlugin.h"

#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

class QObject;

namespace veltrane::studies {

class StudyRegistry;

// The file work of loading one library, done ahead on any thread: its bytes read and
// hashed, the trust check where one applies, and the checked bytes copied to a private
// folder the library then loads from.
struct PluginCopy {
    QString path;
    QString digest;   // SHA-256 of the bytes read; empty when unread
    QString copyPath; // the private copy; empty when none was made
    TraderText error;
    bool untrusted = false;
};

// The start's plug-in files, made ready on a worker: the trust store's digests, and each
// folder's libraries in load order.
struct PreparedStudyPlugins {
    QString programFolder;
    QString userFolder;
    QString trustFile;
    QSet<QString> trusted;
    QList<QList<PluginCopy>> folders;
};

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

// The file work of loadStudyPluginFolders against the digests in `trusted`, on any thread:
// one list of copies per folder, in load order.
QList<QList<PluginCopy>> prepareStudyPluginFolders(const QString& programFolder, const QString& userFolder,
                                                   const QSet<QString>& trusted);
// GUI thread: loads each copy made ready; `report` receives each folder's results.
void loadPreparedStudyPlugins(StudyRegistry& registry, const QList<QList<PluginCopy>>& folders,
                              const std::function<void(const QList<LoadedPlugin>&)>& report);

// At start, on a worker: the user's studies folder found (or made), its trust file read and
// both folders made ready as loadStudyPluginFolders would; `done` runs on the GUI thread
// while `receiver` lives.
void prepareStudyPluginsBehind(QObject* receiver, const QString& programFolder,
                               std::function<void(PreparedStudyPlugins)> done);
// Held for the window that loads them, which takes them once. GUI thread.
void adoptPreparedStudyPlugins(PreparedStudyPlugins prepared);
std::optional<PreparedStudyPlugins> takePreparedStudyPlugins();

// The start-up order: the program's own folder, then the user's folder after its
// "_session" is cleared and its pending builds promoted. A folder that is both is loaded
// once, with the trust check. `report` receives each folder's results.
void loadStudyPluginFolders(StudyRegistry& registry, const QString& programFolder, const QString& userFolder,
                            const std::function<void(const QList<LoadedPlugin>&)>& report);

} // namespace veltrane::studies
