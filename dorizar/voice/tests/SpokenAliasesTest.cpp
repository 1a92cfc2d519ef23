// The spoken vocabularies: market names and their tickers, timeframes, the transcript
// normaliser and the two similarity scores.
#include "voice/SpokenAliases.h"

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

TEST(SpokenAliasesTest, HoldsFortyTwoFormsOfFourteenTickers)
{
    const QHash<QString, QString> aliases = spokenSymbolAliases();
    EXPECT_EQ(aliases.size(), 42);
    // Kept in a variable because both iterators must belong to one list and values() builds a new
    // one at each call. The list repeats a ticker for each of its forms; the set folds the 42
    // entries into 14.
    const QList<QString> tickers = aliases.values();
    EXPECT_EQ(QSet<QString>(tickers.cbegin(), tickers.cend()),
              (QSet<QString>{"NQ", "ES", "YM", "RTY", "CL", "GC", "SI", "ZB", "ZN", "6E", "6B", "6J", "QQQ", "SPY"}));
}

TEST(SpokenAliasesTest, MapsFormsToTickers)
{
    const QHash<QString, QString> aliases = spokenSymbolAliases();
    const struct {
        const char* form;
        const char* ticker;
    } cases[] = {{"nasdaq", "NQ"},         {"the nasdaq", "NQ"},    {"nasdaq one hundred", "NQ"},
                 {"mass that's", "NQ"},    {"s and p", "ES"},       {"s and p five hundred", "ES"},
                 {"e s", "ES"},            {"the dow", "YM"},       {"the russell", "RTY"},
                 {"crude oil", "CL"},      {"oil", "CL"},           {"gold", "GC"},
                 {"silver", "SI"},         {"the long bond", "ZB"}, {"ten year", "ZN"},
                 {"euro", "6E"},           {"pound", "6B"},         {"yen", "6J"},
                 {"q q q", "QQQ"},         {"s p y", "SPY"}};
    for (const auto& c : cases)
        EXPECT_EQ(aliases.value(QString::fromLatin1(c.form)), QString::fromLatin1(c.ticker)) << c.form;
    // The lookup is exact: a capital letter, a second space or a bare "es" finds nothing, so a
    // caller has to lower-case and single-space the words first.
    for (const char* absent : {"Nasdaq", "es", "ES", "nq", "the  nasdaq", ""})
        EXPECT_FALSE(aliases.contains(QString::fromLatin1(absent))) << absent;
}

TEST(SpokenAliasesTest, FormsAreLowerCaseSingleSpacedWords)
{
    // Words of a-z and apostrophes with one space between them. Digits do not fit, so numbers are
    // spelled out, as in "nasdaq one hundred".
    const QRegularExpression shape(QStringLiteral("^[a-z']+( [a-z']+)*$"));
    const QHash<QString, QString> aliases = spokenSymbolAliases();
    for (auto it = aliases.cbegin(); it != aliases.cend(); ++it)
        EXPECT_TRUE(shape.match(it.key()).hasMatch()) << it.key().toStdString();
}

TEST(SpokenAliasesTest, CopiesAreIndependentOfTheTable)
{
    QHash<QString, QString> mine = spokenSymbolAliases();
    // One insertion and one removal leave the copy at 42 entries too, so the size alone would not
    // reveal a shared table; the two content checks below do.
    mine.insert(QStringLiteral("bitcoin"), QStringLiteral("BTC"));
    mine.remove(QStringLiteral("gold"));
    const QHash<QString, QString> fresh = spokenSymbolAliases();
    EXPECT_EQ(fresh.size(), 42);
    EXPECT_FALSE(fresh.contains(QStringLiteral("bitcoin")));
    EXPECT_EQ(fresh.value(QStringLiteral("gold")), QStringLiteral("GC"));
}

TEST(SpokenVocabularyTest, TimeframesFillersAndRewritesInTheirOrder)
{
    const QList<QPair<QString, QString>> expected{{"one minute", "1m"}, {"five minute", "5m"}, {"fifteen minute", "15m"},
                                                  {"thirty minute", "30m"}, {"hourly", "1h"},     {"four hour", "4h"},
                                                  {"daily", "1d"},          {"weekly", "1w"}};
    // Comparing the lists checks the order as well as the pairs.
    EXPECT_EQ(timeframePhrases(), expected);
    EXPECT_EQ(transcriptFillerWords().size(), 22);
    // The position in this list matters: if "show" were tried first, "show me the chart" would
    // become "open me the chart" and "show me" could no longer match.
    const QList<QPair<QString, QString>>& rewrites = transcriptPhraseRewrites();
    ASSERT_EQ(rewrites.size(), 14);
    const auto at = [&rewrites](const char* from) {
        for (qsizetype i = 0; i < rewrites.size(); ++i) {
            if (rewrites.at(i).first == QLatin1String(from))
                return i;
        }
        // The cast lets both returns of the lambda deduce the same type, qsizetype.
        return qsizetype(-1);
    };
    // A longer form must be tried before the shorter one it starts with.
    EXPECT_LT(at("show me"), at("show"));
    EXPECT_LT(at("watch lists"), at("watch list"));
    EXPECT_EQ(rewrites.at(at("floating")).second, QStringLiteral("detached"));
}

TEST(SpokenVocabularyTest, NormalizeTranscriptRewritesWordsAndDropsFillers)
{
    // In the first row "pull up" becomes "open", "heat map" becomes "heatmap" and "&" becomes
    // "and"; punctuation goes, and "the" and "please" are dropped. Phrases match whole words, so
    // "showcase" is left alone. An accented letter or an apostrophe splits a word, so "nasdaq's"
    // gives "nasdaq s". Fillers or spaces alone give an empty string.
    const struct {
        const char* heard;
        const char* normalized;
    } cases[] = {
        {"Pull up the heat map & DOM, please!", "open heatmap and dom"},
        {"show show chart", "open show chart"},
        {"pull up the dom please", "open dom"},
        {"hide the watchlist", "close watchlist"},
        {"open the dom floating", "open dom detached"},
        {"show me the hourly chart for GC", "open hourly chart gc"},
        {"Switch to the WATCH LISTS", "focus watchlists"},
        {"dismiss watch list", "close watchlist"},
        {"showcase the display", "showcase open"},
        {"café  ümlaut\tnasdaq's", "caf mlaut nasdaq s"},
        {"uh um please the a", ""},
        {"   ", ""},
        {"", ""},
    };
    // One row holds accented letters, so the text is decoded as UTF-8; Latin-1 would make two
    // characters of each.
    for (const auto& c : cases)
        EXPECT_EQ(normalizeTranscript(QString::fromUtf8(c.heard)), QString::fromUtf8(c.normalized)) << c.heard;
}

TEST(SpokenVocabularyTest, ScoresAreSymmetricAndBoundedWithTheirEmptyCases)
{
    // The token score ignores word order and gives 100 when one side's words are all in the other.
    // The ratio compares characters in order: "open dom" and "dom open" share four, so 2 * 4 / 16
    // = 50 %. Two empty strings score 0 on the first and 100 on the second.
    const struct {
        const char* a;
        const char* b;
        double tokenSet;
        double ratio;
    } cases[] = {
        {"open dom", "dom open", 100.0, 50.0},
        {"open dom", "open dom", 100.0, 100.0},
        {"save workspace", "workspace save", 100.0, -1.0},
        {"open dom", "open dom detached", 100.0, -1.0},
        {"", "", 0.0, 100.0},
        {"", "open", 0.0, 0.0},
        {"   ", "open", 0.0, -1.0},
        {"abc", "xyz", 0.0, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " | " + c.b);
        const QString a = QString::fromUtf8(c.a);
        const QString b = QString::fromUtf8(c.b);
        EXPECT_DOUBLE_EQ(tokenSetScore(a, b), c.tokenSet);
        EXPECT_DOUBLE_EQ(tokenSetScore(b, a), c.tokenSet);
        // A ratio of -1 marks a row whose exact value is not pinned; symmetry and the 0..100 range
        // are still checked for it below.
        if (c.ratio >= 0.0) {
            EXPECT_DOUBLE_EQ(ratioScore(a, b), c.ratio);
        }
        EXPECT_DOUBLE_EQ(ratioScore(a, b), ratioScore(b, a));
        EXPECT_GE(ratioScore(a, b), 0.0);
        EXPECT_LE(ratioScore(a, b), 100.0);
    }
    // Indel: "open" and "oven" differ by one deletion and one insertion over 8 bytes.
    EXPECT_DOUBLE_EQ(ratioScore(QStringLiteral("open"), QStringLiteral("oven")), 75.0);
}

}  // namespace
}  // namespace veltrane
