#pragma once

namespace veltrane {

struct FixSessionConfig;

// The built-in FIX settings used when broker.json has none: the test broker on this machine.
FixSessionConfig makeDefaultFixConfig();

} // namespace veltrane
