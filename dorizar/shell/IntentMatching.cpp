#include "shell/IntentMatching.h"

#include <QList>
#include <QRegularExpression>

#include <algorithm>
#include <array>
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

constexpr std::array<const char*, 9> kForecastPhrases{
    "set me up", "set up my", "where is it going", "where's it going", "where is it headed",
    "what's next", "whats next", "break it down", "break down"};

constexpr std::array<const char*, 7> kForecastKeywords{"forecast", "outlook",    "analysis", "analyze",
                                                       "analyse",  "prediction", "setup"};

constexpr std::array<const char*, 11> kOpenCues{"overview", "show me", "pull up", "bring up",
                                                "duza",     "board",   "dashboard", "macro",
                                                "look at",  "give me an overview", "set me up"};

struct DuzaRow {
    const char* phrase;
    const char* presetId;
    const char* title;
};

// Tried in order: the first row that matches wins, so "macro oil" is the oil duza.
constexpr std::array<DuzaRow, 51> kDuzaRows{{
    {"yield curve", "rates-duza", "Rates duza"},
    {"central bank", "policydesk", "Policy duza"},
    {"smart money", "smart-money", "Smart Money duza"},
    {"pre market", "morning-brief", "Morning Brief prep board"},
    {"pre-market", "morning-brief", "Morning Brief prep board"},
    {"market pulse", "market-pulse", "Market Pulse board"},
    {"natural gas", "energy-duza", "Energy duza"},
    {"emerging markets", "em-duza", "EM Macro duza"},
    {"crude", "oil-duza", "Oil & Energy duza"},
    {"brent", "oil-duza", "Oil & Energy duza"},
    {"gasoline", "oil-duza", "Oil & Energy duza"},
    {"petroleum", "oil-duza", "Oil & Energy duza"},
    {"oil", "oil-duza", "Oil & Energy duza"},
    {"natgas", "energy-duza", "Energy duza"},
    {"electricity", "energy-duza", "Energy duza"},
    {"power", "energy-duza", "Energy duza"},
    {"energy", "energy-duza", "Energy duza"},
    {"treasuries", "rates-duza", "Rates duza"},
    {"yields", "rates-duza", "Rates duza"},
    {"rates", "rates-duza", "Rates duza"},
    {"bonds", "rates-duza", "Rates duza"},
    {"credit", "credit-duza", "Credit duza"},
    {"spreads", "credit-duza", "Credit duza"},
    {"currencies", "fx-duza", "FX duza"},
    {"currency", "fx-duza", "FX duza"},
    {"forex", "fx-duza", "FX duza"},
    {"dollar", "fx-duza", "FX duza"},
    {"liquidity", "liquidity-duza", "Liquidity duza"},
    {"volatility", "voldesk", "Volatility duza"},
    {"options", "options-duza", "Options duza"},
    {"greeks", "options-duza", "Options duza"},
    {"payrolls", "labor-duza", "Labor duza"},
    {"employment", "labor-duza", "Labor duza"},
    {"labor", "labor-duza", "Labor duza"},
    {"jobs", "labor-duza", "Labor duza"},
    {"earnings", "earnings-duza", "Earnings duza"},
    {"crypto", "crypto-duza", "Crypto duza"},
    {"bitcoin", "crypto-duza", "Crypto duza"},
    {"inflation", "inflation-board", "Inflation board"},
    {"consumer", "consumer-duza", "Consumer Health duza"},
    {"policy", "policydesk", "Policy duza"},
    {"systemic", "systemic-risk", "Systemic Risk board"},
    {"positioning", "smart-money", "Smart Money duza"},
    {"insider", "smart-money", "Smart Money duza"},
    {"sovereign", "sovereign-duza", "Sovereign Debt board"},
    {"fiscal", "fiscal-duza", "Federal Money duza"},
    {"grains", "ag-duza", "Ag Balance duza"},
    {"soybean", "ag-duza", "Ag Balance duza"},
    {"geopolitical", "geo-risk-duza", "Geo Risk duza"},
    {"sanctions", "geo-risk-duza", "Geo Risk duza"},
    {"macro", "global-macro", "Global Macro board"},
}};

bool intentContainsAnyOf(const QString& lowered, const auto& phrases)
{
    return std::any_of(phrases.cbegin(), phrases.cend(),
                       [&](const char* phrase) { return lowered.contains(QLatin1String(phrase)); });
}

// Lower-case letter runs: words never hold digits, hyphens or apostrophes.
QStringList intentLetterWords(const QString& lowered)
{
    static const QRegularExpression separators(QStringLiteral("[^a-z]+"));
    return lowered.split(separators, Qt::SkipEmptyParts);
}

// Edit bound of a single-word duza phrase: longer words tolerate more mishearing, and
// short ones ("oil") must be exact or everything would match them.
int duzaWordBound(qsizetype length)
{
    if (length >= 6)
        return 2;
    return length >= 4 ? 1 : 0;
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

bool matchForecastIntent(const QString& text)
{
    const QString lowered = text.toLower();
    if (intentContainsAnyOf(lowered, kForecastPhrases))
        return true;
    for (const QString& word : intentLetterWords(lowered)) {
        if (word.size() < 4)
            continue;
        for (const char* keyword : kForecastKeywords) {
            const QString key = QLatin1String(keyword);
            if (isWithinEditDistance(word, key, key.size() >= 7 ? 2 : 1))
                return true;
        }
    }
    return false;
}

bool matchOpenIntent(const QString& text)
{
    return intentContainsAnyOf(text.toLower(), kOpenCues);
}

QString duzaPresetForPhrase(const QString& text, QString* title)
{
    const QString lowered = text.toLower();
    const QStringList words = intentLetterWords(lowered);
    for (const DuzaRow& row : kDuzaRows) {
        const QString phrase = QLatin1String(row.phrase);
        bool matched = false;
        if (phrase.contains(QLatin1Char(' '))) {
            matched = lowered.contains(phrase);
        } else {
            const int bound = duzaWordBound(phrase.size());
            matched = std::any_of(words.cbegin(), words.cend(),
                                  [&](const QString& word) { return isWithinEditDistance(word, phrase, bound); });
        }
        if (!matched)
            continue;
        if (title)
            *title = QString::fromUtf8(row.title);
        return QLatin1String(row.presetId);
    }
    return {};
}

} // namespace veltrane
