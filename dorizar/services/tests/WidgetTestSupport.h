#pragma once

// Dialog tests need a QApplication of their own, which no process can make once another
// suite has made a core application: these suites are a test program of their own.

#include "AuthTestSupport.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <functional>
#include <memory>

namespace veltrane::testing_support {

// The application must be gone before the program exits: Qt's globals do not survive an
// application that outlives them. Should another suite ever make a core application
// first, the dialog tests say so by skipping.
class OwnWidgetApplication {
protected:
    OwnWidgetApplication()
    {
        if (QCoreApplication::instance())
            return;
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        app_ = std::make_unique<QApplication>(argc_, argv_);
    }

    static bool haveWidgetApplication() { return qobject_cast<QApplication*>(QCoreApplication::instance()); }

private:
    int argc_ = 1;
    char name_[23] = "dorizar_services_tests";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> app_;
};

// The application comes first so that the isolated set-up finds it, and goes last.
class IsolatedWidgetTest : private OwnWidgetApplication, public auth_test::IsolatedServicesTest {
protected:
    void SetUp() override
    {
        if (!haveWidgetApplication())
            GTEST_SKIP() << "another suite made a core application; run this test in a process of its own";
        IsolatedServicesTest::SetUp();
    }
    void TearDown() override
    {
        if (haveWidgetApplication())
            IsolatedServicesTest::TearDown();
    }
};

// Runs `run` and, once a modal dialog is up, hands it to `step` (which should end it). A
// dialog still open after 5 s is rejected and noted in `leftOpen`.
struct ModalDriver {
    bool dialogShown = false;
    bool leftOpen = false;

    void drive(const std::function<void()>& run, const std::function<void(QDialog&)>& step)
    {
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            poll.stop();
            dialogShown = true;
            step(*dialog);
        });
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [&] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                leftOpen = true;
                dialog->reject();
            }
        });
        poll.start();
        watchdog.start(5000);
        run();
    }
};

} // namespace veltrane::testing_support
