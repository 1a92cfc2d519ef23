#pragma once

namespace veltrane {

// The process entry: child roles, modes, or the interactive terminal. Returns the exit code.
int runTerminal(int argc, char* argv[]);

} // namespace veltrane
