#pragma once

// The journal database and the trade store open once per process. Tests that share a
// process share one journal.db, opened by the first test that asks for it in a home
// folder that lives as long as the process. Tests that need a fresh or broken file run
// themselves in a child process (ChildTestProcess.h).

#include "journal/JournalDb.h"
#include "journal/TradeStore.h"
#include "services/FileWriteBehind.h"
#include "services/Logger.h"

#include <QApplication>
#include <QCoreApplication>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdlib>
#include <optional>
#include <string>

namespace veltrane::testing_support {

// The process's journal folder: HOME points here while the database opens; removed at
// exit.
inline const QTemporaryDir& journalHome()
{
    static const QTemporaryDir home(QDir::tempPath() + QStringLiteral("/journal-XXXXXX"));
    return home;
}

// A widget-capable application (the journal's cards and walls paint offscreen), with the
// settings in the process's journal folder.
inline QCoreApplication& journalApp()
{
    static int argc = 1;
    static char name[] = "dorizar_journal_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = [] () -> QCoreApplication* {
        if (QCoreApplication::instance())
            return nullptr;
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        const QString config = journalHome().path() + QStringLiteral("/config");
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config);
        return new QApplication(argc, argv);
    }();
    return app ? *app : *QCoreApplication::instance();
}

// The terminal's names and test-mode paths: journal.db lands under $HOME/.qttest.
inline void useTerminalTestPaths()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Veltrane Zorevav"));
    QCoreApplication::setApplicationName(QStringLiteral("Veltrane Dorizar"));
    QStandardPaths::setTestModeEnabled(true);
}

// A child process started by expectPassesInChild: its application, the paths under the
// HOME its parent gave it, and the logger open.
inline void startJournalChild()
{
    journalApp();
    useTerminalTestPaths();
    initLogging();
}

// Opens the shared journal database (once) and returns it.
inline JournalDb& journalTestDb()
{
    static const bool opened = [] {
        journalApp();
        useTerminalTestPaths();
        const QByteArray oldHome = qgetenv("HOME");
        qputenv("HOME", journalHome().path().toUtf8());
        const bool ok = JournalDb::instance().open();
        qputenv("HOME", oldHome);
        // Registered after Qt's connection table exists, so it runs before that goes: the
        // connection closes (and SQLite drops its -wal and -shm files) before the folder.
        std::atexit([] { QSqlDatabase::database(QLatin1String(JournalDb::kConnectionName), false).close(); });
        return ok;
    }();
    (void)opened;
    return JournalDb::instance();
}

// The shared store on the shared database, emptied for the test.
inline TradeStore& journalTestStore()
{
    journalTestDb();
    TradeStore& store = TradeStore::instance();
    store.clearTradesForTests();
    return store;
}

// The first value `sql` reads from the store's journal file on a connection of the test's
// own, which sees committed rows only; a null value when it reads none.
inline QVariant readJournalFile(const QString& sql)
{
    QVariant value;
    const QString name = QStringLiteral("journal_file_reader");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(JournalDb::instance().path());
        QSqlQuery query(db);
        if (db.open() && query.exec(sql) && query.next())
            value = query.value(0);
    }
    QSqlDatabase::removeDatabase(name);
    return value;
}

// What a store call told its `done`, once the writer's results are delivered (at once when
// none runs); `fallback` when it told nothing.
template <typename T, typename Call>
T storeAnswer(TradeStore& store, Call call, T fallback = T{})
{
    std::optional<T> answer;
    call([&answer](const T& told) { answer = told; });
    store.flushWrites();
    // A refusal may be told once the file writer has removed what it left.
    if (!answer) {
        waitForFilesBehind();
        QCoreApplication::sendPostedEvents();
    }
    return answer.value_or(fallback);
}

// The trade's note on disk (false when refused), and the day's free text.
inline bool savedTradeNote(TradeStore& store, int64_t tradeId, const QString& note)
{
    return storeAnswer<bool>(store, [&](auto done) { store.setTradeNote(tradeId, note, nullptr, done); });
}
inline bool savedDayNoteText(TradeStore& store, const QDate& date, const QString& text)
{
    return storeAnswer<bool>(store, [&](auto done) { store.saveDayNoteText(date, text, nullptr, done); });
}
// The restored trade's id, 0 when nothing was restored.
inline int64_t undoneDelete(TradeStore& store)
{
    return storeAnswer<int64_t>(store, [&](auto done) { store.undoDelete(nullptr, done); });
}
// The image copied into the black box and filed against the trade: the copy's path, or empty.
inline QString attachedCapture(TradeStore& store, int64_t tradeId, const QString& imagePath)
{
    return storeAnswer<QString>(store, [&](auto done) {
        store.fileCapture(tradeId, TradeStore::copyCaptureIntoBlackBox(tradeId, imagePath), nullptr, done);
    });
}

// A line of the log at that level ("WARN", "ERROR") that contains the text.
inline bool loggedAtLevel(const std::string& log, const char* level, const std::string& text)
{
    for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) {
        const std::size_t lineStart = log.rfind('\n', at);
        const std::string head = log.substr(lineStart == std::string::npos ? 0 : lineStart + 1,
                                            at - (lineStart == std::string::npos ? 0 : lineStart + 1));
        if (head.find(level) != std::string::npos)
            return true;
    }
    return false;
}

} // namespace veltrane::testing_support
