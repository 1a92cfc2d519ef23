// What the duza tool tests share: one QApplication and a home of their own (settings, data
// folder and log in a temporary folder).
#pragma once

#include "IsolatedHomeFixture.h"
#include "journal/tests/JournalTestSupport.h"

#include <QApplication>

namespace veltrane::test {

inline QApplication* duzaToolsTestApp()
{
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return existing;
    static int argc = 1;
    static char name[] = "dorizar_panels_duzatools_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    // The journal opens once per process, in a folder that outlives every test's home.
    testing_support::journalTestDb();
    return app;
}

class DuzaToolsTest : public testing_support::IsolatedHomeFixture {
protected:
    DuzaToolsTest() { duzaToolsTestApp(); }
};

} // namespace veltrane::test
