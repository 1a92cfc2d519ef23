#pragma once

// The built-in self-test and screenshot modes: "VELTRANE_<MODE>" set in the environment
// (an empty value counts) runs that one mode instead of the interactive start-up, and its
// result becomes the exit code. Selectors are tested in a fixed order in three groups; the
// first one set runs alone.

#include <QString>

#include <optional>
#include <span>

namespace veltrane {

class TimedApplication;

enum class ModeGroup {
    Early, // before logging and the crash handlers
    Main,  // after logging, crash capture and the fonts, before the application style
    Late,  // after the application style and the update clean-up
};

struct ModeRun {
    TimedApplication& app;
    QString selector;      // the variable that selected the mode
    QString selectorValue; // its value: an output path, a report file, or "1"
};

struct HarnessMode {
    const char* selector;
    const char* alternateSelector; // a second name for the same mode, or nullptr
    ModeGroup group;
    int (*run)(const ModeRun& run); // nullptr: the mode is not built into this terminal
    // A sub-mode read only inside this parent's body, never selected on its own.
    const char* insideOf = nullptr;
};

// A selector whose mode is not built: the run ends with this code and prints
// "<selector>: not built ...". Other modes may end with 3 too (a failure count, a bad grab),
// so a harness tells "not built" by that line, never by the code alone.
inline constexpr int kModeNotBuiltExitCode = 3;
inline constexpr const char* kModeNotBuiltMarker = ": not built";

// Every mode and sub-mode, in the order its selector is tested.
std::span<const HarnessMode> harnessModes();

// The first mode of `group` whose selector is set, with the name that selected it.
struct SelectedMode {
    const HarnessMode* mode = nullptr;
    QString selector;
};
std::optional<SelectedMode> selectedHarnessMode(ModeGroup group);

// Runs the selected mode, or reports that it is not built; returns the exit code.
int runHarnessMode(const SelectedMode& selected, TimedApplication& app);

// Runs the first selected mode of `group`; nullopt when none is set.
std::optional<int> dispatchHarnessMode(ModeGroup group, TimedApplication& app);

} // namespace veltrane
