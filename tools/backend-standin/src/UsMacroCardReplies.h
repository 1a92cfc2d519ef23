// The US macro answers that are not series documents: the labour-turnover, claims, national
// activity, nowcast, consumer, industrial and business cards, the inflation monitor, the
// surprise table, the housing dashboard, the confidence heat map and the four metrics lists
// (all-text readings). Every figure is drawn from the family's series walks.
#pragma once

#include <QJsonObject>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace veltrane::standin {

QStringList usMacroCardPaths();
// Empty for a path that is not one of the cards.
std::optional<QJsonObject> usMacroCardAnswer(const QString& path, uint32_t seed, int64_t nowMs);

}  // namespace veltrane::standin
