#pragma once

// A shell whose backend is a backend stand-in in this process, on loopback: every panel the
// shell builds fetches from it over a real socket.

#include "engine/EngineHandle.h"
#include "shell/MainShellWindow.h"

#include "BackendStandin.h"
#include "ShellTestSupport.h"
#include "StandinOnLoopback.h"

#include <functional>
#include <memory>
#include <optional>

namespace veltrane::testing_support {

class StandinShellFixture : public ShellFixture, protected StandinOnLoopback {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        ASSERT_TRUE(startStandinOnClock(standinClock));
        shell = std::make_unique<MainShellWindow>(&engine, nullptr, nullptr, true);
    }

    void TearDown() override
    {
        shell.reset();
        stopStandin();
        ShellFixture::TearDown();
    }

    // The stand-in's clock, set before SetUp; unset, the wall clock.
    std::function<qint64()> standinClock;
    EngineHandle engine;
    // The panels' fetches go out even where the environment turned them off for shots.
    ScopedEnv netOn{"VELTRANE_SHOT_NO_NET", std::nullopt};
    std::unique_ptr<MainShellWindow> shell;
};

} // namespace veltrane::testing_support
