#include "voice/TranscriptRouter.h"

#include "voice/SpokenAliases.h"
#include "voice/VoiceCommandPhrases.h"
#include "voice/VoiceEngine.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <rapidfuzz/fuzz.hpp>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace veltrane {

namespace {

constexpr auto kRouterDefaultPanelKey = "<default-panel>";
constexpr auto kRouterChartCommand = "view.panel.chartCanvas";
constexpr auto kRouterLadderCommand = "view.panel.domV2";

bool isRouterOpenWord(const QString& word)
{
    return word == QLatin1String("open") || word == QLatin1String("focus");
}

bool isRouterLadderWord(const QString& word)
{
    static const QStringList words{QStringLiteral("zorevav"), QStringLiteral("trade"), QStringLiteral("dom"),
                                   QStringLiteral("depth"),   QStringLiteral("ladder"), QStringLiteral("book"),
                                   QStringLiteral("orderflow")};
    return words.contains(word);
}

bool isRouterPanelWord(const QString& word)
{
    static const QStringList words{QStringLiteral("panel"),  QStringLiteral("panels"), QStringLiteral("window"),
                                   QStringLiteral("windows"), QStringLiteral("view"),  QStringLiteral("screen"),
                                   QStringLiteral("chart")};
    return words.contains(word);
}

struct RouterAlias {
    QString form;
    QString ticker;
};

// The spoken market names of more than one word, longest first and then alphabetical, so
// "s and p five hundred" is taken whole before "s and p", the same way in every run.
const std::vector<RouterAlias>& multiWordAliasesLongestFirst()
{
    static const std::vector<RouterAlias> aliases = [] {
        std::vector<RouterAlias> built;
        const QHash<QString, QString> all = spokenSymbolAliases();
        for (auto it = all.cbegin(); it != all.cend(); ++it) {
            if (it.key().contains(QLatin1Char(' ')))
                built.push_back({it.key(), it.value()});
        }
        std::sort(built.begin(), built.end(), [](const RouterAlias& a, const RouterAlias& b) {
            if (a.form.size() != b.form.size())
                return a.form.size() > b.form.size();
            return a.form < b.form;
        });
        return built;
    }();
    return aliases;
}

bool containsWordRun(const QString& text, const QString& run)
{
    return text == run || text.startsWith(run + QLatin1Char(' ')) || text.endsWith(QLatin1Char(' ') + run)
           || text.contains(QLatin1Char(' ') + run + QLatin1Char(' '));
}

QStringList routerWords(const QString& text)
{
    return text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// A phrase that names a market of its own ("nq dom") is no candidate once the
// transcript's market has been taken out.
bool phraseNamesASymbol(const QString& phrase, const QSet<QString>& symbols)
{
    for (const QStringView word : QStringView(phrase).tokenize(u' ', Qt::SkipEmptyParts)) {
        if (symbols.contains(word.toString().toUpper()))
            return true;
    }
    return false;
}

// Higher token-set score, then higher plain ratio, then the shorter phrase, then the
// smaller one: the table's order never decides.
bool beatsBest(double s1, double s2, const QString& phrase, double best1, double best2, const QString& bestPhrase)
{
    if (s1 != best1)
        return s1 > best1;
    if (s2 != best2)
        return s2 > best2;
    if (phrase.size() != bestPhrase.size())
        return phrase.size() < bestPhrase.size();
    return phrase < bestPhrase;
}

QString catalogDisplayTitle(const QString& title)
{
    QString display = title;
    const qsizetype colon = display.indexOf(QLatin1String(": "));
    if (colon >= 0)
        display = display.mid(colon + 2);
    const qsizetype paren = display.indexOf(QLatin1Char('('));
    if (paren >= 0)
        display = display.left(paren);
    return display.trimmed();
}

} // namespace

TranscriptRouter::TranscriptRouter(VoiceEngine* engine, QObject* parent) : QObject(parent), voiceEngine_(engine) {}

void TranscriptRouter::setConfidenceThreshold(double percent)
{
    if (std::isnan(percent))
        return;
    threshold_ = percent > 100.0 ? 100.0 : (percent <= 0.0 ? 0.0 : percent);
}

TranscriptMatch TranscriptRouter::parse(const QString& transcript) const
{
    TranscriptMatch result;
    if (!voiceEngine_)
        return result;
    const QString normalized = normalizeTranscript(transcript);
    result.normalized = normalized;
    if (normalized.isEmpty())
        return result;

    const QHash<QString, PhraseEntry> table = voiceEngine_->phrases();
    if (const auto exact = table.constFind(normalized); exact != table.cend()) {
        result.matched = true;
        result.commandId = exact->commandId;
        result.slotMap = exact->slotMap;
        result.key = normalized;
        result.score = 100.0;
        return result;
    }

    // The market: one multi-word name, else the first ticker or one-word name.
    QString text = routerWords(normalized).join(QLatin1Char(' '));
    QString symbol;
    for (const RouterAlias& alias : multiWordAliasesLongestFirst()) {
        if (!containsWordRun(text, alias.form))
            continue;
        symbol = alias.ticker;
        text.remove(alias.form);
        break;
    }
    const QStringList& symbolList = voiceEngine_->symbols();
    const QHash<QString, QString> aliases = spokenSymbolAliases();
    QStringList kept;
    for (const QString& word : routerWords(text)) {
        if (symbol.isEmpty()) {
            const QString upper = word.toUpper();
            if (symbolList.contains(upper)) {
                symbol = upper;
                continue;
            }
            const QString lower = word.toLower();
            if (const auto alias = aliases.constFind(lower); alias != aliases.cend()) {
                symbol = alias.value();
                continue;
            }
        }
        kept.append(word);
    }

    // The timeframe: the first spoken form heard, every occurrence of it taken out.
    QString rest = kept.join(QLatin1Char(' '));
    QString timeframe;
    for (const auto& [phrase, code] : timeframePhrases()) {
        const QString padded = QLatin1Char(' ') + phrase + QLatin1Char(' ');
        QString spaced = QLatin1Char(' ') + rest + QLatin1Char(' ');
        if (!spaced.contains(padded))
            continue;
        timeframe = code;
        while (spaced.contains(padded))
            spaced.replace(padded, QStringLiteral(" "));
        rest = spaced.simplified();
        break;
    }
    const QStringList remaining = routerWords(rest);
    const QString remainder = remaining.join(QLatin1Char(' '));

    // A market with nothing but an open verb, ladder and panel words around it.
    if (!symbol.isEmpty()) {
        QString verb;
        bool ladder = false;
        bool chart = false;
        bool onlyPanelWords = true;
        for (const QString& word : remaining) {
            if (isRouterOpenWord(word)) {
                verb = word;
            } else if (isRouterLadderWord(word)) {
                ladder = true;
            } else if (isRouterPanelWord(word)) {
                chart = chart || word == QLatin1String("chart");
            } else {
                onlyPanelWords = false;
                break;
            }
        }
        if (onlyPanelWords) {
            result.matched = true;
            result.commandId = QLatin1String(ladder && !chart ? kRouterLadderCommand : kRouterChartCommand);
            result.slotMap.insert(QStringLiteral("action"),
                                  verb == QLatin1String("focus") ? QStringLiteral("focus") : QStringLiteral("open"));
            result.slotMap.insert(QStringLiteral("symbol"), symbol);
            if (!timeframe.isEmpty())
                result.slotMap.insert(QStringLiteral("timeframe"), timeframe);
            result.key = QLatin1String(kRouterDefaultPanelKey);
            result.score = 100.0;
            return result;
        }
    }

    // The closest phrase of the table.
    const bool hasSlots = !symbol.isEmpty() || !timeframe.isEmpty();
    const QString query = hasSlots ? remainder : normalized;
    if (query.isEmpty())
        return result;
    QSet<QString> symbolSet;
    if (hasSlots)
        symbolSet = QSet<QString>(symbolList.cbegin(), symbolList.cend());
    const std::string queryBytes = query.toStdString();
    const rapidfuzz::fuzz::CachedTokenSetRatio<char> tokenSet(queryBytes);
    const rapidfuzz::fuzz::CachedRatio<char> ratio(queryBytes);
    double best1 = -1.0;
    double best2 = -1.0;
    QString bestPhrase;
    const PhraseEntry* bestEntry = nullptr;
    for (auto it = table.cbegin(); it != table.cend(); ++it) {
        if (hasSlots && phraseNamesASymbol(it.key(), symbolSet))
            continue;
        const std::string phraseBytes = it.key().toStdString();
        const double s1 = tokenSet.similarity(phraseBytes, 0.0);
        const double s2 = ratio.similarity(phraseBytes, 0.0);
        if (bestEntry && !beatsBest(s1, s2, it.key(), best1, best2, bestPhrase))
            continue;
        best1 = s1;
        best2 = s2;
        bestPhrase = it.key();
        bestEntry = &it.value();
    }
    result.score = std::max(best1, 0.0);
    if (!bestEntry || best1 < threshold_)
        return result;
    if (isTradeVerbCommandId(bestEntry->commandId))
        return result;
    result.matched = true;
    result.commandId = bestEntry->commandId;
    result.slotMap = bestEntry->slotMap;
    result.key = bestPhrase;
    if (!symbol.isEmpty())
        result.slotMap.insert(QStringLiteral("symbol"), symbol);
    if (!timeframe.isEmpty())
        result.slotMap.insert(QStringLiteral("timeframe"), timeframe);
    return result;
}

void TranscriptRouter::routeTranscript(const QString& transcript)
{
    const TranscriptMatch match = parse(transcript);
    if (match.matched) {
        emit commandRecognized(match.commandId, match.slotMap);
        return;
    }
    const qsizetype words = routerWords(normalizeTranscript(transcript)).size();
    const QString heard = transcript.simplified();
    if (words < 2)
        emit lowConfidence(heard);
    else
        emit escalateToLlm(heard);
}

QByteArray TranscriptRouter::commandCatalogJson(const QList<PhraseCommand>& commands, const QStringList& symbols,
                                                const QList<QPair<QString, QString>>& timeframes, bool includeTrade)
{
    QJsonArray tools;
    for (const PhraseCommand& command : commands) {
        if (command.id.isEmpty())
            continue;
        const bool isTrade = isTradeVerbCommand(command);
        if (isTrade && !includeTrade)
            continue;
        const bool isPanel = command.id.startsWith(QLatin1String("view.panel."));
        QJsonObject tool;
        tool.insert(QStringLiteral("id"), command.id);
        tool.insert(QStringLiteral("display"), catalogDisplayTitle(command.title));
        tool.insert(QStringLiteral("category"), command.category);
        tool.insert(QStringLiteral("shortcut"), command.shortcut);
        tool.insert(QStringLiteral("isPanel"), isPanel);
        tool.insert(QStringLiteral("isTrade"), isTrade);
        tool.insert(QStringLiteral("takesSymbol"), isPanel);
        tool.insert(QStringLiteral("takesTimeframe"), isPanel && command.id.endsWith(QLatin1String(".chartCanvas")));
        tools.append(tool);
    }
    QJsonArray timeframeArray;
    for (const auto& [spoken, canonical] : timeframes)
        timeframeArray.append(QJsonObject{{QStringLiteral("spoken"), spoken}, {QStringLiteral("canonical"), canonical}});
    QJsonObject document;
    document.insert(QStringLiteral("version"), 1);
    document.insert(QStringLiteral("tools"), tools);
    document.insert(QStringLiteral("symbols"), QJsonArray::fromStringList(symbols));
    document.insert(QStringLiteral("timeframes"), timeframeArray);
    return QJsonDocument(document).toJson(QJsonDocument::Indented);
}

} // namespace veltrane
