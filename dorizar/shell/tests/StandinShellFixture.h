#pragma once

// A shell whose backend is a backend stand-in in this process, on loopback: every panel the
// shell builds fetches from it over a real socket.

#include "engine/EngineHandle.h"
#include "shell/MainShellWindow.h"

#include "BackendStandin.h"
#include "ShellTestSupport.h"

#include <functional>
#include <memory>
#include <optional>

namespace veltrane::testing_support {

class StandinShellFixture : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        standin::StandinOptions options;
        options.clockMs = standinClock;
        backend = std::make_unique<standin::BackendStandin>(options);
        ASSERT_TRUE(backend->start()) << backend->errorString().toStdString();
        backendUrl.emplace("VELTRANE_BACKEND_URL", backend->httpUrl().toString().toStdString());
        shell = std::make_unique<MainShellWindow>(&engine, nullptr, nullptr, true);
    }

    void TearDown() override
    {
        shell.reset();
        backendUrl.reset();
        backend.reset();
        ShellFixture::TearDown();
    }

    // The stand-in's clock, set before SetUp; unset, the wall clock.
    std::function<qint64()> standinClock;
    EngineHandle engine;
    std::unique_ptr<standin::BackendStandin> backend;
    std::optional<ScopedEnv> backendUrl;
    // The panels' fetches go out even where the environment turned them off for shots.
    ScopedEnv netOn{"VELTRANE_SHOT_NO_NET", std::nullopt};
    std::unique_ptr<MainShellWindow> shell;
};

} // namespace veltrane::testing_support
