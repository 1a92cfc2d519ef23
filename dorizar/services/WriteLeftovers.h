#pragma once

// What a write killed before its rename leaves beside the file it was writing: the
// temporary of a QSaveFile or QTemporaryFile ("<name>.XXXXXX"), where the file system has
// no unnamed files. Only the one process that writes a file may remove them: the terminal
// once it holds its instance lock (a kill driver standing for it likewise), and only a
// file's own temporary names.

#include <QString>

namespace veltrane {

// "journal.json.AbCdEf" is a temporary of "journal.json": its name, a dot and six letters
// or digits.
bool isTemporaryNameOf(const QString& candidate, const QString& name);

// Removes the temporaries of `path` beside it, logging each; returns how many. For a store's
// opening, before its first write of the run.
int removeWriteLeftovers(const QString& path);

// This process is the only one writing the terminal's files (it holds the instance lock):
// from now on each file's temporaries are swept before its first whole-file write of the run.
void holdTerminalFiles();
bool holdsTerminalFiles();

// Once per file and process, when the process holds the terminal's files: the temporaries a
// killed run left beside `path`, except `ownTemporary`'s (a descriptor of the write now
// under way, -1 for none).
void sweepWriteLeftoversOnce(const QString& path, int ownTemporary = -1);

} // namespace veltrane
