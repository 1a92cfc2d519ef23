#pragma once

// The study behind every chart study a plug-in library provides. Each call into the
// library runs under the fault guard; a fault, a write past a series buffer or a
// compute the health watch found wedged turns the plug-in off for every instance of
// that load, and its lines stay empty from then on.

#include "studies/PluginHealth.h"
#include "studies/Study.h"
#include "veltrane_study_sdk.h"

#include <QLibrary>

#include <memory>
#include <string>
#include <vector>

namespace veltrane::studies {

// The entry points resolved at load, in resolution order; destroy and shutdown may be null.
struct PluginEntryPoints {
    VtAbiVersionFn abiVersion = nullptr;
    VtDescribeFn describe = nullptr;
    VtInputsFn inputs = nullptr;
    VtCreateFn create = nullptr;
    VtDestroyFn destroy = nullptr;
    VtComputeFn compute = nullptr;
    VtShutdownFn shutdown = nullptr;
};

// What one load captured; the registry's factory makes every instance from a copy.
struct PluginStudyParts {
    std::shared_ptr<QLibrary> library;
    PluginEntryPoints entry;
    std::string typeId;
    std::string displayName;
    int32_t target = 0;
    std::vector<InputSpec> inputSpecs;
    std::shared_ptr<PluginHealth> health;
};

std::unique_ptr<Study> makePluginStudy(const PluginStudyParts& parts);

} // namespace veltrane::studies
