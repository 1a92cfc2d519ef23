// The outcome of a closed trade read against the trader's own levels and the dealer-gamma
// walls: the journal's Context tags "Gave it back", "At my level", "Into the wall" and
// "Chased". Pure, GUI thread or any.
#pragma once

#include "journal/JournalRecords.h"

#include <QList>
#include <QStringList>

namespace veltrane {

inline constexpr char kTagGaveItBack[] = "Gave it back";
inline constexpr char kTagAtMyLevel[] = "At my level";
inline constexpr char kTagIntoTheWall[] = "Into the wall";
inline constexpr char kTagChased[] = "Chased";
// The journal's Context group.
inline constexpr int32_t kOutcomeTagKind = 3;

// The colour index a tag gets when it is first created.
int32_t outcomeTagColorIndex(const QString& name);

// The tags that apply, in the order above; none for an open trade, a tick not above 0 or
// no priced entry.
QStringList classifyVitalsOutcome(const JournalTrade& trade, const QList<double>& walls, const QList<double>& levels,
                                  double tick);

} // namespace veltrane
