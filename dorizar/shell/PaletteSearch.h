#pragma once

// Scoring of palette queries against commands: hand-written prefix, substring and
// in-order rules over the short title and the id tail, topped up by rapidfuzz's WRatio.

#include "shell/CommandFrecency.h"
#include "ui/FuzzyMatch.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

namespace veltrane {

// One search result; the first four fields are those of the command.
struct PaletteMatch {
    QString id;
    QString title;
    QString category;
    QString shortcut;
    std::function<void()> action; // carried along, never run from a match
    double rank = 0;
    QList<int> positions; // indices into the full title, ascending; empty when no whole match
};

// A command title reads "<Category>: <rest>"; a panel's rest starts with the toggle prefix.
inline const QString kPaletteCategorySeparator = QStringLiteral(": ");
inline const QString kPaletteTogglePrefix = QStringLiteral("Toggle ");

// Matches below this score are dropped.
inline constexpr double kPaletteScoreCutoff = 58;

// "View: Toggle Watchlist" -> "Watchlist"; a title without ": " is used whole.
QString paletteTitleOf(const QString& title);

// Last dotted segment of the id (the panel key of a panel command).
QString commandIdTail(const QString& id);

// 0..100.
double paletteMatchScore(const QString& query, const QString& paletteTitle, const QString& idTail);

// 3 for >= 90, 2 for >= 78, 1 for >= 68, else 0.
int paletteScoreTier(double score);

// In [0, 1): count decayed by 0.9 per day of age, w / (w + 4); 0 for an unused entry.
double frecencyValue(const FrecencyEntry& entry, int64_t nowMs);

// Tier first, then score, then a frecency bonus below 40 that never crosses a tier.
double paletteRank(double score, double frecency);

} // namespace veltrane
