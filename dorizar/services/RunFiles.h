#pragma once

// The per-user folder for the terminal's short-lived run files (instance lock, splash
// ready marker, GPU self-test stage and renderer files). A shared temp folder with fixed
// names would let another local user plant a symlink or block the launch, so the files
// live in XDG_RUNTIME_DIR, else in a 0700 folder of our own under the temp folder, and
// are written without following links.

#include <QByteArray>
#include <QString>

#include <functional>

class QObject;

namespace veltrane {

// XDG_RUNTIME_DIR when it is set, absolute and a directory owned by this user with no
// access for others; else "<temp>/veltrane-<uid>", created 0700 and checked the same way.
// Empty when neither can be had safely (callers then skip the file).
QString runFileDirectory();

// runFileDirectory() + "/" + name; empty when there is no safe folder.
QString runFilePath(const QString& name);

// Replaces the file with `bytes`: the old file (or link) is removed, then the new one is
// created exclusively (O_EXCL|O_NOFOLLOW, 0600). False on any failure.
bool writeRunFileExclusive(const QString& path, const QByteArray& bytes);

// The same on the thread pool, for the GUI thread: `done(written)` runs on the GUI thread
// while `receiver` lives. A marker another process waits for needs no answer here.
void writeRunFileExclusiveBehind(QObject* receiver, const QString& path, const QByteArray& bytes,
                                 std::function<void(bool written)> done = {});

// Appends `line` and a newline (O_APPEND|O_NOFOLLOW, created 0600); `truncate` empties
// the file first. False on any failure.
bool appendRunFileLine(const QString& path, const QByteArray& line, bool truncate = false);

} // namespace veltrane
