#pragma once

// One run of a crash test's driver program: started with its own environment, read until
// it says "ready", then killed with SIGKILL after a delay or left to finish.

#include <QByteArray>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include "TestPaths.h"

#include <gtest/gtest.h>

namespace veltrane::testing_support {

struct KillDriverRun {
    QList<QByteArray> lines;
    bool killed = false;
    qint64 afterReadyMs = 0;
};

// Killed `killAfterMs` after its "ready" unless that is negative or it finished first.
inline KillDriverRun runKillDriver(const QString& program, const QProcessEnvironment& env, const QStringList& args,
                                   int killAfterMs = -1)
{
    QProcess driver;
    driver.setProcessEnvironment(env);
    driver.start(program, args);
    KillDriverRun run;
    if (!driver.waitForStarted(10'000)) {
        ADD_FAILURE() << "the driver did not start";
        return run;
    }
    QByteArray out;
    while (!out.contains("ready\n") && driver.waitForReadyRead(10'000))
        out += driver.readAllStandardOutput();
    QElapsedTimer sinceReady;
    sinceReady.start();
    if (killAfterMs >= 0 && !driver.waitForFinished(killAfterMs)) {
        driver.kill();
        run.killed = true;
    }
    // A finished process answers false: wait only for one still running.
    if (driver.state() != QProcess::NotRunning) {
        EXPECT_TRUE(driver.waitForFinished(30'000));
    }
    run.afterReadyMs = sinceReady.elapsed();
    out += driver.readAllStandardOutput();
    run.lines = out.split('\n');
    if (!run.killed) {
        EXPECT_EQ(driver.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(driver.exitCode(), 0) << driver.readAllStandardError().toStdString();
    }
    return run;
}

// One run of the driver `program` beside the test program, its HOME at `home`; killed as
// runKillDriver kills it.
inline KillDriverRun runKillDriverAtHome(const char* program, const QString& home, const QStringList& args,
                                         int killAfterMs = -1)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    return runKillDriver(besideTestProgram(program), env, args, killAfterMs);
}

// What follows "<key> " on each line that starts so.
inline QList<QByteArray> valuesOf(const KillDriverRun& run, const QByteArray& key)
{
    QList<QByteArray> values;
    for (const QByteArray& line : run.lines) {
        if (line.startsWith(key + ' '))
            values << line.mid(key.size() + 1);
    }
    return values;
}

// A killed write's temporary: "live-fills.json.AbCdEf", its six letters in both cases or
// beside its file.
inline bool isKilledWriteTemporary(const QFileInfo& file)
{
    const QString name = file.fileName();
    if (name.size() < 8 || name.at(name.size() - 7) != QLatin1Char('.'))
        return false;
    const QString base = name.chopped(7);
    const QString tail = name.right(6);
    for (const QChar c : tail)
        if (c.unicode() > 0x7f || !c.isLetterOrNumber())
            return false;
    return QFileInfo::exists(file.dir().filePath(base)) || tail != tail.toLower();
}

// Every file under `folder` that a killed write or its lock leaves: the temporaries, the
// settings writer's unfinished file ("*.writing") and the locks of settings and the
// instance; or only the temporaries, whose names no later write takes again.
inline QStringList killedWriteLeftovers(const QString& folder, bool temporariesOnly = false)
{
    QStringList found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo file(it.next());
        const QString name = file.fileName();
        const bool named = name.endsWith(QLatin1String(".writing")) || name.endsWith(QLatin1String(".writing.lock"))
                           || name.endsWith(QLatin1String(".conf.lock")) || name.endsWith(QLatin1String(".ini.lock"))
                           || name.endsWith(QLatin1String(".instance.lock"));
        if (isKilledWriteTemporary(file) || (named && !temporariesOnly))
            found << QDir(folder).relativeFilePath(file.filePath());
    }
    return found;
}

} // namespace veltrane::testing_support
