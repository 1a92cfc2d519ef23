#pragma once

#include <string>

namespace veltrane::studies {

// The base of every chart study. Only what the registry and the plug-in loader need so
// far; inputs and compute join with the study engine.
class Study {
public:
    virtual ~Study() = default;
    virtual std::string typeId() const = 0;
    virtual std::string displayName() const = 0;
    virtual bool ownPane() const { return false; }
};

} // namespace veltrane::studies
