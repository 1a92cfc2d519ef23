#pragma once

// One run of a crash test's driver program: started with its own environment, read until
// it says "ready", then killed with SIGKILL after a delay or left to finish.

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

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

} // namespace veltrane::testing_support
