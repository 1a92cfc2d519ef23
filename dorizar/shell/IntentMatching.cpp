#include "shell/IntentMatching.h"

#include <QList>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace veltrane {

namespace {

struct RelatedBasketGroup {
    QStringList selectors;
    QStringList basket;
};

// Tried in order; the last basket is for every symbol no group selects.
const QList<RelatedBasketGroup>& relatedBasketGroups()
{
    static const QList<RelatedBasketGroup> groups{
        {{"CL", "MCL", "QM", "NG", "QG", "RB", "HO", "BZ"}, {"CL", "NG", "RB", "HO"}},
        {{"GC", "MGC", "SI", "SIL", "HG", "PL", "PA"}, {"GC", "SI", "HG", "PL"}},
        {{"ZB", "ZN", "ZF", "ZT", "UB"}, {"ZB", "ZN", "ZF", "ZT"}},
        {{"ZC", "ZS", "ZW", "ZL", "ZM", "ZO"}, {"ZC", "ZS", "ZW"}},
        {{"6E", "6B", "6J", "6A", "6C", "6S", "DX"}, {"6E", "6B", "6J", "DX"}},
    };
    return groups;
}

const QStringList& indexComplexBasket()
{
    static const QStringList basket{"ES", "NQ", "YM", "RTY", "VIX"};
    return basket;
}

} // namespace

bool isWithinEditDistance(const QString& a, const QString& b, int n)
{
    if (n < 0)
        return false;
    if (std::abs(a.size() - b.size()) > n)
        return false;
    const qsizetype width = b.size() + 1;
    std::vector<int> prev(static_cast<size_t>(width));
    std::vector<int> cur(static_cast<size_t>(width));
    for (qsizetype j = 0; j < width; ++j)
        prev[size_t(j)] = int(j);
    for (qsizetype i = 1; i <= a.size(); ++i) {
        cur[0] = int(i);
        int rowMin = cur[0];
        for (qsizetype j = 1; j < width; ++j) {
            const int substitution = prev[size_t(j - 1)] + (a.at(i - 1) != b.at(j - 1) ? 1 : 0);
            cur[size_t(j)] = std::min({prev[size_t(j)] + 1, cur[size_t(j - 1)] + 1, substitution});
            rowMin = std::min(rowMin, cur[size_t(j)]);
        }
        if (rowMin > n)
            return false;
        std::swap(prev, cur);
    }
    return prev[size_t(width - 1)] <= n;
}

QStringList relatedBasket(const QString& symbol)
{
    const QString upper = symbol.toUpper();
    const QStringList* basket = &indexComplexBasket();
    for (const RelatedBasketGroup& group : relatedBasketGroups()) {
        const bool selected = std::any_of(group.selectors.cbegin(), group.selectors.cend(),
                                          [&](const QString& selector) { return upper.startsWith(selector); });
        if (selected) {
            basket = &group.basket;
            break;
        }
    }
    QStringList result{upper};
    for (const QString& member : *basket) {
        if (member != upper)
            result.append(member);
    }
    return result;
}

} // namespace veltrane
