/*
 * Matches a transcript to a command in stages, each tried only when the one before found nothing:
 * an exact phrase, then a market with only open, ladder and panel words around it, then the
 * closest phrase by fuzzy score. parse does the matching and emits nothing; routeTranscript calls
 * it and emits one signal for the outcome. The fuzzy stage works on a cache of prepared phrases
 * that is rebuilt when the engine's phrase table has been built anew. The command catalogue is a
 * separate job that turns a list of commands into JSON.
 */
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
#include <array>
#include <cstdint>
#include <cmath>
#include <string>
#include <unordered_map>
#include <unordered_set>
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
    // "a trading panel" asks for the ladder as "a trade panel" does.
    static const QStringList words{QStringLiteral("zorevav"), QStringLiteral("trade"), QStringLiteral("trading"),
                                   QStringLiteral("dom"),     QStringLiteral("depth"), QStringLiteral("ladder"),
                                   QStringLiteral("book"),    QStringLiteral("orderflow")};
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
    // Built on first use and then kept, whereas parse asks for the one-word names afresh on each
    // call.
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

bool routerContainsWordRun(const QString& text, const QString& run)
{
    // The run must stand on word borders: the whole text, its start, its end or its middle. So "s
    // and p" is not found in "is and p". Both texts need single blanks between words.
    return text == run || text.startsWith(run + QLatin1Char(' ')) || text.endsWith(QLatin1Char(' ') + run)
           || text.contains(QLatin1Char(' ') + run + QLatin1Char(' '));
}

QStringList routerWords(const QString& text)
{
    return text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// Higher token-set score, then higher plain ratio, then the shorter phrase, then the
// smaller one: the table's order never decides.
bool routerBeatsBest(double s1, double s2, const QString& phrase, double best1, double best2, const QString& bestPhrase)
{
    // Exact comparison of the scores is intended: only a true tie moves on to the next rule, and
    // the final comparison of the phrases settles whatever is left.
    if (s1 != best1)
        return s1 > best1;
    if (s2 != best2)
        return s2 > best2;
    if (phrase.size() != bestPhrase.size())
        return phrase.size() < bestPhrase.size();
    return phrase < bestPhrase;
}

QString routerCatalogDisplayTitle(const QString& title)
{
    // Drops everything up to the first ": " and from the next bracket on, so "View: Chart (new)"
    // becomes "Chart".
    QString display = title;
    const qsizetype colon = display.indexOf(QLatin1String(": "));
    if (colon >= 0)
        display = display.mid(colon + 2);
    const qsizetype paren = display.indexOf(QLatin1Char('('));
    if (paren >= 0)
        display = display.left(paren);
    return display.trimmed();
}

// Characters of the bound: a-z, 0-9 and the blank.
constexpr int kRouterHistogramBins = 37;
using RouterHistogram = std::array<uint16_t, kRouterHistogramBins>;

// Bins 0 to 25 are letters, 26 to 35 digits and 36 the blank. Anything else, upper-case letters
// included, gives -1 and makes the text unfit for the bound.
int routerHistogramBin(char c)
{
    if (c >= 'a' && c <= 'z')
        return c - 'a';
    if (c >= '0' && c <= '9')
        return 26 + (c - '0');
    return c == ' ' ? 36 : -1;
}

// The distinct words of a text of lower-case letters, digits and single blanks, with the
// length and letter counts of those words joined by single blanks. False for any other text.
bool routerWordShape(const std::string& text, std::vector<std::string>& words, RouterHistogram& histogram,
                     int& joinedLength)
{
    // Repeated words count once, because the token-set score compares sets of words. "go to go"
    // yields "go" and "to", a joined length of 5 and one blank. After a false return the outputs
    // may be half filled, so a caller must check the result before relying on them.
    words.clear();
    histogram.fill(0);
    std::string word;
    const auto finish = [&] {
        if (!word.empty() && std::find(words.begin(), words.end(), word) == words.end())
            words.push_back(word);
        word.clear();
    };
    for (const char c : text) {
        const int bin = routerHistogramBin(c);
        if (bin < 0)
            return false;
        if (c == ' ')
            finish();
        else
            word.push_back(c);
    }
    finish();
    joinedLength = words.empty() ? 0 : int(words.size()) - 1;
    for (const std::string& w : words) {
        joinedLength += int(w.size());
        for (const char c : w)
            ++histogram[size_t(routerHistogramBin(c))];
    }
    // The blanks come from the number of distinct words, not from the text, since they stand for
    // the joined form.
    histogram[36] = uint16_t(words.empty() ? 0 : words.size() - 1);
    return true;
}

} // namespace

struct TranscriptRouter::ScoringCache {
    // The size of each candidate's fixed array of word numbers. A phrase with more distinct words
    // is not plain, so it is always scored in full and never overruns the array.
    static constexpr size_t kMaxWords = 8;
    struct Candidate {
        QString phrase;
        PhraseEntry entry;
        std::string bytes;
        bool namesSymbol = false;
        // Only plain phrases (letters, digits, single blanks, a few words) take the bound.
        bool plain = false;
        std::array<int, kMaxWords> wordIds{};
        size_t wordCount = 0;
        RouterHistogram histogram{};
        int joinedLength = 0;
    };

    // The engine and its build count are the key of the cache; a change in either makes the whole
    // cache stale.
    const VoiceEngine* engine = nullptr;
    int build = -1;
    QHash<QString, PhraseEntry> table;
    std::vector<Candidate> candidates;
    // Numbers each distinct word of the plain phrases from 0 upwards, so parse can mark the words
    // it heard in a flat array instead of comparing strings for each phrase.
    std::unordered_map<std::string, int> wordIds;
};

// Defined after ScoringCache is complete, which a std::unique_ptr needs in order to destroy it.
TranscriptRouter::~TranscriptRouter() = default;

const TranscriptRouter::ScoringCache& TranscriptRouter::scoringCache() const
{
    // The table is fetched before the build count is read, so a build set off by that very call
    // would already be counted. The reference returned stays good until the next rebuild, and
    // since a const method fills the cache without a lock, parse relies on one thread at a time.
    const QHash<QString, PhraseEntry> table = voiceEngine_->phrases();
    if (scoringCache_ && scoringCache_->engine == voiceEngine_.data()
        && scoringCache_->build == voiceEngine_->phraseTableBuilds())
        return *scoringCache_;
    auto cache = std::make_unique<ScoringCache>();
    cache->engine = voiceEngine_.data();
    cache->build = voiceEngine_->phraseTableBuilds();
    cache->table = table;
    const QStringList& symbolList = voiceEngine_->symbols();
    const QSet<QString> symbols(symbolList.cbegin(), symbolList.cend());
    // A plain word names a market when it is the lower-case form of a plain ticker.
    std::unordered_set<std::string> plainTickers;
    for (const QString& symbol : symbolList) {
        const std::string lower = symbol.toLower().toStdString();
        // A ticker with any other character, such as a dot or a slash, is left out, because no
        // word of a plain phrase could equal it.
        if (std::all_of(lower.cbegin(), lower.cend(), [](char c) { return routerHistogramBin(c) >= 0 && c != ' '; }))
            plainTickers.insert(lower);
    }
    cache->candidates.reserve(size_t(table.size()));
    std::vector<std::string> words;
    for (auto it = table.cbegin(); it != table.cend(); ++it) {
        ScoringCache::Candidate& candidate = cache->candidates.emplace_back();
        candidate.phrase = it.key();
        candidate.entry = it.value();
        candidate.bytes = it.key().toStdString();
        candidate.plain = routerWordShape(candidate.bytes, words, candidate.histogram, candidate.joinedLength)
                          && words.size() <= ScoringCache::kMaxWords;
        // A phrase that is not plain gets no word numbers. Its words are checked against the
        // symbols in upper case here, and parse then always scores it directly.
        if (!candidate.plain) {
            for (const QStringView word : QStringView(it.key()).tokenize(u' ', Qt::SkipEmptyParts))
                candidate.namesSymbol = candidate.namesSymbol || symbols.contains(word.toString().toUpper());
            continue;
        }
        for (const std::string& word : words) {
            candidate.namesSymbol = candidate.namesSymbol || plainTickers.count(word) > 0;
            // try_emplace keeps the number of a word seen before; a new word takes the current
            // size of the map as its number.
            const auto id = cache->wordIds.try_emplace(word, int(cache->wordIds.size())).first;
            candidate.wordIds[candidate.wordCount++] = id->second;
        }
    }
    // Stored only once it is complete, so the old cache stays in place while the new one is being
    // filled.
    scoringCache_ = std::move(cache);
    return *scoringCache_;
}

TranscriptRouter::TranscriptRouter(VoiceEngine* engine, QObject* parent) : QObject(parent), voiceEngine_(engine) {}

void TranscriptRouter::setConfidenceThreshold(double percent)
{
    // parse turns a phrase down when its score is below the threshold. That test is never true
    // against NaN, so storing one would let every phrase through. Other values are clamped: 130
    // becomes 100 and -5 becomes 0.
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

    const ScoringCache& cache = scoringCache();
    const QHash<QString, PhraseEntry>& table = cache.table;
    // An exact hit skips the slot search, the threshold and the trade check further down, and
    // takes its slots from the table entry alone.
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
    // At most one name is taken, and the search for single words below is then skipped. The join
    // above leaves single blanks, which the word-run test depends on.
    for (const RouterAlias& alias : multiWordAliasesLongestFirst()) {
        if (!routerContainsWordRun(text, alias.form))
            continue;
        symbol = alias.ticker;
        text.remove(alias.form);
        break;
    }
    const QStringList& symbolList = voiceEngine_->symbols();
    const QHash<QString, QString> aliases = spokenSymbolAliases();
    QStringList kept;
    for (const QString& word : routerWords(text)) {
        // Once a market is known, later words are kept even if they are tickers too. With both ES
        // and NQ listed, "open es nq" takes ES and leaves "nq" in the remainder, which rules out
        // the market-only stage. A listed ticker goes before an alias of the same spelling.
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
    // The order of this list decides which form is taken, not the position in the sentence, so a
    // form that contains another must come before it to be recognised whole.
    for (const auto& [phrase, code] : timeframePhrases()) {
        // The blanks on both sides keep the match to whole words: "five minute" is not found in
        // "twentyfive minute".
        const QString padded = QLatin1Char(' ') + phrase + QLatin1Char(' ');
        QString spaced = QLatin1Char(' ') + rest + QLatin1Char(' ');
        if (!spaced.contains(padded))
            continue;
        timeframe = code;
        // One pass can miss a neighbour that shares a blank. In " x x " the first match of " x "
        // uses up the middle blank and leaves " x ", which the second pass removes.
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
        // Stays true when no words remain, so a market alone is enough to open a panel.
        bool onlyPanelWords = true;
        for (const QString& word : remaining) {
            if (isRouterOpenWord(word)) {
                // The last verb heard wins, and with no verb at all the action is "open".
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
            // The ladder needs a ladder word and no "chart". With ES as the market, "es ladder"
            // opens the ladder, while "es", "es window" and "es ladder chart" all open the chart.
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
    // With a market or timeframe taken out, only the words left over are compared; otherwise the
    // whole transcript is.
    const QString query = hasSlots ? remainder : normalized;
    // Only a timeframe on its own gets here with nothing left, as a market without further words
    // was answered above.
    if (query.isEmpty())
        return result;
    const std::string queryBytes = query.toStdString();
    std::vector<std::string> queryWords;
    RouterHistogram queryHistogram{};
    int queryLength = 0;
    const bool queryPlain = routerWordShape(queryBytes, queryWords, queryHistogram, queryLength);
    // A heard word that is in no plain phrase has no number and needs no mark, because it cannot
    // be shared.
    std::vector<char> queryHasWord(cache.wordIds.size(), 0);
    for (const std::string& word : queryWords) {
        if (const auto id = cache.wordIds.find(word); id != cache.wordIds.cend())
            queryHasWord[size_t(id->second)] = 1;
    }
    const auto sharesAWord = [&queryHasWord](const ScoringCache::Candidate& candidate) {
        for (size_t i = 0; i < candidate.wordCount; ++i) {
            if (queryHasWord[size_t(candidate.wordIds[i])])
                return true;
        }
        return false;
    };
    // For two texts without a common word the token-set score is the plain ratio of their
    // sorted words, which the letters they share bound from above; such a phrase under
    // the best so far is passed over unscored. Phrases sharing a word are scored first.
    const auto disjointBound = [&](const ScoringCache::Candidate& candidate) {
        // The plain ratio is 200 times the common subsequence over the total length, and that
        // subsequence cannot be longer than the count of shared characters. For "tape" and "plate"
        // 4 characters are shared out of 9, a bound of 88.9, while the true ratio is 44.4. The
        // tiny addend keeps rounding from pushing the bound under an equal score.
        int shared = 0;
        for (int bin = 0; bin < kRouterHistogramBins; ++bin)
            shared += std::min(queryHistogram[size_t(bin)], candidate.histogram[size_t(bin)]);
        const int total = queryLength + candidate.joinedLength;
        return total > 0 ? 200.0 * shared / total + 1e-6 : 100.0;
    };

    // Both scorers prepare the query once and are reused for each phrase.
    const rapidfuzz::fuzz::CachedTokenSetRatio<char> tokenSet(queryBytes);
    const rapidfuzz::fuzz::CachedRatio<char> ratio(queryBytes);
    double best1 = -1.0;
    double best2 = -1.0;
    QString bestPhrase;
    const PhraseEntry* bestEntry = nullptr;
    const auto score = [&](const ScoringCache::Candidate& candidate) {
        // Under the best so far a phrase cannot win, so the scorer may stop early and the
        // plain ratio is not needed; the best score itself is exact.
        const double s1 = tokenSet.similarity(candidate.bytes, std::max(best1, 0.0));
        // A phrase under the cut-off comes back as 0 and ends here. An equal score goes on, since
        // the tie-breaks may still favour it.
        if (bestEntry && s1 < best1)
            return;
        // Computed without a cut-off, because the tie-break needs the exact value.
        const double s2 = ratio.similarity(candidate.bytes, 0.0);
        if (bestEntry && !routerBeatsBest(s1, s2, candidate.phrase, best1, best2, bestPhrase))
            return;
        best1 = s1;
        best2 = s2;
        bestPhrase = candidate.phrase;
        bestEntry = &candidate.entry;
    };
    std::vector<const ScoringCache::Candidate*> disjoint;
    disjoint.reserve(cache.candidates.size());
    for (const ScoringCache::Candidate& candidate : cache.candidates) {
        // A phrase that names a market itself is left out once a market or timeframe was heard, so
        // the leftover words cannot land on a phrase meant for one particular market.
        if (hasSlots && candidate.namesSymbol)
            continue;
        if (queryPlain && candidate.plain && !sharesAWord(candidate))
            disjoint.push_back(&candidate);
        else
            score(candidate);
    }
    for (const ScoringCache::Candidate* candidate : disjoint) {
        // The comparison is strict: a phrase whose bound equals the best score could still tie and
        // win on the later rules, so it is scored.
        if (bestEntry && disjointBound(*candidate) < best1)
            continue;
        score(*candidate);
    }
    // Set before the checks below, so a rejected transcript still reports how close it came. A
    // score equal to the threshold passes.
    result.score = std::max(best1, 0.0);
    if (!bestEntry || best1 < threshold_)
        return result;
    // A similar-sounding phrase never triggers a trade command: the result stays unmatched and
    // routeTranscript treats it like any unrecognised transcript. The exact lookup has no such
    // check.
    if (isTradeVerbCommandId(bestEntry->commandId))
        return result;
    result.matched = true;
    result.commandId = bestEntry->commandId;
    result.slotMap = bestEntry->slotMap;
    result.key = bestPhrase;
    // The market and timeframe heard replace those of the phrase entry; its other slots are kept.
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
    // The words are counted after normalising, but the signals carry the transcript as heard, with
    // only its blanks tidied. Nought or one word counts as low confidence; two or more are
    // escalated.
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
        // Without includeTrade trade commands are left out altogether; with it they are listed and
        // marked by isTrade.
        const bool isTrade = isTradeVerbCommand(command);
        if (isTrade && !includeTrade)
            continue;
        const bool isPanel = command.id.startsWith(QLatin1String("view.panel."));
        QJsonObject tool;
        tool.insert(QStringLiteral("id"), command.id);
        tool.insert(QStringLiteral("display"), routerCatalogDisplayTitle(command.title));
        tool.insert(QStringLiteral("category"), command.category);
        tool.insert(QStringLiteral("shortcut"), command.shortcut);
        tool.insert(QStringLiteral("isPanel"), isPanel);
        tool.insert(QStringLiteral("isTrade"), isTrade);
        tool.insert(QStringLiteral("takesSymbol"), isPanel);
        // Each panel takes a symbol, but only an id ending in ".chartCanvas" takes a timeframe
        // too: "view.panel.domV2" gets true for takesSymbol and false here.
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
