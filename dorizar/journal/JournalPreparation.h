// The journal's opening, done ahead on a pool thread at start: the staged restore, the
// integrity probe, the migrations, the tag seeding and the reads of everything the trade
// and levels stores keep in memory. Handed to the GUI thread's stores before anything
// else opens the journal, they then open without running a statement there.
#pragma once

#include "journal/JournalDb.h"
#include "journal/LevelsStore.h"

#include <QString>

#include <functional>
#include <optional>

class QObject;

namespace veltrane {

struct PreparedJournal {
    QString path;
    std::optional<JournalRows> rows;       // nothing when the file could not be opened
    std::optional<LevelsSnapshot> levels;  // nothing when the levels tables could not be read
};

// On the calling thread, over a connection of its own that is closed before it returns.
PreparedJournal prepareJournal();
// prepareJournal on the pool; `done` runs on the GUI thread while `receiver` lives.
void prepareJournalAsync(QObject* receiver, std::function<void(PreparedJournal)> done);
// Opens the journal, the trade store and the levels store from the preparation. Where it
// is empty, or the journal was opened already, the stores open as they would without it.
// GUI thread.
void adoptPreparedJournal(PreparedJournal prepared);

} // namespace veltrane
