#include "shell/PaletteSearch.h"

#include <rapidfuzz/fuzz.hpp>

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

QList<int> subsequenceMatchPositions(const QString& query, const QString& text)
{
    const QString q = query.toLower();
    const QString t = text.toLower();
    QList<int> positions;
    if (q.isEmpty())
        return positions;
    positions.reserve(q.size());
    qsizetype next = 0;
    for (qsizetype i = 0; i < t.size() && next < q.size(); ++i) {
        if (t.at(i) == q.at(next)) {
            positions.append(int(i));
            ++next;
        }
    }
    if (next < q.size())
        positions.clear();
    return positions;
}

double paletteMatchScore(const QString& query, const QString& paletteTitle, const QString& idTail)
{
    const QString q = query.toLower();
    const QString t = paletteTitle.toLower();
    const QString s = idTail.toLower();

    double score = t.startsWith(q) ? 96 : t.contains(q) ? 82 : 0;
    if (s.startsWith(q))
        score = std::max(90.0, score);
    else if (s.contains(q))
        score = std::max(78.0, score);

    const QList<int> positions = subsequenceMatchPositions(q, t);
    if (!positions.isEmpty()) {
        const int span = positions.last() - positions.first() + 1;
        score = std::max(score, 68.0 + 24.0 * double(q.size()) / double(std::max(1, span)));
    }

    const std::string queryBytes = q.toStdString();
    const std::string titleBytes = t.toStdString();
    return std::max(score, rapidfuzz::fuzz::WRatio(queryBytes, titleBytes, 0.0));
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
