// Starts like the terminal (logger, then crash capture) and then fails the way its
// argument names, so a test can read the crash report a real failing process leaves.
//   pure-virtual: a pure virtual call from a base constructor;
//   worker-segv: a read of address 0 on a second thread while the main thread waits;
//   qfatal-in-loop: qFatal from a timer inside the event loop;
//   uncaught: a standard exception leaves main;
//   double-free: the C library finds its heap corrupted and aborts.
#include "services/CrashLogger.h"
#include "services/Logger.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

// Outside an anonymous namespace: with the class hierarchy open to other files, the
// compiler cannot replace the pure call by the one override it sees.
namespace crash_driver {

struct DriverBase;
DriverBase* volatile gUnderConstruction = nullptr;

struct DriverBase {
    [[gnu::noinline]] DriverBase()
    {
        gUnderConstruction = this;
        callDuringConstruction();
    }
    virtual ~DriverBase() = default;
    virtual int answer() const = 0;
    int lastAnswer = 0;

private:
    // Through a pointer the compiler cannot follow, so the call goes through the vtable,
    // which during this constructor is the base's with its pure slot.
    [[gnu::noinline]] static void callDuringConstruction() { gUnderConstruction->lastAnswer = gUnderConstruction->answer(); }
};

struct DriverDerived : DriverBase {
    int answer() const override { return 42; }
};

} // namespace crash_driver

namespace {

volatile int* volatile gDriverNull = nullptr;
char* volatile gDriverBlock = nullptr;

[[gnu::noinline]] void readAddressZeroOnThisThread()
{
    const int value = *gDriverNull;
    (void)value;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Veltrane Zorevav"));
    QCoreApplication::setApplicationName(QStringLiteral("Veltrane Dorizar"));
    QCoreApplication::setApplicationVersion(QStringLiteral("4.5.6"));
    const char* kind = argc > 1 ? argv[1] : "";

    veltrane::initLogging();
    veltrane::logMessage(veltrane::LogLevel::Info, "Veltrane Dorizar starting up");
    veltrane::installCrashLogger();
    veltrane::logFormat(veltrane::LogLevel::Info, "driver: about to {}", kind);

    if (std::strcmp(kind, "pure-virtual") == 0) {
        const crash_driver::DriverDerived derived;
        return derived.lastAnswer;
    }
    if (std::strcmp(kind, "worker-segv") == 0) {
        std::thread worker(&readAddressZeroOnThisThread);
        worker.join();
        return 0;
    }
    if (std::strcmp(kind, "qfatal-in-loop") == 0) {
        QTimer::singleShot(0, [] { qFatal("feed %s gone", "ESZ6"); });
        return QCoreApplication::exec();
    }
    if (std::strcmp(kind, "double-free") == 0) {
        gDriverBlock = static_cast<char*>(std::malloc(48));
        std::free(gDriverBlock);
        std::free(gDriverBlock);
        return 0;
    }
    if (std::strcmp(kind, "uncaught") == 0)
        throw std::runtime_error("journal locked");
    return 2;
}
