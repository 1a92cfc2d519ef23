#pragma once

// The capture, fixture and screenshot switches, cleared for a test's length: requests,
// retries and animations run as in a trader's terminal, whatever the shell that ran the
// tests had set.

#include "services/tests/LogTestSupport.h"

#include <optional>

namespace veltrane::testing_support {

struct LiveRunSwitches {
    ScopedEnv capture{"VELTRANE_CAPTURE", std::nullopt};
    ScopedEnv panelshot{"VELTRANE_PANELSHOT", std::nullopt};
    ScopedEnv presetws{"VELTRANE_PRESETWS", std::nullopt};
    ScopedEnv fixtures{"VELTRANE_PANEL_FIXTURES", std::nullopt};
    ScopedEnv fixturesRecord{"VELTRANE_PANEL_FIXTURES_RECORD", std::nullopt};
    ScopedEnv noNet{"VELTRANE_SHOT_NO_NET", std::nullopt};
    ScopedEnv dialogShot{"VELTRANE_DIALOGSHOT", std::nullopt};
};

} // namespace veltrane::testing_support
