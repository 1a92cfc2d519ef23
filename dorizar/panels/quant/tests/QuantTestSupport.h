// The one QApplication of the quant panel tests, and a backend stand-in the panels' fetchers
// are pointed at.
#pragma once

#include "BackendStandin.h"
#include "StandinOnLoopback.h"

#include <QApplication>
#include <QByteArray>

#include <memory>

namespace veltrane::testing_support {

inline QApplication* quantTestApp()
{
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return existing;
    static int argc = 1;
    static char name[] = "dorizar_panels_quant_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return app;
}

class QuantBackend : public StandinOnLoopback {
public:
    explicit QuantBackend(std::function<qint64()> clockMs = {}) : started(startStandinOnClock(std::move(clockMs))) {}
    standin::BackendStandin& operator*() { return standin(); }
    standin::BackendStandin* operator->() { return backend.get(); }
    bool started = false;
};

} // namespace veltrane::testing_support
