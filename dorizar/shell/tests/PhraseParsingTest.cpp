// Typed and spoken chart and panel requests turned into symbols, timeframes and panel keys.
#include "shell/PhraseParsing.h"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

// One phrase and the request expected from it. An empty symbol or timeframe means that none was
// recognised, which can happen even when the phrase is a request to open a chart.
struct ChartCase {
    const char* text;
    bool open;
    const char* symbol;
    const char* timeframe;
};

// The phrase is added to each failure message, because the cases run in loops and the line number
// alone would not tell which one failed.
void expectIntent(const ChartCase& c)
{
    const ChartOpenIntent intent = parseChartOpenIntent(QString::fromUtf8(c.text));
    EXPECT_EQ(intent.open, c.open) << c.text;
    EXPECT_EQ(intent.symbol, QString::fromLatin1(c.symbol)) << c.text;
    EXPECT_EQ(intent.timeframe, QString::fromLatin1(c.timeframe)) << c.text;
}

// Digits, number words and short forms must lead to the same code, so "15 min" and "fifteen
// minute" both give 15m. Minutes and hours have a small letter, days and weeks a capital one,
// which is why the spoken "1w" comes back as 1W. Without a named timeframe the field stays empty
// and no default is put in.
TEST(PhraseParsingTest, ChartRequestsGiveSymbolAndTimeframe)
{
    const ChartCase cases[] = {
        {"open a 1 minute ES chart", true, "ES", "1m"},
        {"open a 30 minute ES chart", true, "ES", "30m"},
        {"open a 30m ES chart", true, "ES", "30m"},
        {"open a 15 min ES chart", true, "ES", "15m"},
        {"open a fifteen minute NQ chart", true, "NQ", "15m"},
        {"open a 5 minutes ES chart", true, "ES", "5m"},
        {"open a 4 hour ES chart", true, "ES", "4h"},
        {"show me the 4h NQ chart", true, "NQ", "4h"},
        {"open the hourly ES chart", true, "ES", "1h"},
        {"open a one hour ES chart", true, "ES", "1h"},
        {"open the ES chart by the hour", true, "ES", "1h"},
        {"open the weekly ES chart", true, "ES", "1W"},
        {"pull up a 1w NQ chart", true, "NQ", "1W"},
        {"open the daily ES chart", true, "ES", "1D"},
        {"open a 1 day ES chart", true, "ES", "1D"},
        {"open the ES chart for the day", true, "ES", "1D"},
        {"show me the NQ chart", true, "NQ", ""},
        {"pull up a 5 min chart on the nasdaq", true, "NQ", "5m"},
        {"bring up the crude oil chart", true, "CL", ""},
        {"display the s and p five hundred chart", true, "ES", ""},
        {"go to the 6E charts", true, "6E", ""},
        {"let me see a gold chart", true, "GC", ""},
        {"Open The ES Chart", true, "ES", ""},
    };
    for (const ChartCase& c : cases)
        expectIntent(c);
}

// A request needs both a verb and the word for a chart. "ES 5 minute chart" has a symbol, a
// timeframe and the chart but no verb, so the result is empty throughout. The symbol and the
// timeframe are not handed back from a phrase that was refused.
TEST(PhraseParsingTest, NoVerbOrNoChartIsNoRequest)
{
    const ChartCase cases[] = {
        {"what is the price of ES", false, "", ""},
        {"open the DOM", false, "", ""},
        {"ES 5 minute chart", false, "", ""},
        {"", false, "", ""},
        // The verbs need their trailing blank.
        {"opening ES chart", false, "", ""},
    };
    for (const ChartCase& c : cases)
        expectIntent(c);
}

TEST(PhraseParsingTest, SymbolRecognition)
{
    // These phrases are all requests to open a chart, so the flag is true even where no symbol was
    // found. A caller has to check the symbol before using it. "S&P" finds nothing because the
    // sign only separates the words and leaves "S" and "P", while the alias needs the "and"
    // between them.
    const ChartCase cases[] = {
        // Tickers count only in capitals; "es" is not an alias phrase.
        {"open the es chart", true, "", ""},
        {"open the Es chart", true, "", ""},
        // "BRK.B" splits into "BRK" and "B", neither in the catalogue.
        {"open the BRK.B chart", true, "", ""},
        // An alias at an earlier position beats a ticker at a later one.
        {"open the nasdaq chart next to ES", true, "NQ", ""},
        // A ticker at an earlier position beats an alias at a later one.
        {"open the ES chart next to gold", true, "ES", ""},
        // A longer alias beats a shorter one at the same position.
        {"open the long bond chart", true, "ZB", ""},
        {"open a ten year chart", true, "ZN", ""},
        {"open a e s chart", true, "ES", ""},
        // The alias look-up runs on lower-cased tokens, punctuation splits them.
        {"open the NASDAQ chart", true, "NQ", ""},
        {"open the S&P chart", true, "", ""},
        {"open the S and P chart", true, "ES", ""},
        {"open a QQQ chart", true, "QQQ", ""},
        {"open a XYZW chart", true, "", ""},
    };
    for (const ChartCase& c : cases)
        expectIntent(c);
}

// Numbers are compared as whole words. "130 minute" contains "30 minute" and "12 hour" contains "2
// hour", and a plain substring search would open the wrong chart. An unknown number also keeps the
// bare "hour" from counting, so "2 hour" gives no timeframe and not 1h.
TEST(PhraseParsingTest, TimeframePhrasesMatchOnTokenBoundaries)
{
    // Punctuation ends a word here too. In "day's" it leaves the word "day", which gives 1D, while
    // "today's" leaves "today" and gives nothing.
    const ChartCase cases[] = {
        // A number outside the table is no timeframe, never a shorter one inside it.
        {"open a 11 minute ES chart", true, "ES", ""},
        {"open a a15 min ES chart", true, "ES", ""},
        {"open a 45 minute ES chart", true, "ES", ""},
        {"open a 130 minute ES chart", true, "ES", ""},
        {"open a 2 hour ES chart", true, "ES", ""},
        {"open a 2-hour ES chart", true, "ES", ""},
        {"open a two hour ES chart", true, "ES", ""},
        {"open a 12 hour ES chart", true, "ES", ""},
        {"open a 24 hour ES chart", true, "ES", ""},
        {"open a 3 day ES chart", true, "ES", ""},
        {"open a 21 day ES chart", true, "ES", ""},
        {"open the ES chart, 24h session", true, "ES", ""},
        {"open the ES chart with 130m of volume", true, "ES", ""},
        // "hour" and "day" alone are whole words only.
        {"open today's ES chart", true, "ES", ""},
        {"open the ES chart for the holiday", true, "ES", ""},
        {"open the ES chart for extended hours", true, "ES", ""},
        {"open the ES chart of the day's session", true, "ES", "1D"},
        // Units after the table's own numbers still count, as do plural forms.
        {"open a 1 hours ES chart", true, "ES", "1h"},
        {"open a 01 hour ES chart", true, "ES", "1h"},
        {"open a 30 mins ES chart", true, "ES", "30m"},
        {"open the (5 minute) ES chart", true, "ES", "5m"},
        {"open a ES 5 min chart", true, "ES", "5m"},
    };
    for (const ChartCase& c : cases)
        expectIntent(c);
}

// "15 minute" ends like "5 minute", and "4 hour" ends in the bare "hour". The longer form has to
// be tried first, or the shorter one inside it would win.
TEST(PhraseParsingTest, LongerTimeframeFormsWinOverTheirTails)
{
    // Where two timeframes are named, their place in the sentence does not decide. "daily" comes
    // before "5 min" in the text, yet minutes are looked for first and 5m is the answer. In the
    // same way the week is looked for before the day.
    const ChartCase cases[] = {
        {"open a 15 minute ES chart", true, "ES", "15m"},
        {"open a 4 hour ES chart", true, "ES", "4h"},
        // Group order decides between two named timeframes.
        {"open the daily ES chart, 5 min bars", true, "ES", "5m"},
        {"open the weekly ES chart or the daily", true, "ES", "1W"},
    };
    for (const ChartCase& c : cases)
        expectIntent(c);
}

TEST(PhraseParsingTest, RegionSynonymGroupsTable)
{
    const QList<QStringList>& groups = regionSynonymGroups();
    // The size and a few sample groups are pinned, so adding, removing or moving a group has to be
    // matched here.
    ASSERT_EQ(groups.size(), 21);
    EXPECT_EQ(groups.first(), (QStringList{"us", "usa", "usd", "dollar", "american", "america"}));
    EXPECT_EQ(groups.at(2), (QStringList{"ea", "euro", "eur", "eurozone", "europe", "european", "euroarea"}));
    EXPECT_EQ(groups.at(14), (QStringList{"safrica", "southafrica", "zar", "rand"}));
    EXPECT_EQ(groups.last(), (QStringList{"reer", "effective"}));
    // Two calls must return the same object. The table is thus built once, and the reference taken
    // above stays good.
    EXPECT_EQ(&regionSynonymGroups(), &groups);
    const QSet<QString>& stop = panelPhraseStopWords();
    // With the size fixed at 14 and the 14 words below all found, the set holds exactly these
    // words and no others.
    EXPECT_EQ(stop.size(), 14);
    for (const char* word : {"the", "a", "an", "open", "show", "my", "panel", "window", "view", "please", "up", "me", "to",
                             "for"})
        EXPECT_TRUE(stop.contains(QString::fromLatin1(word))) << word;
}

// A term stands for its whole group, and the text counts as a match when it contains one of the
// group's words. "german" finds "de inflation (hicp)" through "de", but not the line that starts
// with "fr".
TEST(PhraseParsingTest, MentionsRegion)
{
    // The search looks for substrings, so a short synonym can match inside an unrelated word, as
    // "us" does in "housing". Terms are not lower-cased here: "USD" finds nothing where "usd"
    // does, so a caller must pass lower-case text.
    const struct {
        const char* term;
        const char* text;
        bool mentioned;
    } cases[] = {
        {"usd", "reer (us)", true},
        {"usd", "reer (china)", false},
        {"reer", "reer (china)", true},
        {"yuan", "reer (china)", true},
        {"dollar", "new housing starts", true},  // "us" inside "housing"
        {"german", "de inflation (hicp)", true},
        {"german", "fr inflation (hicp)", false},
        {"pound", "uk gilts", true},
        {"ppi", "producer prices", true},
        {"effective", "reer (us)", true},
        // Case-sensitive, and words outside the groups only as substrings.
        {"USD", "reer (us)", false},
        {"heatmap", "liquidity heatmap", true},
        {"ladder", "economic calendar", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mentionsRegion(QString::fromLatin1(c.term), QString::fromLatin1(c.text)), c.mentioned)
            << c.term << " in " << c.text;
}

using Candidates = QList<QPair<QString, QString>>;

// A typed phrase and the key of the panel it should open. An empty key means that no panel may be
// chosen.
struct PanelCase {
    const char* text;
    const char* key;
};

// The key is compared and not the title, because the key is what the look-up returns.
void expectResolved(const Candidates& candidates, const PanelCase& c)
{
    EXPECT_EQ(resolvePanelPhrase(candidates, QString::fromUtf8(c.text)), QString::fromLatin1(c.key)) << c.text;
}

// Filler words are removed and the rest is compared without regard to case. "Show my LIQUIDITY
// heatmap, please!" comes down to "liquidity heatmap" and finds its title. "open the panel"
// consists of filler words alone, so nothing is left and the answer is empty, not the first panel
// of the list.
TEST(PhraseParsingTest, ResolvesPanelRequests)
{
    const Candidates panels{{"liquidityHeatmap", "Liquidity Heatmap"},
                            {"gex", "View: Toggle GEX Levels"},
                            {"domV2", "DOM V2 (Multi-lane depth ladder)"},
                            {"econCalendar", "Economic Calendar"},
                            {"volTerm", "Vol Term Structure"}};
    const PanelCase cases[] = {
        {"open the heatmap", "liquidityHeatmap"},
        {"liquidity heatmap", "liquidityHeatmap"},
        {"Show my LIQUIDITY heatmap, please!", "liquidityHeatmap"},
        {"economic calendar", "econCalendar"},
        {"depth ladder", "domV2"},
        {"gex levels", "gex"},
        {"xyzzy frobnitz", ""},
        {"open the panel", ""},
        {"", ""},
        // Every word must be in one title.
        {"heatmap calendar", ""},
    };
    for (const PanelCase& c : cases)
        expectResolved(panels, c);
}

// Words are matched through their region groups as well as directly. "REER yuan" opens the China
// panel although its title does not contain "yuan". For "REER yen" the first word fits two titles
// but the second fits neither, and one unmatched word is enough to refuse both.
TEST(PhraseParsingTest, ResolvesRegionsThroughTheirSynonyms)
{
    const Candidates macro{{"reerUsd", "Macro: Toggle REER (US)"},
                           {"reerCny", "Macro: Toggle REER (China)"},
                           {"deHicp", "Macro: Toggle DE Inflation (HICP)"},
                           {"frHicp", "Macro: Toggle FR Inflation (HICP)"},
                           {"ppiFinal", "Macro: Toggle Producer Prices (Final Demand)"}};
    const PanelCase cases[] = {
        {"REER USD", "reerUsd"},
        {"REER dollar", "reerUsd"},
        {"REER yuan", "reerCny"},
        {"China REER", "reerCny"},
        {"German HICP", "deHicp"},
        {"French inflation HICP", "frHicp"},
        {"PPI final demand", "ppiFinal"},
        {"REER yen", ""},
    };
    for (const PanelCase& c : cases)
        expectResolved(macro, c);
}

TEST(PhraseParsingTest, TiesGoToTheShorterThenTheEarlierTitle)
{
    const PanelCase shorter{"depth", "short"};
    // The shorter title stands second in the list, so its win cannot come from the order.
    expectResolved({{"long", "Depth Ladder Window"}, {"short", "Depth"}}, shorter);
    const PanelCase earlier{"depth", "first"};
    // Both titles have seven characters and match the one word equally well. Only their place in
    // the list is left to decide.
    expectResolved({{"first", "Depth A"}, {"second", "Depth B"}}, earlier);
    // A higher count beats a shorter title.
    const PanelCase fuller{"depth ladder", "full"};
    // "Depth" is shorter and stands first but holds only one of the two words, while the longer
    // title holds both. The number of words found is thus weighed before length and order.
    expectResolved({{"bare", "Depth"}, {"full", "Depth Ladder Window"}}, fuller);
    const PanelCase none{"depth", ""};
    // An empty list of candidates gives an empty key and needs no special care from the caller.
    expectResolved({}, none);
    // Duplicated words must each be found; Unicode letters form words.
    const PanelCase unicode{"café café", "cafe"};
    expectResolved({{"cafe", "Le Café"}}, unicode);
}

}  // namespace
}  // namespace veltrane
