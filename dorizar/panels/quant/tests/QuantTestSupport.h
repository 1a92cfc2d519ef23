// The one QApplication of the quant panel tests, and a backend stand-in the panels' fetchers
// are pointed at.
#pragma once

#include "BackendStandin.h"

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

class QuantBackend {
public:
    explicit QuantBackend(std::function<qint64()> clockMs = {})
    {
        standin::StandinOptions options;
        options.clockMs = std::move(clockMs);
        server = std::make_unique<standin::BackendStandin>(options);
        started = server->start();
        previous = qgetenv("VELTRANE_BACKEND_URL");
        hadPrevious = qEnvironmentVariableIsSet("VELTRANE_BACKEND_URL");
        qputenv("VELTRANE_BACKEND_URL", server->httpUrl().toString().toUtf8());
    }
    ~QuantBackend()
    {
        if (hadPrevious)
            qputenv("VELTRANE_BACKEND_URL", previous);
        else
            qunsetenv("VELTRANE_BACKEND_URL");
    }
    standin::BackendStandin& operator*() { return *server; }
    standin::BackendStandin* operator->() { return server.get(); }
    bool started = false;

private:
    std::unique_ptr<standin::BackendStandin> server;
    QByteArray previous;
    bool hadPrevious = false;
};

} // namespace veltrane::testing_support
