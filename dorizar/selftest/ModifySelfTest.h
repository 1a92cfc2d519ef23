#pragma once

// Moving a resting paper order: ids stay, prices snap to the tick, bad requests are
// refused, bracket children keep their group and a stop may move through the entry.
// Check lines and the summary go to `out`.

#include <cstdint>
#include <cstdio>
#include <functional>

namespace veltrane {

class PaperZorevavEngine;

// 1 when any check failed, else 0.
int modifySelfTest(std::FILE* out = stderr);
// The same checks with every move made by `modifyOrder` (PaperZorevavEngine::modifyOrder's
// signature, the engine first): one that loses the id, refuses a sound move or takes a
// bad one fails the checks that see it.
using OrderModify = std::function<bool(PaperZorevavEngine& engine, uint64_t id, double price)>;
int modifySelfTest(const OrderModify& modifyOrder, std::FILE* out = stderr);

} // namespace veltrane
