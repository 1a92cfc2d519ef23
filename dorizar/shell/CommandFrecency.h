#pragma once

// How often and how lately each command ran, kept across runs in command_frecency.json so
// the palette can put the commands a trader uses first.

#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace veltrane {

struct FrecencyEntry {
    uint64_t count = 0;
    int64_t lastUsedMs = 0; // since the Unix epoch, UTC
};

using FrecencyStore = QHash<QString, FrecencyEntry>;

// The process-wide store; GUI thread only.
FrecencyStore& frecencyStore();

// command_frecency.json in the application's local data folder (created); the bare name
// when the platform has no such folder.
QString frecencyFilePath();

// Replaces the store with the file's entries; a missing or unreadable file leaves it empty.
// Uses not yet written are written first.
// Counts and times that are NaN, negative or too large are read as 0 or the type's maximum.
void loadCommandFrecency(FrecencyStore& store);

// Writes the whole store through a temporary file, so a crash mid-write keeps the old
// history; a failed write keeps the old file and logs an error.
void saveCommandFrecency(const FrecencyStore& store);

inline constexpr int kRecentIdLimit = 16;

// Ids with at least one use, newest first (ties by id), at most kRecentIdLimit.
QStringList recentCommandIds(const FrecencyStore& store);

// Counts one use of the id now (the count stops at its maximum) and leaves the write to
// CommandFrecencyWriter, off the GUI thread; an empty id changes nothing.
void recordCommandUse(const QString& id);

// Writes uses not yet written and waits for the file (quit does this by itself).
void flushCommandFrecency();

} // namespace veltrane
