// The one application object of the brokers tests, and what their signal and venue
// checks share.
#pragma once

#include "TestPaths.h"

#include <QApplication>
#include <QByteArray>
#include <QFile>
#include <QSignalSpy>
#include <QStringList>

#include <gtest/gtest.h>

namespace veltrane {

inline void ensureApp()
{
    static int argc = 1;
    static char name[] = "dorizar_brokers_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QApplication(argc, argv); // leaked on purpose: a static one crashes at exit
}

namespace broker_test {

// How long a test waits for a peer or a signal.
inline constexpr int kWaitMs = 5000;

// The first argument of each recorded signal, as text.
inline QStringList texts(const QSignalSpy& spy)
{
    QStringList values;
    for (const QList<QVariant>& call : spy)
        values << call.value(0).toString();
    return values;
}

// A sample venue message; empty, and the test failed, when the file is missing.
inline QByteArray fixture(const char* name)
{
    QFile file(testing_support::besideTestProgram(VELTRANE_VENUE_FIXTURES) + QLatin1Char('/') + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "missing fixture " << name;
        return {};
    }
    return file.readAll();
}

} // namespace broker_test

} // namespace veltrane
