#pragma once

// VELTRANE_VITALSTEST: the cockpit vitals' baseline and line rules fed with trips made in
// memory. One "vitals:" line per check, then "VITALSTEST fails=%d".

#include <cstdio>

namespace veltrane {

// Returns the failure count.
int runVitalsChecks(std::FILE* out);

} // namespace veltrane
