#pragma once

// The levels store decides once per process whether it runs on journal.db or in memory.
// The store's operation tests run in the shared process on the shared journal.db, and
// again, one by one, in a child process whose journal.db cannot be opened (a folder sits
// where the file should be), and in one whose journal opened as the terminal's start-up
// opens it (read ahead, the store answering from its copy), so every mode answers the
// same cases.

#include "journal/JournalPreparation.h"
#include "journal/LevelsStore.h"

#include "JournalTestSupport.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace veltrane::testing_support {

inline constexpr const char* kLevelsChildVar = "LEVELS_STORE_CHILD";
inline constexpr const char* kLevelsMemoryChild = "memory";
inline constexpr const char* kLevelsMirroredChild = "mirrored";

inline bool inLevelsChild()
{
    return qEnvironmentVariableIsSet(kLevelsChildVar);
}

inline bool inLevelsMemoryChild()
{
    return qEnvironmentVariable(kLevelsChildVar) == QLatin1String(kLevelsMemoryChild);
}

inline bool inLevelsMirroredChild()
{
    return qEnvironmentVariable(kLevelsChildVar) == QLatin1String(kLevelsMirroredChild);
}

// The data folder the terminal's test-mode paths give a home.
inline QString levelsDataDir(const QString& home)
{
    return home + QStringLiteral("/.qttest/share/Veltrane Zorevav/Veltrane Dorizar");
}

// A home whose journal.db is a folder: the journal cannot open, the log still can.
class UnopenableJournalHome {
public:
    UnopenableJournalHome() { QDir().mkpath(levelsDataDir(dir_.path()) + QStringLiteral("/journal.db")); }
    QString path() const { return dir_.path(); }

private:
    QTemporaryDir dir_{QDir::tempPath() + QStringLiteral("/levels-nodb-XXXXXX")};
};

// The one store of this process, emptied: on the shared journal.db, or, in a child,
// in whatever mode the child's home gives it.
inline LevelsStore& levelsTestStore()
{
    if (inLevelsChild())
        startJournalChild();
    else
        journalTestDb();
    if (inLevelsMirroredChild()) {
        static const bool adopted = [] {
            adoptPreparedJournal(prepareJournal());
            return true;
        }();
        (void)adopted;
    }
    LevelsStore& store = LevelsStore::instance();
    if (inLevelsMirroredChild() && !store.readsFromMemory())
        ADD_FAILURE() << "the store was to answer from the copy read at start";
    store.clearAll();
    return store;
}

inline LevelObject levelAt(const QString& symbol, double price)
{
    LevelObject level;
    level.symbol = symbol;
    level.price1 = price;
    return level;
}

inline LevelTouchRow touchAt(int64_t ms, LevelTouchKind kind, double price = 5000)
{
    LevelTouchRow row;
    row.tsMs = ms;
    row.kind = int32_t(kind);
    row.price = price;
    return row;
}

} // namespace veltrane::testing_support
