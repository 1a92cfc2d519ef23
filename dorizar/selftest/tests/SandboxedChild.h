#pragma once

// A home folder that already holds the user's journal and saved drawings, and the built
// terminal run in it with one mode variable, as the self-test child suites use it.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace sandboxed_child {

inline QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

struct ChildRun {
    int status = -1;
    QByteArray output;
};

class UsersHome {
public:
    UsersHome()
    {
        appData = home.filePath(QStringLiteral("data")) + QStringLiteral("/Veltrane Zorevav/Veltrane Dorizar");
        settingsFile = home.filePath(QStringLiteral("config/Veltrane Zorevav/Veltrane Dorizar.conf"));
        writeFile(appData + QStringLiteral("/journal.db"), journal);
        writeFile(settingsFile, settings);
    }

    ChildRun run(const char* variable, const QString& value, const QString& tmpDir = QString()) const
    {
        QProcessEnvironment env;
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
        if (!tmpDir.isEmpty())
            env.insert(QStringLiteral("TMPDIR"), tmpDir);
        env.insert(QString::fromLatin1(variable), value);
        QProcess terminal;
        terminal.setProcessEnvironment(env);
        terminal.setProcessChannelMode(QProcess::MergedChannels);
        terminal.start(QStringLiteral(VELTRANE_TERMINAL_EXE), {});
        ChildRun result;
        if (!terminal.waitForFinished(120000))
            return result;
        result.status = terminal.exitCode();
        result.output = terminal.readAll();
        return result;
    }

    void expectUntouched() const
    {
        EXPECT_EQ(readAll(appData + QStringLiteral("/journal.db")), journal);
        EXPECT_EQ(readAll(settingsFile), settings);
    }

    QTemporaryDir home;
    QString appData;
    QString settingsFile;
    const QByteArray journal = "the user's own journal, not a database the mode may open";
    const QByteArray settings = "[drawings]\nES=\"{\\\"hlevels\\\":[5000.25]}\"\n";
};

} // namespace sandboxed_child
