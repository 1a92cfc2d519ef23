#pragma once

// The entry dialogs' tests: each case runs in a child process of its own, on a fresh home
// folder (so a fresh journal.db and settings), under a widget application. The parent
// names the child case; the child case skips unless it is that child.

#include "ChildTestProcess.h"
#include "JournalTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace veltrane::testing_support {

inline constexpr auto kEntryChildVar = "VELTRANE_JOURNAL_ENTRY_CHILD";

inline bool inEntryChild()
{
    return qEnvironmentVariableIsSet(kEntryChildVar);
}

// The widget application of a child, made before anything makes a core one.
inline void startEntryChild()
{
    static int argc = 1;
    static char name[] = "dorizar_journal_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QApplication(argc, argv);
    useTerminalTestPaths();
    initLogging();
}

// Runs `suite.test` in a child on a fresh home; `tz` sets the child's time zone.
inline void runEntryChild(const std::string& suite, const std::string& test, const char* tz = "UTC")
{
    journalApp();
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/journal-entry-XXXXXX"));
    ASSERT_TRUE(home.isValid());
    const ChildEnv env{{QStringLiteral("HOME"), home.path()},
                       {QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral(".config"))},
                       {QString::fromLatin1(kEntryChildVar), QStringLiteral("1")},
                       {QStringLiteral("TZ"), QString::fromLatin1(tz)}};
    expectPassesInChild((suite + "." + test).c_str(), env);
}

} // namespace veltrane::testing_support
