// The backend stand-in on a loopback port with the backend address pointed at it, for the
// options panels that fetch over a real socket.
#pragma once

#include "BackendStandin.h"
#include "StandinOnLoopback.h"

namespace veltrane::testing_support {

class OptionsStandin : private StandinOnLoopback {
public:
    OptionsStandin() : started_(startStandin()) {}

    bool started() const { return started_; }
    using StandinOnLoopback::standin;

private:
    bool started_ = false;
};

} // namespace veltrane::testing_support
