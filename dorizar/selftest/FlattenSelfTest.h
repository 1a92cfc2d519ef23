#pragma once

// The paper engine's exposure and flatten rules: a flatten closes at a real print and
// leaves nothing behind, no order fills without a print of its own symbol, gapped stops
// fill at the print, market orders wait for a fresh print and the session-end close uses
// the last print. Check lines and the summary go to `out`.

#include <QString>

#include <cstdio>
#include <functional>

namespace veltrane {

class PaperZorevavEngine;

// The number of failed checks.
int flattenSelfTest(std::FILE* out = stderr);

// The two closes the checks judge, with PaperZorevavEngine's signatures, the engine first.
struct FlattenActions {
    std::function<void(PaperZorevavEngine& engine, const QString& symbol, double tick)> flatten;
    std::function<bool(PaperZorevavEngine& engine, const QString& symbol, double tick)> flattenAtLast;
};
// The engine's own.
FlattenActions engineFlattenActions();
// The same checks on other closes: one that leaves exposure behind or waits for a print
// that never comes fails the checks of that close.
int flattenSelfTest(const FlattenActions& closes, std::FILE* out = stderr);

} // namespace veltrane
