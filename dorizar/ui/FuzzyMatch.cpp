#include "ui/FuzzyMatch.h"

#include <rapidfuzz/fuzz.hpp>

#include <algorithm>
#include <string>

namespace veltrane {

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

double fuzzyMatchScore(const QString& query, const QString& title, const QString& secondary)
{
    const QString q = query.toLower();
    const QString t = title.toLower();
    const QString s = secondary.toLower();

    double score = t.startsWith(q) ? 96 : t.contains(q) ? 82 : 0;
    if (!s.isEmpty()) {
        if (s.startsWith(q))
            score = std::max(90.0, score);
        else if (s.contains(q))
            score = std::max(78.0, score);
    }

    const QList<int> positions = subsequenceMatchPositions(q, t);
    if (!positions.isEmpty()) {
        const int span = positions.last() - positions.first() + 1;
        score = std::max(score, 68.0 + 24.0 * double(q.size()) / double(std::max(1, span)));
    }

    const std::string queryBytes = q.toStdString();
    const std::string titleBytes = t.toStdString();
    return std::max(score, rapidfuzz::fuzz::WRatio(queryBytes, titleBytes, 0.0));
}

} // namespace veltrane
