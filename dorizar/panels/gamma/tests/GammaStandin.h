// The backend stand-in on a loopback port with a signed-in session pointed at it, for the
// gamma tests that fetch over a real socket.
#pragma once

#include "services/BackendAddress.h"

#include "BackendStandin.h"
#include "GammaTestApp.h"
#include "StandinOnLoopback.h"

namespace veltrane::testing_support {

class GammaStandin : private StandinOnLoopback {
public:
    GammaStandin()
    {
        gammaTestApp();
        started_ = bool(startStandin());
        if (started_)
            signInWithStandinToken(QStringLiteral("demo"), QStringLiteral("pro"));
    }
    GammaStandin(const GammaStandin&) = delete;
    GammaStandin& operator=(const GammaStandin&) = delete;

    bool started() const { return started_; }

private:
    bool started_ = false;
};

} // namespace veltrane::testing_support
