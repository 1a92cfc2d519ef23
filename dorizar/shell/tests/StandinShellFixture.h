#pragma once

// A shell whose backend is an in-process stand-in on loopback: every panel it builds
// fetches the stand-in's answers.

#include "engine/EngineHandle.h"
#include "shell/MainShellWindow.h"

#include "BackendStandin.h"
#include "ShellTestSupport.h"

#include <memory>
#include <optional>

namespace veltrane::testing_support {

class StandinShellFixture : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        backend = std::make_unique<standin::BackendStandin>();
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

    EngineHandle engine;
    std::unique_ptr<standin::BackendStandin> backend;
    std::optional<ScopedEnv> backendUrl;
    std::unique_ptr<MainShellWindow> shell;
};

} // namespace veltrane::testing_support
