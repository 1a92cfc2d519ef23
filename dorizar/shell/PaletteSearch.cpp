#include "shell/PaletteSearch.h"

#include "ui/FuzzyMatch.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace veltrane {

namespace {

constexpr double kMsPerDay = 86'400'000.0;
constexpr double kDailyDecay = 0.9;
constexpr double kFrecencyHalfWeight = 4.0;
constexpr double kFrecencyBonus = 40.0;

} // namespace

QString paletteTitleOf(const QString& title)
{
    QString rest = title;
    const qsizetype separator = title.indexOf(kPaletteCategorySeparator);
    if (separator >= 0)
        rest = title.mid(separator + kPaletteCategorySeparator.size());
    if (rest.startsWith(kPaletteTogglePrefix))
        rest.remove(0, kPaletteTogglePrefix.size());
    return rest;
}

QString commandIdTail(const QString& id)
{
    const qsizetype dot = id.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? id : id.mid(dot + 1);
}

double paletteMatchScore(const QString& query, const QString& paletteTitle, const QString& idTail)
{
    return fuzzyMatchScore(query, paletteTitle, idTail);
}

int paletteScoreTier(double score)
{
    if (score >= 90)
        return 3;
    if (score >= 78)
        return 2;
    if (score >= 68)
        return 1;
    return 0;
}

double frecencyValue(const FrecencyEntry& entry, int64_t nowMs)
{
    if (entry.count == 0)
        return 0;
    // A clock set back, or a stamp from the future, counts as a use right now.
    const double ageMs = nowMs > entry.lastUsedMs ? double(nowMs) - double(entry.lastUsedMs) : 0.0;
    const double weight = double(entry.count) * std::pow(kDailyDecay, ageMs / kMsPerDay);
    return weight / (weight + kFrecencyHalfWeight);
}

double paletteRank(double score, double frecency)
{
    return paletteScoreTier(score) * 1000.0 + score + kFrecencyBonus * frecency;
}

} // namespace veltrane
