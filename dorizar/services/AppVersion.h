#pragma once

namespace veltrane {

// The program's version text, from the build (the project version).
inline constexpr char kAppVersion[] = VELTRANE_APP_VERSION;

} // namespace veltrane
