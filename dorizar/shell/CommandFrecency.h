#pragma once

// How often and how lately each command ran, kept across runs in command_frecency.json so
// the palette can put the commands a trader uses first.

#include <QHash>
#include <QString>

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
void loadCommandFrecency(FrecencyStore& store);

// Writes the whole store; a failed write keeps the old file and logs an error.
void saveCommandFrecency(const FrecencyStore& store);

// Counts one use of the id now and saves at once; an empty id changes nothing.
void recordCommandUse(const QString& id);

} // namespace veltrane
