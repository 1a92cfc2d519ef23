// The backend stand-in on a loopback port with a signed-in session pointed at it, for the
// gamma tests that fetch over a real socket.
#pragma once

#include "services/BackendAddress.h"

#include "BackendStandin.h"
#include "GammaTestApp.h"
#include "LogTestSupport.h"

#include <memory>

namespace veltrane::testing_support {

class GammaStandin {
public:
    GammaStandin()
    {
        gammaTestApp();
        started_ = standin_.start();
        if (!started_)
            return;
        backend_ = std::make_unique<ScopedEnv>("VELTRANE_BACKEND_URL", standin_.httpUrl().toString().toStdString());
        const QByteArray token = standin_.tokens().issueAccess(QStringLiteral("demo"), QStringLiteral("pro"));
        setSessionTokenSource([token] { return QString::fromLatin1(token); });
    }
    ~GammaStandin() { setSessionTokenSource({}); }
    GammaStandin(const GammaStandin&) = delete;
    GammaStandin& operator=(const GammaStandin&) = delete;

    bool started() const { return started_; }

private:
    standin::BackendStandin standin_;
    bool started_ = false;
    std::unique_ptr<ScopedEnv> backend_;
};

} // namespace veltrane::testing_support
