#pragma once

// A home folder of its own for a terminal started as a child process, whose data folder
// already holds the user's files that a harness run must leave as they are.

#include "TestPaths.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

namespace veltrane::testing_support {

struct ChildRun {
    int status = -1; // -1: it did not finish in time
    QByteArray output;
};

class ChildTerminalHome {
public:
    bool isValid() const { return home_.isValid(); }
    QString filePath(const QString& relative) const { return home_.filePath(relative); }
    // The user's application data folder under this home.
    QString appData() const { return filePath(QStringLiteral("data/Veltrane Zorevav/Veltrane Dorizar")); }

    // Writes a file under the user's data folder; false when it could not be written.
    bool writeUserFile(const QString& relative, const QByteArray& bytes) const
    {
        return writeBytes(appData() + u'/' + relative, bytes);
    }
    QByteArray userFile(const QString& relative) const { return bytesOf(appData() + u'/' + relative); }
    // The user's settings file under this home.
    QString settingsFile() const { return filePath(QStringLiteral("config/Veltrane Zorevav/Veltrane Dorizar.conf")); }

    // Only what the terminal needs, every folder inside this home.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env;
        env.insert(QStringLiteral("HOME"), home_.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), filePath(QStringLiteral("cache")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home_.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
        return env;
    }

    // The built terminal in this home, with `extra` set over the environment above; its
    // standard output and error together.
    ChildRun run(const QProcessEnvironment& extra, int timeoutMs = 120000) const
    {
        QProcessEnvironment env = environment();
        for (const QString& name : extra.keys())
            env.insert(name, extra.value(name));
        QProcess terminal;
        terminal.setProcessEnvironment(env);
        terminal.setProcessChannelMode(QProcess::MergedChannels);
        terminal.start(veltrane::testing_support::besideTestProgram(VELTRANE_TERMINAL_EXE), {});
        ChildRun result;
        if (!terminal.waitForFinished(timeoutMs))
            return result;
        result.status = terminal.exitCode();
        result.output = terminal.readAll();
        return result;
    }

    static QByteArray bytesOf(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Writes a file anywhere, its folder made first; false when it could not be written.
    static bool writeBytes(const QString& path, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }

private:
    QTemporaryDir home_;
};

} // namespace veltrane::testing_support
