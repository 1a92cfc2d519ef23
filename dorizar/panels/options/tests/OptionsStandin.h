// The backend stand-in on a loopback port with the backend address pointed at it, for the
// options panels that fetch over a real socket.
#pragma once

#include "BackendStandin.h"
#include "LogTestSupport.h"

#include <memory>

namespace veltrane::testing_support {

class OptionsStandin {
public:
    OptionsStandin()
    {
        started_ = standin_.start();
        if (started_)
            backend_ = std::make_unique<ScopedEnv>("VELTRANE_BACKEND_URL", standin_.httpUrl().toString().toStdString());
    }

    bool started() const { return started_; }
    standin::BackendStandin& standin() { return standin_; }

private:
    standin::BackendStandin standin_;
    bool started_ = false;
    std::unique_ptr<ScopedEnv> backend_;
};

} // namespace veltrane::testing_support
