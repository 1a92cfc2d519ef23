// The guard rails of everything the terminal says in its own voice: no advice, targets,
// guarantees or profit-and-loss talk, and no number the live data does not back.
#pragma once

#include <QList>
#include <QString>

namespace veltrane {

inline constexpr char kHonestyRailRefusal[] =
    "I can tell you what the data says, but not what to trade. No advice, no price targets, no profit and loss.";
inline constexpr char kNumberGuardRefusal[] =
    "I don't want to quote a number I can't tie to the live data. Let me pull it up on screen instead of saying it.";

// The line unchanged, or the refusal line; `blocked` (when given) says which.
QString honestyRail(const QString& line, bool* blocked = nullptr);
// Every number of the text in order of appearance, commas dropped.
QList<double> extractNumbers(const QString& text);
// True when every covered number of the answer matches a number of the context, at the
// precision it was written and at any magnitude word (thousand, million, billion).
bool numbersTiedToContext(const QString& answer, const QString& context);
// The rail first, then the number tie; the answer unchanged when both pass.
QString guardAnswer(const QString& answer, const QString& context, bool* blocked = nullptr);

} // namespace veltrane
