#pragma once

// A home folder that already holds the user's journal and saved drawings, and the built
// terminal run in it with one mode variable, as the self-test process suites use it.

#include "ChildTerminalHome.h"

#include <gtest/gtest.h>

namespace sandboxed_child {

using veltrane::testing_support::ChildRun;
using veltrane::testing_support::ChildTerminalHome;

inline QByteArray readAll(const QString& path)
{
    return ChildTerminalHome::bytesOf(path);
}

inline void writeFile(const QString& path, const QByteArray& bytes)
{
    ASSERT_TRUE(ChildTerminalHome::writeBytes(path, bytes));
}

class UsersHome {
public:
    UsersHome()
    {
        appData = home.appData();
        settingsFile = home.settingsFile();
        writeFile(appData + QStringLiteral("/journal.db"), journal);
        writeFile(settingsFile, settings);
    }

    ChildRun run(const char* variable, const QString& value, const QString& tmpDir = QString()) const
    {
        QProcessEnvironment extra;
        if (!tmpDir.isEmpty())
            extra.insert(QStringLiteral("TMPDIR"), tmpDir);
        extra.insert(QString::fromLatin1(variable), value);
        return home.run(extra);
    }

    void expectUntouched() const
    {
        EXPECT_EQ(readAll(appData + QStringLiteral("/journal.db")), journal);
        EXPECT_EQ(readAll(settingsFile), settings);
    }

    ChildTerminalHome home;
    QString appData;
    QString settingsFile;
    const QByteArray journal = "the user's own journal, not a database the mode may open";
    const QByteArray settings = "[drawings]\nES=\"{\\\"hlevels\\\":[5000.25]}\"\n";
};

} // namespace sandboxed_child
