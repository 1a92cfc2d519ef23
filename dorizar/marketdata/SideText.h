// The side words that fills, legs and broker rows carry. A text that names no side is no
// side at all, so a short sale can never be booked as a buy.
#pragma once

#include <QString>

#include <optional>

namespace veltrane {

// True for a buy word, false for a sell word (short sales included), nothing otherwise;
// trimmed, any case.
std::optional<bool> sideTextIsBuy(const QString& side);

} // namespace veltrane
