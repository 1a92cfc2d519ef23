// Runs a call that must throw EngineError and hands the error back.
#pragma once

#include "engine/EngineError.h"

#include <gtest/gtest.h>

#include <functional>

namespace veltrane::enginetest {

inline EngineError catchEngineError(const std::function<void()>& call)
{
    try {
        call();
    } catch (const EngineError& error) {
        return error;
    }
    ADD_FAILURE() << "no EngineError";
    return EngineError(0, {});
}

} // namespace veltrane::enginetest
